/*
 * Declares two read-only list models for QML that hold prepared view structs and are filled from
 * C++. Views read them through rowCount(), data() and the role names, and new content arrives as a
 * reset of the whole list, not as edits of single rows.
 */
#pragma once

#include "Features/Recovery/RecoveryPresentation.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace kelvarin {

// The timeline's sessions, newest first. Replaced whole by each load.
class RecoveryEntryList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the Recovery model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Starts above Qt::UserRole, clear of Qt's own roles. A new role also needs a case in data()
    // and a name in roleNames(), or QML cannot read it by name.
    enum Role {
        SessionIDRole = Qt::UserRole + 1,
        DayTitleRole,
        SummaryRole,
        NodeRole,
        BytesRole,
        HasRestorableRole,
        EcosystemsRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(entries_.size()); }
    // Pointers and iterators into the vector end with the next replace().
    const std::vector<RecoveryEntryView>& entries() const { return entries_; }
    void replace(std::vector<RecoveryEntryView> entries);

signals:
    void countChanged();

private:
    std::vector<RecoveryEntryView> entries_;
};

// The rows of the session the panel shows. One session may hold ten thousand rows.
class RecoveryRowList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the Recovery model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RowIDRole = Qt::UserRole + 1,
        TitleRole,
        SymbolRole,
        OwnerNameRole,
        StateRole,
        StateTextRole,
        StateSymbolRole,
        StateRampRole,
        StateHelpRole,
        DetailRole,
        ReasonTextRole,
        HelpRole,
        BytesRole,
        RestorableIDsRole,
        IsRestorableRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // 0 until show() has been given a list, and again after a null one.
    int count() const { return rows_ ? static_cast<int>(rows_->size()) : 0; }
    // The same list again changes nothing, so a reload that kept the session keeps the view.
    void show(std::shared_ptr<const std::vector<RecoveryRowView>> rows);

signals:
    void countChanged();

private:
    // Const and shared, so showing a session copies no rows, and the list stays alive while shown
    // even if its other holders drop it.
    std::shared_ptr<const std::vector<RecoveryRowView>> rows_;
};

} // namespace kelvarin
