/*
 * Gives QML the texts, symbols and measurements of the large files list, as plain strings, maps
 * and numbers. Most methods convert Qt values to the standard types of the shared text helpers and
 * convert the result back. The exception is middleElided, which lays out text itself to find how
 * much of it fits.
 */
#include "Features/LargeFiles/LargeFilesLook.h"

#include "Features/LargeFiles/LargeFilesTexts.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"

#include <QQmlEngine>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <vector>

namespace kelvarin {

namespace {

std::chrono::system_clock::time_point timeOf(const QDateTime& date) {
    // Counts from the UTC epoch, so the time zone held by the date does not shift the result.
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
}

QString text(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Whether the text takes at most `lines` lines of `width`, wrapped anywhere.
bool fitsInLines(const QString& text, const QFont& font, double width, int lines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set on each line before the next is created, since it decides where
        // that next line starts.
        line.setLineWidth(width);
        // One line too many settles the answer, so a long text is not laid out to its end.
        if (++count > lines)
            break;
    }
    layout.endLayout();
    return count <= lines;
}

} // namespace

LargeFilesLook* LargeFilesLook::create(QQmlEngine*, QJSEngine*) {
    return new LargeFilesLook();
}

QVariantMap LargeFilesLook::statusDisplay(const QString& status, const QString& detail) const {
    const auto kind = parse<LargeFileStatus::Case>(status.toStdString());
    // An unknown status name gives an empty map, as does a status that has nothing to display;
    // callers must expect missing keys.
    if (!kind)
        return {};
    LargeFileStatus value = LargeFileStatus::of(*kind);
    // An empty detail leaves whatever the status carries by default.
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
        // The key is the enum's stored name, independent of the displayed title. A chip without a
        // category gets an empty string, so the map has the same keys for each chip.
        list.push_back(QVariantMap{
            {QStringLiteral("key"), text(name(chip))},
            {QStringLiteral("title"), look.title},
            {QStringLiteral("symbol"), look.symbol},
            {QStringLiteral("category"), look.category ? text(name(*look.category)) : QString()}});
    }
    return list;
}

QString LargeFilesLook::shortAge(const QDateTime& date, const QDateTime& now) const {
    // An invalid date, such as a file never dated, gives an empty text instead of an age counted
    // from a meaningless time.
    return date.isValid() ? shortAgeText(timeOf(date), timeOf(now)) : QString();
}

QString LargeFilesLook::monthYear(const QDateTime& date) const {
    return date.isValid() ? monthYearText(timeOf(date)) : QString();
}

QString LargeFilesLook::fileCount(qint64 count) const {
    return SizeTexts::fileCountText(count);
}

QString LargeFilesLook::refusedText(qint64 count) const {
    // Nothing is synced on Linux: a file stays out because it changed or could not be read.
    if (count == 1)
        return Texts::counted(
            "%lld file changed or could not be read, so it stayed out. Scan again to see it as it is.",
            count);
    return Texts::counted(
        "%lld files changed or could not be read, so they stayed out. Scan again to see them as they are.",
        count);
}

double LargeFilesLook::shareWidth(qint64 allocated, qint64 largest, double trackWidth) const {
    return largeFileShareWidth(allocated, largest, trackWidth);
}

QString LargeFilesLook::middleElided(const QString& text, const QFont& font, double width, int lines) const {
    // A text that fits comes back unchanged, as does one asked for no width or no lines, where no
    // cut could help.
    if (width <= 0 || lines < 1 || fitsInLines(text, font, width, lines))
        return text;
    // Cut between characters as the reader sees them, never inside one.
    std::vector<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Each bound is the end of one visible character; the finder returns -1 past the last, which
    // ends the loop.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bounds.push_back(at);
    const auto count = static_cast<qsizetype>(bounds.size());
    // `kept` characters: the larger half from the start, the rest from the end.
    const auto cut = [&](qsizetype kept) {
        // With ten single-unit characters "abcdefghij" and kept = 5, head is 3 and tail 2: headEnd
        // is bounds[2] = 3, tailStart is bounds[7] = 8, giving "abc", the ellipsis, then "ij".
        const qsizetype head = (kept + 1) / 2;
        const qsizetype tail = kept - head;
        const qsizetype headEnd = head == 0 ? 0 : bounds[static_cast<std::size_t>(head - 1)];
        const qsizetype tailStart =
            tail == 0 ? text.size() : bounds[static_cast<std::size_t>(count - tail - 1)];
        return text.left(headEnd) + QChar(0x2026) + text.mid(tailStart);
    };
    // Binary search for the most characters that fit, taking it that keeping fewer never needs
    // more lines. The upper end is count - 1 because the whole text has already failed.
    qsizetype low = 0;
    qsizetype high = count - 1;
    while (low < high) {
        // Rounded up so that low = middle always advances: with low 3 and high 4, rounding down
        // would try 3 forever.
        const qsizetype middle = (low + high + 1) / 2;
        if (fitsInLines(cut(middle), font, width, lines))
            low = middle;
        else
            high = middle - 1;
    }
    // If not even one character fits beside it, low is 0 and the ellipsis stands alone.
    return cut(low);
}

} // namespace kelvarin
