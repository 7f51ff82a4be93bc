#include "Features/Explorer/ExplorerModel.h"

#include "Features/Explorer/ExplorerFormat.h"
#include "Features/Explorer/ExplorerLineList.h"
#include "Features/HUD/InterfaceClock.h"
#include "Features/Resources/HomePlaces.h"
#include "Features/Resources/MimeFileTypes.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/LargePackage.h"
#include "Rules/NameCollation.h"
#include "StorageEngine/NodeAtPath.h"

#include <QPointer>

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace kelvarin {

namespace {

QString modelText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

bool sameScanAndRoot(const std::optional<ScanKey>& a, const std::optional<ScanKey>& b) {
    return a == b;
}

std::optional<ScanKey::Scan> scanOf(const std::optional<ScanKey>& key) {
    return key ? std::optional(key->scan) : std::nullopt;
}

ExplorerRow searchRow(const ScanTree& tree, NodeID node, LargePackage::Cache& packages) {
    const NodeFlags flags = tree.flags(node);
    ExplorerRow row{.id = ExplorerRow::ID::ofNode(node), .depth = 0, .flags = flags};
    const std::string_view name = tree.nameBytes(node);
    if (flags.contains(NodeFlags::unreadable))
        row.kind = ExplorerRow::Kind::unreadable;
    else if (flags.kind() == NodeKind::symbolicLink || flags.kind() == NodeKind::other)
        row.kind = ExplorerRow::Kind::other;
    else if (flags.kind() == NodeKind::file)
        row.kind =
            flags.contains(NodeFlags::aggregate) ? ExplorerRow::Kind::smallFiles : ExplorerRow::Kind::file;
    else if (name.find('.') != std::string_view::npos && LargePackage::forPath(name, packages))
        row.kind = ExplorerRow::Kind::package;
    else
        row.kind = ExplorerRow::Kind::folder;
    return row;
}

// Storage for `wanted` rows with every page touched, none when `capacity` holds them already; made
// on a worker: a fresh array of a million rows costs its first touch, which a frame cannot afford.
std::vector<ExplorerRow> touchedRoom(std::size_t wanted, std::size_t capacity) {
    std::vector<ExplorerRow> room;
    if (capacity < wanted) {
        room.resize(wanted);
        room.clear();
    }
    return room;
}

} // namespace

template <class T> void ExplorerModel::discardElsewhere(T value) {
    tasks_.launch(
        "Explorer.free",
        [held = std::make_shared<T>(std::move(value))](std::stop_token) mutable {
            held.reset();
            return true;
        },
        [](MainThreadTasks::Task, bool) {});
}

ExplorerModel::Listing ExplorerModel::listFolderOrNone(const std::string& path) {
    auto listed = FolderListing::list(path);
    if (!listed)
        return std::nullopt;
    return std::move(*listed);
}

void ExplorerModel::listFolder(const std::string& path, std::function<void(Listing)> done) {
    tasks_.launch(
        "Explorer.gateList", [path, list = deps_.listFolder](std::stop_token) { return list(path); },
        [done = std::move(done)](MainThreadTasks::Task, Listing listing) { done(std::move(listing)); });
}

ExplorerPickPolicy ExplorerModel::defaultBuildPolicy(const ScanTree& tree, const RuleSet& rules,
                                                     const MatchContext& context, const ReviewState& state) {
    // The places are read relative to the home as the environment names it, which is how the XDG
    // folders spell it; `rules.home` is where the tree holds it.
    return ExplorerPickPolicy::build(tree, rules, context,
                                     HomePlaces::current(FileSystemEnvironment::homeFolderOrRoot()), state);
}

ExplorerModel::ExplorerModel(ExplorerScopeModel& scope, ScanSessions& sessions, ExplorerReview* review,
                             Dependencies dependencies, QObject* parent)
    : QObject(parent), scope_(scope), sessions_(sessions), review_(review), deps_(std::move(dependencies)),
      lineList_(new ExplorerLineList(*this)), tasks_(*this) {
    lineList_->setParent(this);
    if (!deps_.types)
        deps_.types = std::make_shared<MimeFileTypes>();
    sessions_.releaseHandlers.push_back([model = QPointer<ExplorerModel>(this)](const auto& session) {
        if (model)
            model->sessionReleased(session);
    });
    connect(&scope_, &ExplorerScopeModel::scopeChanged, this, [this] {
        watchSession();
        postFollow(true, true);
        Q_EMIT tripFingerprintChanged();
    });
    connect(&scope_, &ExplorerScopeModel::unscannedChanged, this, [this] {
        watchSession();
        postFollow(true, true);
    });
    connect(&sessions_, &ScanSessions::otherChanged, this, [this] {
        // A mount point shown here may open into the other disk once it has a scan, or no longer.
        const auto mountsChanged = [this] {
            if (lineCount() > 0)
                lineList_->statusesChanged(0, lineCount() - 1);
        };
        disconnect(otherResult_);
        if (const auto& other = sessions_.other())
            otherResult_ = connect(other.get(), &ScanSession::resultChanged, this, mountsChanged);
        mountsChanged();
        watchSession();
        postFollow(true, true);
    });
    connect(&sessions_.monitor(), &VolumeMonitor::volumesChanged, this, [this] { postFollow(true, true); });
    if (review_)
        review_->watch(this, [this] { postFollow(false, true); });
    for (const auto signal : {&ExplorerModel::focusChanged, &ExplorerModel::searchTextChanged,
                              &ExplorerModel::filterChanged, &ExplorerModel::orderChanged,
                              &ExplorerModel::selectionChanged, &ExplorerModel::pendingRevealChanged})
        connect(this, signal, this, &ExplorerModel::tripFingerprintChanged);
    for (const auto signal : {&ExplorerModel::focusChanged, &ExplorerModel::linesChanged})
        connect(this, signal, this, &ExplorerModel::focusIndexChanged);
    for (const auto signal : {&ExplorerModel::shownChanged, &ExplorerModel::treeChanged})
        connect(this, signal, this, &ExplorerModel::treeStateChanged);
    watchSession();
}

ExplorerModel::~ExplorerModel() {
    tasks_.stopAll();
}

// ---- Observed values ----

void ExplorerModel::setOrder(ExplorerOrder order) {
    if (order == order_)
        return;
    order_ = order;
    Q_EMIT orderChanged();
    // Wide open folders are sorted again on workers and show the rows they show now until theirs
    // land, so the open folders under them stay in view; the rest are sorted as the outline is
    // rebuilt.
    ExplorerTree::SortCache shown = std::exchange(outline_.cache, {});
    ExplorerTree::SortCache kept = std::exchange(outline_.before, {});
    outline_.cache.clear(order_);
    // Sorts under way are for the old order: they are dropped as they land.
    outline_.waiting.clear();
    for (const NodeID folder : outline_.expanded) {
        if (sortElsewhere(folder))
            outline_.keepShown(folder, shown, kept);
    }
    discardElsewhere(std::pair(std::move(shown), std::move(kept)));
    rebuildOutline();
    runSearch();
}

void ExplorerModel::applyFilter(ExplorerFilter filter) {
    if (filter == filter_)
        return;
    filter_ = std::move(filter);
    Q_EMIT filterChanged();
    runSearch();
}

void ExplorerModel::setSearchText(std::string text) {
    if (text != searchText_) {
        searchText_ = std::move(text);
        Q_EMIT searchTextChanged();
    }
    ExplorerFilter changed = filter_;
    changed.query = ExplorerFilter::trimmed(searchText_);
    applyFilter(std::move(changed));
}

void ExplorerModel::setFocus(std::optional<ExplorerRow::ID> focus) {
    if (focus == focus_)
        return;
    focus_ = focus;
    focusIndex_.reset();
    Q_EMIT focusChanged();
    refreshDetails();
}

void ExplorerModel::setTree(std::optional<ExplorerTree> tree) {
    tree_ = std::move(tree);
    Q_EMIT treeChanged();
}

void ExplorerModel::setPolicy(std::shared_ptr<const ExplorerPickPolicy> policy) {
    // The old policy's node sets and the statuses asked of it may be large.
    if (policy_)
        discardElsewhere(std::pair(std::exchange(policy_, std::move(policy)), std::exchange(statuses_, {})));
    else
        policy_ = std::move(policy);
    ++policyGeneration_;
    statuses_.clear();
    statusesChanged_ = true;
    Q_EMIT policyChanged();
}

void ExplorerModel::setShown(std::optional<ScanKey> shown) {
    if (shown == shown_)
        return;
    shown_ = std::move(shown);
    Q_EMIT shownChanged();
}

void ExplorerModel::setSearch(std::optional<ExplorerSearchState> search) {
    if (search == search_)
        return;
    search_ = std::move(search);
    Q_EMIT searchChanged();
}

void ExplorerModel::setSelection(ExplorerSelection selection) {
    selection_ = std::move(selection);
    Q_EMIT selectionChanged();
}

void ExplorerModel::setLastLeftOut(ExplorerPicking::LeftOut leftOut) {
    if (leftOut == lastLeftOut_)
        return;
    lastLeftOut_ = leftOut;
    Q_EMIT lastLeftOutChanged();
}

void ExplorerModel::setAdding(bool adding) {
    if (adding == isAdding_)
        return;
    isAdding_ = adding;
    Q_EMIT isAddingChanged();
}

void ExplorerModel::setHeaderFacts(std::optional<ExplorerHeaderFacts> facts) {
    if (facts == headerFacts_)
        return;
    headerFacts_ = std::move(facts);
    Q_EMIT headerFactsChanged();
}

void ExplorerModel::setPendingReveal(std::optional<std::string> path) {
    // Another section may name the place through the home's link; the tree holds it resolved.
    if (path)
        path = underResolvedHome(std::move(*path));
    if (path == pendingReveal_)
        return;
    pendingReveal_ = std::move(path);
    Q_EMIT pendingRevealChanged();
}

// ---- Derived state ----

std::span<const ExplorerRow> ExplorerModel::lineRows() const {
    return lineList_->rows();
}

ExplorerLine ExplorerModel::line(std::size_t index) const {
    const ExplorerRow& row = lineRows()[index];
    ExplorerLine line{.row = row, .status = lineStatus(row)};
    line.isChecked = lineChecked(row, line.status);
    line.category = lineCategory(row);
    line.location = lineLocation(row);
    return line;
}

std::vector<ExplorerLine> ExplorerModel::shownLines() const {
    std::vector<ExplorerLine> lines;
    lines.reserve(lineCount());
    for (std::size_t i = 0; i < lineCount(); ++i)
        lines.push_back(line(i));
    return lines;
}

std::optional<std::size_t> ExplorerModel::lineIndex(const ExplorerRow::ID& id) const {
    const auto rows = lineRows();
    const auto found = std::ranges::find(rows, id, &ExplorerRow::id);
    return found == rows.end() ? std::nullopt : std::optional(std::size_t(found - rows.begin()));
}

ExplorerTreeState ExplorerModel::treeState() const {
    const auto session = scope_.session();
    if (session->phase() == ScanSession::Phase::scanning)
        return ExplorerTreeState::scanning;
    if (session->phase() == ScanSession::Phase::failed)
        return ExplorerTreeState::failed;
    if (!session->result())
        return ExplorerTreeState::noResult;
    const ScanKey::Scan now{session.get(), session->scanCount(), session->revision()};
    if (!shown_ || shown_->scan != now || shown_->root != scope_.rootPath())
        return ExplorerTreeState::building;
    return tree_ ? ExplorerTreeState::ready : ExplorerTreeState::notInScan;
}

std::optional<ExplorerBanner> ExplorerModel::banner() const {
    if (scope_.isDisconnected())
        return ExplorerBanner::disconnected;
    const auto session = scope_.session();
    if (!session->result() || session->phase() == ScanSession::Phase::scanning)
        return std::nullopt;
    if (session->phase() == ScanSession::Phase::stopped)
        return ExplorerBanner::stopped;
    return session->result()->isPartial ? std::optional(ExplorerBanner::partial) : std::nullopt;
}

ExplorerItemStatus ExplorerModel::statusOf(NodeID node) const {
    if (const auto found = statuses_.find(node); found != statuses_.end())
        return found->second;
    return statuses_.emplace(node, policy_->status(node)).first->second;
}

ExplorerItemStatus ExplorerModel::lineStatus(const ExplorerRow& row) const {
    if (row.id.isListed())
        return ExplorerItemStatus::of(ExplorerItemStatus::Case::listedFile);
    if (!policy_ || !tree_)
        return ExplorerItemStatus::of(ExplorerItemStatus::Case::available);
    if (policy_->isDisconnected)
        return ExplorerItemStatus::of(ExplorerItemStatus::Case::disconnected);
    if (policy_->otherDisk)
        return ExplorerItemStatus::otherDisk(*policy_->otherDisk);
    if (!selection_.checked.empty() && selection_.checkedAncestor(row.id.node, tree_->tree))
        return ExplorerItemStatus::of(ExplorerItemStatus::Case::insideChecked);
    return statusOf(row.id.node);
}

bool ExplorerModel::lineChecked(const ExplorerRow& row, const ExplorerItemStatus& status) const {
    return !row.id.isListed() && (status.kind == ExplorerItemStatus::Case::insideChecked ||
                                  selection_.checked.contains(row.id.node));
}

std::optional<DataCategory> ExplorerModel::lineCategory(const ExplorerRow& row) const {
    // A listed entry takes its folder's category: its id names the folder.
    if (!tree_ || !shown_)
        return std::nullopt;
    return scope_.session()->classification().category(row.id.node, tree_->tree);
}

std::optional<std::string> ExplorerModel::lineLocation(const ExplorerRow& row) const {
    if (!search_ || !tree_ || row.id.isListed())
        return std::nullopt;
    const std::vector<NodeID> path = tree_->pathFromRoot(row.id.node);
    std::string location;
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        if (!location.empty())
            location += " / ";
        location += tree_->tree.nameBytes(path[i]);
    }
    return location;
}

void ExplorerModel::rebuildLines(std::vector<ExplorerRow>* made) {
    std::vector<ExplorerRow> found;
    std::span<const ExplorerRow> rows;
    if (tree_ && policy_) {
        if (search_) {
            LargePackage::Cache packages;
            found.reserve(search_->result.nodes.size());
            for (const NodeID node : search_->result.nodes)
                found.push_back(searchRow(tree_->tree, node, packages));
            rows = found;
        } else {
            rows = outline_.rows;
        }
    }
    lineList_->setRows(rows, std::exchange(factsChanged_, false), search_ ? nullptr : made);
    if (std::exchange(statusesChanged_, false) && lineCount() > 0)
        lineList_->statusesChanged(0, lineCount() - 1);
    focusIndex_.reset();
    Q_EMIT linesChanged();
    refreshDetails();
}

void ExplorerModel::marksChanged(const std::vector<NodeID>& nodes) {
    const auto rows = lineRows();
    if (rows.empty())
        return;
    // A search's lines are few and scattered; so are many nodes at once.
    constexpr std::size_t fewNodes = 8;
    if (search_ || nodes.size() > fewNodes) {
        lineList_->statusesChanged(0, rows.size() - 1);
        return;
    }
    for (const NodeID node : nodes) {
        const auto first = lineIndex(ExplorerRow::ID::ofNode(node));
        if (!first) {
            // Not shown, nor is anything inside it unless it is the shown root.
            if (tree_ && node == tree_->root)
                lineList_->statusesChanged(0, rows.size() - 1);
            continue;
        }
        std::size_t last = *first;
        while (last + 1 < rows.size() && rows[last + 1].depth > rows[*first].depth)
            ++last;
        lineList_->statusesChanged(*first, last);
    }
}

bool ExplorerModel::rowsPending() const {
    return tree_ && !search_ && outline_.waiting.contains(tree_->root) && lineCount() == 0;
}

bool ExplorerModel::focusPending() const {
    if (!tree_ || !focus_ || search_ || outline_.waiting.empty() || focusIndex() >= 0)
        return false;
    const ScanTree& tree = tree_->tree;
    for (std::optional<NodeID> folder = focus_->isListed() ? focus_->node : tree.parent(focus_->node); folder;
         folder = *folder == tree_->root ? std::nullopt : tree.parent(*folder)) {
        if (outline_.waiting.contains(*folder))
            return true;
    }
    return false;
}

void ExplorerModel::refreshDetails() {
    // The focused row comes back with its folder's sorted rows: the card stays meanwhile.
    if (focusPending())
        return;
    std::optional<ExplorerDetails> details;
    std::vector<ExplorerCrumb> trail;
    if (tree_) {
        const ScanTree& tree = tree_->tree;
        const ExplorerCrumb rootCrumb{tree_->root, scope_.label().title.toStdString()};
        trail.push_back(rootCrumb);
        std::optional<ExplorerLine> line;
        if (const int index = focusIndex(); index >= 0)
            line = this->line(std::size_t(index));
        const auto path = line ? rowPath(line->row.id) : std::nullopt;
        if (line && path) {
            const NodeID node = line->row.id.node;
            std::optional<NodeID> anchor;
            if (line->row.id.isListed())
                anchor = node;
            else if (node != tree_->root && !tree_->pathFromRoot(node).empty())
                anchor = tree.parent(node);
            const auto crumbOf = [&](NodeID id) {
                return ExplorerCrumb{id, id == tree.root ? tree.rootPath : std::string(tree.nameBytes(id))};
            };
            if (anchor) {
                const std::vector<NodeID> chain = tree_->pathFromRoot(*anchor);
                for (std::size_t i = 1; i < chain.size(); ++i)
                    trail.push_back(crumbOf(chain[i]));
            }
            ExplorerDetails shown;
            shown.line = *line;
            shown.path = *path;
            if (anchor)
                shown.parent = crumbOf(*anchor);
            if (!line->row.id.isListed() && line->row.kind == ExplorerRow::Kind::folder)
                shown.largest = ExplorerDetails::largestItems(node, tree, scope_.session()->classification());
            const auto facts = facts_.find(*path);
            const bool hasFacts = facts != facts_.end();
            shown.cloud = ExplorerDetails::shownCloud(
                line->row.flags, hasFacts ? facts->second.cloud : std::nullopt, line->status);
            shown.lastOpened = hasFacts ? facts->second.lastOpened : std::nullopt;
            shown.hasFacts = hasFacts;
            details = std::move(shown);
        }
    }
    if (details != details_) {
        details_ = std::move(details);
        Q_EMIT detailsChanged();
    }
    if (trail != trail_) {
        trail_ = std::move(trail);
        Q_EMIT trailChanged();
    }
}

void ExplorerModel::loadFacts() {
    if (!details_ || details_->hasFacts)
        return;
    const std::string path = details_->path;
    factsTask_ = tasks_.launch(
        "Explorer.facts", [path, reader = deps_.factsReader](std::stop_token) { return reader(path); },
        [this, path](MainThreadTasks::Task task, ExplorerFacts facts) {
            if (factsTask_ == task)
                factsTask_.reset();
            facts_.insert_or_assign(path, std::move(facts));
            if (details_ && details_->path == path)
                refreshDetails();
        });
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
        setHeaderFacts(
            ExplorerHeaderFacts{.size = scan.allocatedSize(root),
                                .files = scan.itemCount(root),
                                .isLowerBound = flags.contains(NodeFlags::unreadable) ||
                                                flags.contains(NodeFlags::subtreeIncomplete),
                                .notScanned = scope_.isWholeDisk() ? session->uncountedBytes() : std::nullopt,
                                .deniedCount = scope_.deniedCount().value_or(0)});
    }
    if (tree_) {
        if (!outline_.cache.order || *outline_.cache.order != order_)
            outline_.cache.clear(order_);
        sortElsewhere(tree_->root);
    }
    outline_.rebuild(tree_ ? &*tree_ : nullptr, order_);
    Q_EMIT outlineChanged();
    // Every kept row may show other sizes now: the values are asked again.
    factsChanged_ = true;
    rebuildLines();
    runSearch();
    if (tree_ && outline_.expanded.insert(tree_->root).second)
        listIfNeeded(tree_->root);
    applyPendingReveal();
}

void ExplorerModel::dropTree() {
    setPolicy(nullptr);
    setTree(std::nullopt);
    setShown(std::nullopt);
    setHeaderFacts(std::nullopt);
    ++searchGeneration_;
    runSearch();
    outline_.rows.clear();
    Q_EMIT outlineChanged();
    rebuildLines();
}

void ExplorerModel::cancelListings() {
    for (const auto& [folder, task] : listingTasks_)
        tasks_.stop(task);
    listingTasks_.clear();
}

void ExplorerModel::cancelSearch() {
    searchTimer_.reset();
    if (searchTask_)
        tasks_.stop(*searchTask_);
    searchTask_.reset();
}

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
    if (!shown_ || shown_->scan.session != session.get())
        return;
    reset(true);
    dropTree();
}

// ---- Following the scan and Review ----

void ExplorerModel::setRunning(bool running) {
    if (running == running_)
        return;
    running_ = running;
    Q_EMIT runningChanged();
    if (running_)
        postFollow(true, true);
}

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
    if (!running_ || postedFollow_)
        return;
    postedFollow_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            postedFollow_ = false;
            followStep();
        },
        Qt::QueuedConnection);
}

void ExplorerModel::followStep() {
    if (!running_)
        return;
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
        while (!items.empty())
            state.inReview.insert(underResolvedHome(std::move(items.extract(items.begin()).value())));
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

std::optional<ExplorerTree> ExplorerModel::treeFor(const ScanTree& tree, const std::string& root) const {
    const auto node = nodeAtPath(tree, root);
    if (!node)
        return std::nullopt;
    return ExplorerTree{tree, *node};
}

void ExplorerModel::scanDidChange(const ScanKey& key, std::function<void()> done) {
    const auto finish = [done = std::move(done)] {
        if (done)
            done();
    };
    const std::optional<ScanKey> old = shown_;
    const bool sameScan = old && old->scan == key.scan;
    std::vector<std::string> paths;
    if (!sameScan) {
        if (old && old->root == key.root && old->scan.session == key.scan.session &&
            old->scan.count == key.scan.count && tree_) {
            for (const NodeID folder : outline_.expanded)
                paths.push_back(tree_->tree.rawPath(folder));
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
            if (!session || scanKey().scan != key.scan || !session->result()) {
                finish();
                return;
            }
            setPolicy(std::move(built));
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
            if (generation != policyGeneration_ || request != reviewRequests_ || !policy_)
                return;
            setPolicy(std::move(policy));
            ExplorerSelection kept;
            for (const NodeID node : selection_.checked) {
                if (statusOf(node).kind == ExplorerItemStatus::Case::available)
                    kept.checked.insert(node);
            }
            setSelection(std::move(kept));
            rebuildLines();
        });
}

// ---- Actions ----

void ExplorerModel::reveal(NodeID node) {
    if (!tree_ || tree_->pathFromRoot(node).empty())
        return;
    if (filter_.isActive()) {
        if (!searchText_.empty()) {
            searchText_.clear();
            Q_EMIT searchTextChanged();
        }
        applyFilter(ExplorerFilter::defaults());
    }
    const std::vector<NodeID> opened = outline_.expandAncestors(node, *tree_);
    rebuildOutline();
    for (const NodeID folder : opened)
        listIfNeeded(folder);
    setFocus(node == tree_->root ? std::nullopt : std::optional(ExplorerRow::ID::ofNode(node)));
}

std::optional<NodeID> ExplorerModel::nodeUnderRoot(const std::string& path) const {
    if (!tree_)
        return std::nullopt;
    const auto node = nodeAtPath(tree_->tree, path);
    if (!node || tree_->pathFromRoot(*node).empty())
        return std::nullopt;
    return node;
}

void ExplorerModel::applyPendingReveal() {
    if (!pendingReveal_)
        return;
    const auto node = nodeUnderRoot(*pendingReveal_);
    if (!node)
        return;
    setPendingReveal(std::nullopt);
    reveal(*node);
}

void ExplorerModel::setExpanded(bool expanded, NodeID node) {
    if (!tree_)
        return;
    if (expanded) {
        if (!outline_.expanded.insert(node).second)
            return;
        sortElsewhere(node);
        rebuildOutline();
        listIfNeeded(node);
    } else {
        if (outline_.expanded.erase(node) == 0)
            return;
        outline_.dropListing(node);
        stopWaiting(node);
        if (const auto task = listingTasks_.find(node); task != listingTasks_.end()) {
            tasks_.stop(task->second);
            listingTasks_.erase(task);
        }
        rebuildOutline();
    }
    if (focus_ && focusIndex() < 0)
        setFocus(ExplorerRow::ID::ofNode(node));
}

void ExplorerModel::moveFocus(ExplorerOutline::Direction direction) {
    const auto move = outline_.move(direction, focus_, lineRows(), tree_ ? &*tree_ : nullptr);
    if (!move)
        return;
    switch (move->kind) {
    case ExplorerOutline::Move::Kind::focus:
        setFocus(move->focus);
        break;
    case ExplorerOutline::Move::Kind::expand:
        setExpanded(true, move->node);
        break;
    case ExplorerOutline::Move::Kind::collapse:
        setExpanded(false, move->node);
        break;
    }
}

void ExplorerModel::rebuildOutline() {
    outline_.rebuild(tree_ ? &*tree_ : nullptr, order_);
    Q_EMIT outlineChanged();
    rebuildLines();
}

void ExplorerModel::listIfNeeded(NodeID folder) {
    if (!tree_ || !outline_.needsListing(folder, *tree_) || listingTasks_.contains(folder))
        return;
    struct Listed {
        std::shared_ptr<const ExplorerListing> listing;
        // The merged order of a wide folder, sorted here under `order` so its rows come with it.
        std::optional<std::vector<ListedSource>> merged;
        std::vector<ExplorerRow> outlineRoom;
        std::vector<ExplorerRow> lineRoom;
    };
    const std::string path = tree_->tree.rawPath(folder);
    const std::optional<ScanKey::Scan> scan = scanOf(shown_);
    const MainThreadTasks::Task task = tasks_.launch(
        "Explorer.listing",
        [path, list = deps_.listFolder, tree = *tree_, folder, order = order_, shown = shownRows(),
         outlineCapacity = outline_.rows.capacity(),
         lineCapacity = lineList_->capacity()](std::stop_token) -> Listed {
            Listing entries = list(path);
            if (!entries)
                return {};
            ExplorerListing listing{.entries = std::move(*entries)};
            listing.nameKeys.reserve(listing.entries.size());
            for (const FolderListing::Entry& entry : listing.entries)
                listing.nameKeys.push_back(NameCollation::key(entry.rawName));
            Listed listed{.listing = std::make_shared<const ExplorerListing>(std::move(listing))};
            const std::size_t merged = tree.tree.children(folder).size() + listed.listing->entries.size();
            if (merged > mainThreadSort)
                listed.merged =
                    ExplorerTree::sortedIDs(tree.mergedKeys(folder, *listed.listing, order.key), order);
            listed.outlineRoom = touchedRoom(shown + merged, outlineCapacity);
            listed.lineRoom = touchedRoom(shown + merged, lineCapacity);
            return listed;
        },
        [this, folder, scan, order = order_](MainThreadTasks::Task task, Listed listed) {
            const auto running = listingTasks_.find(folder);
            // Cancelled: whoever cancelled it already took it out.
            if (running == listingTasks_.end() || running->second != task)
                return;
            listingTasks_.erase(running);
            if (scanOf(shown_) != scan || !listed.listing || !outline_.expanded.contains(folder)) {
                discardElsewhere(std::move(listed));
                return;
            }
            if (const auto old = outline_.cache.merged.find(folder); old != outline_.cache.merged.end())
                discardElsewhere(std::move(old->second));
            outline_.setListing(folder, std::move(listed.listing));
            stopWaiting(folder);
            if (listed.merged && order == order_)
                ExplorerTree::storeMerged(folder, std::move(*listed.merged), order_, outline_.cache);
            growInto(listed.outlineRoom, listed.lineRoom);
            discardElsewhere(std::move(listed));
            // Sorted under another order meanwhile: sorted again on a worker, the rows come with it.
            if (!sortElsewhere(folder))
                rebuildOutline();
        });
    listingTasks_.emplace(folder, task);
}

void ExplorerModel::stopWaiting(NodeID folder) {
    ExplorerTree::SortCache kept = outline_.stopWaiting(folder);
    if (!kept.children.empty() || !kept.merged.empty())
        discardElsewhere(std::move(kept));
}

bool ExplorerModel::sortElsewhere(NodeID folder) {
    if (!tree_ || outline_.waiting.contains(folder))
        return false;
    if (outline_.shownListing(folder, *tree_))
        return sortMergedElsewhere(folder, outline_.listings.at(folder));
    // Up to this many children sort within a frame on the main thread.
    if (outline_.cache.children.contains(folder) ||
        std::size_t(tree_->tree.children(folder).size()) <= mainThreadSort)
        return false;
    outline_.waiting.insert(folder);
    const std::size_t children = tree_->tree.children(folder).size();
    const std::vector<NodeID> path = tree_->pathFromRoot(folder);
    const bool makeRows = !path.empty();
    const auto depth = std::uint16_t(makeRows ? path.size() - 1 : 0);
    // Below a short outline, the worker makes the outline and lines with the rows in place and
    // room for the outline's own rows around them, where the folder's row now stands.
    std::optional<std::size_t> madeAt;
    // The rows it shows below its row now, which its own replace.
    std::size_t below = 0;
    if (makeRows && outline_.rows.size() <= madeAheadLimit) {
        if (const auto shown =
                std::ranges::find(outline_.rows, ExplorerRow::ID::ofNode(folder), &ExplorerRow::id);
            shown != outline_.rows.end()) {
            madeAt = std::size_t(shown - outline_.rows.begin()) + 1;
            while (*madeAt + below < outline_.rows.size() &&
                   outline_.rows[*madeAt + below].depth > shown->depth)
                ++below;
        }
    }
    tasks_.launch(
        "Explorer.sort",
        [tree = *tree_, folder, order = order_, makeRows, depth, wanted = shownRows() + children,
         outlineCapacity = outline_.rows.capacity(), lineCapacity = lineList_->capacity(), madeAt,
         outlineSize = outline_.rows.size() - below](std::stop_token) {
            SortedFolder sorted{.ids = ExplorerTree::sortedIDs(tree.childKeys(folder, order.key), order)};
            if (makeRows) {
                // As the outline shows them while none of them is open.
                const ExplorerOutline closed;
                LargePackage::Cache packages;
                sorted.rows.reserve(sorted.ids.size());
                for (const NodeID child : sorted.ids)
                    sorted.rows.push_back(closed.nodeRow(tree, child, depth, packages));
            }
            if (madeAt && !sorted.rows.empty()) {
                sorted.madeAt = *madeAt;
                sorted.outline.resize(outlineSize + sorted.rows.size());
                std::ranges::copy(sorted.rows, sorted.outline.begin() + std::ptrdiff_t(*madeAt));
                sorted.lines = sorted.outline;
            } else {
                sorted.outlineRoom = touchedRoom(wanted, outlineCapacity);
                sorted.lineRoom = touchedRoom(wanted, lineCapacity);
            }
            return sorted;
        },
        [this, folder, order = order_, scan = scanOf(shown_)](MainThreadTasks::Task, SortedFolder sorted) {
            if (order == order_ && scan == scanOf(shown_) && outline_.waiting.contains(folder)) {
                stopWaiting(folder);
                ExplorerTree::storeSorted(folder, std::move(sorted.ids), order_, outline_.cache);
                growInto(sorted.outlineRoom, sorted.lineRoom);
                if (!spliceRows(folder, sorted.rows, &sorted))
                    rebuildOutline();
            }
            discardElsewhere(std::move(sorted));
        });
    return true;
}

std::size_t ExplorerModel::shownRows() const {
    return std::max(outline_.rows.size(), lineCount());
}

void ExplorerModel::growInto(std::vector<ExplorerRow>& outlineRoom, std::vector<ExplorerRow>& lineRoom) {
    if (outlineRoom.capacity() > outline_.rows.capacity()) {
        outlineRoom.assign(outline_.rows.begin(), outline_.rows.end());
        outline_.rows.swap(outlineRoom);
    }
    lineList_->growInto(lineRoom);
}

std::optional<std::pair<std::size_t, std::size_t>>
ExplorerModel::spliceAt(NodeID root, NodeID folder, const std::vector<ExplorerRow>& rows,
                        const std::vector<ExplorerRow>& added) {
    if (added.empty())
        return std::nullopt;
    if (folder == root) {
        if (added.front().depth != 0)
            return std::nullopt;
        return std::pair(std::size_t(0), rows.size());
    }
    const auto shown = std::ranges::find(rows, ExplorerRow::ID::ofNode(folder), &ExplorerRow::id);
    if (shown == rows.end() || !shown->isExpanded || added.front().depth != shown->depth + 1)
        return std::nullopt;
    const auto at = std::size_t(shown - rows.begin()) + 1;
    std::size_t end = at;
    while (end < rows.size() && rows[end].depth > shown->depth)
        ++end;
    return std::pair(at, end);
}

bool ExplorerModel::spliceRows(NodeID folder, const std::vector<ExplorerRow>& rows, SortedFolder* made) {
    if (!tree_ || rows.empty() || outline_.shownListing(folder, *tree_))
        return false;
    const ScanTree& tree = tree_->tree;
    if (std::ranges::any_of(outline_.expanded, [&](NodeID open) { return tree.parent(open) == folder; }))
        return false;
    const auto place = spliceAt(tree_->root, folder, outline_.rows, rows);
    if (!place)
        return false;
    // With none of its children open, all the folder shows below its row are its children: the
    // rows of the order before, or none.
    const auto [at, end] = *place;
    const std::size_t count = rows.size();
    const std::size_t whole = outline_.rows.size() - (end - at) + count;
    const auto first = outline_.rows.begin() + std::ptrdiff_t(at);
    const auto last = outline_.rows.begin() + std::ptrdiff_t(end);
    // Made on the worker with room around the rows where the outline's own go: those few are
    // copied in and the whole taken, instead of the wide folder's rows copied twice here.
    if (made && made->madeAt == at && made->outline.size() == whole && made->lines.size() == whole) {
        for (std::vector<ExplorerRow>* into : {&made->outline, &made->lines}) {
            std::copy(outline_.rows.begin(), first, into->begin());
            std::copy(last, outline_.rows.end(), into->begin() + std::ptrdiff_t(at + count));
        }
        outline_.rows.swap(made->outline);
        Q_EMIT outlineChanged();
        rebuildLines(&made->lines);
        return true;
    }
    if (end - at == count) {
        std::ranges::copy(rows, first);
    } else {
        outline_.rows.erase(first, last);
        outline_.rows.insert(outline_.rows.begin() + std::ptrdiff_t(at), rows.begin(), rows.end());
    }
    Q_EMIT outlineChanged();
    rebuildLines();
    return true;
}

bool ExplorerModel::sortMergedElsewhere(NodeID folder, std::shared_ptr<const ExplorerListing> listing) {
    if (outline_.cache.merged.contains(folder) ||
        tree_->tree.children(folder).size() + listing->entries.size() <= mainThreadSort)
        return false;
    outline_.waiting.insert(folder);
    tasks_.launch(
        "Explorer.sort",
        [tree = *tree_, folder, listing, order = order_](std::stop_token) {
            return ExplorerTree::sortedIDs(tree.mergedKeys(folder, *listing, order.key), order);
        },
        [this, folder, listing, order = order_, scan = scanOf(shown_)](MainThreadTasks::Task,
                                                                       std::vector<ListedSource> ids) {
            const auto shown = outline_.listings.find(folder);
            if (order != order_ || scan != scanOf(shown_) || !outline_.waiting.contains(folder) ||
                shown == outline_.listings.end() || shown->second != listing)
                return;
            stopWaiting(folder);
            ExplorerTree::storeMerged(folder, std::move(ids), order_, outline_.cache);
            rebuildOutline();
        });
    return true;
}

void ExplorerModel::expandFolders(const std::vector<std::string>& paths) {
    if (!tree_)
        return;
    std::vector<NodeID> resolved;
    bool added = false;
    for (const std::string& path : paths) {
        const auto node = folderAtPath(tree_->tree, path);
        if (!node)
            continue;
        resolved.push_back(*node);
        added = outline_.expanded.insert(*node).second || added;
    }
    if (!added)
        return;
    rebuildOutline();
    for (const NodeID folder : resolved)
        listIfNeeded(folder);
}

std::optional<std::string> ExplorerModel::rowPath(const ExplorerRow::ID& id) const {
    if (!tree_)
        return std::nullopt;
    if (id.isListed() && !outline_.entry(id))
        return std::nullopt;
    return outline_.rowPath(id, *tree_);
}

void ExplorerModel::runSearch() {
    cancelSearch();
    if (filter_.isActive() && tree_) {
        const std::uint64_t generation = ++searchGeneration_;
        const bool wasShown = search_.has_value();
        setSearch(ExplorerSearchState{search_ ? search_->result : ExplorerSearch::Result{}, true});
        if (!wasShown)
            rebuildLines();
        InterfaceClock& clock = deps_.clock ? *deps_.clock : InterfaceClock::current();
        searchTimer_ = clock.after(deps_.searchDelay, [this, generation] { startSearch(generation); });
        return;
    }
    if (search_) {
        setSearch(std::nullopt);
        rebuildLines();
    }
}

void ExplorerModel::startSearch(std::uint64_t generation) {
    searchTimer_.reset();
    if (!tree_ || generation != searchGeneration_)
        return;
    searchTask_ = tasks_.launch(
        "Explorer.search",
        [tree = tree_->tree, root = tree_->root, filter = filter_, order = order_, now = deps_.now(),
         types = deps_.types](std::stop_token stop) {
            return ExplorerSearch::run(
                tree, root, filter, order, now, [&stop] { return stop.stop_requested(); }, *types);
        },
        [this, generation, kept = shown_](MainThreadTasks::Task task, ExplorerSearch::Result result) {
            if (searchTask_ == task)
                searchTask_.reset();
            if (generation != searchGeneration_ || !sameScanAndRoot(kept, shown_) || !search_)
                return;
            setSearch(ExplorerSearchState{std::move(result), false});
            rebuildLines();
        });
}

void ExplorerModel::setChecked(bool checked, const ExplorerRow::ID& id) {
    if (id.isListed() || !policy_ || !tree_)
        return;
    ExplorerSelection selection = selection_;
    if (!selection.setChecked(checked, id.node, *policy_))
        return;
    // Only the lines of the nodes checked or unchecked, and the lines inside them, change.
    std::vector<NodeID> changed;
    for (const NodeID node : selection_.checked) {
        if (!selection.checked.contains(node))
            changed.push_back(node);
    }
    for (const NodeID node : selection.checked) {
        if (!selection_.checked.contains(node))
            changed.push_back(node);
    }
    setSelection(std::move(selection));
    setLastLeftOut({});
    marksChanged(changed);
    refreshDetails();
}

void ExplorerModel::toggleFocusedCheck() {
    if (!focus_)
        return;
    const int index = focusIndex();
    if (index < 0)
        return;
    const ExplorerLine line = this->line(std::size_t(index));
    if (line.status.kind != ExplorerItemStatus::Case::available)
        return;
    setChecked(!line.isChecked, *focus_);
}

std::int64_t ExplorerModel::checkedBytes() const {
    if (tree_)
        return selection_.bytes(tree_->tree);
    // Without a tree there are no lines, so nothing checked is shown.
    return 0;
}

bool ExplorerModel::checkedSizeIsEstimate() const {
    if (!policy_)
        return false;
    return std::ranges::any_of(selection_.checked, [this](NodeID node) {
        const NodeFlags flags = policy_->tree.flags(node);
        return flags.contains(NodeFlags::hardLinkDuplicate) || flags.contains(NodeFlags::mayShareBlocks) ||
               policy_->marks.holdsHardLinks.contains(node);
    });
}

void ExplorerModel::addCheckedToReview() {
    std::vector<NodeID> nodes(selection_.checked.begin(), selection_.checked.end());
    std::ranges::sort(nodes);
    addToReview(std::move(nodes));
}

void ExplorerModel::addDetailsToReview() {
    if (!details_ || details_->line.status.kind != ExplorerItemStatus::Case::available ||
        details_->line.row.id.isListed())
        return;
    addToReview({details_->line.row.id.node});
}

bool ExplorerModel::canAdd() const {
    return review_ && scope_.scope().kind == ExplorerScope::Case::shared &&
           scope_.session() == sessions_.startup();
}

void ExplorerModel::addToReview(std::vector<NodeID> nodes) {
    const std::shared_ptr<ScanSession> session = scope_.session();
    if (isAdding_ || nodes.empty() || !canAdd() || !policy_ || !shown_ || *shown_ != scanKey() ||
        !session->result())
        return;
    const CleanupRule* rule = session->rules().explorerUserPicked();
    if (!rule)
        return;
    setAdding(true);
    tasks_.launch(
        "Explorer.pick",
        [nodes, policy = policy_, rule = *rule, scannedAt = session->result()->startedAt](
            std::stop_token stop) { return ExplorerPicking::pick(nodes, *policy, rule, scannedAt, stop); },
        [this, nodes, rule = *rule, kept = *shown_](MainThreadTasks::Task, ExplorerPicking::Result result) {
            if (shown_ && shown_->scan == kept.scan) {
                review_->add(result.items, {rule});
                ExplorerSelection selection = selection_;
                for (const NodeID node : nodes)
                    selection.checked.erase(node);
                setSelection(std::move(selection));
                statusesChanged_ = true;
                if (shown_->root == kept.root)
                    setLastLeftOut(result.leftOut);
                reviewDidChange(reviewState());
                rebuildLines();
            }
            setAdding(false);
        });
}

// ---- The navigator's trips ----

namespace {

std::string scopeText(const ExplorerScope& scope) {
    return std::string(scope.kind == ExplorerScope::Case::shared ? "shared:" : "own:") + scope.path;
}

} // namespace

std::string ExplorerModel::scope() const {
    return scopeText(scope_.scope());
}

std::string ExplorerModel::scopeForReveal(const std::string& path) const {
    return scopeText(scope_.scopeForReveal(underResolvedHome(path)));
}

void ExplorerModel::choose(const std::string& text, bool scan) {
    const bool shared = text.starts_with("shared:");
    const std::string path = text.substr(text.find(':') + 1);
    ExplorerScope wanted = shared ? ExplorerScope::shared(path) : ExplorerScope::own(path);
    scope_.choose(scope_.resolve(wanted), scan);
}

std::string ExplorerModel::focus() const {
    if (!focus_)
        return "";
    return std::to_string(focus_->node.raw) + (focus_->isListed() ? "/" + std::to_string(focus_->index) : "");
}

std::string ExplorerModel::filter() const {
    std::string text = filter_.query + '|';
    for (const LargeFileKind kind : filter_.kinds)
        text += std::string(name(kind)) + ',';
    text += '|' + (filter_.minimumSize ? std::to_string(*filter_.minimumSize) : "-");
    text += '|' + (filter_.maximumSize ? std::to_string(*filter_.maximumSize) : "-");
    const auto& modified = filter_.modified;
    text += '|' + std::to_string(int(modified.kind)) + ':' + std::to_string(int(modified.period));
    if (modified.kind == ExplorerFilter::Modified::Case::between) {
        text += ':' + (modified.start ? std::to_string(modified.start->time_since_epoch().count()) : "-");
        text += ':' + (modified.end ? std::to_string(modified.end->time_since_epoch().count()) : "-");
    }
    return text;
}

std::string ExplorerModel::order() const {
    return std::string(name(order_.key)) + (order_.ascending ? "+" : "-");
}

// ---- QML ----

QString ExplorerModel::treeStateName() const {
    return modelText(name(treeState()));
}

QString ExplorerModel::bannerName() const {
    const auto shown = banner();
    return shown ? modelText(name(*shown)) : QString();
}

QString ExplorerModel::searchTextValue() const {
    return modelText(searchText_);
}

void ExplorerModel::setSearchTextValue(const QString& text) {
    setSearchText(text.toStdString());
}

int ExplorerModel::focusIndex() const {
    if (!focus_)
        return -1;
    if (!focusIndex_) {
        const auto index = lineIndex(*focus_);
        focusIndex_ = index ? int(*index) : -1;
    }
    return *focusIndex_;
}

QString ExplorerModel::orderKey() const {
    return modelText(name(order_.key));
}

void ExplorerModel::setOrderKey(const QString& key) {
    if (const auto parsed = parse<ExplorerOrder::Key>(key.toStdString()))
        setOrder({*parsed, order_.ascending});
}

void ExplorerModel::setOrderAscending(bool ascending) {
    setOrder({order_.key, ascending});
}

std::optional<ExplorerLine> ExplorerModel::lineAt(int row) const {
    if (row < 0 || std::size_t(row) >= lineCount())
        return std::nullopt;
    return line(std::size_t(row));
}

void ExplorerModel::focusRow(int row) {
    if (const auto line = lineAt(row))
        setFocus(line->row.id);
}

void ExplorerModel::toggleRow(int row) {
    if (const auto line = lineAt(row); line && line->status.kind == ExplorerItemStatus::Case::available)
        setChecked(!line->isChecked, line->row.id);
}

void ExplorerModel::setRowChecked(int row, bool checked) {
    if (const auto line = lineAt(row))
        setChecked(checked, line->row.id);
}

void ExplorerModel::setRowExpanded(int row, bool expanded) {
    const auto line = lineAt(row);
    if (!line || line->row.id.isListed())
        return;
    if (expanded && !line->row.isExpandable) {
        // Another disk mounted here opens as that disk, once it has a scan of its own.
        if (const auto disk = scannedDiskAt(line->row))
            scope_.choose(ExplorerScope::own(disk->rootPath()), false);
        return;
    }
    setExpanded(expanded, line->row.id.node);
}

std::shared_ptr<ScanSession> ExplorerModel::scannedDiskAt(const ExplorerRow& row) const {
    if (!tree_ || row.id.isListed() || row.kind != ExplorerRow::Kind::folder ||
        !row.flags.contains(NodeFlags::mountPoint))
        return nullptr;
    const std::shared_ptr<ScanSession>& other = sessions_.other();
    if (!other || other == scope_.session() || !other->result() || other->isDisconnected())
        return nullptr;
    const auto path = rowPath(row.id);
    return path && *path == other->rootPath() ? other : nullptr;
}

void ExplorerModel::moveFocusText(const QString& direction) {
    using Direction = ExplorerOutline::Direction;
    static const std::pair<QString, Direction> directions[] = {{QStringLiteral("up"), Direction::up},
                                                               {QStringLiteral("down"), Direction::down},
                                                               {QStringLiteral("left"), Direction::left},
                                                               {QStringLiteral("right"), Direction::right}};
    for (const auto& [text, value] : directions) {
        if (text == direction)
            moveFocus(value);
    }
}

void ExplorerModel::revealRow(int row) {
    const auto line = lineAt(row);
    if (!line || !deps_.reveal)
        return;
    if (const auto path = rowPath(line->row.id))
        deps_.reveal({*path});
}

void ExplorerModel::revealCrumb(int index) {
    if (index >= 0 && std::size_t(index) < trail_.size())
        reveal(trail_[std::size_t(index)].id);
}

void ExplorerModel::resetFilters() {
    if (!searchText_.empty()) {
        searchText_.clear();
        Q_EMIT searchTextChanged();
    }
    applyFilter(ExplorerFilter::defaults());
}

ExplorerDetailsValue ExplorerModel::detailsValue() const {
    if (!details_ || !tree_)
        return {};
    const ExplorerRow& row = details_->line.row;
    const ExplorerRow::Facts facts = outline_.facts(row.id, *tree_);
    return {details_, ExplorerFormat::displayName(row.kind, facts.name, facts.itemCount)};
}

qint64 ExplorerModel::leftOutCount() const {
    return ExplorerFormat::leftOutTotal(lastLeftOut_);
}

QString ExplorerModel::leftOutSummaryText() const {
    return ExplorerFormat::leftOutSummary(lastLeftOut_);
}

QString ExplorerModel::checkedSizeText() const {
    return SizeTexts::formatBytes(checkedBytes());
}

bool ExplorerModel::isBusy() const {
    return !tasks_.empty() || postedFollow_ || scans_.isRefreshing();
}

} // namespace kelvarin
