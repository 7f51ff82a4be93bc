#pragma once

#include "Features/ScanSessions/ScanSession.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <functional>

namespace kelvarin::test {

// Runs the main thread's events until `done` holds. Nothing sleeps: each round blocks until the
// next event arrives from an engine thread.
inline void runUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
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

inline bool settled(const ScanSession& session) {
    const auto phase = session.phase();
    return phase != ScanSession::Phase::scanning && phase != ScanSession::Phase::updating;
}

} // namespace kelvarin::test
