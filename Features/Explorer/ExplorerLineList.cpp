#include "Features/Explorer/ExplorerLineList.h"

#include "Features/Explorer/ExplorerFormat.h"
#include "Features/Explorer/ExplorerModel.h"
#include "Features/Resources/FileTexts.h"
#include "Features/ScanSessions/ScanSession.h"

#include <algorithm>

namespace kelvarin {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

} // namespace

ExplorerLineList::ExplorerLineList(const ExplorerModel& model) : QAbstractListModel(nullptr), model_(model) {}

int ExplorerLineList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant ExplorerLineList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= lines_.size() ||
        role < Qt::UserRole || role >= Qt::UserRole + int(enumNames<ExplorerLineRole>.size()))
        return {};
    const ExplorerLine& line = lines_[std::size_t(index.row())];
    const auto& tree = model_.tree();
    switch (static_cast<ExplorerLineRole>(role - Qt::UserRole)) {
    case ExplorerLineRole::depth:
        return int(line.row.depth);
    case ExplorerLineRole::kind:
        return text(name(line.row.kind));
    case ExplorerLineRole::isExpandable:
        return line.row.isExpandable;
    case ExplorerLineRole::isExpanded:
        return line.row.isExpanded;
    case ExplorerLineRole::status:
        return text(name(line.status.kind));
    case ExplorerLineRole::statusDetail:
        return line.status.detail ? text(*line.status.detail) : QString();
    case ExplorerLineRole::isChecked:
        return line.isChecked;
    case ExplorerLineRole::category:
        return line.category ? text(name(*line.category)) : QString();
    case ExplorerLineRole::location:
        return line.location ? text(*line.location) : QVariant();
    case ExplorerLineRole::isUnreadable:
        return line.row.flags.contains(NodeFlags::unreadable);
    case ExplorerLineRole::badgeSymbol:
    case ExplorerLineRole::badgeTitle:
    case ExplorerLineRole::badgeDetail: {
        const auto badge = ExplorerFormat::badge(line.status, model_.scopeModel().session()->rules());
        if (!badge)
            return QString();
        const auto which = static_cast<ExplorerLineRole>(role - Qt::UserRole);
        return which == ExplorerLineRole::badgeSymbol  ? badge->symbol
               : which == ExplorerLineRole::badgeTitle ? badge->title
                                                       : badge->detail;
    }
    case ExplorerLineRole::pathKey: {
        const auto path = model_.rowPath(line.row.id);
        return path ? pathKey(*path) : QString();
    }
    default:
        break;
    }
    if (!tree)
        return {};
    const ExplorerRow::Facts facts = model_.outline().facts(line.row.id, *tree);
    switch (static_cast<ExplorerLineRole>(role - Qt::UserRole)) {
    case ExplorerLineRole::name:
        return text(facts.name);
    case ExplorerLineRole::displayName:
        return ExplorerFormat::displayName(line.row.kind, facts.name, facts.itemCount);
    case ExplorerLineRole::sizeText: {
        const bool unknown = line.row.flags.contains(NodeFlags::unreadable);
        return ExplorerFormat::sizeText(facts.allocated, unknown,
                                        !unknown && line.row.flags.contains(NodeFlags::subtreeIncomplete));
    }
    case ExplorerLineRole::shareText:
        return ExplorerFormat::shareText(facts.share);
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

void ExplorerLineList::setLines(std::vector<ExplorerLine> lines, bool factsChanged) {
    const std::size_t oldCount = lines_.size();
    // The rows kept at both ends, matched by id; what lies between is removed and inserted.
    std::size_t head = 0;
    while (head < oldCount && head < lines.size() && lines_[head].row.id == lines[head].row.id)
        ++head;
    std::size_t tail = 0;
    while (tail < oldCount - head && tail < lines.size() - head &&
           lines_[oldCount - 1 - tail].row.id == lines[lines.size() - 1 - tail].row.id)
        ++tail;
    if (oldCount - head - tail > 0) {
        beginRemoveRows({}, int(head), int(oldCount - tail - 1));
        lines_.erase(lines_.begin() + std::ptrdiff_t(head), lines_.end() - std::ptrdiff_t(tail));
        endRemoveRows();
    }
    if (lines.size() - head - tail > 0) {
        beginInsertRows({}, int(head), int(lines.size() - tail - 1));
        lines_.insert(lines_.begin() + std::ptrdiff_t(head), lines.begin() + std::ptrdiff_t(head),
                      lines.end() - std::ptrdiff_t(tail));
        endInsertRows();
    }
    // The kept rows: one change per run of rows whose line differs.
    const auto compareKept = [&](std::size_t from, std::size_t to) {
        std::optional<std::size_t> runStart;
        for (std::size_t i = from; i < to; ++i) {
            const bool differs = factsChanged || !(lines_[i] == lines[i]);
            if (differs) {
                lines_[i] = std::move(lines[i]);
                if (!runStart)
                    runStart = i;
            } else if (runStart) {
                changed(*runStart, i - 1);
                runStart.reset();
            }
        }
        if (runStart)
            changed(*runStart, to - 1);
    };
    compareKept(0, head);
    compareKept(lines_.size() - tail, lines_.size());
    if (lines_.size() != oldCount)
        emit countChanged();
}

} // namespace kelvarin
