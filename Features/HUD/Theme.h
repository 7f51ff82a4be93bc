#pragma once

#include "AppearancePortal.h"
#include "HUDPalette.h"

#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kelvarin {

// The window's appearance: light or dark, and the accessibility settings the HUD follows.
// The scheme comes from the settings portal ("color-scheme": 1 dark, 2 light, 0 no preference),
// else from the platform theme's palette (a window darker than its text is dark), else light.
// Tests and the screenshot harness force a scheme and set the accessibility flags.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY schemeChanged)
    Q_PROPERTY(QString source READ source NOTIFY schemeChanged)
    Q_PROPERTY(kelvarin::HUDPalette* palette READ palette NOTIFY schemeChanged)
    Q_PROPERTY(kelvarin::HUDPalette* lightPalette READ lightPalette CONSTANT)
    Q_PROPERTY(kelvarin::HUDPalette* darkPalette READ darkPalette CONSTANT)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY accessibilityChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast NOTIFY accessibilityChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY accessibilityChanged)
    Q_PROPERTY(int toolTipDelay READ toolTipDelay NOTIFY toolTipDelayChanged)
public:
    // The one theme of the process; it starts asking the portal on first use.
    static Theme& instance();
    static Theme* create(QQmlEngine*, QJSEngine*);

    // Made with a given portal (null: never asks); for tests, which drive a fake.
    explicit Theme(std::unique_ptr<AppearancePortal> portal, QObject* parent = nullptr);
    ~Theme() override;

    bool dark() const { return scheme() == ColorScheme::dark; }
    ColorScheme scheme() const;
    // "forced", "portal", "palette" or "default": where the scheme came from.
    QString source() const;
    HUDPalette* palette() const { return dark() ? darkPalette_ : lightPalette_; }
    HUDPalette* lightPalette() const { return lightPalette_; }
    HUDPalette* darkPalette() const { return darkPalette_; }
    HUDPalette* paletteFor(ColorScheme scheme) const {
        return scheme == ColorScheme::dark ? darkPalette_ : lightPalette_;
    }

    bool reduceMotion() const { return reduceMotion_.value_or(false); }
    bool increasedContrast() const { return increasedContrast_.value_or(false); }
    bool reduceTransparency() const { return reduceTransparency_.value_or(false); }

    // Forcing wins over everything the desktop says; nullopt follows the desktop again.
    void forceScheme(std::optional<ColorScheme> scheme);
    void setReduceMotion(bool on);
    void setIncreasedContrast(bool on);
    void setReduceTransparency(bool on);

    // Milliseconds before a tooltip shows: the application's registered delay, else the stored one.
    int toolTipDelay() const { return toolTipDelay_; }
    void setToolTipDelay(int milliseconds);

    // A palette judged dark: its window colour darker than its text.
    static bool paletteIsDark(const QPalette& palette);

signals:
    void schemeChanged();
    void accessibilityChanged();
    void toolTipDelayChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyPortal(const QString& group, const QString& key, const QVariant& value);
    void update(const std::function<void()>& change);

    std::unique_ptr<AppearancePortal> portal_;
    HUDPalette* lightPalette_;
    HUDPalette* darkPalette_;
    std::optional<ColorScheme> forced_;
    std::optional<ColorScheme> portalScheme_;
    bool paletteDark_ = false;
    std::optional<bool> reduceMotion_;
    std::optional<bool> increasedContrast_;
    std::optional<bool> reduceTransparency_;
    int toolTipDelay_ = 350;
};

} // namespace kelvarin
