/*
 * Runs a full scan with one coordinator thread and a set of workers, then merges what they
 * produced into one tree. The calling thread starts the coordinator and from then on only reports
 * progress from shared counters until the coordinator has set its outcome. The coordinator puts
 * the root in fragment 0 and in the queue, starts and joins the workers, and only then links,
 * rolls up and sorts. The shared state lives on the caller's stack, so both layers of threads must
 * end before scan() returns.
 */
#include "StorageEngine/Scanner.h"

#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/Log.h"
#include "StorageEngine/ScanShared.h"
#include "StorageEngine/ScanWorker.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace kelvarin {

namespace {

// The counters are loaded one by one with relaxed order, so a report made during the scan may pair
// a file count with a slightly older byte count. After the coordinator is joined the figures are
// final.
ScanProgress makeProgress(const ScanShared& shared, std::chrono::nanoseconds elapsed) {
    ScanProgress progress;
    progress.files = shared.files.load(std::memory_order_relaxed);
    progress.directories = shared.directories.load(std::memory_order_relaxed);
    progress.allocatedBytes = shared.allocatedBytes.load(std::memory_order_relaxed);
    progress.elapsed = elapsed;
    progress.preview = shared.preview.snapshot();
    return progress;
}

} // namespace

std::unique_ptr<DirectoryReading> Scanner::makeBulkReader() {
    return std::make_unique<BulkDirectoryReader>(BulkDirectoryReader::scanCapacity, false);
}

std::int64_t Scanner::modificationSeconds(std::string_view path) {
    // statx needs a terminated string, which a string_view does not promise.
    const std::string terminated(path);
    struct statx facts {};
    if (::statx(AT_FDCWD, terminated.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MTIME, &facts) !=
        0) {
        return 0;
    }
    // statx can succeed without filling in a field; the mask tells whether the time was really
    // supplied.
    if ((facts.stx_mask & STATX_MTIME) == 0)
        return 0;
    return facts.stx_mtime.tv_sec;
}

ScanResult Scanner::scan(const ScanConfiguration& configuration, const Progress& progress,
                         std::stop_token stop) const {
    ScanShared shared(configuration, hooks);
    MonotonicClock& clock = *clock_;
    const auto start = clock.now();
    // The wall clock only dates the result. The duration comes from `clock`, which a change of the
    // system time does not disturb.
    const auto startedAt = std::chrono::system_clock::now();

    std::optional<Run> outcome;
    // Requested by the coordinator once `outcome` is set; it ends the progress waits.
    std::stop_source finished;

    // A stop requested before the scan starts runs the callback at once.
    std::stop_callback onStop(stop, [&shared] { shared.cancel(); });

    // Declared after everything its lambda refers to: if `progress` throws, unwinding joins this
    // thread before `finished`, `outcome` and `shared` are destroyed, so the exception waits for
    // the scan to end.
    std::jthread coordinator = startThread("StorageEngine.scan", threadPriority(configuration.priority), [&] {
        outcome = run(shared);
        finished.request_stop();
    });

    // The calling thread serves as the progress task: each deadline is taken after the previous
    // report, so reports are at least one interval apart.
    while (clock.sleepUntil(clock.now() + hooks.progressInterval, finished.get_token())) {
        if (progress)
            progress(makeProgress(shared, clock.now() - start));
    }
    // The join makes the coordinator's write to `outcome` visible here, so it can be dereferenced
    // below without a lock.
    coordinator.join();

    // Taken once after the join, so it includes the merge, and the last report and the result
    // carry the same figure.
    const auto duration = clock.now() - start;
    if (progress)
        progress(makeProgress(shared, duration));

    ScanResult result;
    result.tree = std::move(outcome->tree);
    result.configuration = configuration;
    result.inaccessible = std::move(outcome->inaccessible);
    result.mountPoints = std::move(outcome->mountPoints);
    result.isPartial = outcome->wasInterrupted;
    result.startedAt = startedAt;
    result.duration = duration;
    result.fileCount = shared.files.load(std::memory_order_relaxed);
    result.directoryCount = shared.directories.load(std::memory_order_relaxed);
    result.hardLinks = std::move(outcome->hardLinks);
    return result;
}

Scanner::Run Scanner::run(ScanShared& shared) const {
    FileSystemEnvironment::disableDatalessMaterialization();
    const ScanConfiguration& configuration = shared.configuration;
    const std::string rootPath =
        FileSystemEnvironment::realPath(configuration.rootPath).value_or(configuration.rootPath);

    std::vector<TreeFragment> fragments;
    fragments.emplace_back(0);
    // Fragment 0 receives only the root here. Worker fragments are pushed behind it in worker
    // order, so 4 workers give 5 fragments, the layout that TreeCompactor counts as the base.
    const NodeID root = fragments[0].append(NodeID::none(), NodeFlags::ofKind(NodeKind::directory), 0, 0, 0,
                                            modificationSeconds(rootPath), rootPath);
    shared.preview.nameRoot(rootPath, root);
    // Queued before any worker starts, so the first one finds work waiting.
    shared.queue.push(DirectoryJob{.node = root, .path = rootPath, .depth = 0, .slot = 0, .ownsSlot = true});

    const auto concurrency = static_cast<std::size_t>(configuration.concurrency());
    // Sized once and never resized while threads run; each worker writes only its own element, so
    // no lock is needed.
    std::vector<std::optional<WorkerOutput>> outputs(concurrency);
    {
        std::vector<std::jthread> workers;
        workers.reserve(concurrency);
        for (std::size_t i = 0; i < concurrency; ++i) {
            workers.push_back(startThread("StorageEngine.scan." + std::to_string(i), threadPriority(configuration.priority),
                                          [this, &shared, &outputs, i] {
                                              // The reader is made on the worker's own thread, so
                                              // a `readers_` factory may be called from several
                                              // threads at the same time.
                                              ScanWorker worker(shared,
                                                                readers_ ? readers_() : makeBulkReader(),
                                                                static_cast<std::int32_t>(i));
                                              worker.run();
                                              outputs[i] = std::move(worker.output());
                                          }));
        }
        // Joining orders every worker's writes before the merge.
    }

    Run run;
    std::vector<DirectoryLink> links;
    std::vector<HardLinkRow> rows;
    for (std::optional<WorkerOutput>& slot : outputs) {
        if (!slot)
            continue;
        WorkerOutput& output = *slot;
        rows.insert(rows.end(), output.hardLinks.begin(), output.hardLinks.end());
        links.insert(links.end(), output.links.begin(), output.links.end());
        std::move(output.inaccessible.begin(), output.inaccessible.end(),
                  std::back_inserter(run.inaccessible));
        std::move(output.mountPoints.begin(), output.mountPoints.end(), std::back_inserter(run.mountPoints));
        run.wasInterrupted = run.wasInterrupted || output.wasInterrupted;
        fragments.push_back(std::move(output.fragment));
        // Releases the worker's own copies of rows and links before the next slot is merged.
        output = WorkerOutput{};
    }
    ScanTree::applyLinks(links, fragments);
    links = {};
    ScanTree::rollUp(root, fragments, 0, true);

    // Which worker meets which folder varies between runs; sorting by path gives the lists a
    // stable order.
    std::sort(run.inaccessible.begin(), run.inaccessible.end(),
              [](const InaccessibleItem& a, const InaccessibleItem& b) { return a.path < b.path; });
    std::sort(run.mountPoints.begin(), run.mountPoints.end());
    run.hardLinks = HardLinkIndex(std::move(rows));
    run.tree = ScanTree(rootPath, root, std::move(fragments), 0);
    logDebug("scan", "scan of " + rootPath + " merged " + std::to_string(run.tree.nodeCount()) + " nodes");
    return run;
}

} // namespace kelvarin
