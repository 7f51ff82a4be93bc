#pragma once

#include "Features/Overview/StorageBreakdown.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// What the summary views (bar, legend, largest fact) draw of one breakdown, every number and text
// worked out here. The Overview model hands it each new breakdown; the views report the user's
// choice through the two signals.
class BreakdownPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{fill: "group" | "notScanned" | "uncounted", category: "media" | "other" | "", bytes}]
    Q_PROPERTY(QVariantList segments READ segments NOTIFY breakdownChanged)
    Q_PROPERTY(QString accessibilityValue READ accessibilityValue NOTIFY breakdownChanged)
    // [{group: "media" | "" for "Not scanned", title, size, isMuted, category}]
    Q_PROPERTY(QVariantList legend READ legend NOTIFY breakdownChanged)
    Q_PROPERTY(bool hasLargest READ hasLargest NOTIFY breakdownChanged)
    Q_PROPERTY(QString largestTitle READ largestTitle NOTIFY breakdownChanged)
    Q_PROPERTY(bool hasGroups READ hasGroups NOTIFY breakdownChanged)
public:
    explicit BreakdownPresenter(QObject* parent = nullptr);

    const StorageBreakdown& breakdown() const { return breakdown_; }
    // Notifies only when the breakdown differs.
    void setBreakdown(StorageBreakdown breakdown);

    QVariantList segments() const;
    QString accessibilityValue() const;
    QVariantList legend() const;
    bool hasLargest() const { return !breakdown_.largest.empty(); }
    QString largestTitle() const;
    bool hasGroups() const { return !breakdown_.groups.empty(); }
    // The segments' widths in a bar `width` points wide.
    Q_INVOKABLE QVariantList widths(qreal width) const;

    // The legend and the largest fact call these; the Overview opens the matching card.
    Q_INVOKABLE void selectGroup(const QString& group);
    Q_INVOKABLE void selectLargest();

signals:
    void breakdownChanged();
    void groupSelected(const QString& group);
    void largestSelected();

private:
    StorageBreakdown breakdown_;
};

// The colour name of a group for the palette: its data category, or "other".
QString categoryName(BreakdownGroup group);

} // namespace kelvarin
