#pragma once

#include "Features/ScanSessions/ScanSession.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <thread>

namespace kelvarin::test {

// Runs the event loop until `done` holds; it also looks between events, since a worker may change
// what it waits for without posting an event. When `done` has not held within `limit` the test
// fails at `where`, the caller's line, and the answer is false.
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = waitLimit,
                     std::source_location where = std::source_location::current()) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << "what this waited for had not come after " << limit.count() << " ms";
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A finished scan of an empty folder: the root and nothing under it.
inline ScanResult emptyFolderScan(const std::string& rootPath) {
    TreeFragment fragment(0);
    const NodeID root =
        fragment.append(NodeID::none(), NodeFlags::ofKind(NodeKind::directory), 0, 0, 0, 0, "");
    ScanResult result;
    result.tree = ScanTree(rootPath, root, {std::move(fragment)});
    return result;
}

// Scans that end at once with an empty folder.
inline void scanEmptyFolders(ScanSession::Dependencies& deps) {
    deps.scan = [](const ScanConfiguration& c, const auto&, std::stop_token) {
        return emptyFolderScan(c.rootPath);
    };
}

// A session over the real engine, without rules, quick rescans or capacity unless given.
inline std::unique_ptr<ScanSession> makeSession(const std::string& root,
                                                std::function<void(ScanSession::Dependencies&)> adjust = {}) {
    ScanSession::Dependencies deps = ScanSession::Dependencies::production(root, RuleSet::empty());
    deps.quick.reset();
    deps.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)); };
    if (adjust)
        adjust(deps);
    return std::make_unique<ScanSession>(root, RuleSet::empty(), InactivityPolicy{}, IgnoredFolders{},
                                         std::move(deps));
}

// Scans that wait until the test lets them end (or their session stops them).
struct HeldScan {
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    void install(ScanSession::Dependencies& deps) const {
        deps.scan = [release = release](const ScanConfiguration& c, const auto&, std::stop_token stop) {
            while (!*release && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return emptyFolderScan(c.rootPath);
        };
    }
};

// Scans that report one count (a scan well under way) and then run until their session stops them.
inline void scanCountedUntilStopped(ScanSession::Dependencies& deps) {
    deps.scan = [](const ScanConfiguration& c, const auto& progress, std::stop_token stop) {
        ScanProgress counted;
        counted.files = 48'213;
        counted.allocatedBytes = 61'000'000'000;
        progress(counted);
        std::mutex lock;
        std::condition_variable_any wake;
        std::unique_lock held(lock);
        wake.wait(held, stop, [] { return false; });
        return emptyFolderScan(c.rootPath);
    };
}

inline bool settled(const ScanSession& session) {
    const auto phase = session.phase();
    return phase != ScanSession::Phase::scanning && phase != ScanSession::Phase::updating;
}

} // namespace kelvarin::test
