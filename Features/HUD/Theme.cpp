/*
 * Merges the desktop's settings portal, the application palette and explicit overrides into one
 * colour scheme and a set of accessibility flags. The constructor subscribes to portal changes and
 * asks for the current values; both end in applyPortal. Each source of the scheme keeps its own
 * field and scheme() ranks them on reading, so lifting an override brings back the desktop's
 * latest value. After construction, scheme and flag changes go through update(), which signals
 * only what really differs.
 */
#include "Theme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJSEngine>

#include <algorithm>

namespace kelvarin {

namespace {

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeA11y = QStringLiteral("org.gnome.desktop.a11y.interface");

} // namespace

// The first call must come after the application object exists: it becomes the parent, and its
// palette is read in the constructor. C++ ownership keeps the JavaScript garbage collector from
// deleting the shared object.
Theme& Theme::instance() {
    static Theme* theme = [] {
        auto* t = new Theme(makeDBusAppearancePortal(), QCoreApplication::instance());
        QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
        return t;
    }();
    return *theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    Theme* theme = &instance();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

Theme::Theme(std::unique_ptr<AppearancePortal> portal, QObject* parent)
    : QObject(parent), portal_(std::move(portal)), lightPalette_(new HUDPalette(ColorScheme::light, this)),
      darkPalette_(new HUDPalette(ColorScheme::dark, this)) {
    // A plain QCoreApplication has no palette, so without a GUI the scheme can only be forced,
    // come from the portal or be light.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        paletteDark_ = paletteIsDark(QGuiApplication::palette());
        QCoreApplication::instance()->installEventFilter(this);
    }
    if (!portal_)
        return;
    // Connected before the first reads, so a change arriving between them is not lost.
    connect(portal_.get(), &AppearancePortal::settingChanged, this, &Theme::applyPortal);
    const std::pair<QString, QString> keys[] = {{appearance, QStringLiteral("color-scheme")},
                                                {appearance, QStringLiteral("contrast")},
                                                {gnomeInterface, QStringLiteral("enable-animations")},
                                                {gnomeA11y, QStringLiteral("high-contrast")}};
    for (const auto& [group, key] : keys)
        portal_->read(group, key,
                      [this, group, key](const QVariant& value) { applyPortal(group, key, value); });
}

Theme::~Theme() {
    // As a child of the application, the theme is destroyed when instance() already returns null.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

ColorScheme Theme::scheme() const {
    if (forced_)
        return *forced_;
    if (portalScheme_)
        return *portalScheme_;
    return paletteDark_ ? ColorScheme::dark : ColorScheme::light;
}

// Tests the sources in the same order as scheme(); the two must stay in step.
QString Theme::source() const {
    if (forced_)
        return QStringLiteral("forced");
    if (portalScheme_)
        return QStringLiteral("portal");
    return paletteDark_ ? QStringLiteral("palette") : QStringLiteral("default");
}

bool Theme::paletteIsDark(const QPalette& palette) {
    // Equal lightness counts as light. A window of lightness 40 under text of 230 is dark.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void Theme::update(const std::function<void()>& change) {
    const ColorScheme before = scheme();
    const bool motion = reduceMotion(), contrast = increasedContrast(), transparency = reduceTransparency();
    const QString sourceBefore = source();
    change();
    // The source is compared too: going from the default light to a portal light leaves the
    // colours alone but changes the source property, which shares this signal.
    if (scheme() != before || source() != sourceBefore)
        emit schemeChanged();
    if (motion != reduceMotion() || contrast != increasedContrast() || transparency != reduceTransparency())
        emit accessibilityChanged();
}

void Theme::applyPortal(const QString& group, const QString& key, const QVariant& value) {
    update([&] {
        if (group == appearance && key == QLatin1String("color-scheme")) {
            bool ok = false;
            const uint v = value.toUInt(&ok);
            // 1 gives dark and 2 light; 0, another number or an unreadable value clears the field,
            // and scheme() falls back to the palette.
            portalScheme_ = !ok      ? std::nullopt
                            : v == 1 ? std::optional(ColorScheme::dark)
                            : v == 2 ? std::optional(ColorScheme::light)
                                     : std::nullopt;
        } else if (group == appearance && key == QLatin1String("contrast")) {
            if (value.isValid())
                increasedContrast_ = value.toUInt() == 1;
        } else if (group == gnomeA11y && key == QLatin1String("high-contrast")) {
            // The portal's own contrast key, when present, speaks for the desktop.
            if (value.isValid() && !increasedContrast_)
                increasedContrast_ = value.toBool();
        } else if (group == gnomeInterface && key == QLatin1String("enable-animations")) {
            // The setting says animations are on, the flag that they are reduced, hence the
            // negation. An invalid value keeps the previous state.
            if (value.isValid())
                reduceMotion_ = !value.toBool();
        }
    });
}

void Theme::forceScheme(std::optional<ColorScheme> scheme) {
    update([&] { forced_ = scheme; });
}

void Theme::setReduceMotion(bool on) {
    update([&] { reduceMotion_ = on; });
}

void Theme::setIncreasedContrast(bool on) {
    update([&] { increasedContrast_ = on; });
}

void Theme::setReduceTransparency(bool on) {
    update([&] { reduceTransparency_ = on; });
}

void Theme::setToolTipDelay(int milliseconds) {
    // Clamped before comparing, so -5 on a stored 0 emits nothing.
    milliseconds = std::max(0, milliseconds);
    if (toolTipDelay_ == milliseconds)
        return;
    toolTipDelay_ = milliseconds;
    emit toolTipDelayChanged();
}

bool Theme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        update([&] { paletteDark_ = paletteIsDark(QGuiApplication::palette()); });
    // The event is only observed; the base class lets it travel on.
    return QObject::eventFilter(watched, event);
}

} // namespace kelvarin
