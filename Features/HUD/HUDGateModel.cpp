/*
 * Packs the gate's separate properties into one HUDGate::Input and turns the answers into text for
 * QML. Nothing derived is stored: the status and its words each build the input afresh, so they
 * agree as long as no property changes between two reads.
 */
#include "HUDGateModel.h"
#include "Features/Resources/Texts.h"

#include <QLocale>

namespace kelvarin {

std::optional<HUDGate::Phase> HUDGateModel::parsePhase(const QString& text) {
    return parse<HUDGate::Phase>(text.toStdString());
}

QString HUDGateModel::phaseName(HUDGate::Phase phase) {
    return QString::fromLatin1(name(phase));
}

// An unknown name is logged but still stored, so phase() returns it as given while input() falls
// back to idle.
void HUDGateModel::setPhase(const QString& phase) {
    if (!parsePhase(phase))
        qWarning("HUDGateModel: unknown scan phase %s", qPrintable(phase));
    set(phase_, phase);
}

HUDGate::Input HUDGateModel::input() const {
    HUDGate::Input in{.phase = parsePhase(phase_).value_or(HUDGate::Phase::idle),
                      .countedBytes = countedBytes_,
                      .isFinishing = isFinishing_,
                      .canScan = canScan_};
    // The figures are passed on only while hasVolume_ is true; turning it off hides them without
    // clearing them.
    if (hasVolume_)
        in.volume =
            HUDGate::Capacity{.total = total_, .free = free_, .purgeable = purgeable_, .reserved = reserved_};
    return in;
}

QString HUDGateModel::status() const {
    // The call must be qualified, because the local variable is already in scope in its own
    // initializer and hides the function.
    const auto name = kelvarin::name(HUDGate::status(input()).kind);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString HUDGateModel::statusText() const {
    const auto s = HUDGate::status(input());
    switch (s.kind) {
    case HUDGate::StatusKind::ready:
        return Texts::text("Ready");
    case HUDGate::StatusKind::disconnected:
        return Texts::text("Disconnected");
    case HUDGate::StatusKind::complete:
        return Texts::text("Map complete");
    case HUDGate::StatusKind::scanning: {
        const QLocale locale;
        // Digits and percent sign both follow the locale: 42 reads "42%" in English.
        return Texts::text("Scanning %1").arg(locale.toString(s.percent) + locale.percent());
    }
    }
    return {};
}

QString HUDGateModel::filesText() const {
    return QLocale().toString(countedFiles_);
}

} // namespace kelvarin
