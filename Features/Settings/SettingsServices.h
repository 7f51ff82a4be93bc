#pragma once

#include "Persistence/HistoryStore.h"

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace kelvarin {

// What the Settings window needs from areas built after it: the one serial queue of history work,
// the shared history opener and the crash reporter's reset. The application installs the shared
// form at start-up; tests pass their own.
struct SettingsServices {
    using Finished = std::function<void()>;
    using Operation = std::function<void(Finished)>;

    // Appends an operation to the serial queue of history work. The operation starts on the main
    // thread after every earlier one has finished and calls `finished` there when it is done.
    std::function<void(Operation)> enqueue;
    // The open history store (any thread), or why it could not be opened.
    std::function<std::expected<std::shared_ptr<HistoryStore>, std::string>()> openHistory;
    // Whether the history file was found damaged (any thread); none: never.
    std::function<bool()> historyIsDamaged;
    // Keeps a damaged history file aside and starts a new, empty history (any thread).
    std::function<std::expected<void, std::string>()> startHistoryAfresh;
    // Forgets the choice to always send crash reports and drops the waiting ones.
    std::function<void()> resetCrashReports;

    static void installShared(SettingsServices services);
    // The installed services; before installation, a queue that fails every history job.
    static const SettingsServices& shared();
};

} // namespace kelvarin
