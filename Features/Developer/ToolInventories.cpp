#include "Features/Developer/ToolInventories.h"

#include "Features/Review/ToolCommandBridge.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <QJSEngine>
#include <QMetaObject>
#include <QPointer>

namespace kelvarin {

namespace {

constexpr std::string_view simulatorsRuleID = "xcode.simulators";

} // namespace

ToolInventories::ToolInventories(std::shared_ptr<ToolInventorying> tools, QObject* parent)
    : QObject(parent), tools_(std::move(tools)) {}

ToolInventories::~ToolInventories() {
    workers_.clear(); // joins; their answers find no receiver
}

ToolInventories& ToolInventories::shared() {
    static ToolInventories* const inventories =
        new ToolInventories(ToolCommandBridge::standard(FileSystemEnvironment::homeFolderOrRoot()));
    return *inventories;
}

ToolInventories* ToolInventories::create(QQmlEngine*, QJSEngine*) {
    ToolInventories* inventories = &shared();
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
    ++generation_;
    setStates({});
}

bool ToolInventories::load(const std::string& ruleID, const std::string& folder) {
    const std::string key = inventoryKey(ruleID, folder);
    if (states_.contains(key))
        return false;
    states_.emplace(key, ToolInventoryState::loading());
    changed();
    std::erase_if(workers_, [](const Worker& worker) { return worker.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    ++underWay_;
    QPointer<ToolInventories> guard(this);
    // Without a bridge no tool can be asked: every rule has no command.
    std::jthread thread = startThread(
        "Developer.inventory", [guard, tools = tools_, ruleID, key, folder, generation = generation_, done] {
            ToolInventoryState state = tools ? tools->inventory(ruleID, folder)
                                             : ToolInventoryState::unavailable(ToolProblem::noCommand());
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, key, generation, state = std::move(state)]() mutable {
                    if (guard)
                        guard->answer(key, generation, std::move(state));
                },
                Qt::QueuedConnection);
            done->store(true);
        });
    workers_.push_back({std::move(thread), std::move(done)});
    return true;
}

void ToolInventories::answer(const std::string& key, std::int64_t generation, ToolInventoryState state) {
    --underWay_;
    const auto found = states_.find(key);
    // After a reset, or once another answer is in, this one is late.
    if (generation != generation_ || found == states_.end() || !found->second.isLoading())
        return;
    found->second = std::move(state);
    changed();
}

int ToolInventories::loadMissing(const std::vector<DeveloperTool>& tools) {
    int started = 0;
    for (const Target& target : targets(tools))
        if (load(target.ruleID, target.folder))
            ++started;
    return started;
}

std::vector<ToolInventories::Target> ToolInventories::targets(const std::vector<DeveloperTool>& tools) {
    std::vector<Target> targets;
    for (const DeveloperTool& tool : tools)
        for (const DeveloperItem& item : tool.items) {
            if (item.anchor)
                targets.push_back({item.rule->id, item.anchor->path});
            else if (item.rule->id == simulatorsRuleID && !item.entries.empty())
                targets.push_back({item.rule->id, std::string(parentOf(item.entries.front().path))});
        }
    return targets;
}

} // namespace kelvarin
