#include "Features/Resources/UserDefaults.h"

#include "Features/Resources/PrivateSettingsFolder.h"
#include "Features/Resources/SettingsJson.h"
#include "Features/Resources/SettingsWriter.h"
#include "FileSystemPrimitives/ProgramFolders.h"
#include "FileSystemPrimitives/SystemErrorText.h"

#include <QDateTime>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QLoggingCategory>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

namespace kelvarin::UserDefaults {
namespace {

Q_LOGGING_CATEGORY(defaultsLog, "kelvarin.defaults")

using FileWrites = SettingsFileWrites;

QString shown(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString errorText(int error) {
    return QString::fromStdString(systemErrorText(error));
}

// How long a new settings object waits for this process's writes to the file it reads.
constexpr std::chrono::seconds openWait{10};
constexpr auto lastWriteWait = SettingsWriter::lastWriteWait;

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
    const auto values = SettingsJson::parse(bytes);
    if (!values)
        return false;
    map.insert(*values);
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    // The copy holds all of it: QSettings reads its file back whenever it syncs with nothing to
    // write (its own queued update after every change does), and what it reads is all it then
    // holds and hands to the next write. Made before the map is shared with the writer.
    const QByteArray bytes = SettingsJson::serialize(map, true);
    // The writer writes the settings file from the map, off the main thread.
    if (const auto* copy = qobject_cast<const QFileDevice*>(&device)) {
        if (const auto writes = writesFor(copy->fileName()))
            SettingsWriter::shared().post(writes, [&](FileWrites& file) { file.pending = map; });
    }
    return device.write(bytes) == bytes.size();
}

// Where QSettings works when no private copy could be made: no file can ever be made there, so it
// reads nothing and writes nothing.
constexpr char nowhere[] = "/dev/null/defaults.json";

// QSettings over a copy of `bytes` (which hold `values`) in a private folder of the process beside
// `file`: QSettings opens its file and the lock beside it by name, with blocking opens, and takes
// the lock without a time limit, so it is never given the settings file itself. Its writes of the
// copy are handed to the writer for `writes`' file; none are without `writes`, which is dropped
// when no copy can be made, since a write would then drop every value read.
std::unique_ptr<QSettings> overCopy(const std::filesystem::path& file, const QByteArray& bytes,
                                    const QSettings::SettingsMap& values,
                                    std::shared_ptr<FileWrites>& writes) {
    auto folder = PrivateSettingsFolder::make(file);
    QString copy;
    if (folder) {
        // Said in the log alone: the user may remove them once no such copy runs.
        if (const std::size_t kept = (*folder)->swept.kept)
            qCInfo(defaultsLog).noquote()
                << QStringLiteral(
                       "Private settings folders left as they are beside %1: %2, since nothing "
                       "proves that the copy of the program that made each has ended (it may run on "
                       "another computer, or have run before this computer last started, or be an "
                       "earlier build).")
                       .arg(shown(file))
                       .arg(kept);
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
        // The folder holds nothing of use.
        if (folder)
            (*folder)->remove();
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
        held->remove();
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
    return SettingsWriter::shared().waitIdle(limit);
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
        if (const auto values = SettingsJson::parse(bytes)) {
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
            SettingsWriter::shared().post(writes, [](FileWrites&) {});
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
    SettingsWriter::shared().finish(lastWriteWait);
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
