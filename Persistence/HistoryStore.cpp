/*
 * Keeps the cleanup history in one SQLite file that a lock file reserves for one process. Opening
 * takes the lock, looks at the entry and its side files, makes a new file or checks the old one,
 * then migrates it; a damaged file is opened read-only until startAfresh moves it aside. Reads and
 * writes run as lambdas on the queue's connection. Status changes are built as Transition values
 * and applied by applyTransitions, which moves a row only out of the statuses the change names.
 * Lists leave unreadable rows out and count them.
 */
#include "Persistence/HistoryStore.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/ProgramFolders.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemErrorText.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "Persistence/DatabaseException.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <string>
#include <system_error>
#include <thread>

namespace kelvarin {

namespace {

constexpr std::string_view logCategory = "history";

// The history schema: the six migrations exactly as they shipped. Never edit one; add a new one.
constexpr std::string_view statusesV1 =
    "'pending', 'trashed', 'failed', 'skipped', 'needsReview', 'restored', 'unavailable', 'unknown'";
// The later lists begin with a comma because they are appended to the first: v2 allows V1 plus V2,
// and v4 allows V1 plus V2 plus V4. A new status needs a migration that rebuilds the table with a
// longer list.
constexpr std::string_view statusesV2 = ", 'deleting', 'deleted'";
constexpr std::string_view statusesV4 = ", 'cleanedByTool'";

// Builds the CREATE TABLE text shared by the migrations that make or rebuild `items`. As shipped
// migrations use it, a change to the fixed columns would rewrite them. `extraColumns` follows the
// last column directly, so it must be empty or start with a comma, as ",\n    freed_bytes INTEGER"
// does in v4.
std::string itemsTable(std::string_view name, std::string_view statuses, std::string_view extraColumns) {
    return "CREATE TABLE " + std::string(name) +
           " (\n"
           "    id TEXT PRIMARY KEY NOT NULL,\n"
           "    session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,\n"
           "    original_path TEXT NOT NULL,\n"
           "    trash_path TEXT,\n"
           "    restored_path TEXT,\n"
           "    volume_uuid TEXT NOT NULL,\n"
           "    inode INTEGER NOT NULL,\n"
           "    logical_size INTEGER NOT NULL,\n"
           "    allocated_size INTEGER,\n"
           "    modification_date REAL NOT NULL,\n"
           "    rule_id TEXT,\n"
           "    source_module TEXT NOT NULL,\n"
           "    action TEXT NOT NULL,\n"
           "    status TEXT NOT NULL CHECK (status IN (" +
           std::string(statuses) +
           ")),\n"
           "    reason TEXT,\n"
           "    created_at REAL NOT NULL,\n"
           "    updated_at REAL NOT NULL" +
           std::string(extraColumns) + "\n)";
}

// The columns the table had from the start. The v2 and v4 copies use this text both as the target
// list and as the SELECT list, which keeps the two in step. It belongs to those migrations, so
// newer columns go into `itemColumns` instead.
constexpr std::string_view itemColumnsV1 =
    "id, session_id, original_path, trash_path, restored_path, volume_uuid, inode, logical_size, "
    "allocated_size, modification_date, rule_id, source_module, action, status, reason, created_at, "
    "updated_at";

// Columns are read back by name, so their order here is free, but HistorySession::fromRow needs
// every one of them: a missing one makes each session unreadable.
constexpr std::string_view sessionColumns =
    "id, source, started_at, finished_at, interrupted, total_count, trashed_count, failed_count, "
    "skipped_count, "
    "needs_review_count, unknown_count, trashed_bytes, cleaned_by_tool_count, freed_bytes";

// Reads go by name, but the INSERT in insertRows fills this list by position. A column added or
// moved here needs the same change in that statement's VALUES and in its arguments.
constexpr std::string_view itemColumns =
    "id, session_id, original_path, trash_path, restored_path, volume_uuid, inode, logical_size, "
    "allocated_size, modification_date, rule_id, source_module, action, status, reason, created_at, "
    "updated_at, "
    "freed_bytes, companion_of, object_kind, object_id, object_name, object_context, placeholder, "
    "trash_info_zone";

// Joins the parts as they stand, without quoting. Callers pass constants, status names and
// conditions built in this file; values such as paths and ids are bound as arguments instead.
std::string sql(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts)
        out += part;
    return out;
}

// Database failures inside an access travel as exceptions and come back from the queue as errors.
template <class T> T decoded(std::expected<T, DatabaseError> result) {
    if (!result)
        throw DatabaseException(std::move(result.error()));
    return std::move(*result);
}

// Two failures are kept apart: no such row gives nullopt, which callers turn into sessionNotFound,
// while a row that exists but cannot be read throws and fails the whole access.
std::optional<HistorySession> findSession(DatabaseConnection& connection, const Uuid& id) {
    auto row =
        connection.fetchOne(sql({"SELECT ", sessionColumns, " FROM sessions WHERE id = ?"}), {id.text()});
    if (!row)
        return std::nullopt;
    return decoded(HistorySession::fromRow(*row));
}

std::optional<HistoryItem> findItem(DatabaseConnection& connection, const Uuid& id) {
    // Built once: a batch reads back every row it writes.
    static const std::string statement = sql({"SELECT ", itemColumns, " FROM items WHERE id = ?"});
    auto row = connection.fetchOne(statement, {id.text()});
    if (!row)
        return std::nullopt;
    return decoded(HistoryItem::fromRow(*row));
}

// The items the condition selects. With `skipped`, a row that cannot be read costs only itself
// and is noted there (logged the first time); without, it fails the whole read.
std::vector<HistoryItem> listItems(DatabaseConnection& connection, std::string_view condition,
                                   const DatabaseConnection::Arguments& arguments,
                                   HistoryStore::UnreadableRows* skipped = nullptr) {
    // `rowid` is fetched as well because an unreadable row may not even have a usable id to be
    // noted by. Items added in one batch share their `created_at`, so `rowid` settles the order
    // among them and keeps the list stable between reads.
    const auto rows =
        connection.fetchAll(sql({"SELECT ", itemColumns, ", rowid AS row_number FROM items WHERE ", condition,
                                 " ORDER BY created_at, rowid"}),
                            arguments);
    // Made whole at once: a list of thousands grown a row at a time moves every row again and again.
    std::vector<HistoryItem> items;
    items.reserve(rows.size());
    for (const auto& row : rows) {
        auto item = HistoryItem::fromRow(row);
        if (!item && skipped != nullptr) {
            // The set remembers rows by number, so a page that reads its list again and again logs
            // a bad row once. The lock is needed because the count methods read the set outside
            // the queue.
            const std::int64_t number = row.integer("row_number");
            const std::lock_guard lock(skipped->mutex);
            if (skipped->rows.insert(number).second)
                logError(logCategory, "an unreadable history item was left out: " + item.error().message);
            continue;
        }
        // Reached with an error only when `skipped` is null; decoded then throws, and the read
        // fails as a whole.
        items.push_back(decoded(std::move(item)));
    }
    return items;
}

// "status IN (?, ...)" over the distinct statuses, their texts appended to `arguments`.
std::string statusCondition(std::span<const ItemStatus> statuses, DatabaseConnection::Arguments& arguments) {
    // Sorting and dropping repeats gives the same text for the same set of statuses, whatever
    // order the caller lists them in. For trashed, unknown and trashed again the result is "status
    // IN (?, ?)" with two arguments. An empty list gives "status IN ()", which SQLite accepts and
    // which matches no row.
    std::vector<std::string> texts;
    for (const auto status : statuses)
        texts.emplace_back(name(status));
    std::ranges::sort(texts);
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    std::string condition = "status IN (";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        condition += i == 0 ? "?" : ", ?";
        // Added in the same loop as the placeholders, so the two stay equal in number and order.
        // Arguments already in the list stay in front, so a condition combined with others must
        // come after theirs.
        arguments.emplace_back(texts[i]);
    }
    return condition + ")";
}

// Every session, newest first. A row that cannot be read costs only itself and is noted in
// `skipped` (logged the first time), as item rows are.
std::vector<HistorySession> listSessions(DatabaseConnection& connection,
                                         HistoryStore::UnreadableRows& skipped) {
    std::vector<HistorySession> sessions;
    // Newest first by start time; sessions that began at the same time are ordered by `rowid`, the
    // higher one first, so the order does not change between reads.
    for (const auto& row : connection.fetchAll(
             sql({"SELECT ", sessionColumns,
                  ", rowid AS row_number FROM sessions ORDER BY started_at DESC, rowid DESC"}))) {
        auto session = HistorySession::fromRow(row);
        if (!session) {
            // As with items, the row number identifies the bad row, since its id may be the very
            // column that failed. `row_number` is not part of HistorySession::fromRow; it is
            // fetched for this alone.
            const std::int64_t number = row.integer("row_number");
            const std::lock_guard lock(skipped.mutex);
            if (skipped.rows.insert(number).second)
                logError(logCategory,
                         "an unreadable history session was left out: " + session.error().message);
            continue;
        }
        sessions.push_back(std::move(*session));
    }
    return sessions;
}

// The side files SQLite may keep beside a database, then the database itself, in the order a
// damaged history is kept aside: the file last, so its journal never stays beside a new history,
// where SQLite would roll the old pages into it.
constexpr std::array<std::string_view, 4> asideOrder{"-journal", "-wal", "-shm", ""};

// A name beside the history free for its damaged entry and for each of its side files:
// "history.sqlite.damaged-<UTC time>".
std::string asideName(const std::filesystem::path& path) {
    // The stamp is in UTC and has a resolution of one second, such as "20300102T030405Z", so its
    // text does not depend on the time zone. Two names asked for within one second would be equal,
    // which the loop below settles.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = path.string() + ".damaged-" + stamp;
    // A name counts as taken if it or any of its side names exists, for all of them are moved
    // together. lstat also sees a dangling link. Other lstat failures count as free; the later
    // rename refuses to replace anything, so a wrong guess makes the move fail and overwrites
    // nothing.
    const auto taken = [](const std::string& name) {
        return std::ranges::any_of(asideOrder, [&](std::string_view suffix) {
            struct stat facts {};
            return ::lstat((name + std::string(suffix)).c_str(), &facts) == 0;
        });
    };
    std::string name = base;
    // Numbering starts at 2, as the plain name stands for the first: ".damaged-<time>", then
    // ".damaged-<time>-2", then ".damaged-<time>-3".
    for (int n = 2; taken(name); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

// Keeps the history's entry (never what a link points to) and its side files under `aside`, each
// with its own suffix; when one cannot move, those that moved go back. Gives the errno.
std::expected<void, int> moveAside(const std::string& path, const std::string& aside) {
    // Holds the suffixes moved so far, in order, so that a failure can undo exactly those and
    // leave suffixes that had no file alone.
    std::vector<std::string> moved;
    for (const std::string_view suffix : asideOrder) {
        const std::string from = path + std::string(suffix);
        const std::string to = aside + std::string(suffix);
        // The rename works on the directory entry itself, so a link is moved and its target stays
        // untouched. It fails if the target name has been taken since asideName looked.
        const auto done = renameWithoutReplacing(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
        if (done) {
            moved.emplace_back(suffix);
            continue;
        }
        // Side files are often absent, and even the history itself may have gone; a missing entry
        // is no failure and needs no undoing.
        if (done.error() == ENOENT)
            continue;
        // Undone last to first: if "-journal" and "-wal" moved and the file itself could not,
        // "-wal" goes back and then "-journal". A step that cannot be undone is logged with both
        // names, and the rest are still tried.
        for (auto back = moved.rbegin(); back != moved.rend(); ++back) {
            const std::string kept = aside + *back;
            const std::string original = path + *back;
            if (const auto undone =
                    renameWithoutReplacing(AT_FDCWD, kept.c_str(), AT_FDCWD, original.c_str());
                !undone)
                logError(logCategory, "could not put " + kept + " back as " + original + ": " +
                                          systemErrorText(undone.error()));
        }
        // The caller gets the reason of the first failed move, not that of a failed undo.
        return std::unexpected(done.error());
    }
    return {};
}

// What stands at the history's name, or at a side file's. Only a regular file the user may read
// is given to SQLite: it would wait for ever on a pipe's writer, read a device without end or
// follow a link.
struct HistoryEntry {
    // The two failures lead to different ends in open: `unusable` still gives a store, with
    // nothing opened, that the user can start afresh, while `unknown` makes the opening fail.
    // `missing` leads to a new history.
    enum class Kind { missing, file, unusable, unknown } kind = Kind::missing;
    struct stat facts {};
    std::string problem; // unusable: what it is, after its subject ("is a folder, not a file")
    int error = 0;       // unknown: why it could not be looked at
};

// Words the file type as the end of a sentence, so the caller can put "it" or the name of a side
// file in front. The last line covers types the tests do not name.
std::string notAFile(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a folder, not a file";
    if (S_ISFIFO(mode))
        return "is a named pipe, not a file";
    if (S_ISLNK(mode))
        return "is a symbolic link, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a file";
    if (S_ISSOCK(mode))
        return "is a socket, not a file";
    return "is not a file";
}

// Looks twice: lstat judges the name before anything is opened, so a pipe or device is turned away
// untouched, and fstat then judges what was really opened. On success `facts` describe the opened
// file, and open compares those with the noted ones.
HistoryEntry lookAtEntry(const std::string& path) {
    HistoryEntry entry;
    const auto unusable = [&](std::string problem) {
        entry.kind = HistoryEntry::Kind::unusable;
        entry.problem = std::move(problem);
        return entry;
    };
    if (::lstat(path.c_str(), &entry.facts) != 0) {
        entry.error = errno;
        // Only a name that does not exist may lead to a new history. Another error, such as a
        // folder that may not be searched, says nothing about whether a history is there.
        entry.kind = entry.error == ENOENT ? HistoryEntry::Kind::missing : HistoryEntry::Kind::unknown;
        return entry;
    }
    if (!S_ISREG(entry.facts.st_mode))
        return unusable(notAFile(entry.facts.st_mode));
    // Opened to learn whether the user may read it; what replaced it meanwhile is looked at
    // through the descriptor, which follows no link and never waits for a pipe's writer.
    const UniqueFd file(retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC); }));
    if (!file) {
        const int error = errno;
        // A refusal of permission is a lasting state of the entry, so it becomes `unusable` and
        // the user may start afresh. Other errors, including the one O_NOFOLLOW gives when a link
        // has taken the file's place, stay `unknown`.
        if (error == EACCES || error == EPERM)
            return unusable(std::string("cannot be read: ") + systemErrorText(error));
        entry.kind = HistoryEntry::Kind::unknown;
        entry.error = error;
        return entry;
    }
    // Overwrites the facts from lstat with those of the descriptor, so a file swapped in between
    // the two calls is judged by its own type, size and times.
    if (::fstat(file.get(), &entry.facts) != 0) {
        entry.kind = HistoryEntry::Kind::unknown;
        entry.error = errno;
        return entry;
    }
    if (!S_ISREG(entry.facts.st_mode))
        return unusable(notAFile(entry.facts.st_mode));
    entry.kind = HistoryEntry::Kind::file;
    return entry;
}

// The side files SQLite opens beside the history as it opens the file itself: a journal found
// there is read and rolled back into it, blocking and following links. Each is looked at as the
// history's entry is, and must be the user's own, or another's journal would be rolled into the
// user's history. The first one that is not, as an unusable entry naming it.
HistoryEntry lookAtSideFiles(const std::filesystem::path& path) {
    for (const std::string_view suffix : asideOrder) {
        // The empty suffix stands for the history itself, which open has looked at already.
        if (suffix.empty())
            continue;
        const std::string side = path.string() + std::string(suffix);
        HistoryEntry entry = lookAtEntry(side);
        if (entry.kind == HistoryEntry::Kind::file && entry.facts.st_uid != ::geteuid()) {
            entry.kind = HistoryEntry::Kind::unusable;
            entry.problem = "belongs to another user";
        }
        if (entry.kind == HistoryEntry::Kind::missing || entry.kind == HistoryEntry::Kind::file)
            continue;
        // Puts the file's name before the problem, giving for example "history.sqlite-wal beside
        // it is a folder, not a file". The caller adds "it" only to a problem of the history's own
        // entry, so the sentence must be complete here.
        if (entry.kind == HistoryEntry::Kind::unusable)
            entry.problem = std::filesystem::path(side).filename().string() + " beside it " + entry.problem;
        return entry;
    }
    // A default entry has the kind `missing`, which open reads as "no side file stands in the
    // way", whether they are absent or fit.
    return {};
}

// The facts of the history file that a write to it changes: its change time above all, which no
// one can set back. Noted beside it when a store closes it sound, so the next opening knows the
// file is as it was left and need not read it whole to check it.
struct SoundFacts {
    // Device and inode tell a file put in place of the old one, even one with the same size and
    // times. Size and the two times tell a write to the same file. Equality needs all seven values
    // to agree, so one difference is enough to have the file checked whole.
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedSeconds = 0;
    long long modifiedNanoseconds = 0;
    long long changedSeconds = 0;
    long long changedNanoseconds = 0;

    friend bool operator==(const SoundFacts&, const SoundFacts&) = default;
};

// The values are placed by position, so this order must follow the declaration of SoundFacts.
SoundFacts soundFacts(const struct stat& facts) {
    return {facts.st_dev,          facts.st_ino,         facts.st_size,        facts.st_mtim.tv_sec,
            facts.st_mtim.tv_nsec, facts.st_ctim.tv_sec, facts.st_ctim.tv_nsec};
}

// The note lies beside the history under the history's full name, so two histories in one folder
// do not share one.
std::string soundNotePath(const std::filesystem::path& path) {
    return path.string() + ".sound";
}

// The facts noted at the last sound close, if any. The note goes at once, before anything can be
// written, so a process that ends without closing the file leaves none behind.
std::optional<SoundFacts> takeSoundNote(const std::filesystem::path& path) {
    // The note can be used once. It is removed whether or not it could be read, so a later opening
    // trusts a note only if a store closed the file properly in between. Call this with the lock
    // held, or another process's note could be taken away.
    const std::string note = soundNotePath(path);
    std::optional<SoundFacts> noted;
    if (const auto text = WholeFile::readRegular(AT_FDCWD, note.c_str(), 255)) {
        SoundFacts read;
        // Expects the seven numbers in the order noteSoundClose writes them. Fewer than seven, as
        // in a note cut short or garbled, count as no note, and the file is then checked whole.
        if (std::sscanf(text->c_str(), "%llu %llu %lld %lld %lld %lld %lld", &read.device, &read.inode,
                        &read.size, &read.modifiedSeconds, &read.modifiedNanoseconds, &read.changedSeconds,
                        &read.changedNanoseconds) == 7)
            noted = read;
    }
    ::unlink(note.c_str());
    return noted;
}

// True once the clock is strictly later than `time`; an equal time does not count, since another
// write could still get the same stamp. For a time of 100 s and 4,000,000 ns, a clock at exactly
// that value gives false, and one at 100 s and 8,000,000 ns gives true.
bool passedByClock(const struct timespec& time) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now.tv_sec > time.tv_sec || (now.tv_sec == time.tv_sec && now.tv_nsec > time.tv_nsec);
}

// Notes the file's facts beside it; the caller has closed it sound and still holds the lock.
void noteSoundClose(const std::filesystem::path& path) {
    using namespace std::chrono_literals;
    // The first look at the closed file. Its times are what the wait below measures against, and a
    // second look afterwards has to agree with it. Returning early at any step merely costs the
    // next opening a whole check.
    struct stat closed {};
    if (::lstat(path.c_str(), &closed) != 0 || !S_ISREG(closed.st_mode))
        return;
    // A write within the same tick of the clock as the last one leaves the file's times as they
    // are: the facts are noted only once the clock has passed them, so any later write shows. A
    // file system that keeps whole seconds, or whose clock runs ahead of this one (a server's),
    // gets no note, and the next opening checks the file whole.
    if (closed.st_ctim.tv_nsec == 0)
        return;
    // Waits at most 50 rounds of about a millisecond each, so closing a store is held up briefly
    // and a clock that lags far behind the file's time cannot stall it.
    for (int tick = 0; tick < 50 && !passedByClock(closed.st_ctim); ++tick)
        std::this_thread::sleep_for(1ms);
    struct stat now {};
    // The clock is asked again because the loop may also have ended by running out of rounds. The
    // second lstat then catches a write made during the wait; such a file must not be noted as
    // unchanged.
    if (!passedByClock(closed.st_ctim) || ::lstat(path.c_str(), &now) != 0 ||
        soundFacts(now) != soundFacts(closed))
        return;
    const std::string note = soundNotePath(path);
    ::unlink(note.c_str());
    // The old note is removed first and O_EXCL insists on making a new file, so nothing that turns
    // up under this name in between is written into. The mode 0600 keeps it to the user.
    const UniqueFd file(retryOnInterrupt([&] {
        return ::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    }));
    if (!file)
        return;
    const SoundFacts facts = soundFacts(now);
    // Room enough for the longest note: seven numbers of at most 20 characters with a separator or
    // line end after each make 147 characters. That also stays below the 255 that takeSoundNote
    // reads.
    char text[256] = {};
    const int length = std::snprintf(
        text, sizeof text, "%llu %llu %lld %lld %lld %lld %lld\n", facts.device, facts.inode, facts.size,
        facts.modifiedSeconds, facts.modifiedNanoseconds, facts.changedSeconds, facts.changedNanoseconds);
    // A write that fails or stops short removes the note. A shortened last number could still read
    // as seven values, but with wrong facts.
    if (length <= 0 || retryOnInterrupt([&] {
                           return ::write(file.get(), text, static_cast<std::size_t>(length));
                       }) != length)
        ::unlink(note.c_str());
}

// The first finding of an integrity report, which runs to dozens of lines under a heading.
std::string firstFinding(std::string_view report) {
    // Remembers the first line that is not empty as a fallback. For "*** in database main ***"
    // followed by "Page 5 is never used" the second line is returned; a report of nothing but the
    // heading gives the heading, and an empty one gives empty text.
    std::string_view first;
    for (std::size_t start = 0; start <= report.size();) {
        // The last line may lack a line end, so a search that finds none is cut to the report's
        // length. `start` then moves one past it, which ends the loop.
        const std::size_t end = std::min(report.find('\n', start), report.size());
        const std::string_view line = report.substr(start, end - start);
        if (first.empty())
            first = line;
        if (!line.empty() && !line.starts_with("*** in database "))
            return std::string(line);
        start = end + 1;
    }
    return std::string(first);
}

// Fills in the kind and errno; a database failure needs its `database` member set by the caller
// afterwards.
HistoryOpenError openError(HistoryOpenError::Kind kind, int error = 0) {
    HistoryOpenError result;
    result.kind = kind;
    result.error = error;
    return result;
}

// A new history, made under a name of its own and put in place whole, so a first start cut short
// never leaves an empty file where the history belongs. The caller holds the lock.
std::expected<void, HistoryOpenError> makeNew(const std::filesystem::path& path,
                                              const DatabaseQueue::Configuration& configuration) {
    // Everything is built under "<path>.new", and the final name appears with the rename alone.
    // That is why open can take an empty file at the final name for damage. If a step fails, the
    // leftovers may stay, as the next attempt clears them first.
    const std::string making = path.string() + ".new";
    // What an earlier start cut short left: its journal would be rolled into the new file.
    for (const char* suffix : {"", "-journal"})
        ::unlink((making + suffix).c_str());
    {
        // The queue lives in a block of its own, so the database is closed before the file is
        // renamed. Moved while open, its connection would still use the old name for its journal.
        auto queue = DatabaseQueue::open(making, configuration);
        if (!queue) {
            logError(logCategory, "history could not be made: " + queue.error().message);
            auto error = openError(HistoryOpenError::Kind::database);
            error.database = queue.error();
            return std::unexpected(std::move(error));
        }
        // The complete schema is made before the file gets its final name. When open migrates the
        // same file again afterwards, it finds these migrations recorded already.
        auto migrated = HistoryStore::migrator().migrate(**queue);
        if (!migrated) {
            logError(logCategory, "history could not be made: " + migrated.error().database.message);
            auto error = openError(HistoryOpenError::Kind::database);
            error.database = migrated.error().database;
            return std::unexpected(std::move(error));
        }
    }
    // Does not replace an entry that has appeared at the history's name meanwhile; the attempt
    // then fails and its own files are removed.
    if (const auto placed = renameWithoutReplacing(AT_FDCWD, making.c_str(), AT_FDCWD, path.c_str());
        !placed) {
        logError(logCategory, "history could not be put in place: " + systemErrorText(placed.error()));
        for (const char* suffix : {"", "-journal"})
            ::unlink((making + suffix).c_str());
        return std::unexpected(openError(HistoryOpenError::Kind::folderUnavailable, placed.error()));
    }
    return {};
}

} // namespace

// Lists the steps from an empty file to the present schema, in the order they build on each other.
// A file records the names of those it has run, so the names are part of the stored format:
// renaming one would make existing files look as if they came from a program with other
// migrations.
DatabaseMigrator HistoryStore::migrator() {
    DatabaseMigrator migrator;
    migrator.registerMigration("v1-sessions-and-items",
                               {
                                   "CREATE TABLE sessions (\n"
                                   "    id TEXT PRIMARY KEY NOT NULL,\n"
                                   "    source TEXT NOT NULL,\n"
                                   "    started_at REAL NOT NULL,\n"
                                   "    finished_at REAL,\n"
                                   "    interrupted INTEGER NOT NULL DEFAULT 0,\n"
                                   "    total_count INTEGER NOT NULL DEFAULT 0,\n"
                                   "    trashed_count INTEGER NOT NULL DEFAULT 0,\n"
                                   "    failed_count INTEGER NOT NULL DEFAULT 0,\n"
                                   "    skipped_count INTEGER NOT NULL DEFAULT 0,\n"
                                   "    needs_review_count INTEGER NOT NULL DEFAULT 0,\n"
                                   "    unknown_count INTEGER NOT NULL DEFAULT 0,\n"
                                   "    trashed_bytes INTEGER NOT NULL DEFAULT 0\n"
                                   ")",
                                   "CREATE INDEX sessions_started_at ON sessions(started_at);",
                                   itemsTable("items", statusesV1, ""),
                                   "CREATE INDEX items_session ON items(session_id);",
                                   "CREATE INDEX items_status ON items(status);",
                               });
    // SQLite cannot alter a CHECK constraint in place, so allowing more statuses means building a
    // second table, copying the rows, dropping the old one and renaming. Dropping a table drops
    // its indexes too, which is why both are created again at the end.
    migrator.registerMigration(
        "v2-permanent-deletion",
        {
            itemsTable("items_v2", sql({statusesV1, statusesV2}), ""),
            sql({"INSERT INTO items_v2 (", itemColumnsV1, ") SELECT ", itemColumnsV1, " FROM items"}),
            "DROP TABLE items;",
            "ALTER TABLE items_v2 RENAME TO items;",
            "CREATE INDEX items_session ON items(session_id);",
            "CREATE INDEX items_status ON items(status);",
        });
    // The rows stand alone, without a reference to sessions or items, so pruning sessions leaves
    // saved Review items be. The payload is stored as plain bytes beside a format number, and this
    // store interprets neither.
    migrator.registerMigration("v3-review-items", {
                                                      "CREATE TABLE review_items (\n"
                                                      "    id TEXT PRIMARY KEY NOT NULL,\n"
                                                      "    position INTEGER NOT NULL,\n"
                                                      "    format INTEGER NOT NULL,\n"
                                                      "    payload BLOB NOT NULL,\n"
                                                      "    added_at REAL NOT NULL,\n"
                                                      "    path TEXT NOT NULL,\n"
                                                      "    volume_uuid TEXT NOT NULL\n"
                                                      ")",
                                                  });
    // Rebuilds `items` as v2 did, for another status and a new column. Existing rows get NULL as
    // freed bytes, meaning unknown. The session columns can simply be added, since a NOT NULL
    // column with a default fills the rows already there.
    migrator.registerMigration(
        "v4-tool-commands",
        {
            itemsTable("items_v4", sql({statusesV1, statusesV2, statusesV4}), ",\n    freed_bytes INTEGER"),
            sql({"INSERT INTO items_v4 (", itemColumnsV1, ", freed_bytes) SELECT ", itemColumnsV1,
                 ", NULL FROM items"}),
            "DROP TABLE items;",
            "ALTER TABLE items_v4 RENAME TO items;",
            "CREATE INDEX items_session ON items(session_id);",
            "CREATE INDEX items_status ON items(status);",
            "ALTER TABLE sessions ADD COLUMN cleaned_by_tool_count INTEGER NOT NULL DEFAULT 0;",
            "ALTER TABLE sessions ADD COLUMN freed_bytes INTEGER NOT NULL DEFAULT 0;",
        });
    // The link has no ON DELETE action, so an item that another still names as its companion
    // cannot be deleted. pruneSessions therefore drops such sessions from its candidates first.
    // The index serves the look-up of an item's companions.
    migrator.registerMigration("v5-companions",
                               {
                                   "ALTER TABLE items ADD COLUMN companion_of TEXT REFERENCES items(id);",
                                   "CREATE INDEX items_companion ON items(companion_of);",
                               });
    // The three columns are nullable, and HistoryItem::fromRow gives an item an object only when
    // both kind and id are set, so older rows read as items without one.
    migrator.registerMigration("v6-tool-objects", {
                                                      "ALTER TABLE items ADD COLUMN object_kind TEXT;",
                                                      "ALTER TABLE items ADD COLUMN object_id TEXT;",
                                                      "ALTER TABLE items ADD COLUMN object_name TEXT;",
                                                  });
    // Rows written before keep NULL: Docker Desktop's objects.
    migrator.registerMigration("v7-object-engines", {"ALTER TABLE items ADD COLUMN object_context TEXT;"});
    // Rows written before keep NULL in both: a put back's place is told by its update time, and a
    // trash info's date is read in the zone of the day.
    migrator.registerMigration("v8-placeholder-facts-and-info-zones",
                               {
                                   "ALTER TABLE items ADD COLUMN placeholder TEXT;",
                                   "ALTER TABLE items ADD COLUMN trash_info_zone INTEGER;",
                               });
    return migrator;
}

// Picks the folder from the two values handed in, so it can be tried without touching the
// environment. With "/data" as the first the history lies under "/data"; with null, "" or "data"
// there and "/home/u" as home, it lies under "/home/u/.local/share". The folder is not created
// here.
std::expected<std::filesystem::path, HistoryOpenError> HistoryStore::defaultPath(const char* xdgDataHome,
                                                                                 const char* home) {
    std::filesystem::path base;
    // The base-directory convention ignores a relative $XDG_DATA_HOME.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
        base = xdgDataHome;
    } else if (home != nullptr && home[0] == '/') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        // Neither value is an absolute path. Falling back to the current folder would give a
        // different history depending on where the program was started.
        return std::unexpected(openError(HistoryOpenError::Kind::noLocation));
    }
    return base / ProgramFolders::name / "history.sqlite";
}

std::expected<std::filesystem::path, HistoryOpenError> HistoryStore::defaultPath() {
    // Kept in a local string because its c_str is passed on and must live until the call returns.
    // An empty home is handed over as null, meaning not known.
    const std::string home = FileSystemEnvironment::homeFolder();
    return defaultPath(std::getenv("XDG_DATA_HOME"), home.empty() ? nullptr : home.c_str());
}

std::expected<std::unique_ptr<HistoryStore>, HistoryOpenError> HistoryStore::open() {
    auto path = defaultPath();
    if (!path)
        return std::unexpected(path.error());
    return open(*path);
}

std::expected<std::unique_ptr<HistoryStore>, HistoryOpenError>
HistoryStore::open(const std::filesystem::path& path, Configuration configuration) {
    // The order of the steps below matters: the folder is made before the lock file in it, the
    // lock is taken before the note or the history is touched, and the whole check comes before
    // the migrations, which write.
    std::error_code folderError;
    // A bare file name lives in the current folder, which exists.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), folderError);
    if (folderError) {
        logError(logCategory, "history folder unavailable: " + folderError.message());
        return std::unexpected(openError(HistoryOpenError::Kind::folderUnavailable, folderError.value()));
    }

    // The lock lies on a file of its own, so it keeps holding while the history is moved aside or
    // a new one is renamed into place. The lock file is left there afterwards; its presence alone
    // means nothing.
    const auto lockPath = path.string() + ".lock";
    UniqueFd lock(retryOnInterrupt(
        [&] { return ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600); }));
    if (!lock) {
        const int error = errno;
        logError(logCategory, "history lock file unavailable: " + systemErrorText(error));
        return std::unexpected(openError(HistoryOpenError::Kind::lockUnavailable, error));
    }
    // LOCK_NB makes a second process fail at once instead of waiting for the first to end. The
    // lock belongs to the open descriptor, so the early returns below release it as `lock` goes
    // out of scope, and so does the end of a process.
    if (retryOnInterrupt([&] { return ::flock(lock.get(), LOCK_EX | LOCK_NB); }) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            logError(logCategory, "history is in use by another process");
            return std::unexpected(openError(HistoryOpenError::Kind::inUse, error));
        }
        return std::unexpected(openError(HistoryOpenError::Kind::lockUnavailable, error));
    }

    DatabaseQueue::Configuration queueConfiguration;
    queueConfiguration.busyTimeout = configuration.busyTimeout;
    // Taken before anything below can open the file for writing, so a crash from here on leaves no
    // note that calls the file sound.
    const auto noted = takeSoundNote(path);
    bool checkedWhole = false;
    // Moves the lock into the store, so it can be called once per opening; every use returns right
    // after it. `checkedWhole` is captured by reference, and the store gets the value it has at
    // the time of the call.
    const auto storeOver = [&](std::unique_ptr<DatabaseQueue> queue) {
        return std::unique_ptr<HistoryStore>(
            new HistoryStore(std::move(lock), std::move(queue), path, checkedWhole));
    };
    // A damaged file is opened read-only and kept as it is until the user starts afresh; nothing
    // is created over it, as migrations would do over an emptied one.
    const auto damaged =
        [&](DatabaseError damage) -> std::expected<std::unique_ptr<HistoryStore>, HistoryOpenError> {
        // The reason is logged before `damage` is moved into the queue, which keeps it so that the
        // store can report it. Even this opening may fail, and then no store is made.
        logError(logCategory, "the history file is damaged (" + damage.message + "); it is opened read-only");
        auto queue = DatabaseQueue::openDamaged(path, queueConfiguration, std::move(damage));
        if (!queue) {
            auto error = openError(HistoryOpenError::Kind::database);
            error.database = queue.error();
            return std::unexpected(std::move(error));
        }
        return storeOver(std::move(*queue));
    };
    // From here `entry` stands for the history together with its side files: one unfit side file
    // replaces it, so the switch has a single verdict to act on.
    HistoryEntry entry = lookAtEntry(path);
    if (entry.kind == HistoryEntry::Kind::unusable)
        entry.problem = "it " + entry.problem;
    // An entry fit to open is opened only with fit side files, and a new history is made only
    // beside such files: SQLite would take their journal for the new file's.
    if (entry.kind == HistoryEntry::Kind::missing || entry.kind == HistoryEntry::Kind::file)
        if (HistoryEntry side = lookAtSideFiles(path); side.kind != HistoryEntry::Kind::missing)
            entry = std::move(side);
    switch (entry.kind) {
    case HistoryEntry::Kind::missing:
        // After making the file the code falls through to the ordinary opening. `entry` still says
        // `missing`, so `unchanged` is false below and the new file gets its check as well.
        if (auto made = makeNew(path, queueConfiguration); !made)
            return std::unexpected(std::move(made.error()));
        break;
    case HistoryEntry::Kind::unusable:
        // Kept like a damaged file, so clearing the history keeps the entry aside for a new one.
        logError(logCategory, "the history cannot be used: " + entry.problem);
        // The store exists but has no database behind it. The error given here is kept as its
        // damage, which is the state startAfresh needs to move the entry aside.
        return storeOver(DatabaseQueue::unopened(
            queueConfiguration, DatabaseError{SQLITE_CANTOPEN, SQLITE_CANTOPEN, entry.problem, {}}));
    // The entry could not be judged, so it is neither opened nor replaced. No store is made, and a
    // later attempt may find the cause gone.
    case HistoryEntry::Kind::unknown: {
        logError(logCategory, "history could not be looked at: " + systemErrorText(entry.error));
        auto error = openError(HistoryOpenError::Kind::database, entry.error);
        error.database = DatabaseError{SQLITE_CANTOPEN, SQLITE_CANTOPEN, systemErrorText(entry.error), {}};
        return std::unexpected(std::move(error));
    }
    case HistoryEntry::Kind::file:
        // Never one of ours, which is made whole: a failure emptied it.
        if (entry.facts.st_size == 0)
            return damaged(DatabaseError{SQLITE_NOTADB, SQLITE_NOTADB, "the file is empty", {}});
        break;
    }
    // The file is as the last store left it when it closed it sound, with no journal of a write
    // since: nothing can have damaged it that the check would find.
    struct stat journal {};
    // Skipping the check takes all of it: an existing file, a note whose seven facts equal the
    // present ones, and lstat saying that no journal exists. A journal that cannot be looked at
    // for another reason also leads to a check.
    const bool unchanged = entry.kind == HistoryEntry::Kind::file && noted &&
                           *noted == soundFacts(entry.facts) &&
                           ::lstat((path.string() + "-journal").c_str(), &journal) != 0 && errno == ENOENT;
    // Damage found as early as this goes the read-only way. Other failures, such as a file that
    // may not be written, end the opening with SQLite's error.
    auto queue = DatabaseQueue::open(path, queueConfiguration);
    if (!queue && queue.error().isDamage())
        return damaged(queue.error());
    if (!queue) {
        logError(logCategory, "history could not be opened: " + queue.error().message);
        auto error = openError(HistoryOpenError::Kind::database);
        error.database = queue.error();
        return std::unexpected(std::move(error));
    }
    // Checked before anything is written to it: writing into a malformed file spreads the damage.
    if (!unchanged) {
        checkedWhole = true;
        // quick_check answers with the single row "ok" for a sound file and with findings
        // otherwise, of which the first row is enough to decide. No row at all gives empty text,
        // which is not "ok" and so counts as damage too.
        auto checked =
            (*queue)->read([](DatabaseConnection& connection) -> std::expected<std::string, DatabaseError> {
                const auto row = connection.fetchOne("PRAGMA quick_check");
                return row ? row->text("quick_check") : std::string();
            });
        // Damage may also show as a failed query. A failure of another kind is passed over here,
        // and the migration that follows meets the database next and reports its own error.
        if (!checked && checked.error().isDamage()) {
            // Closes the ordinary connection before the same file is opened again read-only.
            queue->reset();
            return damaged(checked.error());
        }
        if (checked && *checked != "ok") {
            queue->reset();
            return damaged(DatabaseError{SQLITE_CORRUPT,
                                         SQLITE_CORRUPT,
                                         "database disk image is malformed: " + firstFinding(*checked),
                                         {}});
        }
    }

    // Runs the migrations the file does not record yet. For a file that is up to date the returned
    // list of names is empty, and nothing is logged below.
    auto migrated = migrator().migrate(**queue);
    if (!migrated) {
        // Unknown names mean that a program with more migrations has written the file. Working on
        // it with the older schema could lose what it added, so the opening is refused and the
        // names are handed to the caller.
        auto error = openError(migrated.error().kind == MigrationError::Kind::unknownMigrations
                                   ? HistoryOpenError::Kind::newerVersion
                                   : HistoryOpenError::Kind::database);
        error.database = migrated.error().database;
        error.unknownMigrations = migrated.error().migrations;
        logError(logCategory, error.kind == HistoryOpenError::Kind::newerVersion
                                  ? "history was written by a newer version"
                                  : "history migration failed: " + error.database.message);
        return std::unexpected(std::move(error));
    }
    for (const auto& name : *migrated)
        logInfo(logCategory, "ran migration " + name);
    return storeOver(std::move(*queue));
}

HistoryStore::~HistoryStore() {
    // Asked while the queue still exists, as the next step destroys it. A store that found its
    // history damaged leaves no note, so the next opening checks the file again.
    const bool sound = !queue_->damage().has_value();
    // Closed first: the facts noted are those of the file as SQLite left it.
    queue_.reset();
    if (sound)
        noteSoundClose(path_);
}

std::expected<void, HistoryOpenError> HistoryStore::startAfresh() {
    // Without damage there is nothing to replace, and the call succeeds without touching the
    // history. Calling it twice therefore moves nothing the second time.
    if (!damage())
        return {};
    // Chosen before the queue starts its work, as the same name is needed for the move and for the
    // log line afterwards.
    const std::string aside = asideName(path_);
    int moveError = 0;
    // The move runs as a step inside reopen, so the queue decides when the old file may go.
    // Returning false stops it, and `moveError` carries the errno out, which the queue's own error
    // does not hold.
    const auto reopened = queue_->reopen(path_, [&] {
        // When a side file cannot move, nothing new is made: its journal would be rolled into it.
        const auto moved = moveAside(path_.string(), aside);
        if (!moved)
            moveError = moved.error();
        return moved.has_value();
    });
    // A move that failed is told apart from a new database that could not be opened: the first is
    // a trouble of the folder, the second is reported with SQLite's error.
    if (!reopened && moveError != 0) {
        logError(logCategory, "the damaged history could not be kept aside: " + systemErrorText(moveError));
        return std::unexpected(openError(HistoryOpenError::Kind::folderUnavailable, moveError));
    }
    if (!reopened) {
        auto error = openError(HistoryOpenError::Kind::database);
        error.database = reopened.error();
        return std::unexpected(std::move(error));
    }
    logInfo(logCategory, "the damaged history was kept aside as " + aside);
    // The new file has no tables yet. This creates the schema in it, and until it succeeds the
    // store has nothing to read or write.
    auto migrated = migrator().migrate(*queue_);
    if (!migrated) {
        auto error = openError(HistoryOpenError::Kind::database);
        error.database = migrated.error().database;
        return std::unexpected(std::move(error));
    }
    return {};
}

HistoryResult<HistorySession> HistoryStore::session(const Uuid& id) {
    return queue_->read([&](DatabaseConnection& connection) -> HistoryResult<HistorySession> {
        auto found = findSession(connection, id);
        if (!found)
            return std::unexpected(HistoryError::sessionNotFound(id));
        return *found;
    });
}

HistoryResult<std::vector<HistorySession>> HistoryStore::sessions() {
    return queue_->read([&](DatabaseConnection& connection) -> HistoryResult<std::vector<HistorySession>> {
        return listSessions(connection, unreadableSessions_);
    });
}

HistoryResult<std::vector<HistorySession>> HistoryStore::unfinishedSessions() {
    // Filters the full list, so the order stays newest first and unreadable sessions are missing
    // here as they are there.
    auto all = sessions();
    if (all)
        std::erase_if(*all, [](const HistorySession& s) { return s.finishedAt.has_value(); });
    return all;
}

HistoryResult<HistoryItem> HistoryStore::item(const Uuid& id) {
    return queue_->read([&](DatabaseConnection& connection) -> HistoryResult<HistoryItem> {
        auto found = findItem(connection, id);
        if (!found)
            return std::unexpected(HistoryError::itemNotFound(id));
        return *found;
    });
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::items(const Uuid& sessionID) {
    return queue_->read([&](DatabaseConnection& connection) -> HistoryResult<std::vector<HistoryItem>> {
        // Without this look-up an unknown session would give an empty list, just like a session
        // that has no items.
        if (!findSession(connection, sessionID))
            return std::unexpected(HistoryError::sessionNotFound(sessionID));
        return listItems(connection, "session_id = ?", {sessionID.text()}, &unreadable_);
    });
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::companions(const Uuid& itemID) {
    return queue_->read([&](DatabaseConnection& connection) -> HistoryResult<std::vector<HistoryItem>> {
        // The item itself is not looked up, so an unknown id gives an empty list, as does an item
        // without companions.
        return listItems(connection, "companion_of = ?", {itemID.text()}, &unreadable_);
    });
}

HistoryResult<std::vector<HistoryStore::ItemAndCompanions>>
HistoryStore::itemsAndCompanions(std::span<const Uuid> itemIDs) {
    if (itemIDs.empty())
        return std::vector<ItemAndCompanions>{};
    // Reads all the items in one access, so the result has exactly one entry per id, in the order
    // given; a repeated id appears twice. An unknown id fills its own entry with an error. An item
    // that exists but cannot be read throws and fails the whole call, while an unreadable
    // companion is merely left out.
    return queue_->read([&](DatabaseConnection& connection) -> HistoryResult<std::vector<ItemAndCompanions>> {
        std::vector<ItemAndCompanions> read;
        read.reserve(itemIDs.size());
        for (const auto& id : itemIDs) {
            auto found = findItem(connection, id);
            if (!found) {
                read.push_back({std::unexpected(HistoryError::itemNotFound(id)), {}});
                continue;
            }
            read.push_back(
                {std::move(*found), listItems(connection, "companion_of = ?", {id.text()}, &unreadable_)});
        }
        return read;
    });
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::itemsWithStatus(std::span<const ItemStatus> statuses) {
    DatabaseConnection::Arguments arguments;
    // Built before the access; the lambda borrows both, which holds as the read gives its result
    // before this method returns.
    const std::string condition = statusCondition(statuses, arguments);
    return queue_->read([&](DatabaseConnection& connection) -> HistoryResult<std::vector<HistoryItem>> {
        return listItems(connection, condition, arguments, &unreadable_);
    });
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::itemsInTrash() {
    DatabaseConnection::Arguments arguments;
    const std::string condition = statusCondition(restorableItemStatuses, arguments);
    // The Trash page lists what can be put back: a row it cannot read costs only itself.
    return queue_->read([&](DatabaseConnection& connection) -> HistoryResult<std::vector<HistoryItem>> {
        return listItems(connection, condition, arguments, &unreadable_);
    });
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::itemsMissingFromTrash() {
    // The statuses alone are not enough: an item may be unavailable for other reasons. This pair
    // is the same one that markFoundAgain requires before it returns an item to the Trash.
    DatabaseConnection::Arguments arguments{std::string(name(ItemStatus::unavailable)),
                                            std::string("trashCopyMissing")};
    return queue_->read([&](DatabaseConnection& connection) -> HistoryResult<std::vector<HistoryItem>> {
        return listItems(connection, "status = ? AND reason = ?", arguments, &unreadable_);
    });
}

std::size_t HistoryStore::unreadableItemCount() const {
    // Counts the rows that reads have met so far, not the rows in the file: before the first list
    // is read it is 0. All item lists share the one set, so a bad row seen by three of them counts
    // once.
    const std::lock_guard lock(unreadable_.mutex);
    return unreadable_.rows.size();
}

std::size_t HistoryStore::unreadableSessionCount() const {
    const std::lock_guard lock(unreadableSessions_.mutex);
    return unreadableSessions_.rows.size();
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::pendingItems() {
    constexpr std::array statuses{ItemStatus::pending};
    return itemsWithStatus(statuses);
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::deletingItems() {
    constexpr std::array statuses{ItemStatus::deleting};
    return itemsWithStatus(statuses);
}

HistoryResult<HistorySession> HistoryStore::beginSession(std::string_view source, double date) {
    const auto id = Uuid::random();
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<HistorySession> {
        // The other columns take their defaults: the counts and byte totals are 0, `interrupted`
        // is 0 and `finished_at` is NULL, which makes the session open for items. The row is then
        // read back, so the caller gets what the database holds.
        connection.execute("INSERT INTO sessions (id, source, started_at) VALUES (?, ?, ?)",
                           {id.text(), source, date});
        auto stored = findSession(connection, id);
        if (!stored)
            return std::unexpected(HistoryError::sessionNotFound(id));
        return *stored;
    });
}

namespace {

// The one row of a batch of one.
HistoryResult<HistoryItem> onlyRow(HistoryResult<std::vector<HistoryItem>> rows) {
    // front() needs a row to be there. On success a batch gives one row for each entry, and the
    // callers here pass exactly one.
    if (!rows)
        return std::unexpected(std::move(rows.error()));
    return std::move(rows->front());
}

// These lists live at namespace scope because a Transition refers to one after the function that
// built it has returned.
constexpr std::array pendingOnly{ItemStatus::pending};
constexpr std::array deletingOnly{ItemStatus::deleting};

// The rows of a batch of new items, inside the caller's write transaction.
HistoryResult<std::vector<HistoryItem>> insertRows(DatabaseConnection& connection,
                                                   std::span<const NewHistoryRow> rows, const Uuid& sessionID,
                                                   double date) {
    // Looked up inside the same write as the inserts, so the session cannot be finished between
    // the check and the rows. A finished session is closed to new items because its counts were
    // computed when it ended.
    const auto session = findSession(connection, sessionID);
    if (!session)
        return std::unexpected(HistoryError::sessionNotFound(sessionID));
    if (session->finishedAt)
        return std::unexpected(HistoryError::sessionFinished(sessionID));
    std::vector<HistoryItem> stored;
    stored.reserve(rows.size());
    for (const auto& row : rows) {
        const NewHistoryItem& item = row.item;
        // A row with `unprocessed` set goes in with a final status and its reason at once.
        // Otherwise the item starts as pending, and its reason stays NULL whatever `row.reason`
        // holds.
        const ItemStatus status = row.unprocessed ? itemStatus(*row.unprocessed) : ItemStatus::pending;
        // The 22 values follow the order of `itemColumns` with three columns left out, which the
        // statement writes as NULL. The inode goes through storedInode, as the column is signed.
        DatabaseConnection::Arguments arguments{
            item.id.text(),
            sessionID.text(),
            item.originalPath,
            row.place ? DatabaseValue(*row.place) : DatabaseValue(),
            item.identity.volumeUUID,
            storedInode(item.identity.inode),
            item.identity.size,
            item.allocatedSize,
            item.identity.modificationDate,
            item.ruleID,
            item.sourceModule,
            item.action,
            name(status),
            row.unprocessed ? DatabaseValue(row.reason) : DatabaseValue(),
            date,
            date,
            item.companionOf ? DatabaseValue(item.companionOf->text()) : DatabaseValue(),
            item.object ? DatabaseValue(item.object->kind) : DatabaseValue(),
            item.object ? DatabaseValue(item.object->id) : DatabaseValue(),
            item.object ? DatabaseValue(item.object->name) : DatabaseValue(),
            item.object && item.object->context ? DatabaseValue(*item.object->context) : DatabaseValue(),
            row.infoZone,
        };
        // The list has 25 columns: 22 placeholders and NULL for the 5th, 18th and 24th, which are
        // `restored_path`, `freed_bytes` and `placeholder`. A new item has none of these yet.
        static const std::string insert = sql({"INSERT INTO items (", itemColumns,
                                               ") VALUES (?, ?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                               "?, NULL, ?, ?, ?, ?, ?, NULL, ?)"});
        connection.execute(insert, arguments);
        // The row as written, without reading it back: a group of a thousand items would pay a
        // lookup each.
        stored.push_back(HistoryItem{item.id, sessionID, item.originalPath, row.place, std::nullopt,
                                     item.identity, item.allocatedSize, item.ruleID, item.sourceModule,
                                     item.action, status,
                                     row.unprocessed ? std::optional<std::string>(row.reason) : std::nullopt,
                                     std::nullopt, item.companionOf, item.object, date, date});
        // Set apart because the initializer above ends with the two dates. `placeholder` stays
        // empty, matching the NULL written. What is returned must equal the stored row, so a new
        // column has to be added in both places.
        stored.back().trashInfoZone = row.infoZone;
    }
    return stored;
}

} // namespace

HistoryResult<std::vector<HistoryItem>> HistoryStore::addItems(std::span<const NewHistoryRow> rows,
                                                               const Uuid& sessionID, double date) {
    // An empty batch succeeds without a write, and so without a look at whether the session exists
    // or is finished.
    if (rows.empty())
        return std::vector<HistoryItem>{};
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<std::vector<HistoryItem>> {
        return insertRows(connection, rows, sessionID, date);
    });
}

HistoryResult<HistoryItem> HistoryStore::addItem(const NewHistoryItem& item, const Uuid& sessionID,
                                                 double date) {
    // An empty `unprocessed` makes the item pending; the empty reason beside it is not stored.
    const NewHistoryRow row{item, std::nullopt, {}};
    return onlyRow(addItems(std::span(&row, 1), sessionID, date));
}

HistoryResult<HistoryItem> HistoryStore::addUnprocessedItem(const NewHistoryItem& item, const Uuid& sessionID,
                                                            UnprocessedStatus status, std::string_view reason,
                                                            double date) {
    // The status given makes the row final from the start, so it does not pass through pending and
    // no outcome is recorded for it later.
    const NewHistoryRow row{item, status, std::string(reason)};
    return onlyRow(addItems(std::span(&row, 1), sessionID, date));
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::transitions(std::vector<Transition> changes) {
    if (changes.empty())
        return std::vector<HistoryItem>{};
    // The whole batch shares one write access. The vector is taken by value because
    // applyTransitions moves the prepared rows out of it.
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<std::vector<HistoryItem>> {
        return applyTransitions(connection, changes);
    });
}

// Applies the changes in order and gives one row back for each, in the same order, which callers
// such as markRemovalsAndDeleting rely on to split the result. It stops at the first change that
// does not apply. It needs to run inside a write the caller has begun.
HistoryResult<std::vector<HistoryItem>> HistoryStore::applyTransitions(DatabaseConnection& connection,
                                                                       std::span<Transition> changes) {
    std::vector<HistoryItem> updated;
    updated.reserve(changes.size());
    // A batch's changes mostly share their statement: its text is built again only when it differs.
    std::string text;
    // The views point into the changes themselves, which outlive the loop. Together with `text`
    // they record which statement and status list the text was built from.
    std::string_view textStatement;
    std::span<const ItemStatus> textAllowed;
    for (auto& change : changes) {
        // The change applies only from a status the row may leave, so the row is looked up before
        // it only to tell why nothing changed.
        if (text.empty() || change.statement != textStatement ||
            !std::ranges::equal(change.allowedFrom, textAllowed)) {
            // Each statement ends in its WHERE clause, so the status test can be appended: "...
            // WHERE id = ?" with the statuses trashed and unknown becomes "... WHERE id = ? AND
            // status IN ('trashed', 'unknown')". A statement without a WHERE would break here.
            std::string allowed;
            for (const auto status : change.allowedFrom)
                allowed += sql({allowed.empty() ? "'" : ", '", name(status), "'"});
            text = sql({change.statement, " AND status IN (", allowed, ")"});
            textStatement = change.statement;
            textAllowed = change.allowedFrom;
        }
        // No row changed: either the item does not exist or a condition kept it out, and the
        // look-up tells which. An extra condition of the statement, such as the reason in
        // markFoundAgain, also ends as invalidTransition with the item's present status.
        if (connection.execute(text, change.arguments) == 0) {
            const auto current = findItem(connection, change.itemID);
            if (!current)
                return std::unexpected(HistoryError::itemNotFound(change.itemID));
            return std::unexpected(HistoryError::invalidTransition(current->status, change.target));
        }
        // The caller has already worked out how the row looks after the change, which saves
        // reading it back. The entry is moved out, so a list of changes can be applied once.
        if (change.after) {
            updated.push_back(std::move(*change.after));
            continue;
        }
        auto after = findItem(connection, change.itemID);
        if (!after)
            return std::unexpected(HistoryError::itemNotFound(change.itemID));
        updated.push_back(std::move(*after));
    }
    return updated;
}

// Turns each input row into a Transition with `change` and applies them as one batch. The spans a
// Transition keeps for its allowed statuses must therefore outlive this call, as the static lists
// do.
template <class Row, class Change>
HistoryResult<std::vector<HistoryItem>> HistoryStore::transitionsOf(std::span<const Row> rows,
                                                                    Change change) {
    std::vector<Transition> changes;
    changes.reserve(rows.size());
    for (const auto& row : rows)
        changes.push_back(change(row));
    return transitions(std::move(changes));
}

// An outcome can be recorded once, as it needs a pending row and leaves it with another status.
// The statement sets reason, trash path and freed bytes together, so a trash path noted earlier by
// recordPlace is replaced as well, by NULL if the outcome has none.
HistoryStore::Transition HistoryStore::outcomeTransition(const OutcomeUpdate& u, double date) {
    const ItemStatus target = u.outcome.status();
    return Transition{
        u.itemID,
        pendingOnly,
        target,
        "UPDATE items SET status = ?, reason = ?, trash_path = ?, freed_bytes = ?, updated_at = ? "
        "WHERE id = ?",
        {name(target), u.outcome.reason(), u.outcome.trashPath(), u.outcome.freedBytes(), date,
         u.itemID.text()}};
}

std::vector<HistoryStore::Transition>
HistoryStore::outcomeTransitions(std::span<const OutcomeUpdate> outcomes, double date,
                                 std::span<const HistoryItem> held) {
    // `held` may carry the caller's copies of the pending rows, matched to the outcomes by
    // position. A list of another length, such as the empty one, is ignored and the rows are read
    // back instead.
    const bool holds = held.size() == outcomes.size();
    std::vector<Transition> changes;
    changes.reserve(outcomes.size());
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const OutcomeUpdate& update = outcomes[i];
        Transition change = outcomeTransition(update, date);
        // The change writes every column a pending row's outcome sets; the others stay as written.
        if (holds && held[i].id == update.itemID && held[i].status == ItemStatus::pending) {
            // Must set the same columns as the UPDATE in outcomeTransition, no more and no fewer,
            // or the returned item would differ from the stored one. The id and status tests
            // before it leave a mismatched copy unused, and that one row is read back.
            HistoryItem after = held[i];
            after.status = change.target;
            after.reason = update.outcome.reason();
            after.trashPath = update.outcome.trashPath();
            after.freedBytes = update.outcome.freedBytes();
            after.updatedAt = date;
            change.after = std::move(after);
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::recordOutcomes(std::span<const OutcomeUpdate> outcomes,
                                                                     double date,
                                                                     std::span<const HistoryItem> held) {
    return transitions(outcomeTransitions(outcomes, date, held));
}

HistoryResult<HistoryStore::OutcomesAndItems>
HistoryStore::recordOutcomesAndAddItems(std::span<const OutcomeUpdate> outcomes,
                                        std::span<const NewHistoryRow> rows, const Uuid& sessionID,
                                        double date, std::span<const HistoryItem> held) {
    // With nothing to do, no write is begun, and the session is not looked up.
    if (outcomes.empty() && rows.empty())
        return OutcomesAndItems{};
    // Prepared before the write begins, so the time spent inside it goes to the statements
    // themselves.
    std::vector<Transition> changes = outcomeTransitions(outcomes, date, held);
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<OutcomesAndItems> {
        // The outcomes come first, then the new rows. When one of the outcomes cannot be applied,
        // the error is returned before an item is added.
        auto recorded = applyTransitions(connection, changes);
        if (!recorded)
            return std::unexpected(std::move(recorded.error()));
        std::vector<HistoryItem> added;
        // insertRows would refuse an unknown or finished session even for an empty list. Skipping
        // it lets outcomes alone be recorded whatever the state of `sessionID`.
        if (!rows.empty()) {
            auto inserted = insertRows(connection, rows, sessionID, date);
            if (!inserted)
                return std::unexpected(std::move(inserted.error()));
            added = std::move(*inserted);
        }
        return OutcomesAndItems{std::move(*recorded), std::move(added)};
    });
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::markRestored(std::span<const RestoredUpdate> items,
                                                                   double date) {
    // Clears the reason, for the doubt or failure it named is settled, and overwrites the
    // destination noted when the put back began with the place the item really got. `trash_path`
    // keeps telling where it was.
    return transitionsOf(items, [&](const RestoredUpdate& u) {
        return Transition{u.itemID,
                          restorableItemStatuses,
                          ItemStatus::restored,
                          "UPDATE items SET status = 'restored', restored_path = ?, reason = NULL, "
                          "updated_at = ? WHERE id = ?",
                          {u.restoredPath, date, u.itemID.text()}};
    });
}

HistoryResult<void> HistoryStore::recordPutBackDestinations(std::span<const RestoredUpdate> items,
                                                            double date) {
    if (items.empty())
        return {};
    // Rows in another status are passed over without an error, so one item settled meanwhile does
    // not stop the rest. The empty placeholder marks that a put back began and nothing it made has
    // been seen; recordPlaceholder fills it in later.
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<void> {
        for (const RestoredUpdate& u : items)
            connection.execute(
                "UPDATE items SET restored_path = ?, placeholder = '', updated_at = ? WHERE id = ? AND "
                "status IN ('trashed', 'unknown')",
                {u.restoredPath, date, u.itemID.text()});
        return {};
    });
}

HistoryResult<void> HistoryStore::recordPutBackBegun(const Uuid& itemID, const std::string& place,
                                                     double date) {
    // Writes the same columns as recordPutBackDestinations for a single item, but reports when
    // nothing was written. itemNotFound here covers a missing item and one whose status no longer
    // allows a put back.
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<void> {
        if (connection.execute(
                "UPDATE items SET restored_path = ?, placeholder = '', updated_at = ? WHERE id = ? AND "
                "status IN ('trashed', 'unknown')",
                {place, date, itemID.text()}) == 0)
            return std::unexpected(HistoryError::itemNotFound(itemID));
        return {};
    });
}

HistoryResult<void> HistoryStore::recordPlaceholder(const Uuid& itemID, const std::string& place,
                                                    const std::string& facts) {
    // The restored path must equal `place`, so the facts attach to the attempt they were seen in
    // and not to a later one with another destination. It has to follow recordPutBackBegun or
    // recordPutBackDestinations, which set that path. The update time is left as it was.
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<void> {
        if (connection.execute("UPDATE items SET placeholder = ? WHERE id = ? AND restored_path = ? AND "
                               "status IN ('trashed', 'unknown')",
                               {facts, itemID.text(), place}) == 0)
            return std::unexpected(HistoryError::itemNotFound(itemID));
        return {};
    });
}

HistoryResult<void> HistoryStore::forgetPutBackDestinations(std::span<const Uuid> itemIDs) {
    if (itemIDs.empty())
        return {};
    // Undoes what the two methods above noted, both columns together, since a placeholder means
    // nothing without its place. Restored items are excluded by the status test, so their final
    // path stays. The update time is not changed.
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<void> {
        for (const Uuid& id : itemIDs)
            connection.execute(
                "UPDATE items SET restored_path = NULL, placeholder = NULL WHERE id = ? AND status IN "
                "('trashed', 'unknown')",
                {id.text()});
        return {};
    });
}

HistoryResult<void> HistoryStore::recordPlace(const Uuid& itemID, const std::string& place,
                                              std::optional<std::int64_t> infoZone, double date) {
    // Notes where a pending item is about to go, so the place is on record even if no outcome
    // follows. For an item that is no longer pending this changes nothing and still succeeds: its
    // recorded outcome has the last word on the path.
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<void> {
        connection.execute(
            "UPDATE items SET trash_path = ?, trash_info_zone = ?, updated_at = ? WHERE id = ? "
            "AND status = 'pending'",
            {place, infoZone, date, itemID.text()});
        return {};
    });
}

HistoryResult<std::set<std::string>> HistoryStore::volumesStillActedOn() {
    return queue_->read([&](DatabaseConnection& connection) -> HistoryResult<std::set<std::string>> {
        std::set<std::string> volumes;
        // Selects volumes of items something may still be done with: those in progress, in the
        // Trash or in doubt, and those whose trash copy was missing but may turn up again. The
        // typeof test leaves out values of another type, which row.text would answer with an
        // exception that fails the whole read.
        for (const auto& row : connection.fetchAll(
                 "SELECT DISTINCT volume_uuid FROM items WHERE typeof(volume_uuid) = 'text' AND (status IN "
                 "('pending', 'trashed', 'unknown', 'deleting') OR (status = 'unavailable' AND reason = "
                 "'trashCopyMissing'))"))
            volumes.insert(row.text("volume_uuid"));
        return volumes;
    });
}

HistoryResult<void> HistoryStore::recordVolumes(std::span<const VolumeUpdate> items) {
    if (items.empty())
        return {};
    // Uses the same status condition as volumesStillActedOn, and the two must stay alike: a volume
    // listed there but not updated here would be listed again next time. Settled items keep the
    // volume they were recorded with, and the update time is not touched.
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<void> {
        for (const VolumeUpdate& u : items)
            connection.execute("UPDATE items SET volume_uuid = ? WHERE id = ? AND (status IN "
                               "('pending', 'trashed', 'unknown', 'deleting') OR (status = 'unavailable' "
                               "AND reason = 'trashCopyMissing'))",
                               {u.volumeUUID, u.itemID.text()});
        return {};
    });
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::markFoundAgain(std::span<const Uuid> itemIDs,
                                                                     double date) {
    // Static because the transitions refer to it while the batch is applied, after the lambda that
    // made them has returned.
    static constexpr std::array unavailableOnly{ItemStatus::unavailable};
    return transitionsOf(itemIDs, [&](const Uuid& id) {
        // The reason test comes before the status test that applyTransitions appends, so an item
        // unavailable for another reason is not brought back. Such an item is reported as an
        // invalid transition from unavailable to trashed.
        return Transition{id,
                          unavailableOnly,
                          ItemStatus::trashed,
                          "UPDATE items SET status = 'trashed', reason = NULL, updated_at = ? WHERE reason = "
                          "'trashCopyMissing' AND id = ?",
                          {date, id.text()}};
    });
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::markUnavailable(std::span<const ReasonUpdate> items,
                                                                      double date) {
    // Keeps both `trash_path` and the other columns, so an item whose copy was missing can be
    // returned by markFoundAgain with its path intact.
    return transitionsOf(items, [&](const ReasonUpdate& u) {
        return Transition{u.itemID,
                          restorableItemStatuses,
                          ItemStatus::unavailable,
                          "UPDATE items SET status = 'unavailable', reason = ?, updated_at = ? WHERE id = ?",
                          {u.reason, date, u.itemID.text()}};
    });
}

HistoryStore::Transition HistoryStore::deletingTransition(const Uuid& id, double date) {
    // Only a confirmed move is deleted for good: an unknown item keeps its doubt until put back.
    static constexpr std::array trashedOnly{ItemStatus::trashed};
    // The first half of deleting for good. The status is stored before the files go, so after an
    // interruption deletingItems finds what was under way; deletedTransition or trashedTransition
    // then settles it.
    return Transition{id,
                      trashedOnly,
                      ItemStatus::deleting,
                      "UPDATE items SET status = 'deleting', reason = NULL, updated_at = ? WHERE id = ?",
                      {date, id.text()}};
}

HistoryStore::Transition HistoryStore::deletedTransition(const Uuid& id, double date) {
    // Accepts a row in deleting alone, so an item cannot be recorded as deleted unless the start
    // of the deletion was recorded before it.
    return Transition{id,
                      deletingOnly,
                      ItemStatus::deleted,
                      "UPDATE items SET status = 'deleted', reason = NULL, updated_at = ? WHERE id = ?",
                      {date, id.text()}};
}

HistoryStore::Transition HistoryStore::trashedTransition(const ReasonUpdate& u, double date) {
    // The way back when a deletion did not take place: the item counts as being in the Trash
    // again, and the reason tells why. It too starts from deleting alone.
    return Transition{u.itemID,
                      deletingOnly,
                      ItemStatus::trashed,
                      "UPDATE items SET status = 'trashed', reason = ?, updated_at = ? WHERE id = ?",
                      {u.reason, date, u.itemID.text()}};
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::markDeleting(std::span<const Uuid> itemIDs,
                                                                   double date) {
    return transitionsOf(itemIDs, [&](const Uuid& id) { return deletingTransition(id, date); });
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::markDeleted(std::span<const Uuid> itemIDs,
                                                                  double date) {
    return transitionsOf(itemIDs, [&](const Uuid& id) { return deletedTransition(id, date); });
}

HistoryResult<std::vector<HistoryItem>> HistoryStore::markTrashed(std::span<const ReasonUpdate> items,
                                                                  double date) {
    return transitionsOf(items, [&](const ReasonUpdate& u) { return trashedTransition(u, date); });
}

HistoryResult<HistoryStore::DeletionMarks>
HistoryStore::markRemovalsAndDeleting(std::span<const Uuid> deleted, std::span<const ReasonUpdate> trashed,
                                      std::span<const Uuid> deleting, double date) {
    if (deleted.empty() && trashed.empty() && deleting.empty())
        return DeletionMarks{};
    // One list for the three groups, finished removals first and new ones last. An id may thus be
    // returned to trashed and marked as deleting again in the same call; the other way round the
    // first of the two would be refused.
    std::vector<Transition> changes;
    changes.reserve(deleted.size() + trashed.size() + deleting.size());
    for (const auto& id : deleted)
        changes.push_back(deletedTransition(id, date));
    for (const auto& update : trashed)
        changes.push_back(trashedTransition(update, date));
    for (const auto& id : deleting)
        changes.push_back(deletingTransition(id, date));
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<DeletionMarks> {
        auto rows = applyTransitions(connection, changes);
        if (!rows)
            return std::unexpected(std::move(rows.error()));
        DeletionMarks marks;
        // Cuts the result by position, which works because applyTransitions gives one row per
        // change in order. With 2 deleted, 1 trashed and 3 deleting the cuts are rows 0 to 1, row
        // 2 and rows 3 to 5. The rows are moved out, so the ranges must not overlap.
        const auto take = [&](std::size_t from, std::size_t count) {
            return std::vector<HistoryItem>(std::make_move_iterator(rows->begin() + from),
                                            std::make_move_iterator(rows->begin() + from + count));
        };
        marks.deleted = take(0, deleted.size());
        marks.trashed = take(deleted.size(), trashed.size());
        marks.deleting = take(deleted.size() + trashed.size(), deleting.size());
        return marks;
    });
}

HistoryResult<HistoryItem> HistoryStore::recordOutcome(const ItemOutcome& outcome, const Uuid& itemID,
                                                       double date) {
    // Like the single forms below, a batch of one, so one item and many follow the same rules. No
    // held row is passed, so the result is read back from the database.
    const OutcomeUpdate update{itemID, outcome};
    return onlyRow(recordOutcomes(std::span(&update, 1), date));
}

HistoryResult<HistoryItem> HistoryStore::markRestored(const Uuid& itemID, std::string_view restoredPath,
                                                      double date) {
    const RestoredUpdate update{itemID, std::string(restoredPath)};
    return onlyRow(markRestored(std::span(&update, 1), date));
}

HistoryResult<HistoryItem> HistoryStore::markUnavailable(const Uuid& itemID, std::string_view reason,
                                                         double date) {
    const ReasonUpdate update{itemID, std::string(reason)};
    return onlyRow(markUnavailable(std::span(&update, 1), date));
}

HistoryResult<HistoryItem> HistoryStore::markDeleting(const Uuid& itemID, double date) {
    // The span borrows the caller's id, which is enough as the batch is complete before this
    // returns.
    return onlyRow(markDeleting(std::span(&itemID, 1), date));
}

HistoryResult<HistoryItem> HistoryStore::markDeleted(const Uuid& itemID, double date) {
    return onlyRow(markDeleted(std::span(&itemID, 1), date));
}

HistoryResult<HistoryItem> HistoryStore::markTrashed(const Uuid& itemID, std::string_view reason,
                                                     double date) {
    const ReasonUpdate update{itemID, std::string(reason)};
    return onlyRow(markTrashed(std::span(&update, 1), date));
}

HistoryResult<HistorySession> HistoryStore::finishSession(const Uuid& sessionID, double date,
                                                          bool interrupted) {
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<HistorySession> {
        // Read inside the write, so the session cannot be finished twice: the second attempt sees
        // `finished_at` set and is refused, and the stored counts stay as first computed.
        const auto session = findSession(connection, sessionID);
        if (!session)
            return std::unexpected(HistoryError::sessionNotFound(sessionID));
        if (session->finishedAt)
            return std::unexpected(HistoryError::sessionFinished(sessionID));

        SessionCounts counts;
        std::int64_t trashedBytes = 0;
        std::int64_t freedBytes = 0;
        // Only the columns the counts need: a session of thousands of items is counted without
        // reading each whole.
        for (const auto& row : connection.fetchAll(
                 "SELECT status, companion_of, COALESCE(allocated_size, logical_size) AS bytes, freed_bytes "
                 "FROM items WHERE session_id = ?",
                 {sessionID.text()})) {
            // Unlike the lists, counting does not skip a row with an unknown status: totals that
            // silently lacked an item would be stored for good, so the whole finish fails instead.
            const auto statusText = row.text("status");
            const auto status = parse<ItemStatus>(statusText);
            if (!status)
                throw DatabaseException(DatabaseError::decoding("invalid item status: " + statusText));
            // Comes before the companion test on purpose, so companions add their bytes without
            // being counted. A trashed item of 100 bytes with a trashed companion of 40 gives 140
            // trashed bytes, but one item in total and one trashed.
            if (*status == ItemStatus::trashed)
                trashedBytes += row.integer("bytes");
            // A link that does not parse is no link, as when the row is read whole.
            const auto companion = row.optionalText("companion_of");
            if (companion && Uuid::parse(*companion))
                continue;
            // Statuses without a column of their own still count here, so the total may exceed the
            // sum of the other counts: three items that are trashed, failed and pending give a
            // total of 3, with 1 trashed and 1 failed.
            ++counts.total;
            switch (*status) {
            case ItemStatus::trashed:
                ++counts.trashed;
                break;
            case ItemStatus::failed:
                ++counts.failed;
                break;
            case ItemStatus::skipped:
                ++counts.skipped;
                break;
            case ItemStatus::needsReview:
                ++counts.needsReview;
                break;
            case ItemStatus::unknown:
                ++counts.unknown;
                break;
            case ItemStatus::cleanedByTool:
                ++counts.cleanedByTool;
                // An amount the tool did not report is NULL and adds nothing. Freed bytes are
                // summed apart from trashed bytes, which still take up space until the Trash is
                // emptied.
                freedBytes += row.optionalInteger("freed_bytes").value_or(0);
                break;
            default:
                break;
            }
        }
        // Writes the end time together with the counts, so a session marked as finished has its
        // totals. `interrupted` is stored as 0 or 1, as the column holds integers.
        connection.execute(
            "UPDATE sessions SET finished_at = ?, interrupted = ?, total_count = ?, trashed_count = ?, "
            "failed_count = ?, skipped_count = ?, needs_review_count = ?, unknown_count = ?, "
            "trashed_bytes = ?, cleaned_by_tool_count = ?, freed_bytes = ? WHERE id = ?",
            {date, interrupted, counts.total, counts.trashed, counts.failed, counts.skipped,
             counts.needsReview, counts.unknown, trashedBytes, counts.cleanedByTool, freedBytes,
             sessionID.text()});
        // Reads the row again instead of changing the copy fetched at the start, so the caller
        // gets the totals as stored.
        auto finished = findSession(connection, sessionID);
        if (!finished)
            return std::unexpected(HistoryError::sessionNotFound(sessionID));
        return *finished;
    });
}

HistoryResult<std::int64_t> HistoryStore::pruneSessions(std::optional<double> cutoff) {
    // A status text this version does not know (a hand edit, a later version's row) may stand for an
    // item still in the Trash: its session stays, so pruning never drops a row it cannot read.
    std::string knownStatuses;
    // Builds the quoted list from the enum itself, so a status added there is known here without
    // further change. For two statuses the text would be "'pending', 'trashed'".
    for (const auto status : enumCases<ItemStatus>())
        knownStatuses += sql({knownStatuses.empty() ? "'" : ", '", name(status), "'"});
    // Two conditions, and a session must pass both: none of its items may be in the Trash, in
    // doubt or under way, and none may have a status outside the known list. A session without
    // items passes, as there is nothing to hold it.
    const std::string guard =
        sql({"NOT EXISTS (SELECT 1 FROM items WHERE items.session_id = sessions.id AND items.status IN "
             "('trashed', 'unknown', 'deleting', 'pending')) AND NOT EXISTS (SELECT 1 FROM items WHERE "
             "items.session_id = sessions.id AND items.status NOT IN (",
             knownStatuses, "))"});
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<std::int64_t> {
        // The candidates are gathered in a table because the next steps have to remove some of
        // them by looking at the others. A temporary table lasts as long as the connection, so an
        // earlier run may have made it already; it is emptied before use.
        connection.execute("CREATE TEMP TABLE IF NOT EXISTS prune_candidates (id TEXT PRIMARY KEY NOT NULL)");
        connection.execute("DELETE FROM temp.prune_candidates");
        // With a cutoff, sessions go by when they started, not when they ended, and the limit
        // itself stays: for a cutoff of 100 a session started at 99 may go and one started at 100
        // remains. Without one, every finished session that passes the guard is a candidate.
        // Unfinished sessions stay in both cases.
        if (cutoff) {
            connection.execute(sql({"INSERT INTO temp.prune_candidates (id) SELECT id FROM sessions WHERE "
                                    "finished_at IS NOT NULL AND started_at < ? AND ",
                                    guard}),
                               {*cutoff});
        } else {
            connection.execute(sql({"INSERT INTO temp.prune_candidates (id) SELECT id FROM sessions WHERE "
                                    "finished_at IS NOT NULL AND ",
                                    guard}));
        }
        // A session stays while an item of a session that stays names one of its items as the item it
        // is a companion of: deleting it would break that link. Dropping such sessions one round at a
        // time lets every other session go, where one DELETE would fail whole on the foreign key.
        while (connection.execute("DELETE FROM temp.prune_candidates WHERE id IN (SELECT target.session_id "
                                  "FROM items AS target "
                                  "JOIN items AS companion ON companion.companion_of = target.id WHERE "
                                  "companion.session_id NOT IN "
                                  "(SELECT id FROM temp.prune_candidates))") > 0) {
        }
        // The loop above ends when a round drops nothing. Say A, B and C are candidates, an item
        // of the staying session D is a companion of one in A, and an item of A of one in B: round
        // one drops A, round two B, round three nothing. C is then deleted, and its items go with
        // it through ON DELETE CASCADE. The number returned counts sessions, not items.
        const std::int64_t deleted =
            connection.execute("DELETE FROM sessions WHERE id IN (SELECT id FROM temp.prune_candidates)");
        connection.execute("DELETE FROM temp.prune_candidates");
        return deleted;
    });
}

HistoryResult<void> HistoryStore::saveReviewItems(std::span<const SavedReviewItem> items) {
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<void> {
        // Replaces the saved list as a whole within one write: rows missing from `items` are gone
        // afterwards, and an empty list clears the table. Positions are given out from 0 in the
        // order of the list, which is the order loadReviewItems returns.
        connection.execute("DELETE FROM review_items");
        std::int64_t position = 0;
        for (const auto& item : items) {
            connection.execute(
                "INSERT INTO review_items (id, position, format, payload, added_at, path, volume_uuid) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                {item.id.text(), position++, item.format, DatabaseValue::Blob(item.payload), item.addedAt,
                 item.path, item.volumeUUID});
        }
        return {};
    });
}

HistoryResult<void> HistoryStore::updateReviewItems(std::span<const Uuid> removed,
                                                    std::span<const PlacedReviewItem> written) {
    // Changes single rows where saveReviewItems rewrites the table. Removals come first, so an id
    // that is in both lists ends up stored.
    return queue_->write([&](DatabaseConnection& connection) -> HistoryResult<void> {
        for (const Uuid& id : removed)
            connection.execute("DELETE FROM review_items WHERE id = ?", {id.text()});
        // The caller supplies the positions, and rows not listed keep theirs. An id already stored
        // has its row replaced, so moving an item means writing it again with its new position;
        // this method does not renumber the others.
        for (const auto& [position, row] : written) {
            const SavedReviewItem& item = row.get();
            connection.execute(
                "INSERT OR REPLACE INTO review_items (id, position, format, payload, added_at, path, "
                "volume_uuid) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {item.id.text(), position, item.format, DatabaseValue::Blob(item.payload), item.addedAt,
                 item.path, item.volumeUUID});
        }
        return {};
    });
}

HistoryResult<std::vector<SavedReviewItem>> HistoryStore::loadReviewItems() {
    return queue_->read([&](DatabaseConnection& connection) -> HistoryResult<std::vector<SavedReviewItem>> {
        std::vector<SavedReviewItem> items;
        // Ordered by the saved position; equal positions, which the table allows, fall back to
        // `rowid` so the result is still the same each time.
        for (const auto& row : connection.fetchAll(
                 "SELECT rowid AS row_number, id, format, payload, added_at, path, volume_uuid "
                 "FROM review_items ORDER BY position, rowid")) {
            // A row that cannot be read (an id that is no UUID, a column of another type) costs only
            // itself, and is counted.
            std::string problem;
            try {
                // The id is parsed first, and the item is built in the same try block, so a fault
                // in a later column is caught before anything is added to the list. Both kinds of
                // fault end in `problem` and share the note below.
                if (const auto id = Uuid::parse(row.text("id"))) {
                    items.push_back(SavedReviewItem{*id, row.integer("format"), row.blob("payload"),
                                                    row.real("added_at"), row.text("path"),
                                                    row.text("volume_uuid")});
                    continue;
                }
                problem = "invalid UUID in column id";
            } catch (const DatabaseException& exception) {
                problem = exception.error().message;
            }
            // Reached by unreadable rows alone, as a good one has moved on to the next. The row
            // number keeps a second load from logging or counting the same row again, and the lock
            // guards the set against unreadableReviewRowCount.
            const std::lock_guard lock(unreadableReviewRows_.mutex);
            if (unreadableReviewRows_.rows.insert(row.integer("row_number")).second)
                logError(logCategory, "an unreadable saved Review row was left out: " + problem);
        }
        return items;
    });
}

std::size_t HistoryStore::unreadableReviewRowCount() const {
    // Tells how many saved rows the loads so far have left out, 0 before the first one. A caller
    // can use it to notice that the list it got is shorter than the one stored.
    const std::lock_guard lock(unreadableReviewRows_.mutex);
    return unreadableReviewRows_.rows.size();
}

} // namespace kelvarin
