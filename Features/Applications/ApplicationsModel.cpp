/*
 * Finds the installed apps, measures what each has on disk from the latest scan, sends uninstall
 * plans to Review and shows what came of them. Discovery, measuring, planning and tool queries run
 * as tasks on copies of the data, and their handlers then update the members without locks.
 * Changes to what the list shows end in publish(), which rebuilds the rows and emits rowsChanged.
 * Footprints count while shownRevision_ equals the session's revision; trashed_ and goneTools_ lie
 * over them for what has left the disk since.
 */
#include "Features/Applications/ApplicationsModel.h"

#include "Features/Applications/RunningAppMarkers.h"
#include "Features/HUD/AppIconRegistry.h"
#include "Features/HUD/FileIconProvider.h"
#include "Features/Resources/AppFormat.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/RelativeDates.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/ReviewReveal.h"
#include "Features/ScanSessions/ScanSession.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "Integrations/FlatpakReader.h"
#include "Integrations/ProcessCommandRunner.h"
#include "Rules/AppCatalog.h"
#include "Rules/LinuxFootprintRules.h"
#include "Rules/ToolObjectID.h"

#include <QLocale>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <utility>

namespace kelvarin {

namespace {

// Bytes that are not valid UTF-8 turn into replacement characters, so the result is for display; a
// path that has to be found again travels as its pathKey().
QString shown(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString homeAbbreviated(const std::string& path) {
    static const std::string home = FileSystemEnvironment::homeFolder();
    // The slash keeps /home/ab from passing as a folder inside /home/a. An empty home is ruled out
    // first, or the prefix would be a bare slash and match every absolute path.
    if (!home.empty() && (path == home || path.starts_with(home + "/")))
        return u'~' + shown(path.substr(home.size()));
    return shown(path);
}

QVariantMap tagMap(TagKind kind) {
    const TagAppearance look = AppVisuals::appearance(kind);
    return {{"symbol", look.symbol}, {"label", look.label}, {"color", look.color}, {"help", look.help}};
}

} // namespace

// The closures own or share what they capture, because the model copies them into tasks that run
// long after this function has returned.
ApplicationsModel::Dependencies ApplicationsModel::productionDependencies() {
    auto catalog = std::make_shared<const AppCatalog>(
        defaultAppCatalog(FlatpakReader::standard(std::make_shared<ProcessCommandRunner>())));
    Dependencies deps;
    deps.discover = [catalog] { return catalog->discover(); };
    deps.readDropped = [catalog](const std::string& path) {
        // The user's when it lies in the home, however the dropped path reached it.
        auto app = catalog->readApp(path, InstalledApp::Source::dropped);
        const std::string& home = catalog->places.home;
        if (app && !home.empty() && app->path.starts_with(home + "/"))
            app->source = InstalledApp::Source::user;
        return app;
    };
    // No reader, or a ref that does not parse, answers with no size instead of zero, so the app
    // goes on counting as unmeasured.
    deps.bundleSize = [reader = FlatpakReader::standard(std::make_shared<ProcessCommandRunner>())](
                          const InstalledApp& app) -> std::optional<std::int64_t> {
        const auto row = FlatpakRow::ofRef(app.ref, app.flatpakInstallation);
        return reader && row ? reader->installedBytes(*row) : std::nullopt;
    };
    deps.runningMarkers = [](const std::vector<InstalledApp>& apps) {
        return runningAppMarkers("/proc", apps);
    };
    // The owners of the running programs change only with the running set, the apps or dpkg's
    // database: a refresh with none changed answers as the last one did instead of reading every
    // package's file list again.
    struct PackageMemo {
        std::mutex mutex;
        std::set<std::string> markers;
        std::vector<std::string> apps;
        std::optional<std::array<std::int64_t, 5>> stamp;
        std::set<std::string> found;
    };
    deps.packageMarkers = [admin = catalog->places.dpkgAdmin, memo = std::make_shared<PackageMemo>()](
                              const std::set<std::string>& markers, const std::vector<InstalledApp>& apps) {
        // The state of dpkg's database in five numbers: time and size of the status file, and the
        // time of the info folder, which moves when files are added to it or taken away. If either
        // cannot be read there is no stamp, and then the memo is not used.
        const auto stamp = [&]() -> std::optional<std::array<std::int64_t, 5>> {
            struct stat status {};
            struct stat info {};
            if (::stat((admin + "/status").c_str(), &status) != 0 ||
                ::stat((admin + "/info").c_str(), &info) != 0)
                return std::nullopt;
            return std::array<std::int64_t, 5>{status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_size,
                                               info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
        }();
        std::vector<std::string> packaged;
        // Packaged apps alone enter the comparison, so one of another kind coming or going keeps
        // the memo valid. The null byte cannot occur in a path and keeps the two parts apart:
        // without it, "a" with "bc" and "ab" with "c" would look the same.
        for (const InstalledApp& app : apps)
            if (app.kind == AppSourceKind::package || app.kind == AppSourceKind::basePackage)
                packaged.push_back(app.path + '\0' + app.bundleID.value_or(std::string()));
        // Held through the read below, so a second caller waits and, if it asks the same, is
        // answered from the memo.
        std::lock_guard lock(memo->mutex);
        // Two missing stamps compare as equal, so the stamp must exist before it may vouch for the
        // memo.
        if (stamp && memo->stamp == stamp && memo->markers == markers && memo->apps == packaged)
            return memo->found;
        // The stamp was taken before this read. A database that changes meanwhile no longer
        // matches it, and the next refresh reads again.
        memo->found = packageAppMarkers(markers, apps, admin);
        memo->stamp = stamp;
        memo->markers = markers;
        memo->apps = std::move(packaged);
        return memo->found;
    };
    deps.listedFlatpakRefs = []() -> std::optional<std::set<std::string>> {
        // No answer and an empty set mean different things to recheckTools(): without an answer
        // nothing changes, while an empty set says that each app it waits for has been removed.
        const auto reader = FlatpakReader::standard(std::make_shared<ProcessCommandRunner>());
        const auto answer = reader ? reader->read() : std::nullopt;
        if (!answer)
            return std::nullopt;
        std::set<std::string> refs;
        // System rows are left out, so a system-wide copy of the same ref does not make a removed
        // user app look installed.
        for (const FlatpakRow& row : answer->rows)
            if (row.isUser())
                refs.insert(row.ref());
        return refs;
    };
    deps.removal = AppRemoval::current();
    deps.programPlaces = [search = programSearchPath(),
                          admin = catalog->places.dpkgAdmin](const std::vector<InstalledApp>& apps) {
        return programPlaces(apps, search, admin);
    };
    deps.reveal = [](const std::vector<std::string>& paths) { ReviewReveal::shared().reveal(paths); };
    return deps;
}

ApplicationsModel::ApplicationsModel(ScanSession& session, ApplicationsReview* review,
                                     Dependencies dependencies, QObject* parent)
    : QObject(parent), session_(session), review_(review), deps_(std::move(dependencies)),
      rowList_(RowListModel::of<ApplicationRowRole>(this)) {
    // A new revision makes the footprints out of date at once. While the model is not running they
    // are not measured again; publish() then shows the rows without sizes until setRunning(true)
    // catches up.
    connect(&session_, &ScanSession::revisionChanged, this, [this] {
        if (running_)
            loadFootprints(session_.revision());
        publish();
    });
    connect(&session_, &ScanSession::resultChanged, this, &ApplicationsModel::publish);
    // These change the summary's numbers during a scan but no row, so the list is not rebuilt for
    // them.
    for (const auto changed :
         {&ScanSession::countersChanged, &ScanSession::phaseChanged, &ScanSession::volumeChanged})
        connect(&session_, changed, this, &ApplicationsModel::summaryChanged);
    // The summary reads the total and count that publish() sets, so it has to be announced
    // together with the rows.
    connect(this, &ApplicationsModel::rowsChanged, this, &ApplicationsModel::summaryChanged);
    if (review_) {
        // Takes in what Review has already moved, so the first rows are right without waiting for
        // a change.
        rebuildMoved();
        review_->watch(this, [this] { reviewChanged(); });
    }
}

void ApplicationsModel::reviewChanged() {
    // Footprints still describe the tree before the move: keep the moved apps' as they are now.
    const std::set<std::string>& moved = review_->movedPaths();
    // Footprints of another revision are not copied: they may not describe the disk as it was just
    // before the move.
    if (!moved.empty() && hasCurrentFootprints()) {
        for (const auto& [appPath, footprint] : footprints_) {
            for (const FootprintItem& item : footprint.items) {
                if (!moved.contains(item.path))
                    continue;
                // The footprint is copied at the first moved item of an app. Later moves add their
                // paths to the same entry and leave the copy alone, so it keeps showing the app as
                // it was when whole.
                auto [entry, added] = trashed_.try_emplace(appPath);
                if (added)
                    entry->second.footprint = footprint;
                // The revision tells loadFootprints() when the disk may be asked about this path
                // again: not before a scan newer than this one. A path noted earlier keeps its
                // first revision.
                entry->second.paths.try_emplace(item.path, shownRevision_);
            }
        }
    }
    // publish() reads the sets rebuilt here, so this comes first. The tool check answers later and
    // publishes again by itself if it found a change.
    rebuildMoved();
    recheckTools();
    publish();
}

// Keeps two sets apart. trashedOrMoved_ holds what Review moved, now or before; movedOrGone_ adds
// the folders whose app Flatpak removed. Tags and outcomes need the first, since a removed Flatpak
// is not in the Trash, while planning and the list need the second, since it is no longer there
// either. Call this after a change to trashed_ or goneTools_, as both sets are copies.
void ApplicationsModel::rebuildMoved() {
    trashedOrMoved_ = review_ ? review_->movedPaths() : std::set<std::string>{};
    for (const auto& [appPath, entry] : trashed_)
        for (const auto& [path, revision] : entry.paths)
            trashedOrMoved_.insert(path);
    movedOrGone_ = trashedOrMoved_;
    movedOrGone_.insert(goneTools_.begin(), goneTools_.end());
}

// A Flatpak is removed by its own tool and not by a move, so its going is noticed by asking which
// refs are still listed. The refs come from the plans made here, less those already known to be
// gone.
void ApplicationsModel::recheckTools() {
    std::map<std::string, std::string> waiting; // folder -> ref
    for (const auto& [path, plan] : plans_)
        for (const ReviewItem& item : plan.items)
            if (item.toolObject && item.toolObject->kind == ToolObjectKind::flatpakApp &&
                !goneTools_.contains(item.path()))
                waiting.emplace(item.path(), item.toolObject->id);
    // With nothing to wait for, no process is started.
    if (waiting.empty() || !deps_.listedFlatpakRefs)
        return;
    // Every change of the Review list asks: one Flatpak at a time, and once more after it.
    if (checkingTools_) {
        // Requests during a check fold into one flag: five changes while it runs lead to one more
        // check, which sees the state after all five.
        toolsAgain_ = true;
        return;
    }
    checkingTools_ = true;
    tasks_.launch(
        "kelvarin.apps.flatpak", [listed = deps_.listedFlatpakRefs](std::stop_token) { return listed(); },
        [this, waiting](MainThreadTasks::Task, std::optional<std::set<std::string>> refs) {
            checkingTools_ = false;
            bool changed = false;
            // A tool that gave no answer proves nothing, so the folders stay as they were and wait
            // for the next check.
            if (refs) {
                // The insert stands to the left of || so that it runs for every missing ref. The
                // other way round, the first one found would keep the rest from being inserted.
                for (const auto& [folder, ref] : waiting)
                    if (!refs->contains(ref))
                        changed = goneTools_.insert(folder).second || changed;
            }
            if (changed && review_) {
                rebuildMoved();
                publish();
            }
            // The flag is cleared before the new check starts, so a request that arrives during
            // that check can set it again.
            if (std::exchange(toolsAgain_, false))
                recheckTools();
        });
}

ApplicationsModel::~ApplicationsModel() {
    // The handlers hold this, so the tasks are stopped while the members they use still exist.
    tasks_.stopAll();
}

void ApplicationsModel::setRunning(bool running) {
    if (running_ == running)
        return;
    running_ = running;
    Q_EMIT runningChanged();
    if (!running_)
        return;
    refreshRunning();
    // Apps are discovered when there are none yet and no discovery is under way. Otherwise the
    // footprints are brought up to the current scan, which returns at once if they already are.
    if (apps_.empty() && !isLoadingApps_)
        loadApps();
    else
        loadFootprints(session_.revision());
}

void ApplicationsModel::setSelection(std::optional<std::string> path) {
    if (selection_ == path)
        return;
    selection_ = std::move(path);
    // A message belongs to the app it was made for, so it goes when the selection does.
    setMessage({}, {});
    Q_EMIT selectionChanged();
    Q_EMIT tripStateChanged();
    // The rows carry the selected mark, and an app that is gone stays listed while it is selected,
    // so the list is rebuilt.
    publish();
}

void ApplicationsModel::setFilter(ApplicationsFilter filter) {
    if (query_.filter == filter)
        return;
    query_.filter = filter;
    Q_EMIT filterChanged();
    Q_EMIT tripStateChanged();
    publish();
}

void ApplicationsModel::setSort(ApplicationsSort sort) {
    if (query_.sort == sort)
        return;
    query_.sort = sort;
    Q_EMIT sortChanged();
    publish();
}

void ApplicationsModel::setSearch(const QString& search) {
    if (query_.search == search)
        return;
    query_.search = search;
    Q_EMIT searchChanged();
    Q_EMIT tripStateChanged();
    publish();
}

void ApplicationsModel::setFilterIndex(int index) {
    // An index outside the table is ignored. The cast counts on the enum's values running from 0
    // in step with the name table.
    if (index >= 0 && index < int(enumNames<ApplicationsFilter>.size()))
        setFilter(ApplicationsFilter(index));
}

void ApplicationsModel::setSortIndex(int index) {
    if (index >= 0 && index < int(enumNames<ApplicationsSort>.size()))
        setSort(ApplicationsSort(index));
}

// True when the footprints were measured from the result the session holds now. loadApps() and
// addDropped() set shownRevision_ to -1 to mark them as out of date although no scan has happened.
bool ApplicationsModel::hasCurrentFootprints() const {
    return session_.hasResult() && shownRevision_ == session_.revision();
}

// Null says that there is no Review and so nothing to hide; an empty set says that Review has
// moved nothing yet.
const std::set<std::string>* ApplicationsModel::moved() const {
    return review_ ? &movedOrGone_ : nullptr;
}

// The rows point into apps_, footprints_ and trashed_, so they hold until one of these changes.
// Use them at once, or copy the app out as uninstall() does before it starts a task.
std::vector<ApplicationRow> ApplicationsModel::rows() const {
    ApplicationsQuery query = query_;
    query.selection = selection_;
    std::vector<ApplicationRow> out = ApplicationsRows::rows(
        apps_, hasCurrentFootprints() ? &footprints_ : nullptr, runningIDs_, moved(), query);
    // An app with moved items shows the footprint kept from before the move, so that its outcome
    // can still list them. A row without a footprint gets none here either: old sizes do not stand
    // in for a missing measurement.
    for (ApplicationRow& row : out) {
        if (const auto found = trashed_.find(row.app->path); row.footprint && found != trashed_.end())
            row.footprint = &found->second.footprint;
    }
    return out;
}

int ApplicationsModel::count(ApplicationsFilter filter) const {
    return ApplicationsRows::count(apps_, runningIDs_, moved(), filter);
}

bool ApplicationsModel::isInReview(const ApplicationRow& row) const {
    if (!review_ || !row.footprint)
        return false;
    // One listed item is enough for the whole app to count as in Review.
    const std::unordered_set<std::string> listed = review_->itemPaths();
    return std::ranges::any_of(row.footprint->items,
                               [&](const FootprintItem& item) { return listed.contains(item.path); });
}

// Nothing without Review or a footprint. The plan is passed as null for an app that was not
// planned here, and the two sets go in separately so that what Flatpak freed is not counted as
// lying in the Trash.
std::optional<UninstallOutcome> ApplicationsModel::outcome(const ApplicationRow& row) const {
    if (!review_ || !row.footprint)
        return std::nullopt;
    const auto plan = plans_.find(row.app->path);
    return UninstallOutcome::compute(row.footprint->items, row.footprint->unchecked,
                                     plan == plans_.end() ? nullptr : &plan->second, trashedOrMoved_,
                                     goneTools_);
}

void ApplicationsModel::refreshRunning() {
    // A request during a read is dropped, not queued: the read under way brings an answer soon
    // enough.
    if (!deps_.runningMarkers || readingRunning_)
        return;
    readingRunning_ = true;
    tasks_.launch(
        "kelvarin.apps.running",
        [markers = deps_.runningMarkers, packages = deps_.packageMarkers, apps = apps_](std::stop_token) {
            // The answer the check before a clean gives, so a dot shows exactly where a clean
            // would wait.
            const std::set<std::string> found = markers(apps);
            const std::set<std::string> owned = packages ? packages(found, apps) : std::set<std::string>{};
            std::set<std::string> guards;
            for (RunningApplication& app : runningAppGuards(found, owned, apps))
                guards.insert(std::move(app.bundleID));
            return guards;
        },
        [this](MainThreadTasks::Task, std::set<std::string> markers) {
            readingRunning_ = false;
            // An unchanged set ends here, which spares rebuilding the list at each refresh.
            if (markers == runningIDs_)
                return;
            runningIDs_ = std::move(markers);
            publish();
        });
}

// Replaces the app list as a whole. The handler sets the apps and their places together, then
// starts the measuring and publishes at once, so names appear before sizes do.
void ApplicationsModel::loadApps() {
    isLoadingApps_ = true;
    Q_EMIT appsChanged();
    tasks_.launch(
        "kelvarin.apps.discover",
        [discover = deps_.discover, places = deps_.programPlaces](std::stop_token) {
            std::pair<std::vector<InstalledApp>, std::map<std::string, ProgramPlace>> found;
            if (discover)
                found.first = discover();
            if (places)
                found.second = places(found.first);
            return found;
        },
        [this](MainThreadTasks::Task,
               std::pair<std::vector<InstalledApp>, std::map<std::string, ProgramPlace>> found) {
            apps_ = std::move(found.first);
            places_ = std::move(found.second);
            AppIconRegistry::shared().remember(apps_);
            isLoadingApps_ = false;
            Q_EMIT appsChanged();
            // The footprints belong to the previous list. Without this, loadFootprints() would
            // return early when the revision is the same, and new apps would stay unmeasured.
            shownRevision_ = -1;
            loadFootprints(session_.revision());
            publish();
            // Comes after apps_ is filled, since it picks the apps without a size from there.
            askSizes();
        });
}

void ApplicationsModel::askSizes() {
    if (!deps_.bundleSize)
        return;
    for (const InstalledApp& app : apps_) {
        const bool flatpak =
            app.kind == AppSourceKind::flatpakUser || app.kind == AppSourceKind::flatpakSystem;
        // Apps that already have a size, and those without a ref to ask by, are left out.
        if (flatpak && !app.bundleBytes && !app.ref.empty())
            unsized_.push_back(app);
    }
    // Each answer is mostly the tool starting: a few at once.
    while (sizesAsked_ < 4 && !unsized_.empty())
        askNextSize();
}

// Takes one app off the queue, which must not be empty, and asks for its size. Each answer starts
// the next question: with ten apps waiting, four are asked at first and the other six follow one
// at a time, so sizesAsked_ stays at four or below.
void ApplicationsModel::askNextSize() {
    InstalledApp app = std::move(unsized_.front());
    unsized_.pop_front();
    ++sizesAsked_;
    // Copied before the app is moved into the task. The handler finds the app again by this path,
    // because apps_ may have been replaced or have grown in the meantime.
    const std::string path = app.path;
    tasks_.launch(
        "kelvarin.apps.size",
        [size = deps_.bundleSize, app = std::move(app)](std::stop_token stop) -> std::optional<std::int64_t> {
            return stop.stop_requested() ? std::nullopt : size(app);
        },
        [this, path](MainThreadTasks::Task, std::optional<std::int64_t> bytes) {
            --sizesAsked_;
            // Stands before the early return below, so an app without an answer does not break the
            // chain.
            if (!unsized_.empty())
                askNextSize();
            const auto app = std::ranges::find(apps_, path, &InstalledApp::path);
            if (!bytes || app == apps_.end())
                return;
            app->bundleBytes = bytes;
            if (fillBundleSize(*app))
                publish();
        });
}

// Writes a size that came from Flatpak into the footprint's item for the app itself. Size and
// footprint arrive in either order, so both handlers call this and the later one succeeds; false
// means that one of the two is still missing.
bool ApplicationsModel::fillBundleSize(const InstalledApp& app) {
    const auto footprint = footprints_.find(app.path);
    if (!app.bundleBytes || footprint == footprints_.end())
        return false;
    for (FootprintItem& item : footprint->second.items) {
        if (item.group == AppDataGroup::bundle && item.path == app.path)
            item.bytes = app.bundleBytes;
    }
    return true;
}

// Measures each app against the session's result and puts the answer in place as a whole. Until
// then the old footprints stay but do not count as current if the revision has moved on.
void ApplicationsModel::loadFootprints(int revision) {
    // Empty footprints are measured again even at the same revision, since there may have been no
    // apps to measure the first time.
    if (revision == shownRevision_ && !footprints_.empty())
        return;
    // Numbers the requests, so that the handler can tell whether a newer one has overtaken it.
    const std::uint64_t generation = ++generation_;
    if (!session_.result()) {
        // Without a result there is nothing to measure. The number raised above also makes a
        // measurement still under way drop its answer.
        footprints_.clear();
        shownRevision_ = revision;
        publish();
        return;
    }
    std::vector<std::string> unreadable;
    for (const InaccessibleItem& item : session_.result()->inaccessible)
        unreadable.push_back(item.path);
    struct Measured {
        std::unordered_map<std::string, AppFootprint> footprints;
        std::set<std::string> movable;
        std::set<std::string> back; // trashed paths on disk again
    };
    // Paths moved before this revision are looked up on disk. One noted at revision 7 is asked
    // about when 8 is measured, but not when 7 is measured again, for instance after an app was
    // dropped in.
    std::set<std::string> trashedPaths;
    for (const auto& [appPath, entry] : trashed_)
        for (const auto& [path, seenIn] : entry.paths)
            if (seenIn < revision)
                trashedPaths.insert(path);
    tasks_.launch(
        "kelvarin.apps.footprints",
        [apps = apps_, tree = session_.result()->tree, rules = session_.rules(),
         unreadable = std::move(unreadable), removal = deps_.removal,
         trashedPaths = std::move(trashedPaths)](std::stop_token) {
            Measured measured{AppFootprint::build(apps, tree, rules, unreadable), {}, {}};
            // The question is put here, in the task, and the list of AppImages that may move is
            // kept with the footprints it belongs to.
            for (const InstalledApp& app : apps) {
                if (app.kind == AppSourceKind::appImage && removal.mayMove(app.path))
                    measured.movable.insert(app.path);
            }
            // The disk answers, not the tree: a small file has no node of its own there.
            for (const std::string& path : trashedPaths) {
                struct stat info {};
                // lstat looks at the entry itself, so a link that was put back counts even if its
                // target is missing.
                if (::lstat(path.c_str(), &info) == 0)
                    measured.back.insert(path);
            }
            return measured;
        },
        [this, generation, revision](MainThreadTasks::Task, Measured measured) {
            // An answer that a later request or a new scan has overtaken is thrown away whole;
            // mixing it in would pair old sizes with a new revision.
            if (generation != generation_ || revision != session_.revision())
                return;
            footprints_ = std::move(measured.footprints);
            // Sizes that came while the footprints were measured.
            for (const InstalledApp& app : apps_)
                fillBundleSize(app);
            movable_ = std::move(measured.movable);
            shownRevision_ = revision;
            // A path that is on disk again is no longer held as moved here. When the last path of
            // an app goes, so does its kept footprint, and the row shows the new measurement.
            if (!measured.back.empty()) {
                for (auto entry = trashed_.begin(); entry != trashed_.end();) {
                    std::erase_if(entry->second.paths,
                                  [&](const auto& path) { return measured.back.contains(path.first); });
                    // erase() returns the entry after the erased one, so the loop moves on exactly
                    // once either way.
                    entry = entry->second.paths.empty() ? trashed_.erase(entry) : std::next(entry);
                }
                // The combined sets still hold copies of the paths just dropped. This has to
                // happen before publish() reads them.
                rebuildMoved();
            }
            publish();
        });
}

// Plans the removal of one app and hands the plan to Review; nothing is moved here. A second call
// for the same app is ignored until the first plan has arrived.
void ApplicationsModel::uninstall(const std::string& path) {
    if (!review_ || uninstalling_.contains(path))
        return;
    // rows() applies the filter and the search, so an app that is not listed at the moment is not
    // planned. The same goes for one without a footprint, a system app, one with an uninstaller of
    // its own and one already gone.
    const std::vector<ApplicationRow> shownRows = rows();
    const auto row =
        std::ranges::find_if(shownRows, [&](const ApplicationRow& r) { return r.app->path == path; });
    if (row == shownRows.end() || !row->footprint || row->app->source == InstalledApp::Source::system ||
        row->app->vendorUninstaller || isGone(path))
        return;
    setSelection(path);
    // setSelection() returns early when the app was already selected and then leaves the old
    // message, so it is cleared here as well.
    setMessage({}, {});
    uninstalling_.insert(path);
    publish();
    // What already went to the Trash or was removed by its tool is not planned again.
    std::vector<FootprintItem> items;
    for (const FootprintItem& item : row->footprint->items)
        if (!movedOrGone_.contains(item.path))
            items.push_back(item);
    // The task gets its own copy of the app, since the row points into apps_, which may change
    // while the plan is built. Without a known scan time the present moment stands in for it.
    tasks_.launch(
        "kelvarin.apps.plan",
        [app = *row->app, items, scannedAt = session_.lastScan().value_or(std::chrono::system_clock::now()),
         ignored = session_.ignoredFolders(), removal = deps_.removal](std::stop_token) {
            return UninstallPlan::build(app, items, scannedAt, ignored, removal);
        },
        [this, path, app = *row->app, items](MainThreadTasks::Task, UninstallPlan plan) {
            // Kept even when the plan is empty: outcome() reads from it why items stayed, and
            // recheckTools() finds in it the Flatpak refs to watch.
            plans_[path] = plan;
            if (review_) {
                // An empty tray says nothing: the reason why is told where Uninstall was pressed.
                const ApplicationsReview::Added added =
                    plan.items.empty() ? ApplicationsReview::Added{} : review_->addItems(plan.items);
                // Items that were listed before open the tray too, so the user sees where they
                // are. The message below then says that nothing new was added.
                if (added.added > 0 || added.alreadyListed > 0)
                    review_->openTray();
                if (added.added == 0)
                    setMessage(path, nothingAdded(app, items, plan, added));
            }
            uninstalling_.erase(path);
            publish();
        });
}

// Returns the text of a refusal, or nothing when the path was listed already or is now being read.
// Nothing returned is therefore no promise that an app will appear: a file that cannot be read as
// one is passed over in the handler.
std::optional<QString> ApplicationsModel::addDropped(const std::string& path) {
    // The name is searched from the last character but one, so a closing slash is not taken for
    // the one before the name.
    if (path.ends_with(".app") || path.ends_with(".app/"))
        return Texts::filled("“%@” is an app for another system. You can add AppImage files here.",
                             shown(path.substr(path.rfind('/', path.size() - 2) + 1)));
    if (std::ranges::any_of(apps_, [&](const InstalledApp& app) { return app.path == path; })) {
        setSelection(path);
        return std::nullopt;
    }
    tasks_.launch(
        "kelvarin.apps.dropped",
        [read = deps_.readDropped, path](std::stop_token) {
            return read ? read(path) : std::optional<InstalledApp>();
        },
        [this, path](MainThreadTasks::Task, std::optional<InstalledApp> app) {
            // The list is checked once more, because the same path may have been added while the
            // file was being read.
            if (!app || std::ranges::any_of(apps_, [&](const InstalledApp& a) { return a.path == path; }))
                return;
            apps_.push_back(std::move(*app));
            AppIconRegistry::shared().remember({apps_.back()});
            Q_EMIT appsChanged();
            // The revision has not changed but the list has, so the footprints are marked out of
            // date to have the new app measured.
            shownRevision_ = -1;
            loadFootprints(session_.revision());
            setSelection(path);
            // setSelection() publishes only on a change, so this shows the new row even if its
            // path was selected already.
            publish();
        });
    return std::nullopt;
}

// Goes through the percent-encoded form to keep the file name's exact bytes: %FF becomes the
// single byte 0xFF, which a detour through QString text would lose as invalid UTF-8.
std::string ApplicationsModel::droppedPath(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

// Answers at once and leaves reading the files to a task. The first call for a new set of paths
// returns false; when the task is done, dropCheckChanged tells the view to ask again, and the same
// paths then get the stored answer.
bool ApplicationsModel::acceptsDrop(const QList<QUrl>& urls) {
    std::vector<std::string> paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths.push_back(droppedPath(url));
    }
    // A ".app" folder (refused with a message) or a listed app is known without reading anything.
    if (std::ranges::any_of(paths, [&](const std::string& path) {
            return path.ends_with(".app") || path.ends_with(".app/") ||
                   std::ranges::any_of(apps_, [&](const InstalledApp& app) { return app.path == path; });
        }))
        return true;
    if (paths.empty())
        return false;
    // Still false while the answer is on its way, and no second task is started for the same
    // paths.
    if (paths == dragPaths_)
        return dragHoldsAppImage_.value_or(false);
    dragPaths_ = paths;
    dragHoldsAppImage_.reset();
    tasks_.launch(
        "kelvarin.apps.drag",
        [paths](std::stop_token) { return std::ranges::any_of(paths, &AppCatalog::isAppImage); },
        [this, paths](MainThreadTasks::Task, bool holdsAppImage) {
            // The drag has moved on to other files, so this answer no longer belongs to it.
            if (paths != dragPaths_)
                return;
            dragHoldsAppImage_ = holdsAppImage;
            Q_EMIT dropCheckChanged();
        });
    return false;
}

QString ApplicationsModel::drop(const QList<QUrl>& urls) {
    QString message;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        // addDropped() runs for each local file, refused or not; of several refusals the first is
        // the one reported.
        if (auto refused = addDropped(droppedPath(url)); refused && message.isEmpty())
            message = *refused;
    }
    return message;
}

QVariantList ApplicationsModel::barWidths(const QVariantList& bytes, double width) const {
    std::vector<std::int64_t> values;
    for (const QVariant& value : bytes)
        values.push_back(value.toLongLong());
    QVariantList out;
    for (const double w : AppVisuals::barWidths(values, width))
        out.push_back(w);
    return out;
}

void ApplicationsModel::select(const QString& key) {
    // A key that does not decode to a path leaves the selection as it is.
    if (auto path = pathOfKey(key); path && !path->empty())
        setSelection(std::move(*path));
}

QString ApplicationsModel::selectedKey() const {
    return selection_ ? pathKey(*selection_) : QString();
}

void ApplicationsModel::uninstallSelected() {
    if (selection_)
        uninstall(*selection_);
}

void ApplicationsModel::revealSelected() {
    if (!selection_ || !deps_.reveal)
        return;
    const auto app = std::ranges::find(apps_, *selection_, &InstalledApp::path);
    // A selection that is no longer in the list is revealed by its own path.
    deps_.reveal({app == apps_.end() ? *selection_ : AppVisuals::ownFile(*app)});
}

void ApplicationsModel::reveal(const QString& key) {
    if (auto path = pathOfKey(key); deps_.reveal && path && !path->empty())
        deps_.reveal({std::move(*path)});
}

void ApplicationsModel::scanNow() {
    session_.scan();
}

// A plan may arrive after the user has gone on to another app. Its message is not shown there, as
// it speaks of the first one.
QString ApplicationsModel::message() const {
    return selection_ && *selection_ == messageFor_ ? message_ : QString();
}

void ApplicationsModel::dismissMessage() {
    setMessage({}, {});
}

void ApplicationsModel::setMessage(std::string path, QString message) {
    if (messageFor_ == path && message_ == message)
        return;
    messageFor_ = std::move(path);
    message_ = std::move(message);
    Q_EMIT messageChanged();
}

// Gathers the reasons why an uninstall added nothing: first what Review counted, then what the
// plan left out. If the plan had items but Review counted none as listed or refused, an ignored
// folder is given as the reason.
QString ApplicationsModel::nothingAdded(const InstalledApp& app, const std::vector<FootprintItem>& items,
                                        const UninstallPlan& plan,
                                        const ApplicationsReview::Added& added) const {
    QStringList reasons;
    // Drops empty and repeated reasons, so ten items left for the same cause give one sentence.
    const auto note = [&](const QString& reason) {
        if (!reason.isEmpty() && !reasons.contains(reason))
            reasons.push_back(reason);
    };
    if (added.alreadyListed > 0)
        note(Texts::text("Already in Review"));
    if (added.refused > 0)
        note(Texts::text("Shown only: remove it by hand"));
    // The plan's own reasons, in the footprint's order: why each item stayed out of it.
    if (!plan.items.empty() && added.alreadyListed == 0 && added.refused == 0)
        note(Texts::text("In a folder you ignore"));
    for (const FootprintItem& item : items) {
        const auto left = plan.left.find(item.path);
        // Items that did get into the plan are passed over, as are those that were merely not
        // selected: neither explains why nothing was added.
        if (left != plan.left.end() && left->second != RemainReason::notSelected &&
            std::ranges::none_of(plan.items, [&](const ReviewItem& r) { return r.path() == item.path; }))
            note(AppVisuals::remainDisplay(left->second, item.group, app.kind).second);
    }
    // uninstall() has already taken out what was moved or removed, so an empty list means that all
    // of it has gone.
    if (items.empty())
        note(Texts::text("Nothing of it is left to send"));
    // The reasons are joined as sentences; one that ends in a full stop does not get a second.
    for (QString& reason : reasons)
        if (!reason.endsWith(u'.'))
            reason += u'.';
    return Texts::filled("Nothing of %@ was added to Review.", shown(app.name)) +
           (reasons.isEmpty() ? QString() : u' ' + reasons.join(u' '));
}

QVariantList ApplicationsModel::counts() const {
    QVariantList out;
    // Follows the order of the name table, so a position here is the index that setFilterIndex()
    // takes.
    for (const auto& entry : enumNames<ApplicationsFilter>)
        out.push_back(count(entry.value));
    return out;
}

// Rebuilds the whole list from the members. It makes two passes, since each bar is drawn relative
// to the largest row, which is known only after the first.
void ApplicationsModel::publish() {
    const std::vector<ApplicationRow> current = rows();
    // Starts at 1 so that a list without sizes does not divide by zero below. Rows of gone apps
    // count here, as their bars are drawn too.
    std::int64_t largest = 1;
    qint64 total = 0;
    int installed = 0;
    for (const ApplicationRow& row : current) {
        largest = std::max(largest, row.total());
        // A removed app stays listed while selected, for its outcome, but the summary counts what
        // is installed, as the chips do.
        if (isGone(row.app->path))
            continue;
        total += row.total();
        ++installed;
    }
    std::vector<RowListModel::Row> out;
    out.reserve(current.size());
    for (const ApplicationRow& row : current) {
        const InstalledApp& app = *row.app;
        const bool hasFootprint = row.footprint != nullptr;
        std::optional<std::int64_t> remaining;
        // Once the app's own file has gone, its row shows what is left on disk in place of the
        // full size.
        if (hasFootprint && moved() && moved()->contains(app.path)) {
            if (const auto result = outcome(row))
                remaining = result->remainingBytes();
        }
        QString caption;
        if (app.source == InstalledApp::Source::system)
            caption = Texts::text("System");
        else if (!hasFootprint)
            caption = app.version ? shown(*app.version) : QString();
        else
            caption = Texts::filled("%@ app", AppFormat::bytes(row.footprint->bundleBytes()));
        const std::int64_t rowTotal = row.total();
        // The bar's length and the app's own part of it, both as shares of the largest row. With
        // 80 MB the largest, a row of 40 MB of which 10 are the app gets 0.5 and 0.125. A row of
        // zero bytes skips the second division.
        const double filled = hasFootprint ? double(rowTotal) / double(largest) : 0.0;
        const double bundleShare = hasFootprint && rowTotal >= 1
                                       ? filled * double(row.footprint->bundleBytes()) / double(rowTotal)
                                       : 0.0;
        const QString key = pathKey(app.path);
        out.push_back(
            {key,
             {key, shown(app.name), caption,
              AppFormat::bytes(remaining ? remaining
                                         : (hasFootprint ? std::optional(rowTotal) : std::nullopt)),
              !hasFootprint || remaining.has_value(), hasFootprint, filled, bundleShare, row.isRunning,
              remaining.has_value(), selection_ == app.path, FileIconProvider::appSource(app.path)}});
    }
    rowList_->setRows(std::move(out));
    // Set before rowsChanged goes out, because the constructor ties that signal to summaryChanged
    // and listeners then read these two.
    rowsTotal_ = total;
    summaryCount_ = installed;
    Q_EMIT rowsChanged();
}

bool ApplicationsModel::isScanning() const {
    return session_.phase() == ScanSession::Phase::scanning;
}

double ApplicationsModel::scanProgress() const {
    const auto& volume = session_.volume();
    if (!volume)
        return 0;
    // The counted bytes are compared with what is in use on the volume: 500 GB in size with 300
    // free and 50 counted give 0.25. The cap of 0.98 holds the value below the end when more is
    // counted than the volume reports as used.
    const std::int64_t used = volume->total - volume->free;
    return std::min(double(session_.countedBytes()) / double(used < 2 ? 1 : used), 0.98);
}

QVariantMap ApplicationsModel::summary() const {
    // Splits a size so that the number can be drawn larger than its unit: "12.4 GB" gives "12.4"
    // and "GB". A text without a space is all number.
    const auto big = [](const QString& text) {
        const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
        return std::pair{parts.value(0, text), parts.size() > 1 ? parts.mid(1).join(u' ') : QString()};
    };
    // A running scan comes first, even when older footprints could still be shown.
    if (isScanning()) {
        const auto [number, unit] = big(AppFormat::bytes(session_.countedBytes()));
        return {{"state", "scanning"},
                {"number", number},
                {"unit", unit},
                {"line", Texts::filled("Scanning: %@", SizeTexts::fileCountText(session_.countedFiles()))}};
    }
    // Without current sizes the big number is the count of apps, not their bytes.
    if (!hasCurrentFootprints())
        return {{"state", "notMeasured"},
                {"number", QLocale().toString(summaryCount_)},
                {"unit", Texts::text("apps")},
                {"line", QString()}};
    const auto [number, unit] = big(AppFormat::bytes(rowsTotal_));
    return {{"state", "measured"},
            {"number", number},
            {"unit", unit},
            {"line", Texts::counted("%lld apps and their data", summaryCount_)}};
}

QVariantMap ApplicationsModel::card() const {
    if (!selection_)
        return {};
    // Searched among the listed rows, so a selected app that the filter or the search hides has no
    // card.
    for (const ApplicationRow& row : rows()) {
        if (row.app->path == *selection_)
            return cardOf(row);
    }
    return {};
}

// Builds the card in steps: the facts, the uninstall control, the groups with their legend, and
// last the bar in one of three modes. The control's flags are worked out here, so that the view
// does not have to know the rules for each kind of app.
QVariantMap ApplicationsModel::cardOf(const ApplicationRow& row) const {
    const InstalledApp& app = *row.app;
    QVariantMap card;
    card["key"] = pathKey(app.path);
    card["name"] = shown(app.name);
    card["iconSource"] = FileIconProvider::appSource(app.path);
    card["developer"] =
        app.signature.developer ? shown(*app.signature.developer) : Texts::text("Unknown developer");
    card["isRunning"] = row.isRunning;
    const bool gone = isGone(app.path);
    std::optional<std::int64_t> total = row.footprint ? std::optional(row.total()) : std::nullopt;
    // Once the app itself is gone, what is left of it on disk, as its row in the list says.
    if (const auto result = gone ? outcome(row) : std::nullopt)
        total = result->remainingBytes();
    card["totalText"] = AppFormat::bytes(total);
    const std::string folder(parentOf(app.path));
    // A desktop entry's folder says nothing of where its program is: the program, else its package.
    QString where = homeAbbreviated(folder.empty() ? "/" : folder);
    if (const auto place = places_.find(app.path); place != places_.end()) {
        if (!place->second.program.empty())
            where = homeAbbreviated(place->second.program);
        else if (!place->second.package.empty())
            where = Texts::filled("Package %@", shown(place->second.package));
    }
    QVariantList facts{
        QVariantMap{{"title", Texts::text("Version")}, {"value", app.version ? shown(*app.version) : "—"}},
        QVariantMap{{"title", Texts::text("Bundle ID")},
                    {"value", app.bundleID ? shown(*app.bundleID) : "—"}},
        QVariantMap{{"title", Texts::text("Where")}, {"value", where}},
    };
    if (app.lastUsed)
        facts.push_back(
            QVariantMap{{"title", Texts::text("Last opened")},
                        {"value", RelativeDates::text(*app.lastUsed, std::chrono::system_clock::now())}});
    card["facts"] = facts;
    card["hasFootprint"] = row.footprint != nullptr;

    // The uninstall control.
    const UninstallStep step = AppVisuals::step(app, row.footprint != nullptr);
    const bool uninstalling = uninstalling_.contains(app.path);
    const bool inReview = isInReview(row);
    // A user Flatpak goes through Flatpak when its ref is whole; an AppImage when it may move.
    const bool bundleGoes = (app.kind == AppSourceKind::appImage && mayMove(app.path)) ||
                            (app.kind == AppSourceKind::flatpakUser &&
                             ToolObjectID::make(ToolObjectKind::flatpakApp, app.ref).has_value());
    // Handed to the planning helpers, so that the card judges what may move by the same answers
    // throughout.
    const auto mayMoveHere = [this](const std::string& path) { return mayMove(path); };
    // An AppImage that stays keeps what was made to start it.
    const bool appImageStays =
        row.footprint && UninstallPlan::appImageStays(row.footprint->items, mayMoveHere);
    // Data Review could take: known in size, neither shown only nor the app's own file.
    const bool dataOffered =
        row.footprint && std::ranges::any_of(row.footprint->items, [&](const FootprintItem& item) {
            // Items already moved or gone do not count either, nor do those made to start an
            // AppImage that stays. What is left decides which sentence the note below ends with.
            return item.group != AppDataGroup::bundle && item.group != AppDataGroup::launchAgents &&
                   item.risk != Risk::protected_ && item.bytes.has_value() &&
                   !movedOrGone_.contains(item.path) &&
                   !(appImageStays && item.ruleID && madeForAppImage(*item.ruleID));
        });
    // Said in words where the app's own file stays: the button offers its data only.
    QString note;
    // An app that is gone gets no note, as there is no file of its own left to explain. bundleGoes
    // is false in here, so an AppImage gets its reason too.
    if (step == UninstallStep::uninstall && !bundleGoes && !gone) {
        note = AppVisuals::keptReason(app.kind, bundleGoes);
        if (!note.isEmpty())
            note += dataOffered ? QStringLiteral(". ") + Texts::text("Its data can still go to Review.")
                                : QStringLiteral(". ") + Texts::text("No data of it was found.");
    }
    card["control"] = QVariantMap{
        {"step", QString::fromUtf8(step == UninstallStep::system      ? "system"
                                   : step == UninstallStep::scanFirst ? "scanFirst"
                                                                      : "uninstall")},
        {"systemHelp", Texts::text("Part of macOS: system apps cannot be uninstalled.")},
        {"scanHelp", Texts::text("Scan first: the uninstall needs the app's sizes.")},
        // Where the app's own file stays, not everything moves to the Trash: the help says why.
        {"buttonHelp", note.isEmpty() ? AppVisuals::uninstallHelp(app.kind) : note},
        // An app already moved away has nothing left to show in the file manager.
        {"chip", step == UninstallStep::uninstall && !bundleGoes && !movedOrGone_.contains(app.path)},
        {"chipHelp", AppVisuals::keptReason(app.kind, bundleGoes) + u'\n' +
                         Texts::text("Its data can still go to Review.")},
        {"uninstalling", uninstalling},
        {"inReview", inReview},
        {"gone", gone},
        {"goneHelp", Texts::text("The app is no longer installed. What stays of it is listed below.")},
        {"note", note},
    };
    // Without a footprint the card ends here: groups, legend and mode are absent, and hasFootprint
    // has told the view so.
    if (!row.footprint)
        return card;

    const AppFootprint& footprint = *row.footprint;
    // Only what went to the Trash is tagged so: an app Flatpak removed cannot be put back from
    // Recovery, so its group keeps the tag of its items.
    static const std::set<std::string> none;
    // A reference, so the set is not copied for each card. The empty one is static to outlive the
    // expression.
    const std::set<std::string>& movedPaths = review_ ? trashedOrMoved_ : none;
    QVariantList groups;
    // A set keeps each kind once and in the enum's order, so the legend always runs from high to
    // inTrash, whatever order the groups come in.
    std::set<TagKind> kinds;
    // A sure match says what it was found by: the items' own evidence, not the generic text of
    // the tag (an AppImage has no ID to be named after).
    QStringList sureEvidence;
    // The app's own file says what this plan does with it: the rule's text promises the Trash.
    const auto evidence = [&](const FootprintItem& item) {
        if (item.ruleID == appImageRuleID && !mayMove(item.path))
            return Texts::text(appImageStaysEvidence.data());
        // No installer knows a program installed by hand, and nothing here moves it.
        if (app.kind == AppSourceKind::manual && item.group == AppDataGroup::bundle && item.path == app.path)
            return Texts::text("The program itself. It stays where it is: remove it by hand.");
        return Texts::text(item.evidence.c_str());
    };
    // The distinct texts in the order of the items: three items found by the same rule give one
    // sentence.
    const auto evidenceOf = [&](const std::vector<FootprintItem>& items) {
        QStringList texts;
        for (const FootprintItem& item : items)
            if (const QString text = evidence(item); !text.isEmpty() && !texts.contains(text))
                texts.push_back(text);
        return texts;
    };
    for (const AppFootprint::GroupRow& group : footprint.groups()) {
        // Every item has to be in the Trash; a group moved in part keeps the tag of its items. The
        // test for an empty group is needed because all_of is true for no items.
        const bool inTrash = !group.items.empty() && !movedPaths.empty() &&
                             std::ranges::all_of(group.items, [&](const FootprintItem& item) {
                                 return movedPaths.contains(item.path);
                             });
        const auto kind =
            AppVisuals::tagKind(group.group, group.items, footprint.unchecked.contains(group.group), inTrash);
        if (kind)
            kinds.insert(*kind);
        QVariantMap tag = kind ? tagMap(*kind) : QVariantMap();
        // The texts are also collected over all groups, for the legend entry of an app without an
        // ID.
        if (kind == TagKind::high) {
            const QStringList texts = evidenceOf(group.items);
            if (!texts.isEmpty())
                tag["help"] = texts.join(u' ');
            for (const QString& text : texts)
                if (!sureEvidence.contains(text))
                    sureEvidence.push_back(text);
        }
        QVariantList items;
        for (const FootprintItem& item : group.items) {
            // The key is made from the path as shown, so revealing a program installed by hand
            // opens the program and not its menu entry.
            const std::string shownPath = AppVisuals::shownPath(app, item);
            items.push_back(QVariantMap{{"key", pathKey(shownPath)},
                                        {"path", homeAbbreviated(shownPath)},
                                        {"sizeText", AppFormat::bytes(item.bytes)},
                                        {"evidence", evidence(item)}});
        }
        // The size goes in twice: as text for the row and as a plain number for drawing. A group
        // without items shows a dash in place of zero.
        groups.push_back(QVariantMap{
            {"group", QString::fromUtf8(std::string(name(group.group)).c_str())},
            {"title", AppVisuals::groupTitle(group.group)},
            {"color", AppVisuals::groupColor(group.group)},
            {"detail", AppVisuals::detail(app, group.group, group.items)},
            {"sizeText", group.items.empty() ? QStringLiteral("—") : AppFormat::bytes(group.bytes)},
            {"bytes", qint64(group.bytes)},
            {"hasItems", !group.items.empty()},
            {"tag", kind ? QVariant(tag) : QVariant()},
            {"items", items},
        });
    }
    card["groups"] = groups;
    QVariantList legend;
    for (const TagKind kind : kinds) {
        QVariantMap entry = tagMap(kind);
        // Without an ID nothing is named after one: the legend says what the sure matches were.
        if (kind == TagKind::high && !app.bundleID && !sureEvidence.isEmpty())
            entry["help"] = sureEvidence.join(u' ');
        legend.push_back(entry);
    }
    card["legend"] = legend;
    card["uncheckedNote"] = !footprint.unchecked.empty();
    card["bundleOnly"] = footprint.isBundleOnly();

    // An outcome takes precedence over the preview: once there is one, the card tells what
    // happened and no longer what would.
    if (const auto result = outcome(row)) {
        QVariantList remaining;
        for (const UninstallOutcome::Remaining& r : result->remaining) {
            const auto [symbol, text] = AppVisuals::remainDisplay(r.reason, r.item.group, app.kind);
            remaining.push_back(QVariantMap{{"color", AppVisuals::groupColor(r.item.group)},
                                            {"title", AppVisuals::groupTitle(r.item.group)},
                                            {"symbol", symbol},
                                            {"reason", text},
                                            {"sizeText", AppFormat::bytes(r.item.bytes)}});
        }
        card["mode"] = "outcome";
        // What Flatpak removed is gone for good: told apart from what the Trash holds.
        const QString removedText = result->removedCount == 0
                                        ? QString()
                                        : AppFormat::bytes(result->removedBytes) + u' ' +
                                              Texts::filled("freed by %@", QStringLiteral("Flatpak"));
        card["outcome"] = QVariantMap{{"movedText", AppFormat::bytes(result->movedBytes)},
                                      {"removedText", removedText},
                                      {"fraction", AppVisuals::ringFraction(*result)},
                                      {"staysText", AppFormat::bytes(result->remainingBytes())},
                                      {"rows", remaining}};
    } else if (review_ && app.source != InstalledApp::Source::system && !app.vendorUninstaller) {
        // The sums for the two captions, taken over the whole footprint; the segments below split
        // the same items group by group with the same mayMoveHere.
        const auto [goes, stays] = UninstallPlan::split(footprint.items, mayMoveHere);
        QVariantList segments;
        for (const AppVisuals::Segment& segment : AppVisuals::previewSegments(footprint, mayMoveHere))
            segments.push_back(QVariantMap{{"color", segment.color}, {"bytes", qint64(segment.bytes)}});
        card["mode"] = "preview";
        card["segments"] = segments;
        card["goesText"] = AppFormat::bytes(goes);
        card["staysText"] = AppFormat::bytes(stays);
    } else {
        // Without Review, or for an app that cannot be uninstalled here, the bar shows the groups
        // in their plain colours and says nothing about what goes or stays.
        QVariantList segments;
        for (const AppFootprint::GroupRow& group : footprint.groups()) {
            if (!group.items.empty())
                segments.push_back(QVariantMap{{"color", AppVisuals::groupColor(group.group)},
                                               {"bytes", qint64(group.bytes)}});
        }
        card["mode"] = "bar";
        card["segments"] = segments;
    }
    return card;
}

} // namespace kelvarin
