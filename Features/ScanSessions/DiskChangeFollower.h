#pragma once

#include "Features/ScanSessions/DiskChange.h"
#include "Features/ScanSessions/ReviewLink.h"
#include "Features/ScanSessions/ScanSessions.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace kelvarin {

// Turns each disk change into incremental updates of the startup and the other session, one
// after another, then tells the Review store which moved paths it no longer has to hide.
// Main thread only.
class DiskChangeFollower final : public QObject {
    Q_OBJECT

public:
    DiskChangeFollower(ScanSessions& sessions, ReviewLink& review, QObject* parent = nullptr);

    // Returns at once; `finished` (tests, the shell) runs when the last update has ended.
    void apply(const DiskChange& change, std::function<void()> finished = {});

private:
    void next(std::shared_ptr<struct FollowRun> run);

    ScanSessions& sessions_;
    ReviewLink& review_;
};

} // namespace kelvarin
