#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kelvarin {

// A list of rows for QML whose roles are the cases of an enumeration, named by its name table.
// `setRows` applies a new list as removals, insertions and `dataChanged` of the rows whose values
// changed, rows matched by key, and moves of the few rows whose place changed; a reorder of most
// rows resets the model. What every list of files, and the Review tray, hands its view.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the model that lists its rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row {
        QString key;
        // One value per role, in the enumeration's order.
        QVariantList values;
        friend bool operator==(const Row&, const Row&) = default;
    };

    template <NamedEnumeration Role> static RowListModel* of(QObject* parent = nullptr) {
        QList<QByteArray> names;
        for (const auto& row : enumNames<Role>)
            names.append(QByteArray(row.text.data(), qsizetype(row.text.size())));
        return new RowListModel(std::move(names), parent);
    }
    explicit RowListModel(QList<QByteArray> roleNames, QObject* parent = nullptr);

    // The role of a case: Qt's first user role plus the case's place in the table.
    template <NamedEnumeration Role> static int role(Role value) {
        int index = 0;
        for (const auto& row : enumNames<Role>) {
            if (row.value == value)
                return Qt::UserRole + index;
            ++index;
        }
        return -1;
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows_.size()); }
    const std::vector<Row>& rows() const { return rows_; }
    void setRows(std::vector<Row> rows);
    // Replaces the row at `at` (in range) with one of the same key, telling the roles whose values
    // changed: a list its owner changed in place costs the rows that changed, not a pass over all.
    void setRow(std::size_t at, Row row);

signals:
    void countChanged();

private:
    void reset(std::vector<Row> rows);
    // Moves the rows (all of which stay) into the order `nextAt` gives their keys, moving the
    // fewest; false, having moved none, when too many would move.
    bool moveInto(const QHash<QString, int>& nextAt);
    // `next` holds the rows' keys in their order: tells the rows whose values changed.
    void changeValues(std::vector<Row> next);
    // Adds to `roles` those whose values differ between the two rows.
    static void addChangedRoles(const QVariantList& was, const QVariantList& now, QList<int>& roles);

    QList<QByteArray> names_;
    std::vector<Row> rows_;
};

} // namespace kelvarin
