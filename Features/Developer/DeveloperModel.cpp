/*
 * Builds a developer report from the session's scan result on a background task, then narrows it
 * on demand: by age and moved paths, then by class, then by usage and project. Setters grow an
 * input counter before they announce derived changes, and the getters compare it with the one
 * their cached values were made under. Review, tool-check and inventory changes grow a second
 * counter, so the narrowed reports survive them. Sending an item to Review either builds its tool
 * objects in a task here or re-judges its folder matches under the current policy and hands them
 * to the store.
 */
#include "Features/Developer/DeveloperModel.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/ProjectActivityReader.h"
#include "Cleanup/ReviewItemBuilder.h"
#include "Features/Developer/ToolInventories.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Review/ToolChecks.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Features/Settings/SettingsStore.h"
#include "Features/Settings/StoredValues.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/RecentOpenFiles.h"
#include "Rules/DaySpan.h"
#include "Rules/MatchContext.h"
#include "Rules/UnicodeText.h"

#include <QLoggingCategory>

#include <algorithm>
#include <map>
#include <unordered_set>

namespace kelvarin {

Q_LOGGING_CATEGORY(developerLog, "kelvarin.developer")

namespace {

using Date = DeveloperModel::Date;

// No class means that derived() leaves out the class stage altogether. The switch has no default,
// so a compiler can warn when an enumerator is added; the last return covers values outside the
// enumeration.
std::optional<DeveloperClass> classOf(DeveloperFilter filter) {
    switch (filter) {
    case DeveloperFilter::all:
        return std::nullopt;
    case DeveloperFilter::safe:
        return DeveloperClass::safe;
    case DeveloperFilter::check:
        return DeveloperClass::check;
    case DeveloperFilter::keep:
        return DeveloperClass::keep;
    }
    return std::nullopt;
}

// Ages are fixed day counts, not calendar months. The 0 for any age is not used as a cutoff,
// because ageCutoff() returns none before it asks for the days.
std::int64_t daysOf(DeveloperAge age) {
    switch (age) {
    case DeveloperAge::any:
        return 0;
    case DeveloperAge::month:
        return 30;
    case DeveloperAge::quarter:
        return 90;
    case DeveloperAge::halfYear:
        return 180;
    }
    return 0;
}

// The project an entry belongs to: its project match's folder, else its project's name.
std::optional<std::string> projectKey(const DeveloperEntry& entry) {
    // The path is preferred because two folders can share a name. The picker's ids come from this
    // function too, which is what lets narrowed() compare its result with the chosen project.
    if (entry.match && entry.match->project)
        return entry.match->project->path;
    return entry.projectName;
}

// Usage is tested per item and the project per entry. An item without entries passes while no
// project is chosen, but falls out once one is.
DeveloperReport narrowed(const DeveloperReport& report, DeveloperUsage usage,
                         const std::optional<std::string>& project) {
    DeveloperReport result;
    // Left empty, it switches the usage test off.
    const std::optional<ProjectUsage> wanted =
        usage == DeveloperUsage::inactive ? std::optional(ProjectUsage::inactive)
        : usage == DeveloperUsage::inUse  ? std::optional(ProjectUsage::active)
                                          : std::nullopt;
    for (const DeveloperTool& tool : report.tools) {
        DeveloperTool kept{tool.ecosystem, {}, tool.needsPermission};
        for (const DeveloperItem& item : tool.items) {
            if (wanted && item.usage != wanted)
                continue;
            if (!project) {
                kept.items.push_back(item);
                continue;
            }
            // The source report is const and may be shared with the cached stages, so entries are
            // erased from a copy of the item.
            DeveloperItem copy = item;
            std::erase_if(copy.entries,
                          [&](const DeveloperEntry& entry) { return projectKey(entry) != project; });
            if (!copy.entries.empty())
                kept.items.push_back(std::move(copy));
        }
        // A tool left without items is dropped even when it has needsPermission set.
        if (!kept.items.empty())
            result.tools.push_back(std::move(kept));
    }
    return result;
}

// One log line in the form "rule: reason (detail)", with the brackets left out when there is no
// detail.
std::string rejectionText(const RejectedMatch& rejected) {
    std::string text = rejected.ruleID + ": " + std::string(name(rejected.reason.kind));
    if (!rejected.reason.detail.empty())
        text += " (" + rejected.reason.detail + ")";
    return text;
}

// The newlines keep neighbouring fields from running together: "ab" and "c" give another key than
// "a" and "bc". An object without an engine gets the same key as one whose engine is empty.
// reviewFacts() uses this both to fill its set and to look things up, so the two cannot drift
// apart.
std::string objectKey(const std::string& ruleID, const ToolObject& object) {
    return ruleID + '\n' + std::string(name(object.kind)) + '\n' + object.id + '\n' +
           object.engine().value_or("");
}

} // namespace

// Only entries with a project name are listed, and for those projectKey() has a value: the path or
// that very name. The map leaves one choice per key, however many entries share it.
std::vector<DeveloperProjectChoice> DeveloperProjectChoice::of(const DeveloperReport& report) {
    std::map<std::string, std::string> names; // key -> name, the last entry's name winning
    for (const DeveloperTool& tool : report.tools)
        for (const DeveloperItem& item : tool.items)
            for (const DeveloperEntry& entry : item.entries)
                if (entry.projectName)
                    names[*projectKey(entry)] = *entry.projectName;
    // Counts the distinct keys behind each name, not the entries. For /work/one/app and
    // /work/two/app, both named "app", the count is 2 and the titles become "app (one)" and "app
    // (two)".
    std::map<std::string, int> carriers;
    for (const auto& [key, projectName] : names)
        ++carriers[projectName];
    std::vector<DeveloperProjectChoice> choices;
    choices.reserve(names.size());
    for (const auto& [key, projectName] : names) {
        std::string title = projectName;
        // A key that is a bare name has no parent folder to show, so it keeps the plain title even
        // when the name is shared.
        if (carriers[projectName] > 1 && key.starts_with('/'))
            title += " (" + std::string(lastComponent(parentOf(key))) + ")";
        choices.push_back({key, std::move(title)});
    }
    // Titles can still be equal, and this sort does not keep equal elements in order; the unique
    // id settles ties, so the same report gives the same list.
    std::ranges::sort(choices, [](const DeveloperProjectChoice& a, const DeveloperProjectChoice& b) {
        const int order = UnicodeText::compareNames(a.title, b.title);
        return order != 0 ? order < 0 : a.id < b.id;
    });
    return choices;
}

// What the inputs give, kept until one of them changes or the age's cutoff passes an entry's date.
struct DeveloperModel::Derived {
    // The value of inputs_ these were made under; any other value makes them stale.
    std::uint64_t inputs = 0;
    std::optional<Date> cutoff;
    // The earliest activity at or after the cutoff: the cutoff moves with the clock, but what it
    // keeps changes only once it passes this date.
    Date nextChange = Date::max();
    // A stage with nothing to cut passes its input pointer on, so `age` may be the model's own
    // report and `visible` may be `age`. Equal pointers therefore mean that nothing was narrowed
    // in between, which ageFilteredTools() relies on.
    std::shared_ptr<const DeveloperReport> age;
    std::shared_ptr<const DeveloperReport> visible;
    bool hasMoved = false;
    // The strips made so far, by the tool and scan date they were made for: going back to a tool
    // of a thousand projects finds its strip made.
    std::map<std::pair<std::optional<std::string>, std::optional<Date>>, DeveloperStrip> strips;
    // The shown tools and their states, for the Review inputs they were made for; the tools alone
    // for the inventories' revision they hold, as a Review change leaves them as they are.
    std::optional<std::uint64_t> reviewInputs;
    // Kept apart from reviewInputs so that a change of the Review list remakes the states but not
    // the list of tools, whose holders compare it by identity.
    std::optional<int> shownInventories;
    SharedList<DeveloperTool> shown;
    // Runs parallel to `shown`: states[t][i] belongs to item i of tool t.
    std::vector<std::vector<DeveloperReviewState>> states;
    // The age-filtered tools with their inventories, for the Review inputs they were made for.
    std::optional<std::uint64_t> ageReviewInputs;
    // Stays empty when nothing narrows the age-filtered report further, as the list is then taken
    // from shownTools().
    std::optional<int> ageInventories;
    SharedList<DeveloperTool> ageShown;
};

DeveloperModel::DeveloperModel(ScanSession& session, ReviewStore& review, SettingsStore& settings,
                               ToolChecks& checks, ToolInventories& inventories, Dependencies dependencies,
                               QObject* parent)
    : QObject(parent), session_(session), review_(review), settings_(settings), checks_(checks),
      inventories_(inventories), deps_(std::move(dependencies)) {
    connect(&session_, &ScanSession::phaseChanged, this, &DeveloperModel::screenStateChanged);
    // The strip is told as of the last scan.
    connect(&session_, &ScanSession::datesChanged, this, &DeveloperModel::derivedChanged);
    // The facts are dropped before the signal goes out, so a slot that reads a Review state at
    // once gathers them from the new list. Tool checks and inventories do not feed the facts and
    // are connected without this step.
    const auto listChanged = [this] {
        facts_.reset();
        reviewInputsChanged();
    };
    connect(&review_, &ReviewStore::listChanged, this, listChanged);
    connect(&review_, &ReviewStore::addingChanged, this, listChanged);
    connect(&checks_, &ToolChecks::statesChanged, this, &DeveloperModel::reviewInputsChanged);
    connect(&inventories_, &ToolInventories::statesChanged, this, &DeveloperModel::reviewInputsChanged);
}

// Defined here because Derived is incomplete in the header, and destroying the unique_ptr to it
// needs the full type.
DeveloperModel::~DeveloperModel() = default;

// Stopping ends the two connections but not a build under way: its report is still taken over if
// the revision matches, and no further build follows. The early return keeps a repeated start from
// connecting twice.
void DeveloperModel::setRunning(bool running) {
    if (running == running_)
        return;
    running_ = running;
    Q_EMIT runningChanged();
    disconnect(revisionConnection_);
    disconnect(movedConnection_);
    if (!running_)
        return;
    revisionConnection_ =
        connect(&session_, &ScanSession::revisionChanged, this, &DeveloperModel::requestRefresh);
    // Copied in once by hand, since changes made while the section was stopped did not reach this
    // model.
    setMovedPaths(review_.movedPaths());
    movedConnection_ = connect(&review_, &ReviewStore::movedPathsChanged, this,
                               [this] { setMovedPaths(review_.movedPaths()); });
    // Catches up with revisions missed while stopped; if the shown one is still current, refresh()
    // ends without a build.
    requestRefresh();
}

// Serial: a revision during a build gives exactly one more refresh after it.
void DeveloperModel::requestRefresh() {
    // running_ is tested first, so a request made while stopped does not mark a refresh as begun.
    if (running_ && refreshes_.begin())
        refresh();
}

// Must be reached on each way out of refresh(), the two early returns as well as the task's
// completion; otherwise the refresh would stay marked as running and later requests would wait on
// it.
void DeveloperModel::finishRefresh() {
    if (refreshes_.end())
        requestRefresh();
}

void DeveloperModel::refresh() {
    // Taken before the build starts, so the completion can tell whether the session has moved on
    // meanwhile.
    const int revision = session_.revision();
    if (revision == shownRevision_) {
        finishRefresh();
        return;
    }
    const auto& result = session_.result();
    // Without a result there is nothing to build: the old report is cleared and the revision still
    // counts as shown, so the same empty state is not handled again.
    if (!result) {
        setReport(nullptr);
        shownRevision_ = revision;
        finishRefresh();
        return;
    }
    struct Built {
        DeveloperReport report;
        std::int64_t milliseconds = 0;
    };
    // Copies: the build shares nothing the session may replace meanwhile.
    tasks_.launch(
        "Developer.report",
        [tree = std::make_shared<const ScanTree>(result->tree),
         rules = std::make_shared<const RuleSet>(session_.rules().filtered(RuleModule::developer)),
         context = session_.matchContext(), inaccessible = result->inaccessible](std::stop_token) {
            // The steady clock measures elapsed time even if the system time is set during the
            // build.
            const auto started = std::chrono::steady_clock::now();
            Built built{DeveloperReport::build(*tree, *rules, context, inaccessible), 0};
            built.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - started)
                                     .count();
            return built;
        },
        [this, revision](MainThreadTasks::Task, Built built) {
            // A newer revision came meanwhile: its own build follows.
            if (session_.revision() == revision) {
                // Counted before the report is moved into setReport() below.
                std::size_t items = 0;
                for (const DeveloperTool& tool : built.report.tools)
                    items += tool.items.size();
                qCInfo(developerLog) << "report built:" << built.report.tools.size() << "tools," << items
                                     << "items," << built.milliseconds << "ms";
                ++buildCount_;
                setReport(std::make_shared<const DeveloperReport>(std::move(built.report)));
                // Set only when the report was taken over. After an outdated build it keeps its
                // old value, so the refresh that follows sees a difference and builds.
                shownRevision_ = revision;
            }
            finishRefresh();
        });
}

// ---- Observed values ----

void DeveloperModel::inputsChanged() {
    // The counter grows before the signal, so a slot that reads a derived value straight away gets
    // a fresh one. The Review states hang on the visible tools and become stale with them.
    ++inputs_;
    Q_EMIT derivedChanged();
    reviewInputsChanged();
}

void DeveloperModel::reviewInputsChanged() {
    ++reviewInputs_;
    Q_EMIT reviewStatesChanged();
}

// The setters of the narrowing choices share one pattern: leave on an equal value, store, emit the
// value's own signal, then call inputsChanged(). The counter grows in that last call, so
// derivedChanged is the signal on which to read derived values.
void DeveloperModel::setFilter(DeveloperFilter filter) {
    if (filter == filter_)
        return;
    filter_ = filter;
    Q_EMIT filterChanged();
    inputsChanged();
}

void DeveloperModel::setAge(DeveloperAge age) {
    if (age == age_)
        return;
    age_ = age;
    Q_EMIT ageChanged();
    inputsChanged();
}

void DeveloperModel::setUsage(DeveloperUsage usage) {
    if (usage == usage_)
        return;
    usage_ = usage;
    Q_EMIT usageChanged();
    inputsChanged();
}

void DeveloperModel::setProject(std::optional<std::string> project) {
    if (project == project_)
        return;
    project_ = std::move(project);
    Q_EMIT projectChanged();
    inputsChanged();
}

// The selection is not an input of derived(): it picks among tools already made. So the counter
// stays, and derivedChanged goes out just to have the selected tool and its strip read again.
void DeveloperModel::setSelection(std::optional<std::string> selection) {
    if (selection == selection_)
        return;
    selection_ = std::move(selection);
    Q_EMIT selectionChanged();
    Q_EMIT derivedChanged();
}

void DeveloperModel::setArrival(std::optional<std::string> arrival) {
    if (arrival == arrival_)
        return;
    arrival_ = std::move(arrival);
    Q_EMIT arrivalChanged();
}

// Moved paths are cut in the age stage and also decide hasMovedEntries(), so a real change remakes
// the derived values; an equal set costs nothing.
void DeveloperModel::setMovedPaths(std::set<std::string> paths) {
    if (paths == movedPaths_)
        return;
    movedPaths_ = std::move(paths);
    Q_EMIT movedPathsChanged();
    inputsChanged();
}

void DeveloperModel::setReport(std::shared_ptr<const DeveloperReport> report) {
    // Two reports are compared by content; if either is missing, by pointer, so two missing ones
    // count as the same and a missing one differs from any report.
    const bool same = report && report_ ? *report == *report_ : report == report_;
    // An equal report still brings its own tree, which sending builds from.
    report_ = std::move(report);
    if (same)
        return;
    // Taken from the full report, so the picker keeps its projects whatever the other choices
    // hide. Set before the signals, so their slots see choices that match the new report.
    choices_ = report_ ? DeveloperProjectChoice::of(*report_) : std::vector<DeveloperProjectChoice>{};
    Q_EMIT reportChanged();
    Q_EMIT screenStateChanged();
    inputsChanged();
    // A chosen project that is gone from the report would leave every list empty with no such
    // choice in the picker, so it is cleared. With no report there are no choices, and it is
    // cleared too.
    if (project_ &&
        std::ranges::none_of(choices_, [&](const auto& choice) { return choice.id == *project_; }))
        setProject(std::nullopt);
}

// ---- Derived values ----

DeveloperModel::Screen DeveloperModel::screenState() const {
    // A running or failed scan wins over a report still held from before. Without a report, idle
    // means that no scan has run, and any other phase that the build is still to come.
    const ScanSession::Phase phase = session_.phase();
    if (phase == ScanSession::Phase::scanning)
        return Screen::scanning;
    if (phase == ScanSession::Phase::failed)
        return Screen::failed;
    if (report_)
        return report_->tools.empty() ? Screen::empty : Screen::tools;
    return phase == ScanSession::Phase::idle ? Screen::idle : Screen::building;
}

std::optional<Date> DeveloperModel::ageCutoff() const {
    if (age_ == DeveloperAge::any)
        return std::nullopt;
    return DaySpan::minusDays(deps_.now(), daysOf(age_));
}

const DeveloperModel::Derived& DeveloperModel::derived() const {
    const std::optional<Date> cutoff = ageCutoff();
    // Values are reused while the cutoff lies between the one they were made for and nextChange.
    // With a 30-day age on day 130 the cutoff is day 100; if the nearest later activity is day
    // 103, they hold until day 133, when that entry starts to be old enough. A clock set back also
    // makes them anew. Comparing has_value() first keeps the dereferences valid.
    if (derived_ && derived_->inputs == inputs_ && derived_->cutoff.has_value() == cutoff.has_value() &&
        (!cutoff || (*derived_->cutoff <= *cutoff && *cutoff <= derived_->nextChange)))
        return *derived_;
    auto made = std::make_unique<Derived>();
    made->inputs = inputs_;
    made->cutoff = cutoff;
    // Entries older than the cutoff stay older as time goes on, so only those at or after it can
    // change the outcome. With none of these, nextChange stays at its maximum and the clock alone
    // never makes the values stale.
    if (cutoff && report_)
        for (const DeveloperTool& tool : report_->tools)
            for (const DeveloperItem& item : tool.items)
                for (const DeveloperEntry& entry : item.entries)
                    if (entry.activity() >= *cutoff)
                        made->nextChange = std::min(made->nextChange, entry.activity());
    // Stands in for a missing report, so `age` and `visible` are never null and the getters can
    // dereference them.
    static const auto empty = std::make_shared<const DeveloperReport>();
    if (!report_)
        made->age = empty;
    else if (!cutoff && movedPaths_.empty())
        made->age = report_;
    else
        made->age = std::make_shared<const DeveloperReport>(
            DeveloperReport::derive(std::nullopt, cutoff, movedPaths_, report_->tools));
    // The class stage starts from the age stage's tools, so it passes no cutoff and no moved
    // paths: both have been applied.
    std::shared_ptr<const DeveloperReport> classed = made->age;
    if (const auto kind = classOf(filter_))
        classed = std::make_shared<const DeveloperReport>(
            DeveloperReport::derive(kind, std::nullopt, {}, classed->tools));
    if (!project_ && usage_ == DeveloperUsage::all)
        made->visible = classed;
    else
        made->visible = std::make_shared<const DeveloperReport>(narrowed(*classed, usage_, project_));
    // Searches the full report, as the moved entries have already been cut from the age stage.
    if (report_ && !movedPaths_.empty())
        for (const DeveloperTool& tool : report_->tools)
            for (const DeveloperItem& item : tool.items)
                for (const DeveloperEntry& entry : item.entries)
                    made->hasMoved = made->hasMoved || movedPaths_.contains(entry.path);
    // The strips come from the visible tools alone: an inventory or a Review change keeps them.
    if (derived_ && derived_->visible == made->visible)
        made->strips = std::move(derived_->strips);
    if (derived_) {
        // What callers hold of the values made before stays valid until the event loop turns:
        // with an age filter the cutoff moves with the clock, so two reads within one change can
        // each make the values anew.
        if (retired_.empty())
            QMetaObject::invokeMethod(
                const_cast<DeveloperModel*>(this), [this] { retired_.clear(); }, Qt::QueuedConnection);
        // One queued call clears the whole list, so it is posted only when the list was empty
        // before this push. The model is the call's context, so the call is dropped if the model
        // is destroyed first.
        retired_.push_back(std::move(derived_));
    }
    derived_ = std::move(made);
    return *derived_;
}

const DeveloperReport& DeveloperModel::ageFilteredReport() const {
    return *derived().age;
}

// The reference points into the cached values, so it may be held within one turn of the event loop
// but not stored beyond it.
const DeveloperReport& DeveloperModel::visibleReport() const {
    return *derived().visible;
}

bool DeveloperModel::hasMovedEntries() const {
    return derived().hasMoved;
}

const DeveloperTool* DeveloperModel::selectedTool() const {
    const auto& tools = visibleReport().tools;
    if (tools.empty())
        return nullptr;
    // A selection the narrowing hides is not cleared: the first visible tool stands in for it, and
    // the selected one comes back once a filter lets it through.
    const auto found = std::ranges::find_if(
        tools, [&](const DeveloperTool& tool) { return selection_ && tool.ecosystem == *selection_; });
    return found != tools.end() ? &*found : &tools.front();
}

const std::vector<DeveloperProjectChoice>& DeveloperModel::projectChoices() const {
    return choices_;
}

const DeveloperStrip& DeveloperModel::strip() const {
    // The tool first: finding it brings the derived values up to date, and the strips are theirs.
    const DeveloperTool* tool = selectedTool();
    const auto key = std::pair(tool ? std::optional(tool->ecosystem) : std::nullopt, session_.lastScan());
    auto found = derived_->strips.find(key);
    // Made on first request. Without a tool or a scan date an empty strip is stored under that
    // key. A map keeps its elements in place, so strips handed out earlier stay valid when another
    // is added.
    if (found == derived_->strips.end())
        found = derived_->strips
                    .emplace(key,
                             tool && key.second ? DeveloperStrip(tool->items, *key.second) : DeveloperStrip())
                    .first;
    return found->second;
}

// ---- The inactivity policy ----

void DeveloperModel::applyPolicy(InactivityPolicy policy) {
    // Rebuilt from its parts with the current time instead of being passed on as edited. The model
    // keeps no policy of its own; each edit starts from the session's.
    settings_.changePolicy(InactivityPolicy::make(deps_.now(), policy.days, std::move(policy.keepActive),
                                                  std::move(policy.ignored)));
}

// The defaults keep paths as text: a path that is not UTF-8 would be gone at the next launch while
// the window claimed it, so such a choice is not made at all.
void DeveloperModel::changePolicy(const std::function<void(InactivityPolicy&)>& change,
                                  const std::string& path) {
    if (!storableText(path)) {
        // Percent-encoding makes the bytes printable in the log; "/" is left as it is so the path
        // stays readable.
        qCInfo(developerLog) << "a project whose path is not UTF-8 cannot be kept in the settings:"
                             << QByteArray::fromStdString(path).toPercentEncoding("/");
        return;
    }
    InactivityPolicy policy = session_.projectPolicy();
    change(policy);
    applyPolicy(std::move(policy));
}

void DeveloperModel::keepActive(const std::string& path, std::int64_t days, bool forEver) {
    // Subtracting a negative number of days gives a date ahead: 90 days means now plus 90. For
    // ever is the largest date, and `days` is then ignored.
    const Date until = forEver ? Date::max() : DaySpan::minusDays(deps_.now(), -days);
    changePolicy([&](InactivityPolicy& policy) { policy.keepActive[path] = until; }, path);
}

void DeveloperModel::ignore(const std::string& path) {
    changePolicy(
        [&](InactivityPolicy& policy) {
            // Ignoring a folder twice leaves one entry in the list.
            if (std::ranges::find(policy.ignored, path) == policy.ignored.end())
                policy.ignored.push_back(path);
            // Ignoring takes the place of an earlier keep-active date for the same folder.
            policy.keepActive.erase(path);
        },
        path);
}

// Skips the UTF-8 test of changePolicy(), as removing a path puts no new text into the settings.
void DeveloperModel::unignore(const std::string& path) {
    InactivityPolicy policy = session_.projectPolicy();
    std::erase(policy.ignored, path);
    applyPolicy(std::move(policy));
}

// ---- Review ----

const DeveloperReviewFacts& DeveloperModel::reviewFacts() const {
    if (facts_)
        return *facts_;
    // Gathered once per change of the list: the store's own tests walk it on every call.
    auto paths = std::make_shared<std::unordered_set<std::string>>();
    auto objects = std::make_shared<std::unordered_set<std::string>>();
    // Items without a tool object, and simulator devices and test sets, are found by path. Other
    // tool objects are found only by rule and object, so their path does not mark a folder as
    // listed. A simulator item with a rule goes into both sets.
    for (const ReviewItem& item : review_.list().items) {
        const auto& object = item.toolObject;
        if (!object || object->kind == ToolObjectKind::simulatorDevice ||
            object->kind == ToolObjectKind::simulatorTestSet)
            paths->insert(item.path());
        if (object && item.ruleID)
            objects->insert(objectKey(*item.ruleID, *object));
    }
    // The lookups own their sets through shared pointers, so a copy of the facts keeps working
    // after facts_ is reset. What is being added is read once here, which is why addingChanged
    // resets the facts too.
    facts_ = DeveloperReviewFacts{[paths](const std::string& path) { return paths->contains(path); },
                                  [objects](const std::string& ruleID, const ToolObject& object) {
                                      return objects->contains(objectKey(ruleID, object));
                                  },
                                  review_.adding()};
    return *facts_;
}

DeveloperReviewState DeveloperModel::reviewState(const DeveloperItem& item) const {
    return DeveloperReview::reviewState(item, reviewFacts(), checks_.states());
}

const SharedList<DeveloperTool>& DeveloperModel::shownTools() const {
    // `d` and *derived_ are the same object: the writes below go through the mutable pointer and
    // show through `d`. Nothing in between calls derived(), which could put another object in its
    // place.
    const Derived& d = derived();
    if (d.reviewInputs != reviewInputs_) {
        // Attaching inventories copies every visible tool, so it is done only for a new inventory
        // revision or freshly made derived values.
        if (d.shownInventories != inventories_.revision()) {
            const auto& states = inventories_.states();
            const auto& tools = d.visible->tools;
            std::vector<DeveloperTool> shown;
            shown.reserve(tools.size());
            for (const DeveloperTool& tool : tools)
                shown.push_back(states.empty() ? tool : tool.attachingInventories(states));
            derived_->shown = std::move(shown);
            derived_->shownInventories = inventories_.revision();
        }
        derived_->states.clear();
        // States are judged on the tools with inventories attached, not on the bare visible ones,
        // so they match the items that are shown.
        for (const DeveloperTool& tool : derived_->shown) {
            std::vector<DeveloperReviewState> itemStates;
            itemStates.reserve(tool.items.size());
            for (const DeveloperItem& item : tool.items)
                itemStates.push_back(reviewState(item));
            derived_->states.push_back(std::move(itemStates));
        }
        derived_->reviewInputs = reviewInputs_;
    }
    return d.shown;
}

const SharedList<DeveloperTool>& DeveloperModel::ageFilteredTools() const {
    const Derived& d = derived();
    if (d.ageReviewInputs != reviewInputs_) {
        // With nothing narrowed beyond age, the list is the same as the shown one and is taken
        // over instead of attaching the inventories a second time.
        if (d.age == d.visible) {
            derived_->ageShown = shownTools();
        } else if (d.ageInventories != inventories_.revision()) {
            const auto& states = inventories_.states();
            std::vector<DeveloperTool> tools;
            tools.reserve(d.age->tools.size());
            for (const DeveloperTool& tool : d.age->tools)
                tools.push_back(states.empty() ? tool : tool.attachingInventories(states));
            derived_->ageShown = std::move(tools);
            derived_->ageInventories = inventories_.revision();
        }
        derived_->ageReviewInputs = reviewInputs_;
    }
    return d.ageShown;
}

const std::vector<std::vector<DeveloperReviewState>>& DeveloperModel::shownReviewStates() const {
    (void)shownTools();
    // Read from derived_ directly: going through derived() would read the clock again and could
    // make new values whose states are not filled yet.
    return derived_->states;
}

double DeveloperModel::scanDate() const {
    // Before the first scan the current time stands in for the scan date.
    return ItemDate::fromTimePoint(session_.lastScan().value_or(deps_.now()));
}

namespace {

// Why an anchored item offers none of its objects: the tool view only shows them, its tool says
// they are in use, or they are in Review already.
ReviewAddOutcome heldBackObjects(const DeveloperItem& item, const DeveloperItem::HeldInReview& held) {
    ReviewAddOutcome outcome;
    const std::string path = item.anchor ? item.anchor->path : std::string();
    const auto reject = [&](RejectedMatch::Reason::Kind kind) {
        outcome.built.rejected.push_back(RejectedMatch{item.rule->id, path, RejectedMatch::Reason::of(kind)});
    };
    // The rule bars the item as a whole, so a single rejection is given instead of one per object.
    if (item.rule->risk == Risk::protected_ || item.rule->action != RuleAction::toolCommand) {
        reject(RejectedMatch::Reason::Kind::analysisOnly);
        return outcome;
    }
    // Being in use comes first: an object that is both blocked and listed counts as in use. With
    // three objects, one blocked and two listed, the outcome holds one rejection and alreadyListed
    // is 2.
    for (const DeveloperObject& object : item.objects)
        if (object.blocked)
            reject(RejectedMatch::Reason::Kind::inUse);
        else if (held && held(item.rule->id, object.object))
            ++outcome.alreadyListed;
    return outcome;
}

} // namespace

// True means that work was started, not that anything got into Review; what came of it is reported
// later through `refused`, which may be empty.
bool DeveloperModel::sendToReview(const DeveloperItem& item, std::function<void(const QString&)> refused) {
    // Refers to `refused` instead of copying it, so it may be called only before `refused` is
    // moved into a completion below.
    const auto tell = [&refused](const ReviewAddOutcome& outcome) {
        if (const QString text = outcome.refusal(); refused && !text.isEmpty())
            refused(text);
    };
    if (item.isAnchored()) {
        std::vector<ToolObject> objects = item.offerableObjects(reviewFacts().holdsToolObject);
        if (objects.empty()) {
            tell(heldBackObjects(item, reviewFacts().holdsToolObject));
            return false;
        }
        // One reader is shared by all objects of this send, so a snapshot less than 2 seconds old
        // serves the next object too.
        auto openFiles = std::make_shared<RecentOpenFiles>(deps_.openFiles, 2.0);
        // Gathered on the main thread and moved into the task, with the clock copied out of deps_,
        // so the build does not touch the model.
        ReviewItemBuilder builder{
            ModuleID::developer,
            scanDate(),
            review_.ignoredFolders(),
            FileIdentityReader{},
            UsageReader{ProjectActivityReader{},
                        [openFiles] { return openFiles->current(RecentOpenFiles::Clock::now()); }},
            [now = deps_.now] { return ItemDate::fromTimePoint(now()); }};
        using Built = std::pair<std::vector<ReviewItem>, std::vector<RejectedMatch>>;
        tasks_.launch(
            "Developer.toolItems",
            [builder = std::move(builder), objects = std::move(objects), rule = item.rule,
             path = item.anchor->path](std::stop_token) {
                Built built;
                for (const ToolObject& object : objects) {
                    // Gives either the item or the reason for its rejection; one rejected object
                    // does not stop the others.
                    auto made = builder.toolItem(object, *rule, path);
                    if (made)
                        built.first.push_back(std::move(*made));
                    else
                        built.second.push_back(std::move(made.error()));
                }
                return built;
            },
            [this, rule = item.rule, refused = std::move(refused)](MainThreadTasks::Task, Built built) {
                for (const RejectedMatch& rejected : built.second)
                    qCInfo(developerLog) << "not sent to Review:" << rejectionText(rejected).c_str();
                // The store is asked only if something was built. This comes before the outcome
                // below, which moves the same items away.
                const ReviewList::AddResult listed =
                    built.first.empty() ? ReviewList::AddResult{} : review_.add(built.first, {*rule});
                const QString text =
                    ReviewAddOutcome::of({std::move(built.first), std::move(built.second)}, listed).refusal();
                if (refused && !text.isEmpty())
                    refused(text);
            });
        return true;
    }
    // Matches name nodes of the report's tree, so without the tree there are no paths to send.
    if (!report_ || !report_->tree)
        return false;
    auto send = DeveloperReview::matchesToSend(item, checks_.states());
    ReviewAddOutcome heldBack;
    // The report judged its projects under the policy it was built with; until the next build
    // arrives, a project kept active, ignored or in use under a longer threshold since must not go.
    std::vector<RuleMatch> matches;
    matches.reserve(send.matches.size());
    MatchContext context;
    context.policy = session_.projectPolicy();
    // Judged as of the scan, not as of now, since the last activity is what that scan found.
    context.asOf = session_.lastScan().value_or(deps_.now());
    for (RuleMatch& match : send.matches) {
        if (match.project) {
            // The context holds the fact of one match at a time, so each is judged by its own
            // project. Matches without a project skip this test and go through.
            context.facts.byCandidate.clear();
            context.facts.byCandidate.emplace(
                match.node, ProjectFact{match.project->folder, match.project->path, match.project->marker,
                                        match.project->lastActivity});
            // Judges the same last activity under the current policy. A project quiet for 100 days
            // was inactive under a 90-day threshold; if that has been raised to 180 since, the
            // match is held back here although the report still calls it inactive.
            match.project = context.projectMatch(match.node);
            if (!match.project || match.project->usage != ProjectUsage::inactive) {
                heldBack.built.rejected.push_back(RejectedMatch{
                    match.rule->id, report_->tree->path(match.node),
                    RejectedMatch::Reason::of(RejectedMatch::Reason::Kind::projectNotInactive)});
                continue;
            }
        }
        matches.push_back(std::move(match));
    }
    send.matches = std::move(matches);
    // Nothing is left for the store to answer, so the reasons are told at once.
    if (send.matches.empty()) {
        tell(heldBack);
        return false;
    }
    review_.addMatches(
        std::move(send.matches), *report_->tree, scanDate(), ModuleID::developer, std::move(send.objects),
        [heldBack = std::move(heldBack), refused = std::move(refused)](const ReviewAddOutcome& answer) {
            for (const RejectedMatch& rejected : answer.built.rejected)
                qCInfo(developerLog) << "not sent to Review:" << rejectionText(rejected).c_str();
            // The captured outcome is const inside the lambda, so it is copied before the store's
            // answer is joined to it; the refusal then covers both what was held back here and
            // what the store turned down.
            ReviewAddOutcome outcome = heldBack;
            outcome.join(answer);
            if (const QString text = outcome.refusal(); refused && !text.isEmpty())
                refused(text);
        });
    return true;
}

void DeveloperModel::loadToolStates(const std::vector<DeveloperTool>* tools, ToolChecks& checks,
                                    ToolInventories& inventories) {
    if (!tools)
        return;
    for (const DeveloperTool& tool : *tools)
        for (const DeveloperItem& item : tool.items) {
            // Checks are for tool-command rules that act on folders; an anchored item offers its
            // objects instead, which come from sendToReview()'s other branch.
            if (item.rule->action != RuleAction::toolCommand || item.isAnchored())
                continue;
            for (const DeveloperEntry& entry : item.entries)
                if (entry.match)
                    checks.check(item.rule->id, entry.path, std::nullopt);
        }
    // Asked for all the tools given, whatever their rules' actions.
    inventories.loadMissing(*tools);
}

void DeveloperModel::loadToolStates() {
    // Uses the full report, not the visible tools, so changing a filter later needs no new load.
    loadToolStates(report_ ? &report_->tools : nullptr, checks_, inventories_);
}

} // namespace kelvarin
