#pragma once

#include "Features/Resources/RowListModel.h"
#include "Features/Review/ReviewStore.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// The roles of the detail's item rows; `share` is the item's part of the group's largest item;
// `engine` names a Docker object's engine when the tray names it on the group's row.
// `note`: why the item cannot be acted on, or empty.
enum class DetailItemRole { itemId, name, parentPath, bytes, isSelected, canBeSelected, share, engine, note };

template <>
inline constexpr auto enumNames<DetailItemRole> = nameTable<DetailItemRole>({
    {DetailItemRole::itemId, "itemId"},
    {DetailItemRole::name, "name"},
    {DetailItemRole::parentPath, "parentPath"},
    {DetailItemRole::bytes, "bytes"},
    {DetailItemRole::isSelected, "isSelected"},
    {DetailItemRole::canBeSelected, "canBeSelected"},
    {DetailItemRole::share, "share"},
    {DetailItemRole::engine, "engine"},
    {DetailItemRole::note, "note"},
});

// The items the detail lists for its group. Each row keeps its place from group to group: opening
// another group changes the rows' values, and the list's rows stay made instead of being made again.
class ReviewDetailList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::RowListModel* rows READ rows CONSTANT)
    // Every item of the group, shown or not.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ReviewDetailList(QObject* parent = nullptr);

    RowListModel* rows() const { return rows_; }
    int count() const { return count_; }

    // The group's first `limit` items, or all of them when `limit` is negative.
    Q_INVOKABLE void show(kelvarin::ReviewStore* store, const QString& groupID, int limit);
    // Rows of stand-in values, for a detail laid out before it first shows; each `round`'s values
    // differ from the last's.
    Q_INVOKABLE void showStandIn(int rows, int round = 0);
    // The paths of all the group's items, as keys (FileTexts' pathKey) for ReviewReveal.
    Q_INVOKABLE QStringList pathKeys() const { return pathKeys_; }

signals:
    void countChanged();

private:
    void setCount(int count);

    RowListModel* rows_;
    int count_ = 0;
    QStringList pathKeys_;
};

} // namespace kelvarin
