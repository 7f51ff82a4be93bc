#include "Features/Resources/RowListModel.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kelvarin {

RowListModel::RowListModel(QList<QByteArray> roleNames, QObject* parent)
    : QAbstractListModel(parent), names_(std::move(roleNames)) {}

int RowListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const QVariantList& values = rows_[std::size_t(index.row())].values;
    const int at = role - Qt::UserRole;
    return at >= 0 && at < values.size() ? values[at] : QVariant();
}

QHash<int, QByteArray> RowListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < names_.size(); ++i)
        names.insert(Qt::UserRole + i, names_[i]);
    return names;
}

void RowListModel::reset(std::vector<Row> rows) {
    const int before = count();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void RowListModel::setRows(std::vector<Row> next) {
    const int before = count();
    // The usual change keeps every row in its place: only values to compare, no keys to match.
    if (next.size() == rows_.size() &&
        std::ranges::equal(next, rows_, [](const Row& a, const Row& b) { return a.key == b.key; }))
        return changeValues(std::move(next));
    QHash<QString, int> nextAt;
    nextAt.reserve(qsizetype(next.size()));
    for (std::size_t i = 0; i < next.size(); ++i)
        nextAt.insert(next[i].key, int(i));
    QSet<QString> keys;
    for (const Row& row : rows_)
        keys.insert(row.key);
    // Keys name rows: with a key twice, rows cannot be matched.
    if (nextAt.size() != qsizetype(next.size()) || keys.size() != qsizetype(rows_.size()))
        return reset(std::move(next));

    // The rows that go, in runs from the end.
    for (int i = count() - 1; i >= 0;) {
        if (nextAt.contains(rows_[std::size_t(i)].key)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !nextAt.contains(rows_[std::size_t(first - 1)].key))
            --first;
        beginRemoveRows({}, first, i);
        for (int k = first; k <= i; ++k)
            keys.remove(rows_[std::size_t(k)].key);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }
    // The rows that stay take their new order by a few moves, or the view starts over.
    if (!moveInto(nextAt))
        return reset(std::move(next));
    // What stays is now in the new order: every other row of the new list is new, in runs.
    for (std::size_t i = 0; i < next.size();) {
        if (i < rows_.size() && rows_[i].key == next[i].key) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < next.size() && !keys.contains(next[end].key))
            ++end;
        beginInsertRows({}, int(i), int(end) - 1);
        rows_.insert(rows_.begin() + std::ptrdiff_t(i), next.begin() + std::ptrdiff_t(i),
                     next.begin() + std::ptrdiff_t(end));
        endInsertRows();
        i = end;
    }
    changeValues(std::move(next));
    if (count() != before)
        emit countChanged();
}

bool RowListModel::moveInto(const QHash<QString, int>& nextAt) {
    // More moves than this cost a view more than starting over (a new sort moves most rows).
    constexpr std::size_t mostMoves = 16;
    const std::size_t n = rows_.size();
    std::vector<int> target(n);
    for (std::size_t k = 0; k < n; ++k)
        target[k] = nextAt.value(rows_[k].key);
    // The longest run already in order stays put; only the others move.
    std::vector<int> tails;
    std::vector<std::size_t> tailRow;
    std::vector<std::ptrdiff_t> previous(n, -1);
    for (std::size_t k = 0; k < n; ++k) {
        const auto at = std::size_t(std::ranges::lower_bound(tails, target[k]) - tails.begin());
        if (at == tails.size()) {
            tails.push_back(target[k]);
            tailRow.push_back(k);
        } else {
            tails[at] = target[k];
            tailRow[at] = k;
        }
        previous[k] = at > 0 ? std::ptrdiff_t(tailRow[at - 1]) : -1;
    }
    std::vector<bool> settled(n, false);
    for (auto k = tailRow.empty() ? std::ptrdiff_t(-1) : std::ptrdiff_t(tailRow.back()); k >= 0;
         k = previous[std::size_t(k)])
        settled[std::size_t(k)] = true;
    std::vector<int> moving;
    for (std::size_t k = 0; k < n; ++k) {
        if (!settled[k])
            moving.push_back(target[k]);
    }
    if (moving.size() > mostMoves)
        return false;
    std::ranges::sort(moving);
    // Each moving row goes right before the first settled row that comes after it in the new order.
    for (const int wanted : moving) {
        const auto from = std::size_t(std::ranges::find(target, wanted) - target.begin());
        std::size_t to = 0;
        while (to < n && !(settled[to] && target[to] > wanted))
            ++to;
        if (to != from && to != from + 1) {
            beginMoveRows({}, int(from), int(from), {}, int(to));
            const auto rotate = [&](auto& list) {
                if (to > from)
                    std::rotate(list.begin() + std::ptrdiff_t(from), list.begin() + std::ptrdiff_t(from) + 1,
                                list.begin() + std::ptrdiff_t(to));
                else
                    std::rotate(list.begin() + std::ptrdiff_t(to), list.begin() + std::ptrdiff_t(from),
                                list.begin() + std::ptrdiff_t(from) + 1);
            };
            rotate(rows_);
            rotate(target);
            rotate(settled);
            endMoveRows();
        }
        settled[std::size_t(std::ranges::find(target, wanted) - target.begin())] = true;
    }
    return true;
}

void RowListModel::changeValues(std::vector<Row> next) {
    // The rows whose values changed, in runs of neighbours.
    for (std::size_t i = 0; i < next.size();) {
        if (rows_[i].values == next[i].values) {
            ++i;
            continue;
        }
        QList<int> roles;
        std::size_t end = i;
        while (end < next.size() && rows_[end].values != next[end].values) {
            addChangedRoles(rows_[end].values, next[end].values, roles);
            rows_[end].values = std::move(next[end].values);
            ++end;
        }
        emit dataChanged(index(int(i)), index(int(end) - 1), roles);
        i = end;
    }
}

void RowListModel::setRow(std::size_t at, Row row) {
    Row& was = rows_.at(at);
    QList<int> roles;
    addChangedRoles(was.values, row.values, roles);
    was = std::move(row);
    if (!roles.isEmpty())
        emit dataChanged(index(int(at)), index(int(at)), roles);
}

void RowListModel::addChangedRoles(const QVariantList& was, const QVariantList& now, QList<int>& roles) {
    for (qsizetype r = 0; r < std::max(was.size(), now.size()); ++r) {
        const bool same = r < was.size() && r < now.size() && was[r] == now[r];
        if (!same && !roles.contains(Qt::UserRole + int(r)))
            roles.append(Qt::UserRole + int(r));
    }
}

} // namespace kelvarin
