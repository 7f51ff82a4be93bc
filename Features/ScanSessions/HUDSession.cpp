/*
 * Relays a scan session's signals as grouped change signals and converts its values, when read,
 * into types QML can hold. Figures come from the session at the moment of the call, with a default
 * when there is none, while the sectors are cached so that an unchanged classification stays
 * silent. A change of session goes through attach, which swaps the connections and then announces
 * each group.
 */
#include "Features/ScanSessions/HUDSession.h"

#include "DesignSystem/HUDGateState.h"
#include "Features/HUD/HUDGateModel.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"

#include <chrono>

namespace kelvarin {

namespace {

HUDGate::Phase gatePhase(ScanSession::Phase phase) {
    // The switch has no default case, so a compiler can warn when a phase is added and not mapped.
    // The return below it catches a value outside the enumeration.
    switch (phase) {
    case ScanSession::Phase::idle:
        return HUDGate::Phase::idle;
    case ScanSession::Phase::scanning:
        return HUDGate::Phase::scanning;
    case ScanSession::Phase::done:
        return HUDGate::Phase::done;
    case ScanSession::Phase::stopped:
        return HUDGate::Phase::stopped;
    case ScanSession::Phase::failed:
        return HUDGate::Phase::failed;
    case ScanSession::Phase::updating:
        return HUDGate::Phase::updating;
    }
    return HUDGate::Phase::idle;
}

} // namespace

QString gatePhaseName(ScanSession::Phase phase) {
    return HUDGateModel::phaseName(gatePhase(phase));
}

HUDSession::HUDSession(QObject* parent) : QObject(parent) {
    // A new byte unit changes the formatted texts but not sectors_, so refreshSectors would find
    // no difference and return. The signals are therefore emitted directly to make QML read the
    // texts again.
    connect(&ByteUnitsStore::shared(), &ByteUnitsStore::valueChanged, this, [this] {
        emit volumeChanged();
        emit sectorsChanged();
    });
}

void HUDSession::refreshSectors() {
    auto sectors = HUDReadout::sectors(session_ ? session_->classification().totals : CategoryTotals{});
    if (sectors == sectors_)
        return;
    sectors_ = sectors;
    emit sectorsChanged();
}

void HUDSession::setSession(ScanSession* session) {
    // The destroyed handler calls attach itself because of this check: Qt has cleared the QPointer
    // by then, so setSession(nullptr) would compare null with null and announce nothing.
    if (session_ == session)
        return;
    attach(session);
}

void HUDSession::attach(ScanSession* session) {
    // A former session may live on, and its signals would still arrive here if they stayed
    // connected. The byte unit connection is not in this list and so outlasts each change of
    // session.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    session_ = session;
    if (session) {
        const auto state = [this] { emit stateChanged(); };
        connections_ = {
            connect(session, &ScanSession::phaseChanged, this, state),
            connect(session, &ScanSession::disconnectedChanged, this, state),
            connect(session, &ScanSession::datesChanged, this, state),
            connect(session, &ScanSession::volumeChanged, this, &HUDSession::volumeChanged),
            connect(session, &ScanSession::countersChanged, this, &HUDSession::countersChanged),
            connect(session, &ScanSession::classificationChanged, this, &HUDSession::refreshSectors),
            connect(session, &QObject::destroyed, this, [this] { attach(nullptr); }),
        };
    }
    emit sessionChanged();
    emit stateChanged();
    emit volumeChanged();
    emit countersChanged();
    // Set without refreshSectors, so that the signal goes out even when the new session's sectors
    // equal the old ones.
    sectors_ = HUDReadout::sectors(session_ ? session_->classification().totals : CategoryTotals{});
    emit sectorsChanged();
}

QString HUDSession::phase() const {
    // Without a session the name is that of the idle phase, although isIdle() is then false.
    return HUDGateModel::phaseName(gatePhase(session_ ? session_->phase() : ScanSession::Phase::idle));
}

bool HUDSession::isWaitingForMap() const {
    return session_ && HUDGate::isWaitingForMap(gatePhase(session_->phase()), session_->isDisconnected());
}

QDateTime HUDSession::startedAt() const {
    if (!session_ || !session_->startedAt())
        return {};
    // Cut to whole milliseconds, the precision of QDateTime: 1.2345 s becomes 1234 ms.
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(session_->startedAt()->time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(since.count());
}

QString HUDSession::usedText() const {
    return SizeTexts::formatBytes(qint64(usedBytes()));
}

QVariant HUDSession::capacity() const {
    if (!hasVolume())
        return {};
    const VolumeCapacity& v = *session_->volume();
    // Byte counts go out as doubles, the number type of QML, which hold whole numbers exactly up
    // to 2^53, about 9 PB.
    return QVariantMap{{"name", QString::fromStdString(v.name)},
                       {"total", double(v.total)},
                       {"free", double(v.free)},
                       {"purgeable", double(v.purgeable)},
                       {"reserved", double(v.reserved)}};
}

QVariantList HUDSession::sectors() const {
    QVariantList list;
    for (const auto& sector : sectors_) {
        const auto category = name(sector.category);
        list.append(
            QVariantMap{{"category", QString::fromLatin1(category.data(), qsizetype(category.size()))},
                        {"title", Texts::text(HUDReadout::title(sector.category))},
                        {"bytes", double(sector.bytes)},
                        {"size", SizeTexts::formatBytes(sector.bytes)},
                        {"share", sector.share}});
    }
    return list;
}

} // namespace kelvarin
