#pragma once

#include "HUDPalette.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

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
    // How many times any scope has looked up its nearest override: what tests count.
    static std::uint64_t resolves();

signals:
    void forcedChanged();
    void resolvedChanged();

private:
    void resolve();
    // The scopes of `top` and below it look up their nearest override again.
    static void resolveSubtree(QQuickItem* top);

    QPointer<QQuickItem> item_;
    Forced forced_ = Inherit;
    bool dark_ = false;
};

} // namespace kelvarin
