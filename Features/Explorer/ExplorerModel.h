#pragma once

#include "Features/Explorer/ExplorerDetails.h"
#include "Features/Explorer/ExplorerFilter.h"
#include "Features/Explorer/ExplorerLine.h"
#include "Features/Explorer/ExplorerOutline.h"
#include "Features/Explorer/ExplorerPicking.h"
#include "Features/Explorer/ExplorerReview.h"
#include "Features/Explorer/ExplorerScopeModel.h"
#include "Features/Explorer/ExplorerSearch.h"
#include "Features/Explorer/ExplorerSelection.h"
#include "Features/Explorer/ExplorerValues.h"
#include "Features/Resources/MainThreadTasks.h"
#include "Features/Resources/SerialRefresh.h"
#include "Features/Trips/TripModels.h"
#include "StorageEngine/FolderListing.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarin {

class ClockTimer;
class ExplorerLineList;
class InterfaceClock;
class ScanSession;
class ScanSessions;
struct MatchContext;
struct RuleSet;

// The Explorer's state: the shown part of the scope's scan as outline or search lines with their
// pick status and check marks, the focused item's card and breadcrumb, the root's totals; the
// user's order, filter, focus and checked items; and the actions on them. While `running`, it
// follows the scope's session and the Review tray. Main thread only; the policy build, searches,
// listings, facts and picks run on threads of their own and are applied only while they still
// belong to what is shown. Its work lies in files by job: ExplorerModelFollow (following the scan and
// Review), ExplorerModelOutline (folders, listings and order), ExplorerModelPicks (statuses, checks
// and Add to Review), ExplorerModelSearch; the rest here.
class ExplorerModel : public QObject, public ExplorerTripModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the window")
    Q_PROPERTY(kelvarin::ExplorerScopeModel* scope READ scopeObject CONSTANT)
    Q_PROPERTY(kelvarin::ExplorerLineList* lines READ lineList CONSTANT)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(QString treeState READ treeStateName NOTIFY treeStateChanged)
    Q_PROPERTY(QString banner READ bannerName NOTIFY treeStateChanged)
    Q_PROPERTY(QString searchText READ searchTextValue WRITE setSearchTextValue NOTIFY searchTextChanged)
    Q_PROPERTY(int focusIndex READ focusIndex NOTIFY focusIndexChanged)
    Q_PROPERTY(kelvarin::ExplorerDetailsValue details READ detailsValue NOTIFY detailsChanged)
    Q_PROPERTY(kelvarin::ExplorerTrailValue trail READ trailValue NOTIFY trailChanged)
    Q_PROPERTY(kelvarin::ExplorerHeaderFactsValue headerFacts READ headerFactsValue NOTIFY headerFactsChanged)
    Q_PROPERTY(kelvarin::ExplorerSearchValue search READ searchValue NOTIFY searchChanged)
    Q_PROPERTY(qint64 leftOutCount READ leftOutCount NOTIFY lastLeftOutChanged)
    Q_PROPERTY(QString leftOutSummary READ leftOutSummaryText NOTIFY lastLeftOutChanged)
    Q_PROPERTY(QString checkedSize READ checkedSizeText NOTIFY selectionChanged)
    Q_PROPERTY(bool isAdding READ isAdding NOTIFY isAddingChanged)
    Q_PROPERTY(int checkedCount READ checkedCountValue NOTIFY selectionChanged)
    Q_PROPERTY(qint64 checkedBytes READ checkedBytes NOTIFY selectionChanged)
    Q_PROPERTY(bool checkedSizeIsEstimate READ checkedSizeIsEstimate NOTIFY selectionChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY treeStateChanged)
    Q_PROPERTY(bool rowsPending READ rowsPending NOTIFY linesChanged)
    Q_PROPERTY(QString orderKey READ orderKey WRITE setOrderKey NOTIFY orderChanged)
    Q_PROPERTY(bool orderAscending READ orderAscending WRITE setOrderAscending NOTIFY orderChanged)

public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Listing = std::optional<std::vector<FolderListing::Entry>>;

    struct Dependencies {
        // The last-opened date of a path; any thread.
        std::function<ExplorerFacts(const std::string&)> factsReader = ExplorerFacts::read;
        // The live listing of a folder, none on any failure; any thread.
        std::function<Listing(const std::string&)> listFolder = listFolderOrNone;
        std::function<TimePoint()> now = [] { return std::chrono::system_clock::now(); };
        double searchDelay = 0.15; // seconds
        // Builds the pick policy of a tree; runs on a worker.
        std::function<ExplorerPickPolicy(const ScanTree&, const RuleSet&, const MatchContext&,
                                         const ReviewState&)>
            buildPolicy = defaultBuildPolicy;
        std::shared_ptr<const FileTypeLookup> types;
        // Shows exact paths in the desktop's file manager.
        std::function<void(const std::vector<std::string>&)> reveal;
        // The delay of a search; the process clock when none.
        InterfaceClock* clock = nullptr;
    };

    // `review` may be null: nothing is in Review and nothing can be sent. Registers a release
    // handler with the sessions that does nothing once this model is gone.
    ExplorerModel(ExplorerScopeModel& scope, ScanSessions& sessions, ExplorerReview* review,
                  Dependencies dependencies, QObject* parent = nullptr);
    ~ExplorerModel() override;

    static Listing listFolderOrNone(const std::string& path);
    // Lists a folder on a worker and hands its entries, none on any failure, to `done` on the main
    // thread; nothing is handed once this model is gone.
    void listFolder(const std::string& path, std::function<void(Listing)> done);
    static ExplorerPickPolicy defaultBuildPolicy(const ScanTree& tree, const RuleSet& rules,
                                                 const MatchContext& context, const ReviewState& state);

    // ---- State ----
    ExplorerScopeModel& scopeModel() const { return scope_; }
    ExplorerScopeModel* scopeObject() const { return &scope_; }
    ExplorerLineList* lineList() const { return lineList_; }
    const ExplorerOrder& currentOrder() const { return order_; }
    void setOrder(ExplorerOrder order);
    const ExplorerFilter& currentFilter() const { return filter_; }
    void applyFilter(ExplorerFilter filter);
    const std::string& currentSearchText() const { return searchText_; }
    void setSearchText(std::string text);
    const std::optional<ExplorerRow::ID>& currentFocus() const { return focus_; }
    void setFocus(std::optional<ExplorerRow::ID> focus);
    const std::optional<ExplorerTree>& tree() const { return tree_; }
    const std::shared_ptr<const ExplorerPickPolicy>& policy() const { return policy_; }
    const ExplorerOutline& outline() const { return outline_; }
    const std::optional<ExplorerSearchState>& search() const { return search_; }
    // The shown lines: their rows are kept, the rest of each line is made when asked.
    std::span<const ExplorerRow> lineRows() const;
    std::size_t lineCount() const { return lineRows().size(); }
    ExplorerLine line(std::size_t index) const;
    // Every line made at once, for tests and small lists; views ask line by line.
    std::vector<ExplorerLine> shownLines() const;
    // The index of the line with this id.
    std::optional<std::size_t> lineIndex(const ExplorerRow::ID& id) const;
    // A line's parts, as a view asks for them; the status is kept per node for the policy.
    ExplorerItemStatus lineStatus(const ExplorerRow& row) const;
    bool lineChecked(const ExplorerRow& row, const ExplorerItemStatus& status) const;
    std::optional<DataCategory> lineCategory(const ExplorerRow& row) const;
    std::optional<std::string> lineLocation(const ExplorerRow& row) const;
    const std::optional<ExplorerDetails>& details() const { return details_; }
    const std::vector<ExplorerCrumb>& trail() const { return trail_; }
    const std::optional<ExplorerHeaderFacts>& headerFacts() const { return headerFacts_; }
    const ExplorerSelection& selection() const { return selection_; }
    const ExplorerPicking::LeftOut& lastLeftOut() const { return lastLeftOut_; }
    bool isAdding() const { return isAdding_; }
    const std::optional<ScanKey>& shown() const { return shown_; }
    const std::unordered_map<std::string, ExplorerFacts>& facts() const { return facts_; }
    ExplorerTreeState treeState() const;
    std::optional<ExplorerBanner> banner() const;

    // ---- The follow loop ----
    bool isRunning() const { return running_; }
    void setRunning(bool running);
    ScanKey scanKey() const;
    ReviewState reviewState() const;
    // Shows the tree of the key; `done` runs once it is applied or dropped.
    void scanDidChange(const ScanKey& key, std::function<void()> done = {});
    void reviewDidChange(ReviewState state);
    void sessionReleased(const std::shared_ptr<ScanSession>& session);

    void install(std::optional<ExplorerTree> tree, const ScanKey& key);
    void dropTree();
    void reset(bool dropCaches);
    // `made`, when given, holds the lines as they will read, to take in place of a copy.
    void rebuildLines(std::vector<ExplorerRow>* made = nullptr);
    void refreshDetails();
    void loadFacts();

    // ---- Actions ----
    void reveal(NodeID node);
    void applyPendingReveal() override;
    void setExpanded(bool expanded, NodeID node);
    void moveFocus(ExplorerOutline::Direction direction);
    void rebuildOutline();
    void expandFolders(const std::vector<std::string>& paths);
    std::optional<std::string> rowPath(const ExplorerRow::ID& id) const;
    // The scanned disk mounted at a row's folder, which the row opens into; null for any other row.
    std::shared_ptr<ScanSession> scannedDiskAt(const ExplorerRow& row) const;
    void runSearch();
    void setChecked(bool checked, const ExplorerRow::ID& id);
    void toggleFocusedCheck();
    std::int64_t checkedBytes() const;
    bool checkedSizeIsEstimate() const;
    void addCheckedToReview();
    void addDetailsToReview();
    void addToReview(std::vector<NodeID> nodes);
    // Whether Add to Review can act on this scope (the startup disk's scan).
    bool canAdd() const;

    // ---- The navigator's trips ----
    std::string scope() const override;
    std::string scopeForReveal(const std::string& path) const override;
    void choose(const std::string& scope, bool scan) override;
    std::optional<std::string> pendingReveal() const override { return pendingReveal_; }
    void setPendingReveal(std::optional<std::string> path) override;
    std::string focus() const override;
    std::string searchText() const override { return searchText_; }
    std::string filter() const override;
    std::string order() const override;
    std::int64_t checkedCount() const override { return std::int64_t(selection_.checked.size()); }

    // ---- QML ----
    QString treeStateName() const;
    QString bannerName() const;
    QString searchTextValue() const;
    void setSearchTextValue(const QString& text);
    int focusIndex() const;
    // The shown folder's rows are being sorted on a worker: it is loading, not empty.
    bool rowsPending() const;
    ExplorerDetailsValue detailsValue() const;
    ExplorerTrailValue trailValue() const { return ExplorerTrailValue(trail_); }
    ExplorerHeaderFactsValue headerFactsValue() const { return ExplorerHeaderFactsValue(headerFacts_); }
    ExplorerSearchValue searchValue() const { return ExplorerSearchValue(search_); }
    int checkedCountValue() const { return int(selection_.checked.size()); }
    QString orderKey() const;
    void setOrderKey(const QString& key);
    bool orderAscending() const { return order_.ascending; }
    void setOrderAscending(bool ascending);
    Q_INVOKABLE void focusRow(int row);
    Q_INVOKABLE void toggleRow(int row);
    Q_INVOKABLE void setRowChecked(int row, bool checked);
    Q_INVOKABLE void setRowExpanded(int row, bool expanded);
    // "up", "down", "left", "right".
    Q_INVOKABLE void moveFocusText(const QString& direction);
    Q_INVOKABLE void toggleFocused() { toggleFocusedCheck(); }
    Q_INVOKABLE void addChecked() { addCheckedToReview(); }
    Q_INVOKABLE void revealRow(int row);
    Q_INVOKABLE void revealCrumb(int index);
    Q_INVOKABLE void resetFilters();
    qint64 leftOutCount() const;
    QString leftOutSummaryText() const;
    QString checkedSizeText() const;

    // For tests: whether background work is under way (a search waiting for its delay is not).
    bool isBusy() const;

Q_SIGNALS:
    void runningChanged();
    void orderChanged();
    void filterChanged();
    void searchTextChanged();
    void focusChanged();
    void treeChanged();
    void policyChanged();
    void outlineChanged();
    void searchChanged();
    void linesChanged();
    void detailsChanged();
    void trailChanged();
    void headerFactsChanged();
    void selectionChanged();
    void lastLeftOutChanged();
    void isAddingChanged();
    void shownChanged();
    void pendingRevealChanged();
    void treeStateChanged();
    void focusIndexChanged();
    // Something a trip's fingerprint reads changed.
    void tripFingerprintChanged();

private:
    // The home as the rules name it, when they name it from the root; empty otherwise.
    std::string liveHome() const;
    // The rules with the home where the tree holds it: the scope's resolved home.
    RuleSet homeRules(RuleSet rules) const;
    // A path under the home as the rules name it, read under the resolved home.
    std::string underResolvedHome(std::string path) const;
    // The focused row is out of the lines only while a folder above it is sorted on a worker.
    bool focusPending() const;
    void setTree(std::optional<ExplorerTree> tree);
    void setPolicy(std::shared_ptr<const ExplorerPickPolicy> policy);
    void setShown(std::optional<ScanKey> shown);
    void setSearch(std::optional<ExplorerSearchState> search);
    void setSelection(ExplorerSelection selection);
    void setLastLeftOut(ExplorerPicking::LeftOut leftOut);
    void setAdding(bool adding);
    void setHeaderFacts(std::optional<ExplorerHeaderFacts> facts);
    void listIfNeeded(NodeID folder);
    // Up to this many children (or merged entries) sort within a frame on the main thread.
    static constexpr std::size_t mainThreadSort = 2'000;
    // Outlines up to this many rows are made again on the worker with a wide folder's rows in place.
    static constexpr std::size_t madeAheadLimit = 4'096;
    // Sorts the children of a wide open folder, or its merged listing, on a worker; true when it
    // does: the folder shows open without rows until the sorted list lands.
    bool sortElsewhere(NodeID folder);
    // A wide folder's children sorted on a worker, with their rows made there while none of them is
    // open, and storage touched there for the outline and the lines to grow into.
    struct SortedFolder {
        std::vector<NodeID> ids;
        std::vector<ExplorerRow> rows;
        std::vector<ExplorerRow> outlineRoom;
        std::vector<ExplorerRow> lineRoom;
        // Below a short outline: the outline and the lines with the rows placed at `madeAt` and
        // room around them for the outline's own rows, made on the worker so a wide folder lands
        // without its rows copied twice on the main thread. Used only where the rows still go there.
        std::size_t madeAt = 0;
        std::vector<ExplorerRow> outline;
        std::vector<ExplorerRow> lines;
    };
    // Puts a folder's rows made elsewhere under its row in place of those it shows there, as a
    // rebuild would; false when that is not all that changed (a child of the folder is open, or it
    // shows a listing or is not shown).
    bool spliceRows(NodeID folder, const std::vector<ExplorerRow>& rows, SortedFolder* made = nullptr);
    // The rows of `rows` that a folder's rows replace, from the first to past the last (none to
    // replace where they start and end at once), or none when they do not go there.
    static std::optional<std::pair<std::size_t, std::size_t>> spliceAt(NodeID root, NodeID folder,
                                                                       const std::vector<ExplorerRow>& rows,
                                                                       const std::vector<ExplorerRow>& added);
    // The folder no longer waits for its sorted lists; what it showed meanwhile is freed elsewhere.
    void stopWaiting(NodeID folder);
    // The rows shown now, as many as the outline or the lines hold: a worker that adds rows makes
    // storage for these and its own when the outline's or the lines' is smaller.
    std::size_t shownRows() const;
    // Takes the worker's storage where it is larger; what it replaces is left in the arguments.
    void growInto(std::vector<ExplorerRow>& outlineRoom, std::vector<ExplorerRow>& lineRoom);
    // Frees large values on a worker: freeing them here costs page work a frame cannot afford.
    template <class T> void discardElsewhere(T value);
    bool sortMergedElsewhere(NodeID folder, std::shared_ptr<const ExplorerListing> listing);
    void cancelListings();
    void cancelSearch();
    void startSearch(std::uint64_t generation);
    ExplorerItemStatus statusOf(NodeID node) const;
    // The lines of these nodes and those inside them may show another check mark or status.
    void marksChanged(const std::vector<NodeID>& nodes);
    std::optional<ExplorerTree> treeFor(const ScanTree& tree, const std::string& root) const;
    std::optional<NodeID> nodeUnderRoot(const std::string& path) const;
    std::optional<ExplorerLine> lineAt(int row) const;

    void watchSession();
    void postFollow(bool scan, bool review);
    void followStep();

    ExplorerScopeModel& scope_;
    ScanSessions& sessions_;
    ExplorerReview* review_;
    Dependencies deps_;
    ExplorerLineList* lineList_;
    MainThreadTasks tasks_;

    ExplorerOrder order_;
    ExplorerFilter filter_ = ExplorerFilter::defaults();
    std::string searchText_;
    std::optional<ExplorerRow::ID> focus_;
    std::optional<ExplorerTree> tree_;
    std::shared_ptr<const ExplorerPickPolicy> policy_;
    ExplorerOutline outline_;
    std::optional<ExplorerSearchState> search_;
    // The next lines are shown with every value asked again (a new tree).
    bool factsChanged_ = false;
    // The next lines are shown with every status and check mark asked again (a new policy).
    bool statusesChanged_ = false;
    // Where the focused line is, once asked; every delegate asks.
    mutable std::optional<int> focusIndex_;
    std::optional<ExplorerDetails> details_;
    std::vector<ExplorerCrumb> trail_;
    std::optional<ExplorerHeaderFacts> headerFacts_;
    ExplorerSelection selection_;
    ExplorerPicking::LeftOut lastLeftOut_;
    bool isAdding_ = false;
    std::optional<ScanKey> shown_;
    std::unordered_map<std::string, ExplorerFacts> facts_;
    std::uint64_t searchGeneration_ = 0;
    std::optional<MainThreadTasks::Task> searchTask_;
    std::unique_ptr<ClockTimer> searchTimer_;
    std::unordered_map<NodeID, MainThreadTasks::Task> listingTasks_;
    std::optional<std::string> pendingReveal_;
    // Statuses asked of the current policy, by node.
    mutable std::unordered_map<NodeID, ExplorerItemStatus> statuses_;
    std::uint64_t policyGeneration_ = 0;
    // Review states asked to be applied, counted: an older one landing late is dropped.
    std::uint64_t reviewRequests_ = 0;
    std::optional<MainThreadTasks::Task> factsTask_;

    bool running_ = false;
    SerialRefresh scans_;
    bool postedFollow_ = false;
    bool scanWanted_ = false;
    bool reviewWanted_ = false;
    int buildsRunning_ = 0;
    std::vector<QMetaObject::Connection> sessionConnections_;
    QMetaObject::Connection otherResult_;
};

template <class T> void ExplorerModel::discardElsewhere(T value) {
    tasks_.launch(
        "Explorer.free",
        [held = std::make_shared<T>(std::move(value))](std::stop_token) mutable {
            held.reset();
            return true;
        },
        [](MainThreadTasks::Task, bool) {});
}

} // namespace kelvarin
