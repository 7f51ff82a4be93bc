/*
 * Keeps a map of listing states by inventory key and fills it from worker threads. `load` marks
 * the keys as loading and starts one thread for the batch; the thread asks the tools and queues
 * the answers back to this object's thread, where `answer` stores those still wanted. `reset`
 * raises the generation, which is how answers to earlier listings are told apart. `loadMissing`
 * gets rules and folders out of a report's tools and hands them to `load` in groups.
 */
#include "Features/Developer/ToolInventories.h"

#include "Features/Review/ToolCommandBridge.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <QJSEngine>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace kelvarin {

namespace {

constexpr std::string_view simulatorsRuleID = "xcode.simulators";
constexpr std::string_view dockerPrefix = "docker.";

} // namespace

ToolInventories::ToolInventories(std::shared_ptr<ToolInventorying> tools, QObject* parent)
    : QObject(parent), tools_(std::move(tools)) {}

ToolInventories::~ToolInventories() {
    // Joined while the object is still whole, so a worker that ends now posts to a live receiver;
    // QObject's destructor then discards the queued call.
    workers_.clear(); // joins; their answers find no receiver
}

ToolInventories& ToolInventories::shared() {
    // Never deleted, so the destructor, which waits for listings, does not run at process exit.
    static ToolInventories* const inventories =
        new ToolInventories(ToolCommandBridge::standard(FileSystemEnvironment::homeFolderOrRoot()));
    return *inventories;
}

ToolInventories* ToolInventories::create(QQmlEngine*, QJSEngine*) {
    ToolInventories* inventories = &shared();
    // The QML engine would otherwise own what `create` returns and delete it with itself, while
    // `shared` goes on handing it out.
    QJSEngine::setObjectOwnership(inventories, QJSEngine::CppOwnership);
    return inventories;
}

void ToolInventories::changed() {
    ++revision_;
    emit statesChanged();
}

void ToolInventories::setStates(States states) {
    if (states == states_)
        return;
    states_ = std::move(states);
    changed();
}

void ToolInventories::reset() {
    // Raised before the map is emptied: a `statesChanged` handler may call `load` at once, and
    // that listing must carry the new generation or its answer would be dropped.
    ++generation_;
    setStates({});
}

bool ToolInventories::load(const std::string& ruleID, const std::string& folder) {
    return load(std::vector<std::string>{ruleID}, folder) > 0;
}

int ToolInventories::load(const std::vector<std::string>& ruleIDs, const std::string& folder) {
    std::vector<std::string> asked;
    std::vector<std::string> keys;
    for (const std::string& ruleID : ruleIDs) {
        std::string key = inventoryKey(ruleID, folder);
        if (states_.contains(key))
            continue;
        // Entered while the list is still being walked, so an id given twice is asked once. A
        // failed answer is a state too and isn't asked again before a reset.
        states_.emplace(key, ToolInventoryState::loading());
        asked.push_back(ruleID);
        keys.push_back(std::move(key));
    }
    if (asked.empty())
        return 0;
    changed();
    // Erasing a worker joins its thread. Only those that have set `done`, their last step, are
    // erased, so the main thread hardly waits.
    std::erase_if(workers_, [](const Worker& worker) { return worker.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    ++underWay_;
    QPointer<ToolInventories> guard(this);
    // Without a bridge no tool can be asked: every rule has no command.
    std::jthread thread = startThread(
        "Developer.inventory", [guard, tools = tools_, asked, keys, folder, generation = generation_, done] {
            std::vector<ToolInventoryState> states =
                tools ? tools->inventories(asked, folder)
                      : std::vector<ToolInventoryState>(
                            asked.size(), ToolInventoryState::unavailable(ToolProblem::noCommand()));
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, keys, generation, states = std::move(states)]() mutable {
                    if (!guard)
                        return;
                    // Counted down before any check of the generation, so dropped listings leave
                    // the count as well.
                    --guard->underWay_;
                    // Answers belong to keys by position, in the order the rules were asked.
                    for (std::size_t i = 0; i < keys.size() && i < states.size(); ++i)
                        guard->answer(keys[i], generation, std::move(states[i]));
                },
                Qt::QueuedConnection);
            done->store(true);
        });
    workers_.push_back({std::move(thread), std::move(done)});
    return static_cast<int>(asked.size());
}

// A listing started at generation 4 may answer after a reset to 5 and a new load of the same key.
// The key is there and loading again, so only the generation shows that the answer is old.
void ToolInventories::answer(const std::string& key, std::int64_t generation, ToolInventoryState state) {
    const auto found = states_.find(key);
    // After a reset, or once another answer is in, this one is late.
    if (generation != generation_ || found == states_.end() || !found->second.isLoading())
        return;
    found->second = std::move(state);
    changed();
}

int ToolInventories::loadMissing(const std::vector<DeveloperTool>& tools) {
    // Docker's rules at one engine's folder read one answer of that engine: one listing for all.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const Target& target : targets(tools)) {
        // Looking at a group's first rule is enough, as only Docker rules ever join a group. Two
        // Docker rules and the simulators rule in one folder make two listings.
        const auto shared = std::ranges::find_if(groups, [&](const auto& group) {
            return group.first == target.folder && target.ruleID.starts_with(dockerPrefix) &&
                   group.second.front().starts_with(dockerPrefix);
        });
        if (shared != groups.end())
            shared->second.push_back(target.ruleID);
        else
            groups.push_back({target.folder, {target.ruleID}});
    }
    int started = 0;
    // `load` returns rules, not threads: a group of three new Docker rules adds 3.
    for (const auto& [folder, ruleIDs] : groups)
        started += load(ruleIDs, folder);
    return started;
}

std::vector<ToolInventories::Target> ToolInventories::targets(const std::vector<DeveloperTool>& tools) {
    std::vector<Target> targets;
    for (const DeveloperTool& tool : tools)
        for (const DeveloperItem& item : tool.items) {
            // Items with neither an anchor nor, for simulators, an entry give no target. Repeated
            // targets are kept here; `load` skips them.
            if (item.anchor)
                targets.push_back({item.rule->id, item.anchor->path});
            else if (item.rule->id == simulatorsRuleID && !item.entries.empty())
                targets.push_back({item.rule->id, std::string(parentOf(item.entries.front().path))});
        }
    return targets;
}

} // namespace kelvarin
