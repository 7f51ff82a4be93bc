#pragma once

#include "Persistence/DatabaseConnection.h"
#include "Persistence/DatabaseError.h"
#include "Persistence/DatabaseException.h"

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace kelvarin {

// The one connection to one database file. Accesses run one at a time, each synchronously on its
// caller's thread. An operation returns std::expected<T, E> where E can be made from a
// DatabaseError; statement failures inside it throw and come back as that error.
class DatabaseQueue final {
public:
    struct Configuration {
        bool foreignKeys = true;
        std::chrono::milliseconds busyTimeout{5000};
    };

    // Opens (creating when missing) the file read-write and reads its header, so a file that is not
    // a database fails here; a file the process may only read fails with SQLITE_READONLY.
    static std::expected<std::unique_ptr<DatabaseQueue>, DatabaseError>
    open(const std::filesystem::path& path, Configuration configuration);
    static std::expected<std::unique_ptr<DatabaseQueue>, DatabaseError>
    open(const std::filesystem::path& path) {
        return open(path, Configuration{});
    }

    const Configuration& configuration() const { return configuration_; }

    // Runs inside one read transaction, so its statements see one state of the file.
    template <class Operation> [[nodiscard]] auto read(Operation&& operation) {
        return run("BEGIN DEFERRED", std::forward<Operation>(operation));
    }

    // Runs inside one write transaction: committed when the operation gives a value, rolled back
    // when it gives an error or a statement fails. A failed commit is reported, never dropped.
    template <class Operation> [[nodiscard]] auto write(Operation&& operation) {
        return run("BEGIN IMMEDIATE", std::forward<Operation>(operation));
    }

    // Exclusive use of the connection with no transaction around it (the migrator sets pragmas
    // that cannot change inside one).
    template <class Operation> [[nodiscard]] auto barrier(Operation&& operation) {
        return run(nullptr, std::forward<Operation>(operation));
    }

private:
    DatabaseQueue(std::unique_ptr<DatabaseConnection> connection, Configuration configuration)
        : connection_(std::move(connection)), configuration_(configuration) {}

    template <class Operation>
    auto run(const char* begin, Operation&& operation)
        -> std::invoke_result_t<Operation, DatabaseConnection&> {
        using Result = std::invoke_result_t<Operation, DatabaseConnection&>;
        using Error = typename Result::error_type;
        if (owner_.load() == std::this_thread::get_id()) {
            // Waiting on our own lock would never end.
            return std::unexpected(Error(DatabaseError{
                SQLITE_MISUSE, SQLITE_MISUSE, "database queue entered again from inside an access", {}}));
        }
        std::lock_guard lock(mutex_);
        owner_.store(std::this_thread::get_id());
        struct Release {
            std::atomic<std::thread::id>& owner;
            ~Release() { owner.store(std::thread::id{}); }
        } release{owner_};

        auto& connection = *connection_;
        try {
            if (begin != nullptr)
                connection.execute(begin);
            Result result = operation(connection);
            if (begin != nullptr) {
                if (result.has_value()) {
                    connection.execute("COMMIT");
                } else {
                    rollBack(connection);
                }
            }
            return result;
        } catch (const DatabaseException& exception) {
            if (begin != nullptr)
                rollBack(connection);
            return std::unexpected(Error(exception.error()));
        } catch (const std::exception& exception) {
            if (begin != nullptr)
                rollBack(connection);
            return std::unexpected(Error(DatabaseError{SQLITE_ERROR, SQLITE_ERROR, exception.what(), {}}));
        }
    }

    static void rollBack(DatabaseConnection& connection) noexcept;

    std::unique_ptr<DatabaseConnection> connection_;
    Configuration configuration_;
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

} // namespace kelvarin
