#pragma once

#include "Cleanup/ToolCommand.h"
#include "Cleanup/ToolInventory.h"
#include "Integrations/ObjectProbe.h"
#include "Integrations/ToolProbe.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// The Review tray's way to outside tools: translates the cleanup's tool vocabulary to the probes of
// the tool integrations. Holds no state of its own.
class ToolCommandBridge final : public ToolCommandPerforming, public ToolInventorying {
public:
    ToolCommandBridge(ToolProbe probe, ObjectProbe objects);

    // One process command runner, the private work area opened once, 10 s queries, 300 s cleans.
    // None when the work area cannot be opened: no tool is then asked at all.
    static std::shared_ptr<ToolCommandBridge> standard(const std::string& home);

    ToolReadiness prepare(const std::string& ruleID, const std::string& folder) override;
    ToolReadiness prepare(const std::string& ruleID, const std::string& folder,
                          const std::optional<ToolObject>& object) override;
    // A group's checks share each Docker engine's answers (SharedAnswers::Round).
    std::unique_ptr<ToolCheckGroup> beginGroup() override;
    ToolReadiness prepare(const std::string& ruleID, const std::string& folder,
                          const std::optional<ToolObject>& object, ToolCheckGroup* group) override;

    // The objects of a rule's object catalog entry in the folder; a rule without one has no command.
    ToolInventoryState inventory(const std::string& ruleID, const std::string& folder) override;
    std::vector<ToolInventoryState> inventories(const std::vector<std::string>& ruleIDs,
                                                const std::string& folder) override;

    // The tool that cleans a rule's items: the cache tool's name, else the object tool's.
    static std::optional<std::string> toolName(const std::string& ruleID);
    // The tool that holds an object of the kind (its case name) in a folder the user cannot open,
    // Docker Engine's (the engine of `context`) under root's own: the place to look once its
    // command's end is unknown. None for any other item, whose folder the user can look at.
    static std::optional<std::string> holdingTool(const std::optional<std::string>& ruleID,
                                                  std::string_view objectKind,
                                                  const std::optional<std::string>& context);

    const ToolProbe& probe() const { return probe_; }
    const ObjectProbe& objects() const { return objects_; }

private:
    std::optional<DockerEngine> engineOf(const ObjectProfile& profile, const std::string& folder) const;
    ToolInventoryState stateOf(const ObjectProfile& profile, const std::string& folder,
                               const InventoryCheck& check) const;
    ToolReadiness prepareObject(const ObjectProfile& profile, const std::string& folder,
                                const std::optional<ToolObject>& object, SharedAnswers::Round* round);

    ToolProbe probe_;
    ObjectProbe objects_;
};

// A tool's clean or delete run as the cleanup reads it.
ToolCleanOutcome outcomeOf(const ToolCleanRun& run);

} // namespace kelvarin
