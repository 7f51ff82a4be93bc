#include "ColorSchemeScope.h"

#include "Theme.h"

#include <QQuickItem>
#include <QtQml/qqml.h>

namespace kelvarin {

namespace {

// One signal all scopes listen to: overrides are rare and a lookup walks a few parents.
class ScopeHub final : public QObject {
    Q_OBJECT
public:
    static ScopeHub& instance() {
        static ScopeHub* hub = new ScopeHub;
        return *hub;
    }
signals:
    void changed();
};

} // namespace

ColorSchemeScope::ColorSchemeScope(QObject* attachee)
    : QObject(attachee), item_(qobject_cast<QQuickItem*>(attachee)) {
    connect(&Theme::instance(), &Theme::schemeChanged, this, &ColorSchemeScope::resolve);
    connect(&ScopeHub::instance(), &ScopeHub::changed, this, &ColorSchemeScope::resolve);
    watchParent();
    dark_ = Theme::instance().dark();
    resolve();
}

ColorSchemeScope* ColorSchemeScope::qmlAttachedProperties(QObject* object) {
    return new ColorSchemeScope(object);
}

void ColorSchemeScope::setForced(Forced forced) {
    if (forced_ == forced)
        return;
    forced_ = forced;
    emit forcedChanged();
    emit ScopeHub::instance().changed();
}

HUDPalette* ColorSchemeScope::palette() const {
    return Theme::instance().paletteFor(dark_ ? ColorScheme::dark : ColorScheme::light);
}

void ColorSchemeScope::watchParent() {
    for (const auto& c : parentWatch_)
        disconnect(c);
    parentWatch_.clear();
    if (!item_)
        return;
    // Moving an item under another subtree changes its nearest override; so may moving any of
    // its ancestors, which the hub hears when the moved ancestor has a scope of its own.
    parentWatch_ << connect(item_, &QQuickItem::parentChanged, this,
                            [this] { emit ScopeHub::instance().changed(); });
}

void ColorSchemeScope::resolve() {
    bool dark = Theme::instance().dark();
    for (QQuickItem* item = item_; item; item = item->parentItem()) {
        auto* scope =
            qobject_cast<ColorSchemeScope*>(qmlAttachedPropertiesObject<ColorSchemeScope>(item, false));
        if (scope && scope->forced_ != Inherit) {
            dark = scope->forced_ == Dark;
            break;
        }
    }
    if (dark == dark_)
        return;
    dark_ = dark;
    emit resolvedChanged();
}

} // namespace kelvarin

#include "ColorSchemeScope.moc"
