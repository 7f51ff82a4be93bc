#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace kelvarin {

// The size text of a byte count that may be unknown, as the Applications, Review, Duplicates and
// Leftovers screens show it; and the age texts of a file's last change. Views call it as
// `AppFormat.bytes(n)`, `AppFormat.shortAge(date, now)`.
class AppFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "—" for none; otherwise the same text as SizeTexts::formatBytes, in the units in force now.
    static QString bytes(std::optional<std::int64_t> bytes);
    static QString bytes(std::int64_t bytes) { return AppFormat::bytes(std::optional<std::int64_t>(bytes)); }
    // Undefined, null or not a number is none.
    Q_INVOKABLE QString bytes(const QVariant& bytes) const;

    // shortAgeText of the date seen from now; empty for an invalid date.
    Q_INVOKABLE QString shortAge(const QDateTime& date, const QDateTime& now) const;
    // "Last changed " and the date with its month abbreviated and no time; empty for an invalid date.
    static QString lastChanged(std::chrono::system_clock::time_point date);
    // The same date without the prefix.
    static QString dayText(std::chrono::system_clock::time_point date);
    Q_INVOKABLE QString lastChanged(const QDateTime& date) const;
    // A counted text as Texts::counted writes it ("1 item", "1,024 items").
    Q_INVOKABLE QString counted(const QString& key, qint64 count) const;
};

} // namespace kelvarin
