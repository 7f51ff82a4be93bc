#pragma once

#include "Features/Explorer/ExplorerLine.h"
#include "FileSystemPrimitives/EnumText.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kelvarin {

class ExplorerModel;
struct ExplorerTree;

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
    isMountedDisk,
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
    {ExplorerLineRole::isMountedDisk, "isMountedDisk"},
});

// The Explorer's lines for the views. Only the rows are kept (16 bytes a line); statuses, check
// marks and texts are made from the model when a delegate asks. A new set of rows is applied as the
// rows removed and inserted where it differs from the old, and changes of the rows kept, so opening
// a folder costs only its own rows; a check or a Review change is a change of the status roles.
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
    // The lines, without the spare copies of the outline's step (see addSpareLines).
    std::span<const ExplorerRow> rows() const { return std::span(rows_).first(rows_.size() - spares_); }
    std::size_t capacity() const { return rows_.capacity(); }
    // Takes `room` as the rows' storage when it holds more; the storage it replaces is left there.
    void growInto(std::vector<ExplorerRow>& room);
    // `factsChanged`: the tree behind the kept rows changed too, so every value is asked again.
    // `made`, when given, reads as `rows` and is taken in place of copying them.
    void setRows(std::span<const ExplorerRow> rows, bool factsChanged,
                 std::vector<ExplorerRow>* made = nullptr);
    // The statuses and check marks of the lines from `first` to `last` may read otherwise now.
    void statusesChanged(std::size_t first, std::size_t last);
    // Copies of the first line appended until the list holds `count`, and taken away again: the
    // outline adds them and takes them away in one step, before anything is drawn, so that its
    // list makes rows over them that it keeps as spares.
    Q_INVOKABLE void addSpareLines(int count);
    Q_INVOKABLE void removeSpareLines();
    // A view keeps the row it shows in place across a change of order: it names the row as the
    // layout is about to change and finds it again once it has (-1 when it is gone).
    Q_INVOKABLE void keepInPlace(int row);
    Q_INVOKABLE int keptRow() const;

signals:
    void countChanged();

private:
    void changed(std::size_t first, std::size_t last);
    // Applies rows that hold the same lines in another order between `head` and the last `tail`
    // rows as a change of layout, so a view keeps its rows; false when they hold other lines.
    bool reorder(std::span<const ExplorerRow> rows, std::size_t head, std::size_t tail,
                 std::vector<ExplorerRow>* made);
    const ExplorerRow::Facts& factsOf(const ExplorerRow& row, const ExplorerTree& tree) const;

    const ExplorerModel& model_;
    std::vector<ExplorerRow> rows_;
    std::size_t spares_ = 0;
    QPersistentModelIndex kept_;
    // Whether the rows are a search's lines, which read their place.
    bool searchLines_ = false;
    // A delegate asks for a row's roles one after another: its facts are made once.
    mutable std::optional<std::pair<ExplorerRow::ID, ExplorerRow::Facts>> lastFacts_;
};

} // namespace kelvarin
