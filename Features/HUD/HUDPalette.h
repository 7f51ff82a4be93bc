#pragma once

#include "DesignSystem/Palette.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

QColor toQColor(const RGB& rgb, qreal alpha = 1.0);

// One ramp resolved for one scheme: `Scheme.palette.signal.step9`.
class RampColors final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read from a palette")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QColor step1 READ step1 CONSTANT)
    Q_PROPERTY(QColor step2 READ step2 CONSTANT)
    Q_PROPERTY(QColor step3 READ step3 CONSTANT)
    Q_PROPERTY(QColor step4 READ step4 CONSTANT)
    Q_PROPERTY(QColor step5 READ step5 CONSTANT)
    Q_PROPERTY(QColor step6 READ step6 CONSTANT)
    Q_PROPERTY(QColor step7 READ step7 CONSTANT)
    Q_PROPERTY(QColor step8 READ step8 CONSTANT)
    Q_PROPERTY(QColor step9 READ step9 CONSTANT)
    Q_PROPERTY(QColor step10 READ step10 CONSTANT)
    Q_PROPERTY(QColor step11 READ step11 CONSTANT)
    Q_PROPERTY(QColor step12 READ step12 CONSTANT)
    Q_PROPERTY(QColor onSolid READ onSolid CONSTANT)
public:
    RampColors(const PaletteRamp& ramp, ColorScheme scheme, QObject* parent);

    QString name() const { return name_; }
    // Steps 1 to 12; any other step is a programming error and stops the program.
    Q_INVOKABLE QColor step(int n) const;
    // A step with an opacity applied where it is used: `ramp.faded(9, 0.12)`.
    Q_INVOKABLE QColor faded(int n, qreal opacity) const;
    QColor onSolid() const { return onSolid_; }
    QColor step1() const { return steps_[0]; }
    QColor step2() const { return steps_[1]; }
    QColor step3() const { return steps_[2]; }
    QColor step4() const { return steps_[3]; }
    QColor step5() const { return steps_[4]; }
    QColor step6() const { return steps_[5]; }
    QColor step7() const { return steps_[6]; }
    QColor step8() const { return steps_[7]; }
    QColor step9() const { return steps_[8]; }
    QColor step10() const { return steps_[9]; }
    QColor step11() const { return steps_[10]; }
    QColor step12() const { return steps_[11]; }

private:
    const PaletteRamp& ramp_;
    QString name_;
    QColor steps_[PaletteRamp::stepCount];
    QColor onSolid_;
};

// Every colour of one scheme, made once: switching the scheme swaps which of the two palettes a
// view reads, so nothing is rebuilt.
class HUDPalette final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read from Scheme.palette or the theme")
    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(kelvarin::RampColors* accent READ accent CONSTANT)
    Q_PROPERTY(kelvarin::RampColors* signal READ signal CONSTANT)
    Q_PROPERTY(kelvarin::RampColors* neutral READ neutral CONSTANT)
    Q_PROPERTY(kelvarin::RampColors* success READ success CONSTANT)
    Q_PROPERTY(kelvarin::RampColors* warning READ warning CONSTANT)
    Q_PROPERTY(kelvarin::RampColors* danger READ danger CONSTANT)
    Q_PROPERTY(QColor applications READ applications CONSTANT)
    Q_PROPERTY(QColor documents READ documents CONSTANT)
    Q_PROPERTY(QColor developer READ developer CONSTANT)
    Q_PROPERTY(QColor media READ media CONSTANT)
    Q_PROPERTY(QColor appData READ appData CONSTANT)
    Q_PROPERTY(QColor system READ system CONSTANT)
public:
    HUDPalette(ColorScheme scheme, QObject* parent);

    bool dark() const { return scheme_ == ColorScheme::dark; }
    RampColors* accent() const { return ramps_[0]; }
    RampColors* signal() const { return ramps_[1]; }
    RampColors* neutral() const { return ramps_[2]; }
    RampColors* success() const { return ramps_[3]; }
    RampColors* warning() const { return ramps_[4]; }
    RampColors* danger() const { return ramps_[5]; }
    // A ramp by its name ("signal"), or null.
    Q_INVOKABLE kelvarin::RampColors* ramp(const QString& name) const;
    // The ramp of a status tone ("protected" is neutral), or null for an unknown tone.
    Q_INVOKABLE kelvarin::RampColors* toneRamp(const QString& tone) const;
    // The symbol of a status tone ("lock.fill" for "protected"), or empty.
    Q_INVOKABLE QString toneSymbol(const QString& tone) const;
    // A category colour ("appData"); an unknown category is transparent.
    Q_INVOKABLE QColor category(const QString& name) const;
    QColor applications() const { return category(PaletteCategory::applications); }
    QColor documents() const { return category(PaletteCategory::documents); }
    QColor developer() const { return category(PaletteCategory::developer); }
    QColor media() const { return category(PaletteCategory::media); }
    QColor appData() const { return category(PaletteCategory::appData); }
    QColor system() const { return category(PaletteCategory::system); }

private:
    QColor category(PaletteCategory c) const;
    ColorScheme scheme_;
    RampColors* ramps_[6];
};

} // namespace kelvarin
