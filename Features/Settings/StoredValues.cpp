/*
 * Turns stored settings into typed values and back. On reading, the launch disk and the retention
 * fall back to a default, while the remembered disk is taken whole or not at all. Names and paths
 * are bytes in memory and text in storage, so writing a disk passes them through storableText(),
 * which refuses bytes that are not valid UTF-8.
 */
#include "Features/Settings/StoredValues.h"

#include "Features/Resources/Texts.h"
#include "Features/Resources/UserDefaults.h"

#include <QStringDecoder>

namespace kelvarin {

std::string_view name(LaunchDisk disk) {
    for (const auto& [value, text] : launchDiskNames) {
        if (value == disk)
            return text;
    }
    return "startup";
}

LaunchDisk LaunchDisks::read(const QSettings& defaults) {
    const auto stored = UserDefaults::string(defaults, SettingsKeys::launchDisk);
    return stored && *stored == QLatin1String("lastUsed") ? LaunchDisk::lastUsed : LaunchDisk::startup;
}

std::string storedBytes(const QString& text) {
    return text.toStdString();
}

std::optional<QString> storableText(std::string_view bytes) {
    // Stateless makes a sequence cut off at the end an error: the bytes 61 C3 give none, not "a".
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work on conversion to QString, so hasError() has a meaning only after
    // this line.
    const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<RememberedDisk> RememberedDisk::read(const QSettings& defaults) {
    const auto stored = UserDefaults::dictionary(defaults, SettingsKeys::lastDisk);
    if (!stored)
        return std::nullopt;
    // One value of another type rejects the whole dictionary, even under a key that is not used
    // here.
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return std::nullopt;
    }
    // Tells a missing key from an empty text: a missing one rejects the disk, an empty one is
    // kept.
    const auto field = [&](const char* key) -> std::optional<std::string> {
        const auto found = stored->find(QLatin1String(key));
        if (found == stored->end())
            return std::nullopt;
        return storedBytes(found.value().toString());
    };
    auto id = field("id");
    auto diskName = field("name");
    auto path = field("path");
    if (!id || !diskName || !path)
        return std::nullopt;
    return RememberedDisk{std::move(*id), std::move(*diskName), std::move(*path)};
}

bool RememberedDisk::write(QSettings& defaults) const {
    // All three are converted before the write, so a refused disk leaves the earlier stored one in
    // place.
    const auto storedID = storableText(id);
    const auto storedName = storableText(name);
    const auto storedPath = storableText(path);
    if (!storedID || !storedName || !storedPath)
        return false;
    defaults.setValue(SettingsKeys::lastDisk, QVariantMap{{QStringLiteral("id"), *storedID},
                                                          {QStringLiteral("name"), *storedName},
                                                          {QStringLiteral("path"), *storedPath}});
    return true;
}

void RememberedDisk::forget(QSettings& defaults) {
    defaults.remove(SettingsKeys::lastDisk);
}

std::optional<HistoryRetention> HistoryRetentions::fromDays(qint64 days) {
    for (const HistoryRetention retention : historyRetentions) {
        if (static_cast<qint64>(retention) == days)
            return retention;
    }
    return std::nullopt;
}

HistoryRetention HistoryRetentions::read(const QSettings& defaults) {
    const QVariant value = defaults.value(SettingsKeys::retentionDays);
    qint64 days = 0;
    // The type is checked first because QVariant would also convert others, such as true to 1.
    // Here those leave days at 0, which matches no retention and so gives quarter.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        days = value.toLongLong();
        break;
    case QMetaType::Double:
        // Drops the fraction: 30.9 becomes 30 and gives month.
        days = static_cast<qint64>(value.toDouble());
        break;
    case QMetaType::QString: {
        bool ok = false;
        // " 365 " gives 365 and so year; "365.0" is no integer text and gives 0, hence quarter.
        days = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            days = 0;
        break;
    }
    default:
        break;
    }
    const auto retention = fromDays(days);
    return retention && *retention != HistoryRetention::quarter ? *retention : HistoryRetention::quarter;
}

QString HistoryRetentions::title(HistoryRetention retention) {
    switch (retention) {
    case HistoryRetention::month:
        return Texts::text("30 days");
    case HistoryRetention::quarter:
        return Texts::text("90 days");
    case HistoryRetention::halfYear:
        return Texts::text("180 days");
    case HistoryRetention::year:
        return Texts::text("1 year");
    case HistoryRetention::forever:
        return Texts::text("Forever");
    }
    return Texts::text("90 days");
}

} // namespace kelvarin
