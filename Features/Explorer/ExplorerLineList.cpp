/*
 * Presents the Explorer's rows, from the outline or a search, to a view as a flat Qt list model.
 * `setRows` compares the new rows with the held ones and announces either a reorder or one removal
 * and one insertion, so the view can keep the lines that stayed. `data` answers from the held row
 * and the ExplorerModel, and fetches further facts from the outline for the roles that need them.
 * Changes to the number or order of `rows_` must sit between the matching begin and end signals,
 * or the view's indexes go wrong.
 */
#include "Features/Explorer/ExplorerLineList.h"

#include "Features/Explorer/ExplorerFormat.h"
#include "Features/Explorer/ExplorerModel.h"
#include "Features/Resources/FileTexts.h"
#include "Features/ScanSessions/ScanSession.h"

#include <algorithm>
#include <unordered_map>

namespace kelvarin {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

} // namespace

ExplorerLineList::ExplorerLineList(const ExplorerModel& model) : QAbstractListModel(nullptr), model_(model) {}

// Pads the list up to `count` lines with copies of the first row: 10 rows and a count of 50 add 40
// spares as rows 10 to 49. Does nothing on an empty list, when spares are already there or when
// the list is long enough.
void ExplorerLineList::addSpareLines(int count) {
    if (rows_.empty() || spares_ > 0 || std::size_t(count) <= rows_.size())
        return;
    const std::size_t first = rows_.size();
    spares_ = std::size_t(count) - first;
    beginInsertRows({}, int(first), count - 1);
    rows_.insert(rows_.end(), spares_, rows_.front());
    endInsertRows();
    emit countChanged();
}

void ExplorerLineList::removeSpareLines() {
    if (spares_ == 0)
        return;
    // Spares sit at the end of the list, so cutting the last `spares_` rows leaves the real ones.
    const std::size_t first = rows_.size() - spares_;
    beginRemoveRows({}, int(first), int(rows_.size() - 1));
    rows_.resize(first);
    endRemoveRows();
    spares_ = 0;
    emit countChanged();
}

int ExplorerLineList::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent reports no rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ExplorerLineList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= rows_.size() ||
        role < Qt::UserRole || role >= Qt::UserRole + int(enumNames<ExplorerLineRole>.size()))
        return {};
    // Rows can be held while the model has no tree or policy; their roles then answer with an
    // empty value.
    const auto& tree = model_.tree();
    if (!tree || !model_.policy())
        return {};
    const ExplorerRow& row = rows_[std::size_t(index.row())];
    const auto which = static_cast<ExplorerLineRole>(role - Qt::UserRole);
    // This first switch handles roles that need no facts. The others fall through its default to
    // the second switch, so facts are not looked up needlessly.
    switch (which) {
    case ExplorerLineRole::depth:
        return int(row.depth);
    case ExplorerLineRole::kind:
        return text(name(row.kind));
    case ExplorerLineRole::isExpandable:
        return row.isExpandable || model_.scannedDiskAt(row) != nullptr;
    case ExplorerLineRole::isExpanded:
        return row.isExpanded;
    case ExplorerLineRole::isUnreadable:
        return row.flags.contains(NodeFlags::unreadable);
    case ExplorerLineRole::isMountedDisk:
        return ExplorerFormat::isMountedDisk(row);
    case ExplorerLineRole::status:
        return text(name(model_.lineStatus(row).kind));
    case ExplorerLineRole::statusDetail: {
        const ExplorerItemStatus status = model_.lineStatus(row);
        return status.detail ? text(*status.detail) : QString();
    }
    case ExplorerLineRole::isChecked:
        return model_.lineChecked(row, model_.lineStatus(row));
    case ExplorerLineRole::category: {
        const auto category = model_.lineCategory(row);
        return category ? text(name(*category)) : QString();
    }
    // A row without a location gives an invalid value rather than an empty text, so the two can be
    // told apart.
    case ExplorerLineRole::location: {
        const auto location = model_.lineLocation(row);
        return location ? text(*location) : QVariant();
    }
    case ExplorerLineRole::badgeSymbol:
    case ExplorerLineRole::badgeTitle:
    case ExplorerLineRole::badgeDetail: {
        const auto badge =
            ExplorerFormat::badge(model_.lineStatus(row), model_.scopeModel().session()->rules());
        if (!badge)
            return QString();
        return which == ExplorerLineRole::badgeSymbol  ? badge->symbol
               : which == ExplorerLineRole::badgeTitle ? badge->title
                                                       : badge->detail;
    }
    case ExplorerLineRole::pathKey: {
        const auto path = model_.rowPath(row.id);
        return path ? pathKey(*path) : QString();
    }
    default:
        break;
    }
    const ExplorerRow::Facts& facts = factsOf(row, *tree);
    switch (which) {
    case ExplorerLineRole::name:
        return text(facts.name);
    case ExplorerLineRole::displayName:
        return ExplorerFormat::displayName(row.kind, facts.name, facts.itemCount);
    case ExplorerLineRole::sizeText: {
        if (ExplorerFormat::isMountedDisk(row))
            return ExplorerFormat::mountedDiskText();
        // Unreadable takes precedence over incomplete: a size that is unknown is not also marked
        // as a partial one.
        const bool unknown = row.flags.contains(NodeFlags::unreadable);
        return ExplorerFormat::sizeText(facts.allocated, unknown,
                                        !unknown && row.flags.contains(NodeFlags::subtreeIncomplete));
    }
    case ExplorerLineRole::shareText:
        return ExplorerFormat::isMountedDisk(row) ? QString() : ExplorerFormat::shareText(facts.share);
    case ExplorerLineRole::allocated:
        return QVariant::fromValue<qint64>(facts.allocated);
    case ExplorerLineRole::itemCount:
        return QVariant::fromValue<qint64>(facts.itemCount);
    case ExplorerLineRole::share:
        return facts.share;
    case ExplorerLineRole::modified:
        return QVariant::fromValue<qint64>(facts.modified.time_since_epoch().count());
    default:
        return {};
    }
}

// Remembers the facts of one row, since a view tends to ask several roles of the same row in
// succession. The reference holds until a call for another row or the next `setRows`.
const ExplorerRow::Facts& ExplorerLineList::factsOf(const ExplorerRow& row, const ExplorerTree& tree) const {
    if (!lastFacts_ || lastFacts_->first != row.id)
        lastFacts_.emplace(row.id, model_.outline().facts(row.id, tree));
    return lastFacts_->second;
}

// Numbers the roles by their order in the name table, while `data` casts the number back to the
// enum. The table must therefore follow the enum's values from 0 up without gaps.
QHash<int, QByteArray> ExplorerLineList::roleNames() const {
    QHash<int, QByteArray> names;
    int role = Qt::UserRole;
    for (const auto& row : enumNames<ExplorerLineRole>)
        names.insert(role++, QByteArray(row.text.data(), qsizetype(row.text.size())));
    return names;
}

void ExplorerLineList::changed(std::size_t first, std::size_t last) {
    emit dataChanged(index(int(first)), index(int(last)));
}

// Announces just the roles that depend on a line's status, with `last` included in the range.
// Expandability is among them because it also depends on whether a scanned disk is found at the
// row. An empty or outdated range is ignored.
void ExplorerLineList::statusesChanged(std::size_t first, std::size_t last) {
    if (first > last || last >= rows_.size())
        return;
    static const QList<int> roles = [] {
        QList<int> made;
        for (const auto role :
             {ExplorerLineRole::status, ExplorerLineRole::statusDetail, ExplorerLineRole::isChecked,
              ExplorerLineRole::badgeSymbol, ExplorerLineRole::badgeTitle, ExplorerLineRole::badgeDetail,
              ExplorerLineRole::isExpandable})
            made.push_back(Qt::UserRole + int(role));
        return made;
    }();
    emit dataChanged(index(int(first)), index(int(last)), roles);
}

// Moves the rows into the larger storage of `room` and leaves the smaller one there. The rows
// themselves stay equal, so the view needs no signal.
void ExplorerLineList::growInto(std::vector<ExplorerRow>& room) {
    if (room.capacity() <= rows_.capacity())
        return;
    room.assign(rows_.begin(), rows_.end());
    rows_.swap(room);
}

// Handles the case where the rows between the kept ends are the same ones in another order, and
// returns false with nothing changed otherwise. From A B C D E to A D C B E, `head` and `tail` are
// 1 and B C D is the part compared. Both lists must have the same length.
bool ExplorerLineList::reorder(std::span<const ExplorerRow> rows, std::size_t head, std::size_t tail,
                               std::vector<ExplorerRow>* made) {
    const std::size_t end = rows.size() - tail;
    // One differing row, or none, cannot be a change of order.
    if (end <= head + 1)
        return false;
    const auto keyOf = [](const ExplorerRow& row) {
        // Packs the id into one sortable number, the node in the upper half: node 2 with index 5
        // becomes 8589934597.
        return (std::uint64_t{row.id.node.raw} << 32) | row.id.index;
    };
    const auto keys = [&](std::span<const ExplorerRow> part) {
        std::vector<std::uint64_t> made(part.size());
        std::ranges::transform(part, made.begin(), keyOf);
        std::ranges::sort(made);
        return made;
    };
    const auto between = [&](std::span<const ExplorerRow> all) { return all.subspan(head, end - head); };
    // Comparing sorted keys also counts duplicates, so a row that appears twice must do so in both
    // lists.
    if (keys(between(rows_)) != keys(between(rows)))
        return false;
    // Must come before the persistent indexes are read and the rows moved, as the view may save
    // its own indexes in response.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Indexes held across the change (a view's row to keep in place) follow their rows.
    const QModelIndexList held = persistentIndexList();
    std::vector<std::optional<ExplorerRow::ID>> heldRows;
    std::unordered_map<ExplorerRow::ID, int> moved;
    for (const QModelIndex& index : held) {
        const auto row = std::size_t(index.row());
        // Rows in the kept head and tail do not move; they get no id here and their indexes are
        // passed on unchanged.
        heldRows.push_back(row >= head && row < end ? std::optional(rows_[row].id) : std::nullopt);
        if (heldRows.back())
            moved.emplace(*heldRows.back(), -1);
    }
    // Finds the new place of each held row in one pass. The test for a negative value keeps the
    // first match when an id appears twice.
    for (std::size_t i = head; i < end && !moved.empty(); ++i)
        if (const auto found = moved.find(rows[i].id); found != moved.end() && found->second < 0)
            found->second = int(i);
    if (made)
        rows_.swap(*made);
    else
        std::copy(rows.begin() + std::ptrdiff_t(head), rows.begin() + std::ptrdiff_t(end),
                  rows_.begin() + std::ptrdiff_t(head));
    QModelIndexList to;
    to.reserve(held.size());
    for (qsizetype i = 0; i < held.size(); ++i)
        to.push_back(heldRows[std::size_t(i)] ? index(moved.at(*heldRows[std::size_t(i)])) : held[i]);
    changePersistentIndexList(held, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

// Remembers a row through a persistent index, which follows it across insertions, removals and
// reorders. A row out of range clears the memory, and `keptRow` gives -1 once the row has been
// removed.
void ExplorerLineList::keepInPlace(int row) {
    kept_ = row >= 0 && row < rowCount() ? QPersistentModelIndex(index(row)) : QPersistentModelIndex();
}

int ExplorerLineList::keptRow() const {
    return kept_.isValid() ? kept_.row() : -1;
}

// Replaces the rows with as few signals as the two kept ends allow. `made`, if given, must hold
// the same rows as `rows`; its storage is then swapped in instead of copied, and the caller is
// left with the former storage. `factsChanged` announces the kept rows even where they compare
// equal.
void ExplorerLineList::setRows(std::span<const ExplorerRow> rows, bool factsChanged,
                               std::vector<ExplorerRow>* made) {
    // The remembered facts may belong to the former tree, even under the same id.
    lastFacts_.reset();
    // A search's lines carry their place and stand taller: a row kept from the outline into a
    // search, or back, reads otherwise though it is the same row.
    const bool searching = model_.search().has_value();
    if (std::exchange(searchLines_, searching) != searching)
        factsChanged = true;
    if (made && (spares_ > 0 || made->size() != rows.size()))
        made = nullptr;
    // Spares still in the list now count as ordinary old rows, and the comparison below removes or
    // reuses them.
    spares_ = 0;
    const std::size_t oldCount = rows_.size();
    // The rows kept at both ends, matched by id; what lies between is removed and inserted.
    std::size_t head = 0;
    // From A B C D to A X D, `head` and `tail` are both 1: rows 1 to 2 are removed and X is
    // inserted at 1.
    while (head < oldCount && head < rows.size() && rows_[head].id == rows[head].id)
        ++head;
    std::size_t tail = 0;
    // The tail is bounded by what the head left over, so no row is matched twice: from A A to A
    // gives a head of 1 and a tail of 0.
    while (tail < oldCount - head && tail < rows.size() - head &&
           rows_[oldCount - 1 - tail].id == rows[rows.size() - 1 - tail].id)
        ++tail;
    // Kept rows that read otherwise, by their new index, found before the new rows move in.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    // Joins neighbouring rows into ranges with both ends included, so changes at 3, 4, 5 and 9
    // become 3 to 5 and 9 to 9 and need two signals instead of four.
    const auto compareKept = [&](std::size_t from, std::size_t to, std::size_t oldFrom) {
        std::optional<std::size_t> runStart;
        for (std::size_t i = from; i < to; ++i) {
            if (factsChanged || !(rows_[oldFrom + (i - from)] == rows[i])) {
                if (!runStart)
                    runStart = i;
            } else if (runStart) {
                runs.emplace_back(*runStart, i - 1);
                runStart.reset();
            }
        }
        if (runStart)
            runs.emplace_back(*runStart, to - 1);
    };
    compareKept(0, head, 0);
    // The tail may have shifted, so its old rows are counted from the old end.
    compareKept(rows.size() - tail, rows.size(), oldCount - tail);
    if (rows.size() == oldCount && reorder(rows, head, tail, made)) {
        for (const auto& [first, last] : runs) {
            // A reorder without `made` copies just the middle part, so kept rows that differ are
            // still the old ones until here.
            std::copy(rows.begin() + std::ptrdiff_t(first), rows.begin() + std::ptrdiff_t(last) + 1,
                      rows_.begin() + std::ptrdiff_t(first));
            changed(first, last);
        }
        return;
    }
    // After the removal the head and tail lie side by side, so the new rows go in at `head`.
    if (oldCount - head - tail > 0) {
        beginRemoveRows({}, int(head), int(oldCount - tail - 1));
        rows_.erase(rows_.begin() + std::ptrdiff_t(head), rows_.end() - std::ptrdiff_t(tail));
        endRemoveRows();
    }
    // The storage is kept from one set of rows to the next: a fresh array of a million rows costs
    // its first touch. Only the new rows are copied in.
    if (rows.size() - head - tail > 0) {
        beginInsertRows({}, int(head), int(rows.size() - tail - 1));
        if (made)
            rows_.swap(*made);
        else
            rows_.insert(rows_.begin() + std::ptrdiff_t(head), rows.begin() + std::ptrdiff_t(head),
                         rows.end() - std::ptrdiff_t(tail));
        endInsertRows();
    }
    // The ranges use new indexes, which match `rows_` only after both the removal and the
    // insertion.
    for (const auto& [first, last] : runs) {
        std::copy(rows.begin() + std::ptrdiff_t(first), rows.begin() + std::ptrdiff_t(last) + 1,
                  rows_.begin() + std::ptrdiff_t(first));
        changed(first, last);
    }
    if (rows_.size() != oldCount)
        emit countChanged();
}

} // namespace kelvarin
