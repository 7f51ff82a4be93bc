#include "Features/Review/ReviewDetailList.h"

#include "Features/Resources/FileTexts.h"
#include "Features/Resources/Texts.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/SystemTrash.h"

#include <algorithm>

namespace kelvarin {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// Rows are keyed by their place, so a row keeps its delegate whatever item it shows.
QString place(std::size_t at) {
    return QString::number(at);
}

} // namespace

ReviewDetailList::ReviewDetailList(QObject* parent)
    : QObject(parent), rows_(RowListModel::of<DetailItemRole>(this)) {}

void ReviewDetailList::setCount(int count) {
    if (count_ == count)
        return;
    count_ = count;
    emit countChanged();
}

// A null store gives an empty list, which clears the rows, the keys and the count; the row loop,
// which uses the store, then never runs.
void ReviewDetailList::show(ReviewStore* store, const QString& groupID, int limit) {
    const std::vector<const ReviewItem*> items =
        store ? store->itemsOfGroup(groupID) : std::vector<const ReviewItem*>{};
    // Starting at 1 keeps the division below defined when every item has 0 bytes. Items of 200 and
    // 50 bytes get shares of 1 and 0.25.
    double largest = 1;
    QStringList pathKeys;
    pathKeys.reserve(qsizetype(items.size()));
    for (const ReviewItem* item : items) {
        largest = std::max(largest, double(item->bytes()));
        pathKeys.push_back(pathKey(item->path()));
    }
    // A group holds one engine's objects; the tray's row says whether its engine is named.
    const QString engine = store && !items.empty() && items.front()->toolObject
                               ? store->group(groupID).value(QStringLiteral("engine")).toString()
                               : QString();
    // The limit cuts only the rows: with 10 items and a limit of 3 there are 3 rows, while the
    // largest size, the path keys and the count still cover all 10.
    const std::size_t shown = limit < 0 ? items.size() : std::min(items.size(), std::size_t(limit));
    std::vector<RowListModel::Row> rows;
    rows.reserve(shown);
    for (std::size_t at = 0; at < shown; ++at) {
        const ReviewItem& item = *items[at];
        const double bytes = double(item.bytes());
        const bool stuck = store->cannotMove(item);
        // The values stand in the order of DetailItemRole; a new role needs its value at the same
        // position here and in showStandIn.
        rows.push_back(
            {.key = place(at),
             .values = {text(item.id.text()),
                        item.toolObject ? text(item.toolObject->name) : text(nameOf(item.url.path)),
                        text(parentOf(item.url.path)), bytes, item.isSelected, item.canBeSelected() && !stuck,
                        bytes / largest, item.toolObject ? engine : QString(),
                        stuck ? Texts::text(SystemTrash::folderNeedsExclusiveRename) : QString()}});
    }
    rows_->setRows(std::move(rows));
    pathKeys_ = std::move(pathKeys);
    setCount(int(items.size()));
}

void ReviewDetailList::showStandIn(int count, int round) {
    std::vector<RowListModel::Row> rows;
    // Odd and even rounds swap the selection, the share and the engine, while the name and bytes
    // carry the round number, so each following round changes those values too.
    const bool odd = round % 2 != 0;
    for (std::size_t at = 0; at < std::size_t(std::max(count, 0)); ++at)
        rows.push_back({.key = place(at),
                        .values = {QString(), QStringLiteral("Item %1").arg(round), QStringLiteral("/"),
                                   double(round), !odd, true, odd ? 0.5 : 1.0,
                                   odd ? QStringLiteral("Docker Engine") : QString(), QString()}});
    rows_->setRows(std::move(rows));
    pathKeys_.clear();
    setCount(count);
}

} // namespace kelvarin
