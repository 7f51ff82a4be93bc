#include "Features/Resources/UserDefaults.h"

#include "FileSystemPrimitives/ProgramFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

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
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), fromJson(it.value()));
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), toJson(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

// Renames the settings file that cannot be read to a name of its own beside it.
void setAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    // A rename only, never replacing anything: QFile::rename would fall back to copying, which for
    // a huge file would fill the disk.
    const auto rename = [&] {
        return ::renameat2(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD,
                           QFile::encodeName(aside).constData(), RENAME_NOREPLACE) == 0;
    };
    bool kept = rename();
    for (int n = 2; !kept && errno == EEXIST && n < 100; ++n) {
        aside = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
        kept = rename();
    }
    if (kept)
        qCWarning(defaultsLog).noquote() << "The settings file could not be read; it was kept as" << aside
                                         << "and the settings start from their defaults.";
    else
        qCWarning(defaultsLog).noquote()
            << "The settings file" << path << "could not be read nor kept aside.";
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

std::unique_ptr<QSettings> open(const QString& path) {
    // QSettings opens the file with a plain blocking open and would wait for good on a FIFO, and
    // its first write would rename a file over whatever is there. Anything but a regular file
    // (through a link or not) is left alone: this run keeps its settings in a file of its own.
    struct stat facts {};
    if (::stat(QFile::encodeName(path).constData(), &facts) == 0 && !S_ISREG(facts.st_mode)) {
        qCWarning(defaultsLog).noquote() << "The settings file" << path
                                         << "is not a regular file; it is left as it is and the settings "
                                            "start from their defaults.";
        // Made before the standard defaults over it, so removed after they are written at exit.
        static const QTemporaryDir standIns;
        static int made = 0;
        auto settings = std::make_unique<QSettings>(
            standIns.filePath(QStringLiteral("defaults-%1.json").arg(++made)), jsonFormat());
        settings->setAtomicSyncRequired(true);
        return settings;
    }
    // QSettings writes through a file beside the target, which needs the folder to exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // One past the limit is not even opened; QSettings' own read refuses one that grew since.
    const bool oversized = facts.st_size > off_t(fileLimit);
    auto settings = oversized ? nullptr : std::make_unique<QSettings>(path, jsonFormat());
    if (oversized || settings->status() == QSettings::FormatError) {
        // The next write would replace the whole file with the few keys written since: the
        // unreadable file is kept aside first, so what it held can still be recovered.
        settings.reset();
        setAside(path);
        settings = std::make_unique<QSettings>(path, jsonFormat());
    }
    // QSettings writes through a temporary file and a rename, so the file is never half written.
    settings->setAtomicSyncRequired(true);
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
