/*
 * Keeps the Explorer's shown tree in step with the scope's scan session and the Review tray.
 * Session signals raise wanted flags, one queued step reads them, and a changed scan key or Review
 * state then goes to a worker that makes a new pick policy. The result lands on the main thread,
 * where it is checked against the present state before the policy, tree, outline and lines are
 * replaced. A policy has to be in place before a Review state can be applied. Resetting clears the
 * user's outline state, and an install or a drop of the tree must follow to bring the lines up to
 * date.
 */
#include "Features/Explorer/ExplorerModel.h"

#include "Features/Explorer/ExplorerLineList.h"
#include "Features/Resources/HomePlaces.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "StorageEngine/NodeAtPath.h"

#include <algorithm>
#include <unordered_set>

namespace kelvarin {

ExplorerPickPolicy ExplorerModel::defaultBuildPolicy(const ScanTree& tree, const RuleSet& rules,
                                                     const MatchContext& context, const ReviewState& state) {
    // The places are read relative to the home where it lies, as the tree holds it; XDG folders
    // written through the home's link are read there too.
    return ExplorerPickPolicy::build(tree, rules, context,
                                     HomePlaces::current(FileSystemEnvironment::homeFolderOrRoot()), state);
}

// ---- Installing, dropping and resetting ----

void ExplorerModel::install(std::optional<ExplorerTree> tree, const ScanKey& key) {
    setTree(std::move(tree));
    setShown(key);
    if (!tree_) {
        setHeaderFacts(std::nullopt);
    } else {
        const ScanTree& scan = tree_->tree;
        const NodeID root = tree_->root;
        const NodeFlags flags = scan.flags(root);
        const auto session = scope_.session();
        // The size reads as a lower bound when the root itself is unreadable or its subtree is
        // incomplete. Uncounted bytes belong to the disk as a whole, so a folder scope gets none.
        setHeaderFacts(ExplorerHeaderFacts{
            .size = scan.allocatedSize(root),
            .files = scan.itemCount(root),
            .isLowerBound =
                flags.contains(NodeFlags::unreadable) || flags.contains(NodeFlags::subtreeIncomplete),
            .notScanned = scope_.isWholeDisk() ? session->uncountedBytes() : std::nullopt,
            .deniedCount = scope_.deniedCount().value_or(0),
            .unreadableRoot = flags.contains(NodeFlags::unreadable) ? scan.path(root) : ""});
    }
    if (tree_) {
        // Cached lists sorted under another order would put rows in the wrong places, so they go
        // before the outline reads them.
        if (!outline_.cache.order || *outline_.cache.order != order_)
            outline_.cache.clear(order_);
        // Must come before the rebuild: a root with more children than `mainThreadSort`, say
        // 2,001, is then left waiting for its worker instead of being sorted in this frame.
        sortElsewhere(tree_->root);
    }
    outline_.rebuild(tree_ ? &*tree_ : nullptr, order_);
    Q_EMIT outlineChanged();
    // Every kept row may show other sizes now: the values are asked again.
    factsChanged_ = true;
    rebuildLines();
    runSearch();
    // The root is listed only when it was not open yet, as after a reset; installing again over an
    // open root asks for no second listing.
    if (tree_ && outline_.expanded.insert(tree_->root).second)
        listIfNeeded(tree_->root);
    // Comes last because a waiting reveal needs the tree, outline and lines of this key.
    applyPendingReveal();
}

void ExplorerModel::dropTree() {
    setPolicy(nullptr);
    setTree(std::nullopt);
    setShown(std::nullopt);
    setHeaderFacts(std::nullopt);
    // Moves the search generation on, so work begun for the old tree no longer carries the current
    // number.
    ++searchGeneration_;
    runSearch();
    outline_.rows.clear();
    Q_EMIT outlineChanged();
    rebuildLines();
}

// Leaves the tree, policy and shown key alone and does not rebuild the lines. `dropCaches` is
// false when only the root moved within one scan: sorted lists and facts still hold for the same
// tree.
void ExplorerModel::reset(bool dropCaches) {
    cancelListings();
    outline_.expanded.clear();
    outline_.listings.clear();
    outline_.waiting.clear();
    discardElsewhere(std::exchange(outline_.before, {}));
    outline_.rows.clear();
    if (dropCaches)
        discardElsewhere(std::exchange(outline_.cache, {}));
    Q_EMIT outlineChanged();
    setSelection({});
    setFocus(std::nullopt);
    setLastLeftOut({});
    cancelSearch();
    setSearch(std::nullopt);
    if (dropCaches)
        facts_.clear();
}

void ExplorerModel::sessionReleased(const std::shared_ptr<ScanSession>& session) {
    // Compared by address only; another session's release leaves the shown tree as it is.
    if (!shown_ || shown_->scan.session != session.get())
        return;
    reset(true);
    dropTree();
}

// ---- The follow loop ----

void ExplorerModel::setRunning(bool running) {
    if (running == running_)
        return;
    running_ = running;
    Q_EMIT runningChanged();
    if (running_)
        postFollow(true, true);
}

// Call again whenever the scope's session changes: the old connections go first, or the previous
// session would still drive this model. A disconnect asks for a Review step, not a scan step,
// because the Review state carries that flag.
void ExplorerModel::watchSession() {
    for (const auto& connection : sessionConnections_)
        disconnect(connection);
    sessionConnections_.clear();
    ScanSession* session = scope_.session().get();
    sessionConnections_.push_back(connect(session, &ScanSession::phaseChanged, this, [this] {
        Q_EMIT treeStateChanged();
        postFollow(true, false);
    }));
    sessionConnections_.push_back(
        connect(session, &ScanSession::scanCountChanged, this, [this] { postFollow(true, false); }));
    sessionConnections_.push_back(
        connect(session, &ScanSession::revisionChanged, this, [this] { postFollow(true, false); }));
    sessionConnections_.push_back(
        connect(session, &ScanSession::resultChanged, this, &ExplorerModel::treeStateChanged));
    sessionConnections_.push_back(connect(session, &ScanSession::disconnectedChanged, this, [this] {
        Q_EMIT treeStateChanged();
        postFollow(false, true);
    }));
    Q_EMIT treeStateChanged();
}

// One queued call takes every change made meanwhile.
void ExplorerModel::postFollow(bool scan, bool review) {
    scanWanted_ = scanWanted_ || scan;
    reviewWanted_ = reviewWanted_ || review;
    // While stopped, the flags are still kept but nothing is queued.
    if (!running_ || postedFollow_)
        return;
    postedFollow_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the step runs, so a change made during the step can queue another
            // one.
            postedFollow_ = false;
            followStep();
        },
        Qt::QueuedConnection);
}

void ExplorerModel::followStep() {
    if (!running_)
        return;
    // Each granted begin() is paired with one end() through the callback, so every path of
    // scanDidChange must call it; a path that forgot would leave the refresh open.
    if (std::exchange(scanWanted_, false) && scans_.begin()) {
        scanDidChange(scanKey(), [this] {
            if (scans_.end())
                postFollow(true, false);
        });
    }
    if (std::exchange(reviewWanted_, false))
        reviewDidChange(reviewState());
}

ScanKey ExplorerModel::scanKey() const {
    const auto session = scope_.session();
    return {{session.get(), session->scanCount(), session->revision()}, scope_.rootPath()};
}

std::string ExplorerModel::liveHome() const {
    const RuleSet& rules = sessions_.startup()->rules();
    // Only the home the scope was made for is known in its resolved form; rules made for another
    // home keep theirs.
    return rules.root == "/" && rules.home == scope_.namedHome() ? rules.home : std::string();
}

RuleSet ExplorerModel::homeRules(RuleSet rules) const {
    // The tree holds the home where it really lies; the rules may name it through a link.
    if (const std::string live = liveHome(); !live.empty() && rules.root == "/" && rules.home == live)
        rules.home = scope_.home();
    return rules;
}

// With a live home of /home/me resolved to /data/me, /home/me/x becomes /data/me/x. /home/me2
// shares the prefix but has no slash after it, so it comes back unchanged.
std::string ExplorerModel::underResolvedHome(std::string path) const {
    const std::string live = liveHome();
    const std::string& resolved = scope_.home();
    if (live.empty() || live == "/" || live == resolved || !path.starts_with(live))
        return path;
    if (path.size() == live.size())
        return resolved;
    if (path[live.size()] != '/')
        return path;
    return resolved + path.substr(live.size());
}

ReviewState ExplorerModel::reviewState() const {
    ReviewState state;
    if (review_) {
        // The paths move over, not copied: the list may hold 10,000 items.
        std::unordered_set<std::string> items = review_->itemPaths();
        // Set elements are const in place; extracting the node is what lets the string be moved
        // out.
        while (!items.empty())
            state.inReview.insert(underResolvedHome(std::move(items.extract(items.begin()).value())));
        // When both homes are the same, no path would change, so the set is taken whole.
        if (liveHome() == scope_.home()) {
            state.moved = review_->movedPaths();
        } else {
            for (std::string path : review_->movedPaths())
                state.moved.insert(underResolvedHome(std::move(path)));
        }
    }
    state.isDisconnected = scope_.isDisconnected();
    if (scope_.scope().kind == ExplorerScope::Case::own)
        state.otherDisk = sessions_.displayName(*scope_.session());
    return state;
}

// None when the root is not in this scan; install then shows no tree but still records the key.
std::optional<ExplorerTree> ExplorerModel::treeFor(const ScanTree& tree, const std::string& root) const {
    const auto node = nodeAtPath(tree, root);
    if (!node)
        return std::nullopt;
    return ExplorerTree{tree, *node};
}

// Takes one of three ways: no result installs an empty state, the same scan with a policy only
// changes the root, and anything else builds a policy on a worker. `done` is called on each of
// them.
void ExplorerModel::scanDidChange(const ScanKey& key, std::function<void()> done) {
    const auto finish = [done = std::move(done)] {
        if (done)
            done();
    };
    const std::optional<ScanKey> old = shown_;
    const bool sameScan = old && old->scan == key.scan;
    std::vector<std::string> paths;
    if (!sameScan) {
        // Only a new revision of the same scan keeps the open folders: revision 7 to 8 does, a new
        // scan count does not. They are kept as paths, since node ids belong to the old tree, and
        // read before the reset clears them.
        if (old && old->root == key.root && old->scan.session == key.scan.session &&
            old->scan.count == key.scan.count && tree_) {
            for (const NodeID folder : outline_.expanded)
                paths.push_back(tree_->tree.rawPath(folder));
            // Sorting puts a parent before what lies inside it, as /a before /a/b.
            std::ranges::sort(paths);
        }
        reset(true);
    } else if (old->root != key.root) {
        reset(false);
    }
    const std::shared_ptr<ScanSession> session = scope_.session();
    const std::optional<ScanResult>& result = session->result();
    if (!result) {
        setPolicy(nullptr);
        install(std::nullopt, key);
        finish();
        return;
    }
    // The policy was built for the whole scan tree, not for one root, so it serves the new root
    // too.
    if (sameScan && policy_) {
        install(treeFor(result->tree, key.root), key);
        expandFolders(paths);
        finish();
        return;
    }
    dropTree();
    ReviewState state = reviewState();
    ++buildsRunning_;
    tasks_.launch(
        "Explorer.policy",
        [tree = result->tree, rules = homeRules(session->rules()), context = session->matchContext(), state,
         build = deps_.buildPolicy](std::stop_token) {
            return std::make_shared<const ExplorerPickPolicy>(build(tree, rules, context, state));
        },
        [this, key, paths = std::move(paths), state, finish, weak = std::weak_ptr<ScanSession>(session)](
            MainThreadTasks::Task, std::shared_ptr<const ExplorerPickPolicy> built) {
            --buildsRunning_;
            const auto session = weak.lock();
            // The session is held weakly, so a build does not keep it alive. A result for a
            // released session or an older scan is dropped.
            if (!session || scanKey().scan != key.scan || !session->result()) {
                finish();
                return;
            }
            setPolicy(std::move(built));
            // Review may have changed during the build. The policy is set first because
            // reviewDidChange does nothing without one.
            if (ReviewState fresh = reviewState(); fresh != state)
                reviewDidChange(std::move(fresh));
            install(treeFor(session->result()->tree, key.root), key);
            expandFolders(paths);
            finish();
        });
}

void ExplorerModel::reviewDidChange(ReviewState state) {
    if (!policy_)
        return;
    // Finding the paths walks the tree by name: on a worker, for the policy it was asked of. Workers
    // may land out of order; only the state asked last is applied.
    const std::uint64_t request = ++reviewRequests_;
    tasks_.launch(
        "Explorer.review",
        // The state moves along: a Review list of 10,000 paths is not copied again here.
        [policy = policy_, state = std::move(state)](std::stop_token) {
            return std::make_shared<const ExplorerPickPolicy>(policy->withReview(state));
        },
        [this, generation = policyGeneration_, request](MainThreadTasks::Task,
                                                        std::shared_ptr<const ExplorerPickPolicy> policy) {
            // If requests 4 and 5 are both out, 4 is dropped even when it lands first.
            if (generation != policyGeneration_ || request != reviewRequests_ || !policy_)
                return;
            setPolicy(std::move(policy));
            // Checked items the new policy no longer offers lose their check; the policy is set
            // above so that the statuses are read from it.
            ExplorerSelection kept;
            for (const NodeID node : selection_.checked) {
                if (statusOf(node).kind == ExplorerItemStatus::Case::available)
                    kept.checked.insert(node);
            }
            setSelection(std::move(kept));
            rebuildLines();
        });
}

} // namespace kelvarin
