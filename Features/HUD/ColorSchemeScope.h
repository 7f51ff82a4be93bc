#pragma once

#include "HUDPalette.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace kelvarin {

// Carries a forced colour scheme down a subtree of items:
//   Item { Scheme.forced: Scheme.Dark }        // this item and everything below it draw dark
//   Text { color: Scheme.palette.signal.step12 } // the nearest override above, else the theme
// The HUD gate and the Full Disk Access card force dark. A change of scheme swaps the palette a
// view reads; it rebuilds nothing.
class ColorSchemeScope final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Scheme)
    QML_UNCREATABLE("Scheme is an attached property")
    // Named in full: the type description keeps the name as written, and tools look it up by it.
    QML_ATTACHED(kelvarin::ColorSchemeScope)
    Q_PROPERTY(Forced forced READ forced WRITE setForced NOTIFY forcedChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY resolvedChanged)
    Q_PROPERTY(kelvarin::HUDPalette* palette READ palette NOTIFY resolvedChanged)
public:
    enum Forced { Inherit, Light, Dark };
    Q_ENUM(Forced)

    explicit ColorSchemeScope(QObject* attachee);
    static ColorSchemeScope* qmlAttachedProperties(QObject* object);

    Forced forced() const { return forced_; }
    void setForced(Forced forced);
    bool dark() const { return dark_; }
    HUDPalette* palette() const;

signals:
    void forcedChanged();
    void resolvedChanged();
    // Any override anywhere changed: every scope looks up its nearest override again.
    void overridesChanged();

private:
    void resolve();
    void watchParent();

    QPointer<QQuickItem> item_;
    QList<QMetaObject::Connection> parentWatch_;
    Forced forced_ = Inherit;
    bool dark_ = false;
};

} // namespace kelvarin
