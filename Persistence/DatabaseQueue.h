#pragma once

#include "Persistence/DatabaseConnection.h"
#include "Persistence/DatabaseError.h"
#include "Persistence/DatabaseException.h"

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
    // Opens a file already found damaged read-only, reading nothing yet: reads may still find
    // what is left, every write is refused with `damage` and nothing reaches the file.
    static std::expected<std::unique_ptr<DatabaseQueue>, DatabaseError>
    openDamaged(const std::filesystem::path& path, Configuration configuration, DatabaseError damage);
    // A queue over no file at all, for a path SQLite must not open: every access, read or write,
    // fails with `why`, which stands as its damage until `reopen`.
    static std::unique_ptr<DatabaseQueue> unopened(Configuration configuration, DatabaseError why);

    const Configuration& configuration() const { return configuration_; }

    // The damage the file showed: an access failed with SQLITE_CORRUPT or SQLITE_NOTADB, or it was
    // opened as damaged. From then on no write or schema change reaches the file and every failed
    // access reports this damage. None for a sound file.
    std::optional<DatabaseError> damage() const;

    // Closes the connection and calls `between`, which moves the file away; then opens `path` again
    // as `open` does, sound again. When `between` moved nothing the file is opened again as it
    // was, read-only with its damage (a queue that was over no file stays so), and that damage is
    // returned. Not from inside an access.
    std::expected<void, DatabaseError> reopen(const std::filesystem::path& path,
                                              const std::function<bool()>& between);

    // Runs inside one read transaction, so its statements see one state of the file.
    template <class Operation> [[nodiscard]] auto read(Operation&& operation) {
        return run(Access::read, std::forward<Operation>(operation));
    }

    // Runs inside one write transaction: committed when the operation gives a value, rolled back
    // when it gives an error or a statement fails. A failed commit is reported, never dropped.
    template <class Operation> [[nodiscard]] auto write(Operation&& operation) {
        return run(Access::write, std::forward<Operation>(operation));
    }

    // Exclusive use of the connection with no transaction around it (the migrator sets pragmas
    // that cannot change inside one).
    template <class Operation> [[nodiscard]] auto barrier(Operation&& operation) {
        return run(Access::barrier, std::forward<Operation>(operation));
    }

private:
    enum class Access { read, write, barrier };

    DatabaseQueue(std::unique_ptr<DatabaseConnection> connection, Configuration configuration)
        : connection_(std::move(connection)), configuration_(configuration) {}

    template <class Operation>
    auto run(Access access, Operation&& operation) -> std::invoke_result_t<Operation, DatabaseConnection&> {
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

        const bool writes = access != Access::read;
        // A damaged file is written to no more: a write could only spread the damage.
        if (auto known = damage(); known && writes) {
            known->whileWriting = true;
            return std::unexpected(Error(std::move(*known)));
        }
        if (!connection_) {
            // Over no file, every access fails with what stands in its place.
            auto closed =
                damage().value_or(DatabaseError{SQLITE_MISUSE, SQLITE_MISUSE, "database closed", {}});
            closed.whileWriting = writes;
            return std::unexpected(Error(std::move(closed)));
        }
        const char* begin = access == Access::read    ? "BEGIN DEFERRED"
                            : access == Access::write ? "BEGIN IMMEDIATE"
                                                      : nullptr;
        auto& connection = *connection_;
        const auto failed = [&](DatabaseError error) {
            if (begin != nullptr)
                rollBack(connection);
            error.lookAtDisk(fileOf(connection));
            error.whileWriting = writes;
            noteDamage(error);
            return std::unexpected(Error(std::move(error)));
        };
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
            return failed(exception.error());
        } catch (const std::exception& exception) {
            return failed(DatabaseError{SQLITE_ERROR, SQLITE_ERROR, exception.what(), {}});
        }
    }

    static void rollBack(DatabaseConnection& connection) noexcept;
    // The connection's database file; empty for one in memory.
    static std::string fileOf(const DatabaseConnection& connection);
    // Keeps the first damage `error` shows and puts the known damage in its place.
    void noteDamage(DatabaseError& error);

    std::unique_ptr<DatabaseConnection> connection_;
    Configuration configuration_;
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    mutable std::mutex damageMutex_;
    std::optional<DatabaseError> damage_;
};

} // namespace kelvarin
