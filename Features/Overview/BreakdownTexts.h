#pragma once

#include "Features/Overview/StorageBreakdown.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

namespace kelvarin {

// Every text and figure the breakdown views show, worked out in C++ so the views only lay out.
// Names and paths are exact bytes in the breakdown; here they become display text (bad bytes
// read as U+FFFD) and nothing made here is used to act on a file.
namespace BreakdownTexts {

QString displayText(const std::string& bytes);

// "Applications" ... "Other"; "Not sorted yet" for `other` while the scan counts.
QString groupTitle(BreakdownGroup group, bool counting);
// The palette's symbol for a group, as the card header shows it.
QString groupSymbol(BreakdownGroup group);
// A size, with "+" when it may be short.
QString sizeText(std::int64_t bytes, bool isLowerBound);
// A share of the used space in the locale: one fraction digit at most below 10 %, none above.
QString shareText(double fraction, const QLocale& locale = QLocale());

// The bar's reading for assistive technologies: every segment's text, joined as a list.
QString barAccessibilityValue(const StorageBreakdown& breakdown, const QLocale& locale = QLocale());

struct Note {
    QString symbol;
    QString text;
    friend bool operator==(const Note&, const Note&) = default;
};
// How far a card's figures can be trusted.
std::vector<Note> statusNotes(const StorageBreakdown::State& state, bool isSorting,
                              std::int64_t unreadableFolders, bool isOther);

struct LegendEntry {
    std::optional<BreakdownGroup> group; // none: the "Not scanned" entry, which is not a button
    QString title;
    QString size;
    bool isMuted = false;
    friend bool operator==(const LegendEntry&, const LegendEntry&) = default;
};
std::vector<LegendEntry> legendEntries(const StorageBreakdown& breakdown);

// The figures and texts of one breakdown card.
struct CardValues {
    QString title;
    QString subtitle;
    QString symbol;
    QString sizeTitle; // "So far" while counting, else "Size"
    QString sizeValue;
    QString shareValue;
    QString placesValue;
    QString heading;
    std::vector<BreakdownItem> items;
    std::int64_t unreadableFolders = 0;
    bool showsRemainder = false;
    std::int64_t remainderBytes = 0;
    std::int64_t remainderCount = 0;
    bool showsEmptyText = false;
    bool isOther = false;
};
CardValues cardValues(const BreakdownCardContent& content, const StorageBreakdown& breakdown,
                      const QLocale& locale = QLocale());
// "Everything else" and "%lld items" under it when anything is left.
QString remainderCountText(std::int64_t count);

// A row: its title, what and where it is, and its size.
QString itemTitle(const BreakdownItem& item);
QString itemSubtitle(const BreakdownItem& item);
QString itemSizeText(const BreakdownItem& item);

} // namespace BreakdownTexts

} // namespace kelvarin
