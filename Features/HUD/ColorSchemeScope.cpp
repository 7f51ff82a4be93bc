#include "ColorSchemeScope.h"

#include "Theme.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <atomic>

namespace kelvarin {

namespace {

std::atomic<std::uint64_t> resolveCount{0};

ColorSchemeScope* scopeOf(QQuickItem* item) {
    return qobject_cast<ColorSchemeScope*>(qmlAttachedPropertiesObject<ColorSchemeScope>(item, false));
}

} // namespace

ColorSchemeScope::ColorSchemeScope(QObject* attachee)
    : QObject(attachee), item_(qobject_cast<QQuickItem*>(attachee)) {
    connect(&Theme::instance(), &Theme::schemeChanged, this, &ColorSchemeScope::resolve);
    if (item_) {
        // Moving an item under another subtree changes the nearest override of it and of every
        // scope below it; joining a window does too when a scope-less ancestor was the one moved.
        // A detached item (one being destroyed, say) has nothing to look up until it joins again.
        connect(item_, &QQuickItem::parentChanged, this, [this](QQuickItem* parent) {
            if (parent)
                resolveSubtree(item_);
        });
        connect(item_, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
            if (window)
                resolve();
        });
    }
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
    resolveSubtree(item_);
}

HUDPalette* ColorSchemeScope::palette() const {
    return Theme::instance().paletteFor(dark_ ? ColorScheme::dark : ColorScheme::light);
}

std::uint64_t ColorSchemeScope::resolves() {
    return resolveCount.load(std::memory_order_relaxed);
}

void ColorSchemeScope::resolveSubtree(QQuickItem* top) {
    if (!top)
        return;
    // An override below keeps its own subtree as it is: only the scopes down to it look again.
    const auto visit = [](const auto& self, QQuickItem* item, bool isTop) -> void {
        if (ColorSchemeScope* scope = scopeOf(item)) {
            scope->resolve();
            if (!isTop && scope->forced_ != Inherit)
                return;
        }
        for (QQuickItem* child : item->childItems())
            self(self, child, false);
    };
    visit(visit, top, true);
}

void ColorSchemeScope::resolve() {
    resolveCount.fetch_add(1, std::memory_order_relaxed);
    bool dark = Theme::instance().dark();
    for (QQuickItem* item = item_; item; item = item->parentItem()) {
        const ColorSchemeScope* scope = scopeOf(item);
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
