/*
 * Resolves the design palette for one colour scheme into colours QML can read. Ramps are resolved
 * once, in the constructors, and then found by name or through a status tone, while category
 * colours are resolved on each read.
 */
#include "HUDPalette.h"

namespace kelvarin {

QColor toQColor(const RGB& rgb, qreal alpha) {
    return QColor::fromRgbF(rgb.red, rgb.green, rgb.blue, alpha);
}

// Keeps a reference to the ramp, which must therefore outlive this object.
RampColors::RampColors(const PaletteRamp& ramp, ColorScheme scheme, QObject* parent)
    : QObject(parent), ramp_(ramp),
      name_(QString::fromUtf8(ramp.name().data(), qsizetype(ramp.name().size()))),
      onSolid_(toQColor(ramp.onSolid().resolve(scheme))) {
    for (int i = 0; i < PaletteRamp::stepCount; ++i)
        steps_[i] = toQColor(ramp.step(i + 1).resolve(scheme));
}

QColor RampColors::step(int n) const {
    ramp_.step(n); // stops the program on a step outside 1 to 12
    return steps_[n - 1];
}

QColor RampColors::faded(int n, qreal opacity) const {
    // A copy, so the opacity never reaches the stored step.
    QColor c = step(n);
    c.setAlphaF(float(opacity));
    return c;
}

QString HUDPalette::toneSymbol(const QString& tone) const {
    const auto parsed = parse<StatusTone>(tone.toStdString());
    if (!parsed)
        return {};
    const auto name = symbol(*parsed);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

HUDPalette::HUDPalette(ColorScheme scheme, QObject* parent) : QObject(parent), scheme_(scheme) {
    // The order must match the header's accessors, accent at 0 to danger at 5, and there must be
    // exactly six ramps to fill the array. The palette is their parent and deletes them.
    for (std::size_t i = 0; i < Palette::all().size(); ++i)
        ramps_[i] = new RampColors(*Palette::all()[i], scheme, this);
}

RampColors* HUDPalette::ramp(const QString& name) const {
    for (RampColors* r : ramps_)
        if (r->name() == name)
            return r;
    return nullptr;
}

RampColors* HUDPalette::toneRamp(const QString& tone) const {
    const auto parsed = parse<StatusTone>(tone.toStdString());
    if (!parsed)
        return nullptr;
    // Qualified because the member ramp() hides the free function, which gives the unresolved
    // ramp; its name then finds the resolved one.
    const auto rampName = kelvarin::ramp(*parsed).name();
    return ramp(QString::fromUtf8(rampName.data(), qsizetype(rampName.size())));
}

QColor HUDPalette::category(const QString& name) const {
    const auto parsed = parse<PaletteCategory>(name.toStdString());
    return parsed ? category(*parsed) : QColor(Qt::transparent);
}

QColor HUDPalette::category(PaletteCategory c) const {
    return toQColor(color(c).resolve(scheme_));
}

} // namespace kelvarin
