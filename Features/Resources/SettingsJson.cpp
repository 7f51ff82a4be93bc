/*
 * Converts a settings map to JSON text and back. parse checks that the text is one JSON object and
 * passes each value to fromJson; serialize passes each map value to toJson and writes the object
 * out. Both helpers call themselves for nested lists and maps, and both know the one-key object
 * that stands for a date, which JSON has no type for.
 */
#include "Features/Resources/SettingsJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace kelvarin::SettingsJson {
namespace {

// Shared by both directions: with another text here, dates already saved would read back as plain
// maps.
const QString dateTag = QStringLiteral("$date");

// Null gives an invalid QVariant; parse still inserts its key, so the key is present without a
// value.
QVariant fromJson(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers are integers, so "history.retentionDays" = 90 reads back as an integer.
        if (std::trunc(number) == number && std::abs(number) < 9.0e15)
            return static_cast<qint64>(number);
        // Reached by fractions such as 0.5 and by large values such as 1e16. The bound lies just
        // under 2^53, up to which a double holds whole numbers exactly, and well inside the range
        // of qint64.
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
        // An object with further keys beside the tag stays a map.
        if (object.size() == 1 && object.contains(dateTag) && object.value(dateTag).isString()) {
            const QDateTime date = QDateTime::fromString(object.value(dateTag).toString(), Qt::ISODateWithMs);
            // Text that is no date falls through, so {"$date": "soon"} is kept as a map.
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
        // An int 90 is written as 90 and reads back as a qint64: the value survives, its original
        // integer type does not.
        return static_cast<double>(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDateTime:
        // In UTC the text names the same instant whatever the local time zone is when it is read.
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
        // An invalid QVariant becomes null here, which fromJson turns back into an invalid one.
        return QJsonValue::fromVariant(value);
    }
}

} // namespace

std::optional<QSettings::SettingsMap> parse(const QByteArray& bytes) {
    QSettings::SettingsMap map;
    // Tested before Qt's parser, which reports blank text as an error; the settings writer would
    // then keep an empty file aside as unreadable.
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

QByteArray serialize(const QSettings::SettingsMap& map, bool compact) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), toJson(it.value()));
    return QJsonDocument(object).toJson(compact ? QJsonDocument::Compact : QJsonDocument::Indented);
}

} // namespace kelvarin::SettingsJson
