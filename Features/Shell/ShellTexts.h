#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// The shell's own texts and drawings handed to QML: rail tooltips, the update pill's hint, the
// About credits and the rail buildings.
class ShellTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList credits READ credits CONSTANT)

public:
    using QObject::QObject;

    // "Large Files (Ctrl+5)": the section's title and its Ctrl shortcut, numbered from 1.
    Q_INVOKABLE static QString railTooltip(const QString& title, int number);
    Q_INVOKABLE static QString settingsTooltip();
    // "Relaunch to update to 2.1" or "KELVARIN 2.1 is available".
    Q_INVOKABLE static QString updateHint(const QString& version, bool isDownloaded);
    // The building of a section (case name) or "settings" as {plate, faces, details, windows}
    // with points as [x, y]; an empty map for the Overview.
    Q_INVOKABLE static QVariantMap railBuilding(const QString& target);
    Q_INVOKABLE static QString railArtState(bool isSelected, bool isHovered, bool isFocused);
    // "Back to the Overview, Downloads".
    Q_INVOKABLE static QString backChipLabel(const QString& origin);
    Q_INVOKABLE static QString formatBytes(double bytes);

    // [{text, isHeading}] from the bundled acknowledgements, read once.
    static QVariantList credits();
    static QString acknowledgementsPath();
};

} // namespace kelvarin
