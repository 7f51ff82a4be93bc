/*
 * Serves two flat lists to QML, the sessions of the timeline and the rows of one session, by
 * answering each role from prepared view structs. A view learns the role names from roleNames()
 * and asks data() for one value per row and role, while replace() and show() swap a whole list
 * inside a model reset. Both signal countChanged after the reset, and only when the number of rows
 * differs. The session list owns its vector; the row list shares a const one through a pointer
 * that may be null.
 */
#include "Features/Recovery/RecoveryLists.h"

#include "Features/Resources/Texts.h"

namespace kelvarin {

// A valid parent is a row of this flat list and has no children, so it gets 0.
int RecoveryEntryList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant RecoveryEntryList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const RecoveryEntryView& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case SessionIDRole:
        return entry.sessionID;
    case DayTitleRole:
        return entry.dayTitle;
    case SummaryRole:
        return entry.summary;
    case NodeRole:
        return entry.node;
    case BytesRole:
        return entry.bytes;
    case HasRestorableRole:
        return !entry.restorableIDs.isEmpty();
    case EcosystemsRole:
        return entry.ecosystemIcons;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecoveryEntryList::roleNames() const {
    return {{SessionIDRole, "sessionID"},  {DayTitleRole, "dayTitle"},
            {SummaryRole, "summary"},      {NodeRole, "node"},
            {BytesRole, "bytes"},          {HasRestorableRole, "hasRestorable"},
            {EcosystemsRole, "ecosystems"}};
}

void RecoveryEntryList::replace(std::vector<RecoveryEntryView> entries) {
    // Taken before the swap, because the old size is gone after it: 4 entries replaced by 4 others
    // reset the model without countChanged.
    const int before = count();
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

int RecoveryRowList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant RecoveryRowList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    // rows_ may be null, but count() is 0 then, so the range check above has returned before this
    // dereference.
    const RecoveryRowView& row = (*rows_)[static_cast<std::size_t>(index.row())];
    switch (role) {
    case RowIDRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SymbolRole:
        return row.symbol;
    case OwnerNameRole:
        return row.ownerName;
    case StateRole:
        return QString::fromUtf8(name(row.state));
    case StateTextRole:
    case StateSymbolRole:
    case StateRampRole:
    case StateHelpRole: {
        // The four state roles share one lookup by the row's state, so text, symbol, ramp and help
        // come from the same label.
        const RecoveryStateLabel& label = stateLabel(row.state);
        if (role == StateTextRole)
            return Texts::text(label.text);
        if (role == StateSymbolRole)
            return QString::fromLatin1(label.symbol);
        if (role == StateRampRole)
            return QString::fromLatin1(label.ramp);
        // An empty help text gives an empty string without a call to Texts::text().
        return *label.help ? Texts::text(label.help) : QString();
    }
    case DetailRole:
        return row.detail;
    case ReasonTextRole:
        return row.reasonText;
    case HelpRole:
        return row.help;
    case BytesRole:
        return row.bytes;
    case RestorableIDsRole:
        return row.restorableIDs;
    case IsRestorableRole:
        return !row.restorableIDs.isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> RecoveryRowList::roleNames() const {
    return {{RowIDRole, "rowID"},
            {TitleRole, "title"},
            {SymbolRole, "symbol"},
            {OwnerNameRole, "ownerName"},
            {StateRole, "state"},
            {StateTextRole, "stateText"},
            {StateSymbolRole, "stateSymbol"},
            {StateRampRole, "stateRamp"},
            {StateHelpRole, "stateHelp"},
            {DetailRole, "detail"},
            {ReasonTextRole, "reasonText"},
            {HelpRole, "help"},
            {BytesRole, "bytes"},
            {RestorableIDsRole, "restorableIDs"},
            {IsRestorableRole, "isRestorable"}};
}

void RecoveryRowList::show(std::shared_ptr<const std::vector<RecoveryRowView>> rows) {
    // Compares pointers, not contents: an equal list at another address still resets the model.
    if (rows == rows_)
        return;
    const int before = count();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

} // namespace kelvarin
