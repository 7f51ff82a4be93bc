/*
 * Flattens Overview data into string-keyed QVariantMaps that a view can draw without knowing the
 * C++ types. The functions keep no state: everything variable, including the current time, the
 * locale and the fly test, comes in as a parameter. A card is built from one set of computed
 * values plus a row map for each of its items, while a place is built straight from its trail and
 * items. Absent data turns into empty strings, false flags or -1, so the reader tests values
 * instead of handling nulls.
 */
#include "Features/Overview/OverviewPresentation.h"

#include "Features/HUD/FileIconProvider.h"
#include "Features/Overview/BreakdownPresenter.h"
#include "Features/Overview/BreakdownTexts.h"
#include "Features/Overview/OverviewLink.h"
#include "Features/Overview/OverviewTexts.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <QVariantList>

namespace kelvarin::OverviewPresentation {

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

} // namespace

// Builds one row from a single title and destination, so the go button's help speaks of the same
// title the row shows.
QVariantMap itemRow(const BreakdownItem& item, bool canFly) {
    const QString title = BreakdownTexts::itemTitle(item);
    const OverviewDestination destination = OverviewLinks::destination(item);
    // Null for the other kinds of item. This one pointer decides both `isTool` and the icon: a
    // recognized item takes its ecosystem's icon, anything else the icon of its own path.
    const auto* recognized = std::get_if<BreakdownItem::Recognized>(&item.kind);
    return {{"title", title},
            {"subtitle", BreakdownTexts::itemSubtitle(item)},
            {"sizeText", BreakdownTexts::itemSizeText(item)},
            {"isCounting", item.isCounting},
            {"canFly", canFly},
            {"help", Texts::text(canFly ? "Show in the city" : "Show in Finder")},
            {"isTool", recognized != nullptr},
            {"iconSource", recognized ? FileIconProvider::toolSource(recognized->rule.ecosystem)
                                      : FileIconProvider::fileSource(item.path)},
            {"category", categoryName(item.group)},
            {"categorySymbol", BreakdownTexts::groupSymbol(item.group)},
            {"fallbackSymbol", std::holds_alternative<BreakdownItem::File>(item.kind)
                                   ? QStringLiteral("doc")
                                   : QStringLiteral("folder.fill")},
            {"goSymbol", text(OverviewLinks::goSymbol(destination))},
            {"goHelp", OverviewTexts::openHelp(destination, title)}};
}

// Computes the card's figures once in `cardValues` and then only arranges them, so the header,
// notes, rows and remainder agree with each other.
QVariantMap cardMap(const BreakdownCardContent& content, const StorageBreakdown& breakdown, bool isSorting,
                    const std::optional<std::string>& volumeName,
                    const std::function<bool(const BreakdownItem&)>& canFly,
                    std::chrono::system_clock::time_point now, const QLocale& locale) {
    const BreakdownTexts::CardValues values = BreakdownTexts::cardValues(content, breakdown, locale);
    QVariantList notes;
    // The notes keep the order in which `statusNotes` returns them.
    for (const BreakdownTexts::Note& note :
         BreakdownTexts::statusNotes(breakdown.state, isSorting, values.unreadableFolders, values.isOther))
        notes.append(QVariantMap{{"symbol", note.symbol}, {"text", note.text}});
    QVariantList items;
    // `canFly` is called once per row, so it must hold a callable: an empty std::function would
    // throw at the first item.
    for (const BreakdownItem& item : values.items)
        items.append(itemRow(item, canFly(item)));
    // Stays empty unless the card stands for a group, the breakdown has a detail for that group
    // and the detail has a destination. A card without a group therefore never gets a link title.
    QString linkTitle;
    if (content.group) {
        if (const BreakdownGroupDetail* detail = breakdown.detail(*content.group))
            if (const auto destination = OverviewLinks::destination(*detail))
                linkTitle = OverviewTexts::linkTitle(*destination);
    }
    // A missing volume name becomes an empty string, which also leaves `backLabel` empty below
    // instead of producing "Back to" with nothing after it.
    const QString volume = volumeName ? BreakdownTexts::displayText(*volumeName) : QString();
    // The access link shows from the first unreadable folder on. A remainder count of 0 gives an
    // empty text, whereas the remainder size is formatted either way, so `showsRemainder` is the
    // flag to test. The scanned caption is empty while the state has no date.
    return {{"isOpen", true},
            {"title", values.title},
            {"subtitle", values.subtitle},
            {"symbol", values.symbol},
            {"fill", content.group ? categoryName(*content.group) : QStringLiteral("other")},
            {"sizeTitle", values.sizeTitle},
            {"sizeValue", values.sizeValue},
            {"shareValue", values.shareValue},
            {"placesValue", values.placesValue},
            {"notes", notes},
            {"showsAccessLink", values.unreadableFolders >= 1},
            {"heading", values.heading},
            {"items", items},
            {"showsRemainder", values.showsRemainder},
            {"remainderSize", SizeTexts::formatBytes(values.remainderBytes)},
            {"remainderCount", values.remainderCount >= 1
                                   ? BreakdownTexts::remainderCountText(values.remainderCount)
                                   : QString()},
            {"showsEmptyText", values.showsEmptyText},
            {"linkTitle", linkTitle},
            {"scanned",
             breakdown.state.hasDate() ? OverviewTexts::scannedText(breakdown.state.date, now) : QString()},
            {"volumeName", volume},
            {"backLabel", volume.isEmpty() ? QString() : Texts::filled("Back to %@", volume)}};
}

// Maps the place's trail and items in their given order, so positions in the lists match those in
// the place.
QVariantMap placeMap(const std::optional<OverviewPlace>& place, const QLocale& locale) {
    // Without a place the map holds this one key, so readers must check `isPresent` before they
    // use the others.
    if (!place)
        return {{"isPresent", false}};
    QVariantList trail;
    for (const OverviewPlace::Crumb& crumb : place->trail)
        trail.append(QVariantMap{{"id", crumb.id}, {"name", BreakdownTexts::displayText(crumb.name)}});
    QVariantList items;
    using Kind = OverviewPlace::Item::Kind;
    for (const OverviewPlace::Item& item : place->items) {
        // These three kinds take the file icon of their joined path. The kinds for small files,
        // unreadable items and mounted disks get a named symbol instead, so `iconSource` is empty
        // for them.
        const bool showsFileIcon =
            item.kind == Kind::folder || item.kind == Kind::file || item.kind == Kind::empty;
        // The id travels as a double, which holds whole numbers exactly up to 2^53. Only folders
        // are enabled, and only the `empty` kind is dimmed.
        items.append(QVariantMap{
            {"id", static_cast<double>(item.id.raw)},
            {"name", OverviewTexts::placeItemName(item)},
            {"detail", OverviewTexts::placeItemDetail(item)},
            {"size", OverviewTexts::placeItemSize(item)},
            {"kind", text(name(item.kind))},
            {"isEnabled", item.kind == Kind::folder},
            {"isDimmed", item.kind == Kind::empty},
            {"iconSource",
             showsFileIcon ? FileIconProvider::fileSource(joinPath(place->path, item.name)) : QString()},
            {"symbol", item.kind == Kind::smallFiles    ? QStringLiteral("doc.on.doc")
                       : item.kind == Kind::unreadable  ? QStringLiteral("lock.fill")
                       : item.kind == Kind::mountedDisk ? QStringLiteral("externaldrive")
                                                        : QString()}});
    }
    // `lastCrumb` is -1 when the trail is empty, since calling back() on an empty trail would be
    // undefined. `appIcon` is filled only for a path ending in exactly ".app". The counts use the
    // locale's digit grouping: 1234567 reads "1,234,567" in US English.
    return {
        {"isPresent", true},
        {"title", BreakdownTexts::displayText(place->title)},
        {"categoryKey", OverviewTexts::categoryKey(place->category)},
        {"categoryTitle", OverviewTexts::categoryTitle(place->category)},
        {"categorySymbol", OverviewTexts::categorySymbol(place->category)},
        {"appIcon", place->path.ends_with(".app") ? FileIconProvider::fileSource(place->path) : QString()},
        {"size", OverviewTexts::placeSize(*place)},
        {"files", locale.toString(static_cast<qlonglong>(place->files))},
        {"folders", locale.toString(static_cast<qlonglong>(place->folders))},
        {"trail", trail},
        {"lastCrumb", place->trail.empty() ? -1 : place->trail.back().id},
        {"items", items}};
}

} // namespace kelvarin::OverviewPresentation
