/*
 * Follows one disk change through the sessions as a chain of callbacks. The apply method collects
 * the sessions whose tree the change touches; next starts one update and returns, and that
 * update's completion calls next again until the targets run out. A shared FollowRun carries
 * position and results from callback to callback, so the follower itself holds no state of a run.
 */
#include "Features/ScanSessions/DiskChangeFollower.h"

#include <algorithm>

namespace kelvarin {

struct FollowRun {
    DiskChange change;
    // Weak, so a session closed during an earlier update is skipped in next and not kept alive by
    // the run.
    std::vector<std::weak_ptr<ScanSession>> targets;
    std::size_t position = 0;
    std::vector<std::string> shownRoots; // the startup and the other session's, targets or not
    std::vector<std::string> appliedRoots;
    std::function<void()> finished;
};

DiskChangeFollower::DiskChangeFollower(ScanSessions& sessions, ReviewLink& review, QObject* parent)
    : QObject(parent), sessions_(sessions), review_(review) {}

void DiskChangeFollower::apply(const DiskChange& change, std::function<void()> finished) {
    if (!change.restored.empty())
        review_.forgetMovedPaths(change.restored);
    auto run = std::make_shared<FollowRun>();
    run->change = change;
    run->finished = std::move(finished);
    if (!change.paths.empty()) {
        for (const auto& session : {sessions_.startup(), sessions_.other()}) {
            // Recorded before the checks below: a session that gets no update still claims its
            // paths, so a wider root that did update cannot release them.
            if (session)
                run->shownRoots.push_back(session->rootPath());
            if (!session || !session->hasResult() || session->isDisconnected())
                continue;
            const bool affected =
                session->rootPath() == "/" || std::ranges::any_of(change.paths, [&](const std::string& path) {
                    return pathLiesWithin(path, session->rootPath());
                });
            if (affected)
                run->targets.push_back(session);
        }
    }
    next(std::move(run));
}

void DiskChangeFollower::next(std::shared_ptr<FollowRun> run) {
    while (run->position < run->targets.size()) {
        // The position moves on before the update starts, so the callback resumes at the following
        // target.
        const auto session = run->targets[run->position++].lock();
        if (!session)
            continue;
        session->update(run->change.folders, ScanSession::UpdateKind::change, {},
                        [this, run, root = session->rootPath()](std::optional<ScanUpdate> applied) {
                            if (applied)
                                run->appliedRoots.push_back(root);
                            next(run);
                        });
        return;
    }
    // A moved path is released only when the session whose tree showed it applied its update:
    // another session's update says nothing of that tree.
    std::set<std::string> released;
    for (const std::string& path : run->change.settled) {
        // The longest root wins: with "/" and "/mnt/usb" shown, "/mnt/usb/a" belongs to
        // "/mnt/usb", and an update of "/" alone does not release it.
        std::string holder;
        for (const std::string& root : run->shownRoots) {
            if (pathLiesWithin(path, root) && (holder.empty() || root.size() > holder.size()))
                holder = root;
        }
        if (!holder.empty() && std::ranges::find(run->appliedRoots, holder) != run->appliedRoots.end())
            released.insert(path);
    }
    if (!released.empty())
        review_.forgetMovedPaths(released);
    if (run->finished)
        run->finished();
}

} // namespace kelvarin
