/*
 * Builds the rows of the disk menu by pairing mounted volumes with scan sessions. The mounted
 * volumes come first, each matched to the session whose root and identity fit it; then come the
 * other and the selected session, where no volume took them. A list of covered sessions keeps the
 * second pass from repeating one, and a set of ids keeps the row ids distinct. A row stores its
 * state and scan time, and its texts are made from them later for a given `now`.
 */
#include "Features/Shell/VolumeRow.h"
#include "Features/Resources/RelativeDates.h"
#include "Features/Resources/Texts.h"

#include "Features/ScanSessions/ScanSessions.h"
#include "Features/Shell/DiskIslandState.h"
#include "Features/Shell/ScanRing.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/PathNormalisation.h"

#include <QObject>

#include <array>

namespace kelvarin {

namespace {

std::string symbolOf(const MountedVolume& volume) {
    return volume.isInternal && !volume.isRemovable ? "internaldrive" : "externaldrive";
}

QDateTime toDateTime(std::chrono::system_clock::time_point t) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

// The root path a session for this mount would have.
std::string keyPath(const ScanSessions& sessions, const std::string& mountPath) {
    // Normalised first, then mapped by the coverage, so that the result can be compared with a
    // session's rootPath() as a plain string.
    return sessions.coverage().canonical(normalizedPath(mountPath));
}

} // namespace

std::string VolumeRow::uniqueID(const std::string& candidate, std::set<std::string>& used) {
    if (used.insert(candidate).second)
        return candidate;
    // The id returned is also entered in `used`: with "disk" and "disk #2" already there, the call
    // returns and records "disk #3".
    for (int n = 2;; ++n) {
        std::string next = candidate + " #" + std::to_string(n);
        if (used.insert(next).second)
            return next;
    }
}

VolumeRow::State VolumeRow::stateOf(const ScanSession* session) {
    if (!session)
        return State::notScanned;
    // Asked before the phase and the result, so a disconnected session reads as such even while it
    // still holds an earlier scan.
    if (session->isDisconnected())
        return State::disconnected;
    if (session->phase() == ScanSession::Phase::scanning)
        return State::scanning;
    // A result without a scan time counts as not scanned, because rows() dereferences lastScan()
    // for a `scanned` row.
    if (!session->hasResult() || !session->lastScan())
        return State::notScanned;
    return State::scanned;
}

const ScanSession* VolumeRow::sessionOfVolume(const ScanSessions& sessions, const MountedVolume& volume) {
    if (volume.path == "/")
        return sessions.startup().get();
    const std::string key = keyPath(sessions, volume.path);
    std::vector<const ScanSession*> candidates;
    if (sessions.other())
        candidates.push_back(sessions.other().get());
    if (sessions.selected() && sessions.selected() != sessions.startup())
        candidates.push_back(sessions.selected().get());
    for (const ScanSession* c : candidates) {
        if (c->rootPath() != key)
            continue;
        // An equal path does not prove the same disk, since another may be mounted there later.
        // The volume known for the session decides; where there is none, the path is enough.
        const auto m = sessions.mountedVolume(*c);
        if (!m)
            return c;
        // An id equal to the path says only where the volume is mounted, so it does not identify
        // the disk on its own.
        const bool realIDs = m->id != m->path && volume.id != volume.path;
        if (m->id == volume.id && realIDs)
            return c;
        // Without real ids the name and the total size must agree too. Two unknown capacities
        // count as equal; one known and one unknown do not.
        const bool sameTotal =
            (!m->capacity && !volume.capacity) ||
            (m->capacity && volume.capacity && m->capacity->total == volume.capacity->total);
        if (m->id == volume.id && m->name == volume.name && sameTotal)
            return c;
    }
    return nullptr;
}

bool VolumeRow::isRememberedDisconnected(const ScanSessions& sessions, const ScanSession& session) {
    if (!session.isDisconnected())
        return false;
    const auto m = sessions.mountedVolume(session);
    if (!m)
        return false;
    // The root may equal the mount path as normalised or as the coverage maps it; a session rooted
    // in a folder below the mount matches neither.
    return session.rootPath() == normalizedPath(m->path) || session.rootPath() == keyPath(sessions, m->path);
}

std::vector<VolumeRow> VolumeRow::rows(const ScanSessions& sessions) {
    std::set<std::string> ids;
    std::vector<const ScanSession*> covered;
    std::vector<VolumeRow> out;
    const ScanSession* selected = sessions.selected().get();
    const ScanSession* startup = sessions.startup().get();
    auto fillState = [](VolumeRow& row, const ScanSession* s) {
        row.state = stateOf(s);
        if (row.state == State::scanned)
            row.scannedAt = toDateTime(*s->lastScan());
    };
    for (const MountedVolume& v : sessions.monitor().volumes()) {
        const ScanSession* s = sessionOfVolume(sessions, v);
        if (s)
            covered.push_back(s);
        VolumeRow row;
        row.id = uniqueID(v.id, ids);
        // An unlabelled volume (the root file system usually is) takes its session's display name.
        row.name = !v.name.empty() ? v.name : s ? sessions.displayName(*s) : std::string(shownName(v.path));
        row.path = v.path;
        row.symbol = symbolOf(v);
        row.isStartupDisk = v.path == "/";
        // The session's figure where there is one: the sections show it, so the menu agrees with
        // them (and a separate /home adds to the startup disk's).
        row.capacity = s && s->volume() ? s->volume() : v.capacity;
        row.isChosen = s && s == selected;
        fillState(row, s);
        row.isMounted = true;
        out.push_back(std::move(row));
    }
    // Both may be null or the same session; the checks below then leave one row or none.
    for (const ScanSession* c : std::array<const ScanSession*, 2>{sessions.other().get(), selected}) {
        if (!c || std::ranges::find(covered, c) != covered.end())
            continue;
        if (c != selected && !isRememberedDisconnected(sessions, *c))
            continue;
        covered.push_back(c);
        const auto m = sessions.mountedVolume(*c);
        VolumeRow row;
        row.id = uniqueID(m ? m->id : c->rootPath(), ids);
        row.name = sessions.displayName(*c);
        row.path = m ? m->path : c->rootPath();
        row.symbol = m ? symbolOf(*m) : (c == startup ? "internaldrive" : "externaldrive");
        row.capacity = c->volume() ? c->volume() : (m ? m->capacity : std::nullopt);
        // A session other than the startup one gets here because no mounted volume fits it, so it
        // shows as disconnected whatever stateOf() would say.
        if (c == startup)
            fillState(row, c);
        else
            row.state = State::disconnected;
        row.isStartupDisk = row.isMounted = c == startup;
        row.isChosen = c == selected;
        out.push_back(std::move(row));
    }
    return out;
}

QString VolumeRow::stateTitle(const QDateTime& now) const {
    switch (state) {
    case State::scanned:
        return Texts::text("Scanned %1").arg(RelativeDates::text(scannedAt, now));
    case State::notScanned:
        return Texts::text("Not scanned");
    case State::scanning:
        return Texts::text("Scanning");
    case State::disconnected:
        return Texts::text("Disconnected");
    }
    return {};
}

QString VolumeRow::accessibilityText(const QDateTime& now) const {
    QStringList parts{QString::fromStdString(name)};
    if (capacity)
        parts << capacityText(capacity->free, capacity->total);
    parts << stateTitle(now);
    return parts.join(QStringLiteral(", "));
}

} // namespace kelvarin
