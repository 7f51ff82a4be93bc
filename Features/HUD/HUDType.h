#pragma once

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kelvarin {

// The HUD's lettering. "The system font" is the desktop's general font and "monospaced" its
// fixed font; when the desktop names none, Inter and JetBrains Mono. Sizes are device-independent
// pixels (one design point each). QML's font has no width in Qt 6.4, so the expanded display
// font, its tracking and its upper case are made here:
//   Text { font: HUDType.display(24) }   Text { font: HUDType.label }
class HUDType : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QFont label READ label CONSTANT)
    Q_PROPERTY(QFont boldLabel READ boldLabel CONSTANT)
    Q_PROPERTY(QFont footnote READ footnote CONSTANT)
    Q_PROPERTY(QFont callout READ callout CONSTANT)
    Q_PROPERTY(QString generalFamily READ generalFamily CONSTANT)
    Q_PROPERTY(QString fixedFamily READ fixedFamily CONSTANT)
public:
    static HUDType& instance();
    static HUDType* create(QQmlEngine*, QJSEngine*);

    // Bold, expanded, tracking 0.1 × size, upper case.
    Q_INVOKABLE QFont display(qreal size) const;
    // 11, medium, monospaced, tracking 2, upper case.
    QFont label() const;
    // The label style in bold, for the one word of a line that acts ("Unlock").
    QFont boldLabel() const;
    // Semibold monospaced, as the readout values are set.
    Q_INVOKABLE QFont mono(qreal size) const;
    // The general font at a size and weight (QFont::Weight values).
    Q_INVOKABLE QFont system(qreal size, int weight = QFont::Normal) const;
    QFont footnote() const { return system(10); }
    QFont callout() const { return system(12, QFont::Medium); }

    QString generalFamily() const { return general_; }
    QString fixedFamily() const { return fixed_; }

    // The family to use for a desktop's choice: generic aliases and families not installed fall
    // back to the bundled one when that is installed.
    static QString pickFamily(const QString& desktop, const QStringList& installed, const QString& fallback);

private:
    HUDType();
    QString general_;
    QString fixed_;
};

} // namespace kelvarin
