#include "Features/Resources/UserDefaults.h"

#include "Features/Resources/SettingsFile.h"
#include "FileSystemPrimitives/ProgramFolders.h"
#include "FileSystemPrimitives/SystemErrorText.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <QDateTime>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace kelvarin::UserDefaults {
namespace {

Q_LOGGING_CATEGORY(defaultsLog, "kelvarin.defaults")

const QString dateTag = QStringLiteral("$date");

QVariant fromJson(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers are integers, so "history.retentionDays" = 90 reads back as an integer.
        if (std::trunc(number) == number && std::abs(number) < 9.0e15)
            return static_cast<qint64>(number);
        return number;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& item : value.toArray())
            list.append(fromJson(item));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.size() == 1 && object.contains(dateTag) && object.value(dateTag).isString()) {
            const QDateTime date = QDateTime::fromString(object.value(dateTag).toString(), Qt::ISODateWithMs);
            if (date.isValid())
                return date;
        }
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QJsonValue toJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return static_cast<double>(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDateTime:
        return QJsonObject{{dateTag, value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QString& item : value.toStringList())
            array.append(item);
        return array;
    }
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& item : value.toList())
            array.append(toJson(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return object;
    }
    default:
        return QJsonValue::fromVariant(value);
    }
}

// The settings in a file's bytes: none when they do not parse as one JSON object. Blank text is
// no settings yet.
std::optional<QSettings::SettingsMap> parse(const QByteArray& bytes) {
    QSettings::SettingsMap map;
    if (bytes.trimmed().isEmpty())
        return map;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), fromJson(it.value()));
    return map;
}

QByteArray serialize(const QSettings::SettingsMap& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), toJson(it.value()));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// What the defaults over one settings file still have to do there, and the values they held when
// they last read or wrote it: a write changes only what changed since, so what another program
// wrote to the file meanwhile stays.
struct FileWrites {
    std::filesystem::path file;
    // The writing thread's alone once the first write is posted.
    QSettings::SettingsMap written;
    bool warned = false;
    // Under the writer's lock.
    std::optional<QSettings::SettingsMap> pending;
    std::optional<SettingsFile::Stamp> unreadable; // the file found unreadable, to keep aside
    bool tidy = false;                             // the leftovers of writes cut short, to remove
    bool queued = false;
};

// The settings file starts from what it holds now: keys changed or removed since the process last
// read or wrote it are changed or removed, the rest stays as the file has it.
QSettings::SettingsMap merged(QSettings::SettingsMap file, const QSettings::SettingsMap& before,
                              const QSettings::SettingsMap& after) {
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (const auto old = before.find(it.key()); old == before.end() || old.value() != it.value())
            file.insert(it.key(), it.value());
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            file.remove(it.key());
    }
    return file;
}

QString shown(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString errorText(int error) {
    return QString::fromStdString(systemErrorText(error));
}

// Gives the unreadable file found with `stamp` a name of its own beside it; `then` says what the
// settings do instead. With `keepName` the file keeps its name as well until the new one takes it,
// where the file system has hard links.
std::expected<std::string, int> keepAside(const SettingsFile& file, const SettingsFile::Stamp& stamp,
                                          const std::filesystem::path& path, const char* then,
                                          bool keepName = false) {
    auto aside = keepName ? file.linkAside(stamp) : file.setAside(stamp);
    if (!aside && keepName && aside.error() != EBUSY && aside.error() != ENOENT)
        aside = file.setAside(stamp);
    if (aside)
        qCWarning(defaultsLog).noquote() << "The settings file could not be read; it was kept as"
                                         << shown(path.parent_path() / *aside) << then;
    else
        qCWarning(defaultsLog).noquote() << "The settings file" << shown(path)
                                         << "could not be read nor kept aside:" << errorText(aside.error());
    return aside;
}

// One write of a settings file, on the writing thread.
void writeOut(FileWrites& writes, std::optional<SettingsFile::Stamp> unreadable,
              std::optional<QSettings::SettingsMap> values, bool tidy) {
    const SettingsFile file(writes.file);
    const auto warnOnce = [&](const QString& why) {
        if (!std::exchange(writes.warned, true))
            qCWarning(defaultsLog).noquote() << "The settings file" << shown(writes.file) << why;
    };
    if (!file.isOpen()) {
        warnOnce(QStringLiteral("cannot be written: its folder cannot be opened (%1).")
                     .arg(errorText(file.error())));
        return;
    }
    if (tidy)
        file.removeLeftovers();
    if (unreadable)
        (void)keepAside(file, *unreadable, writes.file, "and the settings start from their defaults.");
    if (!values)
        return;
    const SettingsFile::Contents now = file.read(fileLimit);
    QSettings::SettingsMap contents = *values;
    std::optional<SettingsFile::Stamp> unreadableNow;
    using Kind = SettingsFile::Contents::Kind;
    switch (now.kind) {
    case Kind::absent:
        break;
    case Kind::foreign:
        warnOnce(QStringLiteral("is no longer a regular file of the user's; it is left as it is and the "
                                "settings of this run are not saved."));
        return;
    case Kind::read:
        if (const auto there = parse(QByteArray::fromStdString(now.bytes))) {
            contents = merged(*there, writes.written, *values);
            break;
        }
        [[fallthrough]];
    case Kind::tooLarge:
        unreadableNow = now.stamp;
        break;
    }
    const QByteArray bytes = serialize(contents);
    // A file the reader would refuse is never written: the next start would keep it aside and begin
    // from the defaults.
    if (std::size_t(bytes.size()) > fileLimit) {
        warnOnce(QStringLiteral("is not written: these settings would take %1 bytes, more than the %2 it "
                                "may hold; it keeps what it held.")
                     .arg(bytes.size())
                     .arg(fileLimit));
        return;
    }
    // What the file holds now cannot be read: it is kept aside as at start, and never lost.
    if (unreadableNow && !keepAside(file, *unreadableNow, writes.file,
                                    "and this run's settings are written in its place.", true))
        return;
    if (const auto replaced = file.replace(bytes.toStdString()); !replaced) {
        warnOnce(QStringLiteral("could not be written: %1.").arg(errorText(replaced.error())));
        return;
    }
    writes.written = *values;
}

// How long a new settings object waits for this process's writes to the file it reads.
constexpr std::chrono::seconds openWait{10};
// How long the last writes are waited for when defaults go or the program ends; a write still
// stuck then (a folder on a mount that stopped answering) is left behind.
constexpr std::chrono::seconds lastWriteWait{1};

// The one thread that writes settings files, so the main thread never waits on them: another
// program may put a FIFO or a link in their place, or they may lie on a mount that stopped
// answering. It runs while there is something to write and counts among the program's threads at
// work until it has ended, so a write stuck at the program's end has the program end at once
// (exitAtOnceIfThreadsAtWork) instead of meeting the static destructors. Never destroyed; at exit
// the last writes are given `lastWriteWait`, then the thread is joined, or left behind while a
// write is stuck.
class Writer final {
public:
    static Writer& shared() {
        static Writer* const writer = [] {
            auto* made = new Writer;
            std::atexit([] { shared().settle(); });
            return made;
        }();
        return *writer;
    }

    // Applies `change` to `writes` and queues their write, once however often asked before it runs.
    template <class Change> void post(const std::shared_ptr<FileWrites>& writes, Change change) {
        const std::lock_guard hold(lock_);
        change(*writes);
        if (writes->queued || settled_)
            return;
        writes->queued = true;
        queue_.push_back(writes);
        if (!running_) {
            // The last thread has ended its work and let go of the lock: joining it takes no time.
            if (thread_.joinable())
                thread_.join();
            auto end = std::make_shared<ThreadEnd>();
            end_ = end;
            running_ = true;
            thread_ = startThread("UserDefaults.write", [this, end] { run(*end); });
        }
        changed_.notify_all();
    }

    // Waits at most `limit` for the thread to end its work, then joins it, so it no longer counts
    // as at work (nor is left unjoined in a forked child).
    bool waitIdle(std::chrono::milliseconds limit) {
        std::unique_lock hold(lock_);
        const bool idle = changed_.wait_for(hold, limit, [this] { return !running_; });
        ranOut_ = ranOut_ || !idle;
        if (!idle)
            return false;
        std::jthread ended = std::move(thread_);
        hold.unlock();
        if (ended.joinable())
            ended.join();
        return true;
    }

    // As waitIdle, but a wait that already ran out found a write stuck: the end waits no more for it.
    bool finish(std::chrono::milliseconds limit) {
        {
            const std::lock_guard hold(lock_);
            if (ranOut_ && running_)
                return false;
        }
        return waitIdle(limit);
    }

private:
    Writer() = default;

    void run(ThreadEnd& end) {
        std::unique_lock hold(lock_);
        while (!queue_.empty()) {
            const std::shared_ptr<FileWrites> writes = std::move(queue_.front());
            queue_.pop_front();
            writes->queued = false;
            auto unreadable = std::exchange(writes->unreadable, std::nullopt);
            auto values = std::exchange(writes->pending, std::nullopt);
            const bool tidy = std::exchange(writes->tidy, false);
            hold.unlock();
            writeOut(*writes, unreadable, std::move(values), tidy);
            hold.lock();
        }
        // Said under the lock: whoever sees the thread idle sees its work ended.
        end.finish();
        running_ = false;
        changed_.notify_all();
    }

    void settle() {
        const bool idle = finish(lastWriteWait);
        const std::lock_guard hold(lock_);
        settled_ = true;
        // A write not begun by now is dropped, so the thread cannot begin one that gets stuck.
        queue_.clear();
        if (!idle && thread_.joinable())
            leaveBehind(std::move(thread_), std::move(end_));
    }

    std::mutex lock_;
    std::condition_variable_any changed_;
    std::deque<std::shared_ptr<FileWrites>> queue_;
    bool running_ = false;
    bool settled_ = false;
    bool ranOut_ = false;
    std::jthread thread_;
    std::shared_ptr<ThreadEnd> end_;
};

// The settings files that the defaults' own copies stand for, by the copy's absolute path (the
// name QSettings writes the copy under). Never destroyed: defaults are written as the program exits.
struct Copies {
    std::mutex lock;
    std::map<QString, std::shared_ptr<FileWrites>> files;
};

Copies& copies() {
    static Copies* const registry = new Copies;
    return *registry;
}

std::shared_ptr<FileWrites> writesFor(const QString& copy) {
    Copies& registry = copies();
    const std::lock_guard hold(registry.lock);
    const auto found = registry.files.find(copy);
    return found == registry.files.end() ? nullptr : found->second;
}

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    // A file past the limit is refused unread, as one that does not parse is: read whole, a huge
    // one would end the program at every start.
    QByteArray bytes;
    while (bytes.size() <= qsizetype(fileLimit)) {
        const QByteArray chunk =
            device.read(std::min<qint64>(64 * 1024, qint64(fileLimit) + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (bytes.size() > qsizetype(fileLimit))
        return false;
    const auto values = parse(bytes);
    if (!values)
        return false;
    map.insert(*values);
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    // QSettings writes the defaults' own copy, which it never reads back: the writer writes the
    // settings file from the map, off the main thread, and nothing is written to the copy.
    if (const auto* copy = qobject_cast<const QFileDevice*>(&device)) {
        if (const auto writes = writesFor(copy->fileName()))
            Writer::shared().post(writes, [&](FileWrites& file) { file.pending = map; });
    }
    return true;
}

// Where QSettings works when no private copy could be made: no file can ever be made there, so it
// reads nothing and writes nothing.
constexpr char nowhere[] = "/dev/null/defaults.json";

// A private folder of the process beside a settings file, ".<name>.copy-XXXXXX" (0700), locked as
// long as the process holds it; one found unlocked was left by a process that has ended.
struct PrivateFolder {
    std::filesystem::path path;
    UniqueFd held;
};

constexpr std::string_view copyMark = ".copy-";

bool isCopyFolderName(std::string_view entry, std::string_view name) {
    if (entry.size() != 1 + name.size() + copyMark.size() + 6 || !entry.starts_with('.') ||
        entry.substr(1, name.size()) != name || entry.substr(1 + name.size(), copyMark.size()) != copyMark)
        return false;
    return std::ranges::all_of(entry.substr(entry.size() - 6),
                               [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The entries of `folder` (an open folder), each with the folder.
template <class Each> void forEachEntry(int folder, Each each) {
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* const entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    ::rewinddir(entries);
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            each(std::string(name));
    }
    ::closedir(entries);
}

// Removes the private folders beside `name` in `folder` that processes now ended left behind (an
// end that skipped the destructors): only folders of the user's named as this process names its
// own and locked by nobody, never through a link, and only the files in them.
void removeStaleCopies(const std::filesystem::path& folder, std::string_view name) {
    const UniqueFd parent(retryOnInterrupt(
        [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); }));
    if (!parent)
        return;
    forEachEntry(parent.get(), [&](const std::string& entry) {
        struct stat named {};
        if (!isCopyFolderName(entry, name) ||
            ::fstatat(parent.get(), entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(named.st_mode) || named.st_uid != ::geteuid())
            return;
        const UniqueFd stale(retryOnInterrupt([&] {
            return ::openat(parent.get(), entry.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }));
        struct stat opened {};
        if (!stale || ::fstat(stale.get(), &opened) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev || ::flock(stale.get(), LOCK_EX | LOCK_NB) != 0)
            return;
        forEachEntry(stale.get(), [&](const std::string& inside) {
            struct stat facts {};
            if (::fstatat(stale.get(), inside.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(facts.st_mode))
                ::unlinkat(stale.get(), inside.c_str(), 0);
        });
        ::unlinkat(parent.get(), entry.c_str(), AT_REMOVEDIR);
    });
}

// Makes the process's private folder beside `file`, in the file's own folder: the program can
// write there whenever it can write its settings, whatever $TMPDIR is. An errno when it cannot.
std::expected<std::shared_ptr<PrivateFolder>, int> makePrivateFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    const std::string name = file.filename().string();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    removeStaleCopies(folder, name);
    for (int attempt = 0;; ++attempt) {
        std::string path = (folder / ("." + name + std::string(copyMark) + "XXXXXX")).string();
        if (!::mkdtemp(path.data()))
            return std::unexpected(errno);
        UniqueFd held(retryOnInterrupt(
            [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
        // Another process may have taken it for a stale one in the moment before it was locked.
        struct stat opened {};
        struct stat named {};
        if (held && ::flock(held.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(held.get(), &opened) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev)
            return std::make_shared<PrivateFolder>(PrivateFolder{.path = path, .held = std::move(held)});
        // Not even opened: the empty folder goes. One another process locked is that one's to remove.
        if (!held)
            ::rmdir(path.c_str());
        if (attempt >= 10)
            return std::unexpected(EAGAIN);
    }
}

// Removes the process's own private folder, then lets go of it.
void removePrivateFolder(PrivateFolder& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder.path, ignored);
    folder.held = UniqueFd();
}

// QSettings over a copy of `bytes` (which hold `values`) in a private folder of the process beside
// `file`: QSettings opens its file and the lock beside it by name, with blocking opens, and takes
// the lock without a time limit, so it is never given the settings file itself. Its writes of the
// copy are handed to the writer for `writes`' file; none are without `writes`, which is dropped
// when no copy can be made, since a write would then drop every value read.
std::unique_ptr<QSettings> overCopy(const std::filesystem::path& file, const QByteArray& bytes,
                                    const QSettings::SettingsMap& values,
                                    std::shared_ptr<FileWrites>& writes) {
    auto folder = makePrivateFolder(file);
    QString copy;
    if (folder) {
        copy = QFile::decodeName(((*folder)->path / file.filename()).c_str());
        bool copied = true;
        if (!bytes.isEmpty()) {
            QFile out(copy);
            copied = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush();
            out.close();
            copied = copied && out.error() == QFileDevice::NoError;
            if (!copied) {
                qCWarning(defaultsLog).noquote()
                    << QStringLiteral("The settings could not be copied to %1 (%2); changes are not saved.")
                           .arg(copy, out.errorString());
                QFile::remove(copy);
            }
        }
        if (!copied)
            copy.clear();
    } else {
        qCWarning(defaultsLog).noquote()
            << QStringLiteral(
                   "No private folder for the settings could be made beside %1 (%2); changes are not "
                   "saved.")
                   .arg(shown(file), errorText(folder.error()));
    }
    if (copy.isEmpty()) {
        writes.reset();
        auto settings = std::make_unique<QSettings>(QString::fromLatin1(nowhere), jsonFormat());
        // Read as they are, though never written.
        for (auto it = values.begin(); it != values.end(); ++it)
            settings->setValue(it.key(), it.value());
        if (folder)
            QObject::connect(settings.get(), &QObject::destroyed,
                             [held = *folder] { removePrivateFolder(*held); });
        return settings;
    }
    if (writes) {
        const std::lock_guard hold(copies().lock);
        copies().files.emplace(copy, writes);
    }
    auto settings = std::make_unique<QSettings>(copy, jsonFormat());
    // QSettings writes through a temporary file and a rename, so the copy is never half written.
    settings->setAtomicSyncRequired(true);
    // The destructor has handed over what was left; it is given a moment to reach the file.
    QObject::connect(settings.get(), &QObject::destroyed, [copy, held = *folder] {
        waitForWrites(lastWriteWait);
        {
            const std::lock_guard hold(copies().lock);
            copies().files.erase(copy);
        }
        removePrivateFolder(*held);
    });
    return settings;
}

// A settings file kept elsewhere through a link (a folder of the user's own dotfiles) is read and
// written where it lies, the link left as it is; only links are read to get there, never the file.
// A link that leads nowhere, or to anything but a regular file, is kept as the name, and refused.
std::string linkedFile(const std::string& file) {
    namespace fs = std::filesystem;
    fs::path current(file);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat facts {};
        if (::lstat(current.c_str(), &facts) != 0)
            return file;
        if (!S_ISLNK(facts.st_mode))
            return S_ISREG(facts.st_mode) ? current.string() : file;
        std::error_code error;
        const fs::path target = fs::read_symlink(current, error);
        if (error || target.empty())
            return file;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return file;
}

} // namespace

QString standardPath() {
    std::filesystem::path folder = ProgramFolders::folder(ProgramFolders::Base::config);
    if (folder.empty())
        folder = std::filesystem::path("/.config") / ProgramFolders::name;
    return QFile::decodeName((folder / "defaults.json").c_str());
}

QSettings::Format jsonFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

bool waitForWrites(std::chrono::milliseconds limit) {
    return Writer::shared().waitIdle(limit);
}

std::unique_ptr<QSettings> open(const QString& path) {
    // What this process wrote there is read back.
    waitForWrites(openWait);
    const std::filesystem::path given = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
    auto writes = std::make_shared<FileWrites>();
    writes->file = linkedFile(given.string());
    // Read by the program's own bounded reader: never waiting, never through a link, never past the
    // limit, and only a regular file of the user's.
    SettingsFile::Contents contents = SettingsFile::read(writes->file, fileLimit);
    QByteArray bytes;
    using Kind = SettingsFile::Contents::Kind;
    switch (contents.kind) {
    case Kind::absent:
        break;
    case Kind::foreign:
        // This run keeps its settings to itself.
        qCWarning(defaultsLog).noquote() << "The settings file" << path
                                         << "is not a regular file of the user's that can be read; it is "
                                            "left as it is and the settings start from their defaults.";
        writes.reset();
        break;
    case Kind::read:
        bytes = QByteArray::fromStdString(contents.bytes);
        if (const auto values = parse(bytes)) {
            writes->written = *values;
            break;
        }
        bytes.clear();
        [[fallthrough]];
    case Kind::tooLarge:
        // The next write would replace the whole file with the few keys written since: the
        // unreadable file is kept aside first, so what it held can still be recovered.
        writes->unreadable = contents.stamp;
        break;
    }
    const QSettings::SettingsMap values = writes ? writes->written : QSettings::SettingsMap();
    auto settings = overCopy(given, bytes, values, writes);
    if (writes) {
        // The new files of writes an earlier run left cut short go with the first write, under the
        // lock: only then may none be under way.
        writes->tidy = true;
        if (writes->unreadable)
            Writer::shared().post(writes, [](FileWrites&) {});
    }
    return settings;
}

namespace {
std::atomic<QSettings*> madeStandard = nullptr;
} // namespace

QSettings& standard() {
    static const std::unique_ptr<QSettings> defaults = [] {
        auto made = open(standardPath());
        madeStandard = made.get();
        return made;
    }();
    return *defaults;
}

void finishWrites() {
    if (QSettings* const defaults = madeStandard.load())
        defaults->sync();
    Writer::shared().finish(lastWriteWait);
}

std::optional<QString> string(const QSettings& defaults, const QString& key) {
    const QVariant value = defaults.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> stringArray(const QSettings& defaults, const QString& key) {
    const QVariant value = defaults.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    // One bad element drops only itself: reading the whole list as missing would have the next
    // save write it empty.
    QStringList strings;
    for (const QVariant& item : value.toList()) {
        if (item.typeId() == QMetaType::QString)
            strings.append(item.toString());
    }
    return strings;
}

std::optional<qint64> integer(const QSettings& defaults, const QString& key) {
    const QVariant value = defaults.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<QVariantMap> dictionary(const QSettings& defaults, const QString& key) {
    const QVariant value = defaults.value(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

std::optional<QDateTime> date(const QVariant& value) {
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime();
}

QVariant dateValue(const QDateTime& date) {
    return date.toUTC();
}

} // namespace kelvarin::UserDefaults
