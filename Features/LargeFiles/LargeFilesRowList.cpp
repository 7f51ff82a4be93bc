/*
 * Serves the large-file rows to Qt views as a flat list model and reports changes as narrowly as
 * it can. data() converts a row and its LargeFile to Qt values when a view asks, and rowAt()
 * gathers the same values under their role names. setRows() replaces report, rows and check flags
 * together, while setChecked() updates the flags alone. rows_ and checked_ run parallel by index
 * and must keep the same length, since one index is used for both.
 */
#include "Features/LargeFiles/LargeFilesRowList.h"

#include "Features/LargeFiles/LargeFilesTexts.h"
#include "Features/Resources/FileTexts.h"

#include <QDateTime>

namespace kelvarin {

namespace {

QString rowText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Counts milliseconds since the epoch in UTC, so finer parts of the time are cut off.
QDateTime dateOf(std::chrono::system_clock::time_point time) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count(), Qt::UTC);
}

} // namespace

// A list has no children: a valid parent names a row, and for that the answer must be 0.
int LargeFilesRowList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> LargeFilesRowList::roleNames() const {
    return {
        {pathRole, "path"},
        {nameRole, "name"},
        {allocatedRole, "allocated"},
        {logicalRole, "logical"},
        {modifiedRole, "modified"},
        {kindRole, "kind"},
        {symbolRole, "symbol"},
        {statusRole, "status"},
        {statusDetailRole, "statusDetail"},
        {lastOpenedRole, "lastOpened"},
        {mayFreeLessRole, "mayFreeLess"},
        {checkedRole, "checked"},
        {hasNodeRole, "hasNode"},
        {isPackageRole, "isPackage"},
        {ownerRole, "owner"},
        {inDownloadsRole, "inDownloads"},
        {previewableRole, "previewable"},
        {placeRole, "place"},
        {tintRole, "tint"},
        {pathHexRole, "pathHex"},
    };
}

QVariant LargeFilesRowList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const LargeFileRow& row = rows_[static_cast<std::size_t>(index.row())];
    const LargeFile& file = *row.file;
    switch (role) {
    case pathRole:
        return rowText(file.path);
    case Qt::DisplayRole:
    case nameRole:
        return rowText(file.name);
    case allocatedRole:
        return QVariant::fromValue<qint64>(file.allocated);
    case logicalRole:
        return QVariant::fromValue<qint64>(file.logical);
    case modifiedRole:
        return dateOf(file.modified);
    case kindRole:
        return rowText(name(file.kind));
    case symbolRole:
        return rowText(file.symbol());
    case statusRole:
        // Reads the row's status, not the file's own, because the row can carry a state that the
        // report does not know.
        return rowText(name(row.status.kind));
    case statusDetailRole:
        return row.status.detail ? rowText(*row.status.detail) : QString();
    case lastOpenedRole:
        // An empty variant, not an invalid date, tells the view that no last-opened time is known.
        return row.lastOpened ? QVariant(dateOf(*row.lastOpened)) : QVariant();
    case mayFreeLessRole:
        return row.mayFreeLess;
    case checkedRole:
        return static_cast<bool>(checked_[static_cast<std::size_t>(index.row())]);
    case hasNodeRole:
        return file.node.has_value();
    case isPackageRole:
        return file.package.has_value();
    case ownerRole:
        return file.package && file.package->owner ? rowText(*file.package->owner) : QString();
    case inDownloadsRole:
        return file.inDownloads;
    case previewableRole:
        return isPreviewable(file, row.status);
    case placeRole:
        return parentFolderLabel(file.path, home_);
    case tintRole: {
        // The palette category's name, or "" for neutral step 9; the view resolves its scheme.
        const auto category = largeFileTintCategory(file);
        return category ? rowText(name(*category)) : QString();
    }
    case pathHexRole:
        return pathKey(file.path);
    default:
        return {};
    }
}

std::int64_t LargeFilesRowList::totalAllocated() const {
    std::int64_t total = 0;
    for (const LargeFileRow& row : rows_)
        total += row.file->allocated;
    return total;
}

// An index out of range, such as the -1 that stands for no row, gives an empty map.
QVariantMap LargeFilesRowList::rowAt(int row) const {
    QVariantMap values;
    if (row < 0 || row >= count())
        return values;
    const QModelIndex at = index(row);
    const auto names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        values.insert(QString::fromLatin1(it.value()), data(at, it.key()));
    return values;
}

void LargeFilesRowList::setRows(std::shared_ptr<const LargeFilesReport> report,
                                std::vector<LargeFileRow> rows, const std::set<std::string>& checked) {
    // Rows count as the same when equal paths stand in equal order; a mere reordering leads to a
    // reset. The sizes must be compared first, because std::equal reads as many elements of rows_
    // as the new list has.
    const bool samePlaces = rows.size() == rows_.size() && std::equal(rows.begin(), rows.end(), rows_.begin(),
                                                                      [](const auto& a, const auto& b) {
                                                                          return a.file->path == b.file->path;
                                                                      });
    if (!samePlaces) {
        const int before = count();
        beginResetModel();
        report_ = std::move(report);
        rows_ = std::move(rows);
        // The flags are rebuilt inside the reset, so a view that reads again after endResetModel()
        // finds one for each new row.
        checked_.assign(rows_.size(), false);
        for (std::size_t i = 0; i < rows_.size(); ++i)
            checked_[i] = checked.contains(rows_[i].file->path);
        endResetModel();
        if (before != count())
            Q_EMIT countChanged();
        return;
    }
    // The places are unchanged, so the view can keep its rows and scroll position. The old rows
    // and the old report are both held until the function ends, since the comparison below still
    // reads the old rows.
    std::vector<LargeFileRow> previous = std::exchange(rows_, std::move(rows));
    std::shared_ptr<const LargeFilesReport> held = std::exchange(report_, std::move(report));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!(rows_[i] == previous[i])) {
            const QModelIndex at = index(static_cast<int>(i));
            // Without a role list the signal covers every role of the row; rows that compare equal
            // send nothing.
            Q_EMIT dataChanged(at, at);
        }
    }
    // Comes last because it looks up the paths of the new rows; checked_ still fits, as the row
    // count did not change.
    setChecked(checked);
}

// Signals just the rows whose flag flips, and for that one role. With rows a, b, c and a checked,
// passing {a, c} signals row 2 alone. Paths in the set that no row shows have no effect.
void LargeFilesRowList::setChecked(const std::set<std::string>& checked) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool now = checked.contains(rows_[i].file->path);
        if (now != checked_[i]) {
            checked_[i] = now;
            const QModelIndex at = index(static_cast<int>(i));
            Q_EMIT dataChanged(at, at, {checkedRole});
        }
    }
}

} // namespace kelvarin
