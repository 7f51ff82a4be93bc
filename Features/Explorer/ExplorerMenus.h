#pragma once

#include "Features/Explorer/ExplorerModel.h"
#include "Features/Resources/ByteUnits.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kelvarin {

// The toolbar's kind, size, modified and sort menus over the model's filter and order: each
// menu's value text, whether it is active, its entries and what choosing one writes. Main thread
// only; every value is read from the model when asked and announced by `changed`.
class ExplorerMenus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::ExplorerModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString kindValue READ kindValue NOTIFY changed)
    Q_PROPERTY(bool kindActive READ kindActive NOTIFY changed)
    // {title, symbol, isChecked} per kind, in the menu's order.
    Q_PROPERTY(QVariantList kindEntries READ kindEntries NOTIFY changed)
    Q_PROPERTY(QString sizeValue READ sizeValue NOTIFY changed)
    Q_PROPERTY(bool sizeActive READ sizeActive NOTIFY changed)
    // {title, isChecked} per preset of the current units.
    Q_PROPERTY(QVariantList sizeEntries READ sizeEntries NOTIFY changed)
    Q_PROPERTY(QString modifiedValue READ modifiedValue NOTIFY changed)
    Q_PROPERTY(bool modifiedActive READ modifiedActive NOTIFY changed)
    Q_PROPERTY(QVariantList modifiedEntries READ modifiedEntries NOTIFY changed)
    Q_PROPERTY(QString sortValue READ sortValue NOTIFY changed)
    // {title, isChecked}: the four keys, then "Descending" and "Ascending".
    Q_PROPERTY(QVariantList sortKeyEntries READ sortKeyEntries NOTIFY changed)
    Q_PROPERTY(QVariantList sortDirectionEntries READ sortDirectionEntries NOTIFY changed)

public:
    explicit ExplorerMenus(QObject* parent = nullptr);

    ExplorerModel* model() const { return model_; }
    void setModel(ExplorerModel* model);
    // The size presets' units; the shared store's, followed, unless a test sets them.
    ByteUnits units() const { return units_; }
    void setUnits(ByteUnits units);

    QString kindValue() const;
    bool kindActive() const;
    QVariantList kindEntries() const;
    Q_INVOKABLE void chooseAllKinds();
    Q_INVOKABLE void toggleKind(int index);

    QString sizeValue() const;
    bool sizeActive() const;
    QVariantList sizeEntries() const;
    // Sets the minimum, then the maximum, each as a filter change of its own.
    Q_INVOKABLE void chooseSize(int index);

    QString modifiedValue() const;
    bool modifiedActive() const;
    QVariantList modifiedEntries() const;
    Q_INVOKABLE void chooseModified(int index);

    QString sortValue() const;
    QVariantList sortKeyEntries() const;
    QVariantList sortDirectionEntries() const;
    Q_INVOKABLE void chooseSortKey(int index);
    Q_INVOKABLE void chooseAscending(bool ascending);

Q_SIGNALS:
    void modelChanged();
    void changed();

private:
    QPointer<ExplorerModel> model_;
    ByteUnits units_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace kelvarin
