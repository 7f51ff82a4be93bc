#pragma once

#include "Features/Explorer/ExplorerLine.h"
#include "FileSystemPrimitives/EnumText.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kelvarin {

class ExplorerModel;

enum class ExplorerLineRole {
    name,
    depth,
    kind,
    isExpandable,
    isExpanded,
    allocated,
    itemCount,
    share,
    modified,
    status,
    statusDetail,
    isChecked,
    category,
    location,
    pathKey,
    displayName,
    sizeText,
    shareText,
    badgeSymbol,
    badgeTitle,
    badgeDetail,
    isUnreadable,
};

template <>
inline constexpr auto enumNames<ExplorerLineRole> = nameTable<ExplorerLineRole>({
    {ExplorerLineRole::name, "name"},
    {ExplorerLineRole::depth, "depth"},
    {ExplorerLineRole::kind, "kind"},
    {ExplorerLineRole::isExpandable, "isExpandable"},
    {ExplorerLineRole::isExpanded, "isExpanded"},
    {ExplorerLineRole::allocated, "allocated"},
    {ExplorerLineRole::itemCount, "itemCount"},
    {ExplorerLineRole::share, "share"},
    {ExplorerLineRole::modified, "modified"},
    {ExplorerLineRole::status, "status"},
    {ExplorerLineRole::statusDetail, "statusDetail"},
    {ExplorerLineRole::isChecked, "isChecked"},
    {ExplorerLineRole::category, "category"},
    {ExplorerLineRole::location, "location"},
    {ExplorerLineRole::pathKey, "pathKey"},
    {ExplorerLineRole::displayName, "displayName"},
    {ExplorerLineRole::sizeText, "sizeText"},
    {ExplorerLineRole::shareText, "shareText"},
    {ExplorerLineRole::badgeSymbol, "badgeSymbol"},
    {ExplorerLineRole::badgeTitle, "badgeTitle"},
    {ExplorerLineRole::badgeDetail, "badgeDetail"},
    {ExplorerLineRole::isUnreadable, "isUnreadable"},
});

// The Explorer's lines for the views. Values are made when a delegate asks, from the line and the
// model's tree; a new set of lines is applied as the rows removed and inserted where it differs
// from the old, and changes of the rows kept, so opening a folder costs only its own rows.
class ExplorerLineList final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Explorer model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ExplorerLineList(const ExplorerModel& model);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    const std::vector<ExplorerLine>& lines() const { return lines_; }
    // `factsChanged`: the tree behind the kept rows changed too, so every value is asked again.
    void setLines(std::vector<ExplorerLine> lines, bool factsChanged);

signals:
    void countChanged();

private:
    void changed(std::size_t first, std::size_t last);

    const ExplorerModel& model_;
    std::vector<ExplorerLine> lines_;
};

} // namespace kelvarin
