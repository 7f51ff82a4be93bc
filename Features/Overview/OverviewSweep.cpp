/*
 * Links one scan session's signals to one city scene's sweep. The scene and the session may be set
 * in either order, and reporting begins in `attach` once both are there. `phase_` and `progress_`
 * remember what was last handled, which lets the handlers skip repeats and recognise the moment a
 * scan ends.
 */
#include "Features/Overview/OverviewSweep.h"

#include <algorithm>

namespace kelvarin {

std::optional<double> OverviewSweep::progress(const ScanSession& session) {
    if (session.phase() != ScanSession::Phase::scanning)
        return std::nullopt;
    const auto& volume = session.volume();
    if (!volume)
        return 0.0;
    const std::int64_t used = volume->used();
    const std::int64_t counted = session.countedBytes();
    if (used <= 0 || counted <= 0)
        return 0.0;
    // With 500 bytes used, 250 counted gives 0.5, while 600 would give 1.2 and is cut to 0.99, so
    // a running scan never reads as complete.
    return std::min(static_cast<double>(counted) / static_cast<double>(used), 0.99);
}

void OverviewSweep::setScene(CityScene* scene) {
    if (scene == scene_)
        return;
    scene_ = scene;
    Q_EMIT sceneChanged();
    attach();
}

void OverviewSweep::setSession(ScanSession* session) {
    if (session == session_)
        return;
    // The old session must be cut off first, or its signals would go on driving the sweep.
    for (auto& connection : connections_)
        disconnect(connection);
    session_ = session;
    if (session_) {
        connections_[0] = connect(session_, &ScanSession::phaseChanged, this, &OverviewSweep::phaseDidChange);
        connections_[1] =
            connect(session_, &ScanSession::countersChanged, this, &OverviewSweep::progressDidChange);
        connections_[2] =
            connect(session_, &ScanSession::volumeChanged, this, &OverviewSweep::progressDidChange);
    }
    Q_EMIT sessionChanged();
    attach();
}

// Reports the present progress at once, as the sweep does when it is first shown.
void OverviewSweep::attach() {
    if (!scene_ || !session_)
        return;
    // Sets the baseline for the handlers: later signals are compared with this phase and progress.
    phase_ = session_->phase();
    progress_ = progress(*session_);
    scene_->setSweep(progress_, false);
}

void OverviewSweep::progressDidChange() {
    if (!scene_ || !session_)
        return;
    // A phase change not yet seen is left to its own handler, which compares against the progress
    // reported before it.
    if (session_->phase() != phase_)
        return;
    const auto now = progress(*session_);
    if (now == progress_)
        return;
    progress_ = now;
    scene_->setSweep(progress_, false);
}

void OverviewSweep::phaseDidChange() {
    if (!scene_ || !session_)
        return;
    // Both old values are saved before being overwritten, because the end of a scan shows only in
    // the step from the old phase to the new.
    const ScanSession::Phase old = phase_;
    const auto before = progress_;
    phase_ = session_->phase();
    progress_ = progress(*session_);
    // Leaving the scanning phase ends the sweep, with the flash only for `done`. Other changes
    // report progress if it differs, such as from none to 0 when a scan starts.
    if (old == ScanSession::Phase::scanning && phase_ != ScanSession::Phase::scanning)
        scene_->setSweep(std::nullopt, phase_ == ScanSession::Phase::done);
    else if (progress_ != before)
        scene_->setSweep(progress_, false);
}

} // namespace kelvarin
