#include "Features/Resources/UserDefaults.h"

#include "Features/Resources/SettingsFile.h"
#include "FileSystemPrimitives/ProgramFolders.h"
#include "FileSystemPrimitives/SystemErrorText.h"
#include "FileSystemPrimitives/ThreadStart.h"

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
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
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

// Renames the unreadable file found with `stamp` to a name of its own beside it; `then` says what
// the settings do instead.
std::expected<std::string, int> keepAside(const SettingsFile& file, const SettingsFile::Stamp& stamp,
                                          const std::filesystem::path& path, const char* then) {
    auto aside = file.setAside(stamp);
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
              std::optional<QSettings::SettingsMap> values) {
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
    if (unreadable)
        (void)keepAside(file, *unreadable, writes.file, "and the settings start from their defaults.");
    if (!values)
        return;
    const SettingsFile::Contents now = file.read(fileLimit);
    QSettings::SettingsMap contents = *values;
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
        // What the file holds now cannot be read: it is kept aside as at start, and never lost.
        if (!keepAside(file, now.stamp, writes.file, "and this run's settings are written in its place."))
            return;
        break;
    }
    if (const auto replaced = file.replace(serialize(contents).toStdString()); !replaced) {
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
// answering. Never destroyed; at exit the last writes are given `lastWriteWait`, then the thread is
// joined, or left to end with the process while a write is stuck.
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
        if (!thread_.joinable())
            thread_ = startThread("UserDefaults.write", [this](std::stop_token stop) { run(stop); });
        changed_.notify_all();
    }

    bool waitIdle(std::chrono::milliseconds limit) {
        std::unique_lock hold(lock_);
        const bool idle = changed_.wait_for(hold, limit, [this] { return isIdle(); });
        ranOut_ = ranOut_ || !idle;
        return idle;
    }

private:
    Writer() = default;

    bool isIdle() const { return queue_.empty() && !busy_; }

    void run(std::stop_token stop) {
        std::unique_lock hold(lock_);
        while (changed_.wait(hold, stop, [this] { return !queue_.empty(); })) {
            const std::shared_ptr<FileWrites> writes = std::move(queue_.front());
            queue_.pop_front();
            writes->queued = false;
            auto unreadable = std::exchange(writes->unreadable, std::nullopt);
            auto values = std::exchange(writes->pending, std::nullopt);
            busy_ = true;
            hold.unlock();
            writeOut(*writes, unreadable, std::move(values));
            hold.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    void settle() {
        std::unique_lock hold(lock_);
        // A wait that already ran out found a write stuck: the exit waits no more for it.
        if (!ranOut_)
            changed_.wait_for(hold, lastWriteWait, [this] { return isIdle(); });
        settled_ = true;
        // A write not begun by now is dropped, so the thread cannot begin one that gets stuck.
        queue_.clear();
        const bool stuck = busy_;
        thread_.request_stop();
        hold.unlock();
        if (!thread_.joinable())
            return;
        if (stuck)
            thread_.detach();
        else
            thread_.join();
    }

    std::mutex lock_;
    std::condition_variable_any changed_;
    std::deque<std::shared_ptr<FileWrites>> queue_;
    bool busy_ = false;
    bool settled_ = false;
    bool ranOut_ = false;
    std::jthread thread_;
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
    if (device.write(serialize(map)) < 0)
        return false;
    // QSettings has written the defaults' own copy; the settings file itself is the writer's.
    if (const auto* copy = qobject_cast<const QFileDevice*>(&device)) {
        if (const auto writes = writesFor(copy->fileName()))
            Writer::shared().post(writes, [&](FileWrites& file) { file.pending = map; });
    }
    return true;
}

// QSettings over a copy of `bytes` in a private folder of the process: QSettings opens its file
// and the lock beside it by name, with blocking opens, and takes the lock without a time limit,
// so it is never given the settings file itself. Its writes of the copy are handed to the writer
// for `writes`' file; none are without `writes`.
std::unique_ptr<QSettings> overCopy(const QByteArray& bytes, std::shared_ptr<FileWrites> writes) {
    // Made before the standard defaults over it, so removed after they are written at exit.
    static const QTemporaryDir folder;
    static std::atomic<int> made = 0;
    if (!folder.isValid())
        qCWarning(defaultsLog).noquote()
            << QStringLiteral("No private folder for the settings could be made (%1); changes are not saved.")
                   .arg(folder.errorString());
    const QString copy =
        QFileInfo(folder.filePath(QStringLiteral("defaults-%1.json").arg(++made))).absoluteFilePath();
    if (!bytes.isEmpty()) {
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qCWarning(defaultsLog).noquote() << "The settings could not be copied:" << file.errorString();
    }
    if (writes) {
        const std::lock_guard hold(copies().lock);
        copies().files.emplace(copy, std::move(writes));
    }
    auto settings = std::make_unique<QSettings>(copy, jsonFormat());
    // QSettings writes through a temporary file and a rename, so the copy is never half written.
    settings->setAtomicSyncRequired(true);
    // The destructor has handed over what was left; it is given a moment to reach the file.
    QObject::connect(settings.get(), &QObject::destroyed, [copy] {
        waitForWrites(lastWriteWait);
        {
            const std::lock_guard hold(copies().lock);
            copies().files.erase(copy);
        }
        QFile::remove(copy);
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
    auto writes = std::make_shared<FileWrites>();
    writes->file = linkedFile(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString());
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
    auto settings = overCopy(bytes, writes);
    if (writes && writes->unreadable)
        Writer::shared().post(writes, [](FileWrites&) {});
    return settings;
}

QSettings& standard() {
    static const std::unique_ptr<QSettings> defaults = open(standardPath());
    return *defaults;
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
