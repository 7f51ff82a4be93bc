/*
 * Holds the Explorer's observed state and derives its lines, details card and trail from it.
 * Changes of scope, sessions, volumes or review post a follow-up, and rebuildLines hands the
 * outline's or the search's rows to the line list, after which refreshDetails makes the card and
 * trail from the focused line. Focus is kept as a row's ID; its index is a cache that has to be
 * dropped whenever the focus or the rows change, before the signal goes out. Statuses, categories
 * and locations are worked out per line when asked. The text methods serve the navigator's trips
 * and QML.
 */
#include "Features/Explorer/ExplorerModel.h"

#include "Features/Explorer/ExplorerFormat.h"
#include "Features/Explorer/ExplorerLineList.h"
#include "Features/HUD/InterfaceClock.h"
#include "Features/Resources/MimeFileTypes.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "Rules/LargePackage.h"

#include <QPointer>

#include <algorithm>

namespace kelvarin {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString modelText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Makes a search hit's row from the scan tree alone. Depth is 0 for each, as hits form a flat
// list.
ExplorerRow searchRow(const ScanTree& tree, NodeID node, LargePackage::Cache& packages) {
    const NodeFlags flags = tree.flags(node);
    ExplorerRow row{.id = ExplorerRow::ID::ofNode(node), .depth = 0, .flags = flags};
    const std::string_view name = tree.nameBytes(node);
    // The first match decides, so an unreadable folder becomes unreadable rather than folder. The
    // package lookup is made only for names with a dot: "Tools.app" is looked up, "Tools" is a
    // folder straight away.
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

} // namespace

ExplorerModel::ExplorerModel(ExplorerScopeModel& scope, ScanSessions& sessions, ExplorerReview* review,
                             Dependencies dependencies, QObject* parent)
    : QObject(parent), scope_(scope), sessions_(sessions), review_(review), deps_(std::move(dependencies)),
      lineList_(new ExplorerLineList(*this)), tasks_(*this) {
    // The list holds a reference to this model, so it must not outlive it; as a child it is
    // deleted along with the model.
    lineList_->setParent(this);
    if (!deps_.types)
        deps_.types = std::make_shared<MimeFileTypes>();
    // The handler stays in the sessions' list and may be called after this model is gone; the
    // QPointer then reads null and the call does nothing.
    sessions_.releaseHandlers.push_back([model = QPointer<ExplorerModel>(this)](const auto& session) {
        if (model)
            model->sessionReleased(session);
    });
    connect(&scope_, &ExplorerScopeModel::scopeChanged, this, [this] {
        // The watch moves to the new scope's session before the follow-up is posted. The scope is
        // also part of a trip, hence the fingerprint signal.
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
            // The range includes its last index, so an empty list has to be left out: 0 - 1 would
            // wrap to a huge index.
            if (lineCount() > 0)
                lineList_->statusesChanged(0, lineCount() - 1);
        };
        // Drops the connection to the previous other session, whose results no longer concern the
        // mount points here. When there is no other session now, nothing takes its place.
        disconnect(otherResult_);
        if (const auto& other = sessions_.other())
            otherResult_ = connect(other.get(), &ScanSession::resultChanged, this, mountsChanged);
        // Run at once too, since gaining or losing the other session already changes what a mount
        // point can open.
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
    // The index depends on both: the same focused row moves to another index when lines are
    // inserted above it.
    for (const auto signal : {&ExplorerModel::focusChanged, &ExplorerModel::linesChanged})
        connect(this, signal, this, &ExplorerModel::focusIndexChanged);
    for (const auto signal : {&ExplorerModel::shownChanged, &ExplorerModel::treeChanged})
        connect(this, signal, this, &ExplorerModel::treeStateChanged);
    // The signals above report later changes only, so the session the scope already has is taken
    // up here.
    watchSession();
}

ExplorerModel::~ExplorerModel() {
    // Stopped while the members are still alive, because the tasks' completions write to them.
    tasks_.stopAll();
}

// ---- Observed values ----

void ExplorerModel::setFocus(std::optional<ExplorerRow::ID> focus) {
    if (focus == focus_)
        return;
    focus_ = focus;
    // Dropped before the signal, since focusChanged leads on to focusIndexChanged and a listener
    // would read the old row's index.
    focusIndex_.reset();
    Q_EMIT focusChanged();
    refreshDetails();
}

// Announced on each call without a comparison, unlike most setters here.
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
    // The rows may stay identical under a new policy, so this flag makes the next rebuildLines
    // have every line's status asked again.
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
    // Compared only after resolving, so the linked and the resolved spelling of one place count as
    // the same and raise no second signal.
    if (path == pendingReveal_)
        return;
    pendingReveal_ = std::move(path);
    Q_EMIT pendingRevealChanged();
}

// ---- Derived state ----

std::span<const ExplorerRow> ExplorerModel::lineRows() const {
    return lineList_->rows();
}

// `index` must be below lineCount(); nothing is checked here. Callers with a row number from QML
// go through lineAt.
ExplorerLine ExplorerModel::line(std::size_t index) const {
    const ExplorerRow& row = lineRows()[index];
    ExplorerLine line{.row = row, .status = lineStatus(row)};
    // The check mark is derived from the status, so the status has to be made first.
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
    // A linear search over the lines, which is why focusIndex keeps its result.
    const auto found = std::ranges::find(rows, id, &ExplorerRow::id);
    return found == rows.end() ? std::nullopt : std::optional(std::size_t(found - rows.begin()));
}

// The tests run from the session to the tree and the first match wins: a rescan reads as scanning
// even while an older tree is still held.
ExplorerTreeState ExplorerModel::treeState() const {
    const auto session = scope_.session();
    if (session->phase() == ScanSession::Phase::scanning)
        return ExplorerTreeState::scanning;
    if (session->phase() == ScanSession::Phase::failed)
        return ExplorerTreeState::failed;
    if (!session->result())
        return ExplorerTreeState::noResult;
    // A tree counts as current only if it came from this session, scan count and revision, and
    // from the scope's root. If the revision moves from 4 to 5, the state is building until
    // setShown brings the key with 5.
    const ScanKey::Scan now{session.get(), session->scanCount(), session->revision()};
    if (!shown_ || shown_->scan != now || shown_->root != scope_.rootPath())
        return ExplorerTreeState::building;
    // The key is current but no tree came of it: the scope's root is not in the scan.
    return tree_ ? ExplorerTreeState::ready : ExplorerTreeState::notInScan;
}

// Disconnected comes before everything, even a running scan. A stopped scan is reported as stopped
// whether or not its result is partial.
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
    // Leaves out the root at the front and the line itself at the end: root, A, B, c.txt gives "A
    // / B". A hit directly under the root gives an empty text, not nullopt. Writing i + 1 < size
    // also copes with an empty path, where size - 1 would wrap.
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        if (!location.empty())
            location += " / ";
        location += tree_->tree.nameBytes(path[i]);
    }
    return location;
}

void ExplorerModel::rebuildLines(std::vector<ExplorerRow>* made) {
    // Declared outside the branch because `rows` only points into it and is read by setRows
    // further down. Without a tree or a policy `rows` stays empty and the list is cleared.
    std::vector<ExplorerRow> found;
    std::span<const ExplorerRow> rows;
    if (tree_ && policy_) {
        if (search_) {
            // One cache serves all hits of this pass.
            LargePackage::Cache packages;
            found.reserve(search_->result.nodes.size());
            for (const NodeID node : search_->result.nodes)
                found.push_back(searchRow(tree_->tree, node, packages));
            rows = found;
        } else {
            rows = outline_.rows;
        }
    }
    // The exchange uses the flag up, so one change of the tree is applied once. `made` has to read
    // the same as `rows`, which holds for the outline's rows only, so a search passes null.
    lineList_->setRows(rows, std::exchange(factsChanged_, false), search_ ? nullptr : made);
    // After setRows, because the range counts the new lines.
    if (std::exchange(statusesChanged_, false) && lineCount() > 0)
        lineList_->statusesChanged(0, lineCount() - 1);
    focusIndex_.reset();
    Q_EMIT linesChanged();
    refreshDetails();
}

void ExplorerModel::refreshDetails() {
    // The focused row comes back with its folder's sorted rows: the card stays meanwhile.
    if (focusPending())
        return;
    std::optional<ExplorerDetails> details;
    std::vector<ExplorerCrumb> trail;
    if (tree_) {
        const ScanTree& tree = tree_->tree;
        // The first crumb carries the scope's title instead of the folder's name, and stays when
        // no line is focused.
        const ExplorerCrumb rootCrumb{tree_->root, scope_.label().title.toStdString()};
        trail.push_back(rootCrumb);
        std::optional<ExplorerLine> line;
        // A focus that is not among the lines gives -1: the card is then empty and the trail holds
        // just the root.
        if (const int index = focusIndex(); index >= 0)
            line = this->line(std::size_t(index));
        const auto path = line ? rowPath(line->row.id) : std::nullopt;
        if (line && path) {
            const NodeID node = line->row.id.node;
            // The folder that holds the line. A listed entry's id already names that folder; any
            // other node takes its parent; the Explorer's root has none, so its card shows no
            // parent.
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
                // Starts at 1 because the chain begins with the root, already added as rootCrumb.
                // With a file in root/A/B focused the trail reads root, A, B; the file itself is
                // not in it.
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
            // Kept apart from the values, so that facts read but without a last opened date differ
            // from facts not read yet; loadFacts goes by this.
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
    // Compared separately from the card: moving the focus between two files of one folder changes
    // the card but not the trail.
    if (trail != trail_) {
        trail_ = std::move(trail);
        Q_EMIT trailChanged();
    }
}

void ExplorerModel::loadFacts() {
    if (!details_ || details_->hasFacts)
        return;
    // Copied, since the card may show another line by the time the facts arrive. The reader is
    // copied as well, so the work itself does not touch the model.
    const std::string path = details_->path;
    factsTask_ = tasks_.launch(
        "Explorer.facts", [path, reader = deps_.factsReader](std::stop_token) { return reader(path); },
        [this, path](MainThreadTasks::Task task, ExplorerFacts facts) {
            // A later call may have put its own task here, which must not be cleared by this one
            // finishing.
            if (factsTask_ == task)
                factsTask_.reset();
            facts_.insert_or_assign(path, std::move(facts));
            // The facts are stored under their path in any case, ready for when the line is
            // focused again; the card is remade only if it still shows that path.
            if (details_ && details_->path == path)
                refreshDetails();
        });
}

// ---- The navigator's trips ----

namespace {

// Written as "shared:/a" or "own:/a", the form that choose reads back.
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
    // Split at the first colon, so a path may hold colons itself: "own:/a:b" gives "/a:b". Without
    // a colon npos + 1 is 0 and the whole text is the path, taken as an own scope.
    const std::string path = text.substr(text.find(':') + 1);
    ExplorerScope wanted = shared ? ExplorerScope::shared(path) : ExplorerScope::own(path);
    scope_.choose(scope_.resolve(wanted), scan);
}

std::string ExplorerModel::focus() const {
    if (!focus_)
        return "";
    // Node 12 reads "12", and its listed entry 3 reads "12/3"; no focus reads as empty text.
    return std::to_string(focus_->node.raw) + (focus_->isListed() ? "/" + std::to_string(focus_->index) : "");
}

// Writes the filter as text with its parts divided by bars. Unset bounds are written as "-", which
// keeps them apart from 0, and the kinds come from a set, so their order does not depend on the
// order of choosing.
std::string ExplorerModel::filter() const {
    std::string text = filter_.query + '|';
    for (const LargeFileKind kind : filter_.kinds)
        text += std::string(name(kind)) + ',';
    text += '|' + (filter_.minimumSize ? std::to_string(*filter_.minimumSize) : "-");
    text += '|' + (filter_.maximumSize ? std::to_string(*filter_.maximumSize) : "-");
    const auto& modified = filter_.modified;
    text += '|' + std::to_string(int(modified.kind)) + ':' + std::to_string(int(modified.period));
    // The dates are written for a range only; for the other kinds they do not enter the text.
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
    // Empty means not looked up yet, while -1 means looked up and absent, so a focus without a
    // line is not searched for on each read.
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
    // A key that does not parse is ignored, and the direction is kept.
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
    // Acts on available lines only; setRowChecked passes its value on without looking at the
    // status.
    if (const auto line = lineAt(row); line && line->status.kind == ExplorerItemStatus::Case::available)
        setChecked(!line->isChecked, line->row.id);
}

void ExplorerModel::setRowChecked(int row, bool checked) {
    if (const auto line = lineAt(row))
        setChecked(checked, line->row.id);
}

void ExplorerModel::setRowExpanded(int row, bool expanded) {
    const auto line = lineAt(row);
    // A listed entry's id names its folder, so going on would expand or collapse that folder
    // instead.
    if (!line || line->row.id.isListed())
        return;
    // Applies to expanding only: a collapse is passed on even when the row is not expandable.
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
    // The other session must differ from the one shown, hold a result and be connected, or there
    // is nothing to open.
    if (!other || other == scope_.session() || !other->result() || other->isDisconnected())
        return nullptr;
    const auto path = rowPath(row.id);
    // Being a mount point is not enough: its path has to equal the other disk's root, as a
    // different disk may be mounted here.
    return path && *path == other->rootPath() ? other : nullptr;
}

void ExplorerModel::moveFocusText(const QString& direction) {
    using Direction = ExplorerOutline::Direction;
    static const std::pair<QString, Direction> directions[] = {{QStringLiteral("up"), Direction::up},
                                                               {QStringLiteral("down"), Direction::down},
                                                               {QStringLiteral("left"), Direction::left},
                                                               {QStringLiteral("right"), Direction::right}};
    // A text that matches none of the four leaves the focus where it is.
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
    // The text is announced only if there was one, whereas the default filter is applied in either
    // case.
    if (!searchText_.empty()) {
        searchText_.clear();
        Q_EMIT searchTextChanged();
    }
    applyFilter(ExplorerFilter::defaults());
}

ExplorerDetailsValue ExplorerModel::detailsValue() const {
    // The tree is tested too, because refreshDetails can leave the card standing while a focus is
    // pending, and the name's facts are read from the tree.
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
    // A posted follow-up counts although no task runs for it yet; otherwise the model would read
    // as idle between a change and the work it leads to.
    return !tasks_.empty() || postedFollow_ || scans_.isRefreshing();
}

} // namespace kelvarin
