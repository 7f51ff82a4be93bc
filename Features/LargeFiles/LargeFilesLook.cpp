#include "Features/LargeFiles/LargeFilesLook.h"

#include "Features/LargeFiles/LargeFilesTexts.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"

#include <QQmlEngine>

namespace kelvarin {

namespace {

std::chrono::system_clock::time_point timeOf(const QDateTime& date) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
}

QString text(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

LargeFilesLook* LargeFilesLook::create(QQmlEngine*, QJSEngine*) {
    return new LargeFilesLook();
}

QVariantMap LargeFilesLook::statusDisplay(const QString& status, const QString& detail) const {
    const auto kind = parse<LargeFileStatus::Case>(status.toStdString());
    if (!kind)
        return {};
    LargeFileStatus value = LargeFileStatus::of(*kind);
    if (!detail.isEmpty())
        value.detail = detail.toStdString();
    const auto display = largeFileStatusDisplay(value);
    if (!display)
        return {};
    return {{QStringLiteral("symbol"), display->symbol},
            {QStringLiteral("title"), display->title},
            {QStringLiteral("detail"), display->detail},
            {QStringLiteral("accent"), display->isAccent}};
}

QVariantList LargeFilesLook::chips() const {
    QVariantList list;
    for (const LargeFilesFilter::Chip chip : enumCases<LargeFilesFilter::Chip>()) {
        const LargeFilesChipLook look = largeFilesChipLook(chip);
        list.push_back(QVariantMap{
            {QStringLiteral("key"), text(name(chip))},
            {QStringLiteral("title"), look.title},
            {QStringLiteral("symbol"), look.symbol},
            {QStringLiteral("category"), look.category ? text(name(*look.category)) : QString()}});
    }
    return list;
}

QString LargeFilesLook::shortAge(const QDateTime& date, const QDateTime& now) const {
    return date.isValid() ? shortAgeText(timeOf(date), timeOf(now)) : QString();
}

QString LargeFilesLook::monthYear(const QDateTime& date) const {
    return date.isValid() ? monthYearText(timeOf(date)) : QString();
}

QString LargeFilesLook::fileCount(qint64 count) const {
    return SizeTexts::fileCountText(count);
}

QString LargeFilesLook::refusedText(qint64 count) const {
    return Texts::counted(
        "%lld files changed, could not be read or are synced, so they stayed out. Scan again to "
        "see them as they are.",
        count);
}

double LargeFilesLook::shareWidth(qint64 allocated, qint64 largest, double trackWidth) const {
    return largeFileShareWidth(allocated, largest, trackWidth);
}

} // namespace kelvarin
