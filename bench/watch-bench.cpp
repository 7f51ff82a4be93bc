// Scans PATH, arms the change watches over it as a full scan does, then churns DIR (inside PATH)
// for a while: creates and deletes small files and moves a large folder tree back and forth. Prints
// one JSON line: the watches armed and at most, the budget, queue overflows, region walks after
// arming, the hub thread's CPU seconds and share of one core over the churn, and the longest wait
// of a caller taking a history mark (and whether it slept or was preempted). Exits 1 when a target
// is missed: no mark waits more than 1 ms, the hub thread uses at most 5 % of one core, the watches
// never exceed the budget.
//   watch-bench PATH --churn DIR [--seconds S] [--files N] [--folders N]
// DIR gets a folder "watch-bench" of its own (a marker file; any other folder of that name is
// refused) holding the folder tree, which is kept for the next run, and the churned files.

#include "FileSystemPrimitives/EventHistory.h"
#include "FileSystemPrimitives/InotifyHub.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelvarin;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Options {
    std::string path;
    std::string churn;
    int seconds = 60;
    int files = 100'000;
    int folders = 40'000;
};

std::optional<Options> parse(int argc, char** argv) {
    if (argc < 2)
        return std::nullopt;
    Options options;
    options.path = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--churn")
            options.churn = value;
        else if (option == "--seconds")
            options.seconds = std::max(1, std::atoi(value.c_str()));
        else if (option == "--files")
            options.files = std::max(0, std::atoi(value.c_str()));
        else if (option == "--folders")
            options.folders = std::max(1, std::atoi(value.c_str()));
        else
            return std::nullopt;
    }
    if (options.churn.empty() || (argc % 2) != 0)
        return std::nullopt;
    return options;
}

// CPU seconds a thread of this process has used (user and system).
double threadCPUSeconds(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::vector<std::string> fields;
    std::string field;
    for (char c : text.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // After the name: state is field 3 of the whole line, utime 14 and stime 15.
    if (fields.size() < 13)
        return 0;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / ticks;
}

std::string devicePathOf(const std::string& path, dev_t device) {
    const std::string mount = EventHistory::mountPoint(device).value_or("/");
    std::string relative = path.substr(mount == "/" ? 1 : mount.size());
    while (!relative.empty() && relative.front() == '/')
        relative.erase(relative.begin());
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    return relative;
}

// Counts what the hub delivers, as the scan session's live history does (it keeps nothing).
struct Counter final : InotifyHub::Listener {
    void receive(std::vector<RawEvent> events) override {
        delivered += events.size();
        for (const auto& event : events)
            if (event.flags.contains(EventFlags::kernelDropped))
                ++losses;
    }
    std::atomic<std::uint64_t> delivered{0};
    std::atomic<std::uint64_t> losses{0};
};

bool makeTree(const fs::path& top, int folders) {
    const fs::path done = top / ".tree-done";
    if (fs::exists(done))
        return true;
    const int perBranch = 200;
    for (int made = 0; made < folders;) {
        const fs::path branch = top / ("b" + std::to_string(made / perBranch));
        fs::create_directories(branch);
        ++made;
        for (int k = 1; k < perBranch && made < folders; ++k, ++made)
            fs::create_directory(branch / ("f" + std::to_string(k)));
    }
    std::ofstream(done) << folders << "\n";
    return true;
}

void writeSmall(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    static const char data[128] = "watch-bench";
    [[maybe_unused]] const auto written = ::write(fd, data, sizeof data);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::cerr << "usage: watch-bench PATH --churn DIR [--seconds S] [--files N] [--folders N]\n";
        return 2;
    }
    std::error_code error;
    const fs::path path = fs::canonical(options->path, error);
    const fs::path churn = fs::canonical(options->churn, error);
    if (error || path.empty() || churn.empty()) {
        std::cerr << "PATH and DIR must exist\n";
        return 2;
    }
    const std::string relative = churn.lexically_relative(path).string();
    if (relative.empty() || relative.starts_with("..")) {
        std::cerr << "DIR must lie inside PATH\n";
        return 2;
    }
    const fs::path own = churn / "watch-bench";
    const fs::path marker = own / ".watch-bench";
    if (fs::exists(own) && !fs::exists(marker)) {
        std::cerr << own << " exists and was not made by this benchmark\n";
        return 2;
    }
    fs::create_directories(own);
    std::ofstream(marker) << "watch-bench\n";
    const fs::path treeA = own / "tree-a";
    const fs::path treeB = own / "tree-b";
    if (fs::exists(treeB) && !fs::exists(treeA))
        fs::rename(treeB, treeA);
    makeTree(treeA, options->folders);
    const fs::path files = own / "files";
    fs::create_directories(files);

    auto start = Clock::now();
    const ScanResult scan = Scanner().scan(ScanConfiguration(path.string(), 1'000'000, std::nullopt,
                                                             ScanConfiguration::Priority::userInitiated));
    const double scanSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    const auto device = EventHistory::device(path.string());
    if (!device) {
        std::cerr << "PATH cannot be examined\n";
        return 2;
    }
    InotifyHub& hub = InotifyHub::shared();
    Counter counter;
    start = Clock::now();
    const auto subscription =
        hub.subscribe(*device, devicePathOf(path.string(), *device), counter, std::nullopt);
    const double armSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!subscription) {
        std::cerr << "the watches could not be armed\n";
        return 2;
    }
    const std::size_t armedWatches = hub.watchCount();
    const auto budget = hub.watchBudget();
    const auto armedStatistics = hub.statistics();

    std::atomic<bool> running{true};
    // Waits of a caller taking a mark as a full scan does; read after the thread ended.
    std::vector<std::int64_t> waits;
    // A mark that slept (a lock or the disk) counts a voluntary switch of its thread; one the
    // scheduler took the core from counts an involuntary one. Tells a lock from a busy machine.
    std::int64_t longestBlocked = 0;
    std::int64_t longestPreempted = 0;
    std::size_t blockedMarks = 0;
    std::size_t preemptedMarks = 0;
    std::jthread markTaker([&] {
        while (running) {
            rusage usageBefore{};
            ::getrusage(RUSAGE_THREAD, &usageBefore);
            const auto before = Clock::now();
            [[maybe_unused]] const auto id = EventHistory::currentEventID();
            [[maybe_unused]] const auto uuid = EventHistory::volumeUUID(*device);
            const auto wait =
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before).count();
            rusage usageAfter{};
            ::getrusage(RUSAGE_THREAD, &usageAfter);
            waits.push_back(wait);
            if (usageAfter.ru_nvcsw > usageBefore.ru_nvcsw) {
                ++blockedMarks;
                longestBlocked = std::max(longestBlocked, wait);
            }
            if (usageAfter.ru_nivcsw > usageBefore.ru_nivcsw) {
                ++preemptedMarks;
                longestPreempted = std::max(longestPreempted, wait);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::atomic<std::size_t> mostWatches{armedWatches};
    std::jthread sampler([&] {
        while (running) {
            mostWatches = std::max(mostWatches.load(), hub.watchCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    const pid_t reader = armedStatistics.readerThread;
    const double cpuBefore = threadCPUSeconds(reader);
    start = Clock::now();
    const int perSecond = (options->files + options->seconds - 1) / options->seconds;
    int made = 0;
    int moves = 0;
    for (int second = 0; second < options->seconds; ++second) {
        const auto tick = start + std::chrono::seconds(second + 1);
        std::vector<fs::path> batch;
        for (int i = 0; i < perSecond && made < options->files; ++i, ++made) {
            batch.push_back(files / ("f" + std::to_string(made % 100) + "-" + std::to_string(made)));
            writeSmall(batch.back());
        }
        for (const auto& file : batch)
            ::unlink(file.c_str());
        if (second == options->seconds / 3 || second == 2 * options->seconds / 3) {
            const bool there = fs::exists(treeA);
            fs::rename(there ? treeA : treeB, there ? treeB : treeA);
            ++moves;
        }
        std::this_thread::sleep_until(tick);
    }
    const double churnSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // What the reader still has queued belongs to the churn.
    hub.drain();
    const double hubCPU = threadCPUSeconds(reader) - cpuBefore;
    running = false;
    markTaker.join();
    sampler.join();
    const auto statistics = hub.statistics();
    const std::size_t peak = std::max(mostWatches.load(), statistics.peakWatches);
    hub.unsubscribe(subscription->key);
    if (fs::exists(treeB) && !fs::exists(treeA))
        fs::rename(treeB, treeA);

    const double coreShare = churnSeconds > 0 ? hubCPU / churnSeconds : 0;
    std::ranges::sort(waits);
    const auto waitMs = [&](double quantile) {
        if (waits.empty())
            return 0.0;
        const auto at = static_cast<std::size_t>(quantile * static_cast<double>(waits.size() - 1));
        return static_cast<double>(waits[at]) / 1e6;
    };
    const double longestMs = waitMs(1.0);
    const bool withinBudget = !budget || peak <= *budget;
    nlohmann::json line{
        {"path", path.string()},
        {"files", scan.fileCount},
        {"scan_seconds", scanSeconds},
        {"arm_seconds", armSeconds},
        {"watches_armed", armedWatches},
        {"watches_peak", peak},
        {"watch_budget", budget ? nlohmann::json(*budget) : nlohmann::json(nullptr)},
        {"churn_seconds", churnSeconds},
        {"files_churned", made},
        {"tree_folders", options->folders},
        {"tree_moves", moves},
        {"events_delivered", counter.delivered.load()},
        {"losses_delivered", counter.losses.load()},
        {"overflows", statistics.overflows - armedStatistics.overflows},
        {"recoveries", statistics.regionWalks - armedStatistics.regionWalks},
        {"hub_cpu_seconds", hubCPU},
        {"hub_core_share", coreShare},
        {"marks_taken", waits.size()},
        {"median_mark_wait_ms", waitMs(0.5)},
        {"p999_mark_wait_ms", waitMs(0.999)},
        {"longest_mark_wait_ms", longestMs},
        {"marks_that_slept", blockedMarks},
        {"longest_sleeping_mark_ms", static_cast<double>(longestBlocked) / 1e6},
        {"marks_preempted", preemptedMarks},
        {"longest_preempted_mark_ms", static_cast<double>(longestPreempted) / 1e6},
        {"mark_wait_within_1ms", longestMs <= 1.0},
        {"hub_within_5_percent", coreShare <= 0.05},
        {"watches_within_budget", withinBudget},
    };
    std::cout << line.dump() << std::endl;
    return longestMs <= 1.0 && coreShare <= 0.05 && withinBudget ? 0 : 1;
}
