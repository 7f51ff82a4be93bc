/*
 * Serves the first limit_ entries of a shared snapshot as a flat Qt list model. Roles are numbered
 * from Qt::UserRole in the order of enumNames; roleNames publishes these numbers, and data turns
 * them back into the enum. setEntries swaps the snapshot and reports the smallest change that
 * fits, while the checked set is held by reference, so its owner has to call checkedChanged after
 * altering it.
 */
#include "Features/Trash/TrashEntryList.h"

#include "Cleanup/ItemDate.h"
#include "Features/Resources/Texts.h"
#include "Features/Settings/SettingsDates.h"
#include "Features/Trash/TrashPresentation.h"

#include <QLocale>

namespace kelvarin {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// The day and abbreviated month in the locale's own order ("Mar 4", "4 Mar").
QString dayOf(double createdAt) {
    // The temporary byte array lives until the call ends, so the locale pointer stays valid for
    // its duration.
    return QString::fromStdString(SettingsDates::dayAndMonth(createdAt + ItemDate::referenceOffset,
                                                             QLocale().name().toUtf8().constData()));
}

} // namespace

// Starts with an empty list instead of a null pointer, since rowCount dereferences entries_
// without a test. setEntries needs a non-null pointer for the same reason.
TrashEntryList::TrashEntryList(const std::unordered_set<std::string>& checked, std::size_t limit,
                               QObject* parent)
    : QAbstractListModel(parent), checked_(checked), limit_(limit),
      entries_(std::make_shared<const TrashEntryRefs>()) {}

int TrashEntryList::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent has no rows.
    if (parent.isValid())
        return 0;
    return int(std::min(entries_->size(), limit_));
}

const TrashEntry* TrashEntryList::entry(std::size_t row) const {
    // Rows past the limit give null even if the snapshot holds them. The pointer returned lasts as
    // long as the snapshot does.
    return row < std::size_t(rowCount()) ? (*entries_)[row] : nullptr;
}

QVariant TrashEntryList::data(const QModelIndex& index, int role) const {
    const TrashEntry* shown = index.isValid() ? entry(std::size_t(index.row())) : nullptr;
    // Built-in roles such as Qt::DisplayRole lie below Qt::UserRole and get an empty value. The
    // upper bound keeps the cast below within the enum.
    if (shown == nullptr || role < Qt::UserRole ||
        role >= Qt::UserRole + int(enumNames<TrashEntryRole>.size()))
        return {};
    const TrashSource source = TrashSources::of(*shown);
    switch (static_cast<TrashEntryRole>(role - Qt::UserRole)) {
    case TrashEntryRole::name:
        return text(TrashPresentation::shownName(*shown));
    case TrashEntryRole::bytes:
        return QVariant::fromValue<qint64>(shown->bytes);
    case TrashEntryRole::isDirectory:
        return shown->isDirectory;
    case TrashEntryRole::source:
        return text(name(source));
    case TrashEntryRole::sourceTitle:
        return text(TrashSources::title(source));
    case TrashEntryRole::tint:
        return text(TrashSources::tint(source));
    case TrashEntryRole::symbol:
        return text(TrashSources::symbol(source));
    case TrashEntryRole::day:
        return shown->owner ? dayOf(shown->owner->createdAt) : QString();
    case TrashEntryRole::selectable:
        return isSelectable(*shown);
    case TrashEntryRole::checked:
        return checked_.contains(shown->path);
    case TrashEntryRole::heldBack: {
        // Copied into a string because Texts::text is given a zero-terminated pointer.
        const std::string why(TrashPresentation::heldBack(*shown));
        return why.empty() ? QString() : Texts::text(why.c_str());
    }
    }
    return {};
}

QHash<int, QByteArray> TrashEntryList::roleNames() const {
    QHash<int, QByteArray> names;
    int role = Qt::UserRole;
    // Numbers follow table position while data casts by enum value, so the table must keep the
    // enum's order.
    for (const auto& row : enumNames<TrashEntryRole>)
        names.insert(role++, QByteArray(row.text.data(), qsizetype(row.text.size())));
    return names;
}

void TrashEntryList::setEntries(Entries entries) {
    // Rows change in place and only new ones are added at the end: a reset would make every list
    // over this one lay out and bind all its visible rows again on each read, and scroll it back
    // to the top. Fewer rows do reset, since a list kept where it was may stay past its new end.
    const int before = rowCount();
    const int after = int(std::min(entries->size(), limit_));
    if (after < before) {
        // The swap sits between the begin and end calls, as Qt requires, so views see the old
        // count before and the new one after.
        beginResetModel();
        entries_ = std::move(entries);
        endResetModel();
        emit countChanged();
        return;
    }
    if (after > before) {
        // The last row is inclusive: growing from 3 to 5 inserts rows 3 to 4, and rows 0 to 2 are
        // then reported as changed below.
        beginInsertRows({}, before, after - 1);
        entries_ = std::move(entries);
        endInsertRows();
    } else {
        entries_ = std::move(entries);
    }
    // Without a role list, all roles of the kept rows are read again. The test for zero avoids
    // asking for row -1.
    if (const int kept = std::min(before, after); kept > 0)
        emit dataChanged(index(0), index(kept - 1));
    if (after != before)
        emit countChanged();
}

void TrashEntryList::checkedChanged() {
    if (rowCount() > 0) {
        const int role = Qt::UserRole + int(TrashEntryRole::checked);
        // Naming the one role spares views from reading the other values again.
        emit dataChanged(index(0), index(rowCount() - 1), {role});
    }
}

} // namespace kelvarin
