#include "Persistence/DatabaseError.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <SQLiteCpp/Exception.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace kelvarin {

namespace {
// An extended result code keeps its primary code in the low eight bits.
constexpr int primaryCodeBits = 0xFF;

bool meansFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// What making and filling a file in `folder` meets now: ENOSPC or EDQUOT, else 0. The file has no
// name, so nothing is left behind; where the disk makes no such file, its counts tell.
int fullness(const std::filesystem::path& folder) {
    UniqueFd made(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (made) {
        // A page of the database's: where no block is left, the write is refused.
        const std::string page(4096, '\0');
        if (::write(made.get(), page.data(), page.size()) >= 0)
            return 0;
        const int error = errno;
        return meansFull(error) ? error : 0;
    }
    const int error = errno;
    if (meansFull(error))
        return error;
    struct statvfs counts {};
    if (::statvfs(folder.c_str(), &counts) != 0)
        return 0;
    const bool noFileNumber = counts.f_files > 0 && counts.f_favail == 0;
    const bool noBlock = counts.f_blocks > 0 && counts.f_bavail == 0;
    return noFileNumber || noBlock ? ENOSPC : 0;
}

} // namespace

void DatabaseError::lookAtDisk(const std::string& at) {
    const int primary = resultCode & primaryCodeBits;
    if (at.empty() || (primary != SQLITE_FULL && primary != SQLITE_CANTOPEN && primary != SQLITE_IOERR))
        return;
    int found = fullness(std::filesystem::path(at).parent_path());
    // SQLite says full only for ENOSPC (or a write cut short), though its rollback may have made
    // room again since.
    if (found == 0 && primary == SQLITE_FULL)
        found = ENOSPC;
    if (found == 0)
        return;
    systemError = found;
    file = at;
}

DatabaseError DatabaseError::fromSQLite(const SQLite::Exception& exception, std::string sql) {
    int extended = exception.getExtendedErrorCode();
    int primary = exception.getErrorCode();
    // SQLiteCpp reports -1 for its own misuse errors (a wrong column name, a type it cannot give).
    if (primary < 0)
        primary = SQLITE_ERROR;
    if (extended < 0)
        extended = primary;
    return {primary & primaryCodeBits, extended, exception.what(), std::move(sql)};
}

} // namespace kelvarin
