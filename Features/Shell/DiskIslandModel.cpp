/*
 * Feeds the disk island from the scan sessions. Signals from the sessions object, its volume
 * monitor and two watched sessions lead to rebuild(), which lists the rows, derives the state from
 * them and emits stateChanged so that QML reads again. Picking a row or refreshing goes the other
 * way, into ScanSessions, and changes come back through those signals. A shared Listing marks a
 * refresh in progress and lets its callback outlive the model.
 */
#include "Features/Shell/DiskIslandModel.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/Texts.h"

#include <QDateTime>
#include <QMetaObject>

namespace kelvarin {

// One listing in flight; the worker thread holds it alive and reports back through `receiver`,
// which is null once the model is gone.
struct DiskIslandModel::Listing {
    QPointer<DiskIslandModel> receiver;
};

DiskIslandModel::DiskIslandModel(QObject* parent) : QObject(parent) {
    // The summary and the menu's capacities are written in the units in force when read.
    connect(&ByteUnitsStore::shared(), &ByteUnitsStore::valueChanged, this, &DiskIslandModel::stateChanged);
}

DiskIslandModel::~DiskIslandModel() = default;

void DiskIslandModel::setSessions(ScanSessions* sessions) {
    if (sessions_ == sessions)
        return;
    for (auto& c : connections_)
        disconnect(c);
    connections_.clear();
    sessions_ = sessions;
    if (sessions) {
        connections_.push_back(connect(sessions, &ScanSessions::selectedChanged, this, [this] {
            // Slot 1 follows the selection, while slot 0 stays on the startup session set below.
            watchSession(sessions_->selectedSession(), 1);
            rebuild();
        }));
        connections_.push_back(
            connect(sessions, &ScanSessions::otherChanged, this, &DiskIslandModel::rebuild));
        connections_.push_back(
            connect(&sessions->monitor(), &VolumeMonitor::volumesChanged, this, &DiskIslandModel::rebuild));
        watchSession(sessions->startupSession(), 0);
        watchSession(sessions->selectedSession(), 1);
    }
    emit sessionsChanged();
    rebuild();
}

void DiskIslandModel::watchSession(ScanSession* session, int slot) {
    // Runs before the null check, so a slot given no session stops listening to its old one.
    // Disconnecting an empty connection does nothing.
    for (auto& c : sessionConnections_[slot])
        disconnect(c);
    if (!session)
        return;
    sessionConnections_[slot][0] =
        connect(session, &ScanSession::volumeChanged, this, &DiskIslandModel::rebuild);
    sessionConnections_[slot][1] =
        connect(session, &ScanSession::phaseChanged, this, &DiskIslandModel::rebuild);
    sessionConnections_[slot][2] =
        connect(session, &ScanSession::disconnectedChanged, this, &DiskIslandModel::rebuild);
    sessionConnections_[slot][3] =
        connect(session, &ScanSession::datesChanged, this, &DiskIslandModel::rebuild);
}

void DiskIslandModel::setFixed(bool fixed) {
    if (isFixed_ == fixed)
        return;
    isFixed_ = fixed;
    emit sessionsChanged();
    rebuild();
}

// Takes the chosen row, else the startup disk's row, else the startup session itself; when fixed,
// the rows are not consulted at all. sessions.startup() must not be null, which rebuild() checks
// first.
DiskIslandState DiskIslandModel::stateFor(const ScanSessions& sessions, const std::vector<VolumeRow>& rows,
                                          bool fixed) {
    const ScanSession& startup = *sessions.startup();
    DiskIslandState startupState{.name = QString::fromStdString(sessions.displayName(startup)),
                                 .symbol = QStringLiteral("internaldrive"),
                                 .capacity = startup.volume(),
                                 .isDisconnected = false};
    if (fixed)
        return startupState;
    auto row = std::ranges::find_if(rows, &VolumeRow::isChosen);
    if (row == rows.end())
        row = std::ranges::find_if(rows, &VolumeRow::isStartupDisk);
    if (row == rows.end())
        return startupState;
    return {.name = QString::fromStdString(row->name),
            .symbol = QString::fromStdString(row->symbol),
            .capacity = row->capacity,
            .isDisconnected = row->state == VolumeRow::State::disconnected};
}

void DiskIslandModel::rebuild() {
    // sessions_ is a QPointer and turns null when its object is destroyed, so a later rebuild
    // empties the rows and the state.
    if (!sessions_ || !sessions_->startup()) {
        rows_.clear();
        state_ = {};
    } else {
        rows_ = VolumeRow::rows(*sessions_);
        state_ = stateFor(*sessions_, rows_, isFixed_);
    }
    emit stateChanged();
}

QString DiskIslandModel::tooltip() const {
    if (isFixed_)
        return Texts::text("%1\n%2").arg(summary(),
                                         Texts::text("This section always shows the startup disk."));
    return summary();
}

QVariantList DiskIslandModel::rowList() const {
    // One clock reading, so the texts of all rows refer to the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    QVariantList out;
    for (const VolumeRow& row : rows_) {
        out.push_back(QVariantMap{
            {"name", QString::fromStdString(row.name)},
            {"symbol", QString::fromStdString(row.symbol)},
            {"capacityText",
             row.capacity ? capacityText(row.capacity->free, row.capacity->total) : QString()},
            {"stateTitle", row.stateTitle(now)},
            {"isChosen", row.isChosen},
            {"accessibilityText", row.accessibilityText(now)},
        });
    }
    return out;
}

void DiskIslandModel::choose(int index) {
    if (!sessions_ || index < 0 || index >= int(rows_.size()))
        return;
    // A copy, because select() may raise selectedChanged, whose handler replaces rows_; a
    // reference into the vector could then dangle while its path is still in use.
    const VolumeRow row = rows_[std::size_t(index)];
    sessions_->select(row.path, row.isMounted);
}

void DiskIslandModel::refreshVolumes() {
    // Further hovers are ignored until the callback below clears pending_, so this model asks for
    // one listing at a time.
    if (!sessions_ || pending_)
        return;
    auto listing = std::make_shared<Listing>();
    listing->receiver = this;
    // Set before the signal, which makes QML read isRefreshing, and before the request, so that a
    // callback run at once would still clear it.
    pending_ = listing;
    emit refreshingChanged();
    sessions_->refreshVolumes([listing] {
        DiskIslandModel* model = listing->receiver;
        if (!model)
            return;
        // No rebuild is needed here: changed volumes arrive through the signals connected in
        // setSessions().
        model->pending_.reset();
        emit model->refreshingChanged();
    });
}

} // namespace kelvarin
