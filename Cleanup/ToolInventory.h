#pragma once

#include "Cleanup/ReviewItem.h"
#include "Cleanup/ToolCommand.h"
#include "Cleanup/ToolObject.h"
#include "FileSystemPrimitives/SharedList.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelvarin {

// One object of an outside tool as the Developer section sees it: the tool's record, the reason it
// is not offered ("running", "inUse", ...; none when it may go to Review) and the folder that holds
// it, when the tool tells it.
struct DeveloperObject {
    ToolObject object;
    std::optional<std::string> blocked;
    std::optional<std::string> folder;

    // The kind's case name, ":" and the object's id.
    std::string id() const;

    friend bool operator==(const DeveloperObject&, const DeveloperObject&) = default;
};

// The load state of one rule's inventory: asked and not answered yet, listed with the tool that
// answered and its objects in the tool's order, or unavailable with the reason.
struct ToolInventoryState {
    struct Loading {
        friend bool operator==(const Loading&, const Loading&) = default;
    };
    struct Listed {
        ToolDescription tool;
        SharedList<DeveloperObject> objects; // shared by every report the inventory is attached to
        friend bool operator==(const Listed&, const Listed&) = default;
    };
    std::variant<Loading, Listed, ToolProblem> value;

    static ToolInventoryState loading() { return {Loading{}}; }
    static ToolInventoryState listed(ToolDescription tool, std::vector<DeveloperObject> objects) {
        return {Listed{std::move(tool), std::move(objects)}};
    }
    static ToolInventoryState unavailable(ToolProblem problem) { return {std::move(problem)}; }

    bool isLoading() const { return std::holds_alternative<Loading>(value); }
    const Listed* listing() const { return std::get_if<Listed>(&value); }
    const ToolProblem* problem() const { return std::get_if<ToolProblem>(&value); }

    friend bool operator==(const ToolInventoryState&, const ToolInventoryState&) = default;
};

// Lists the objects a rule's tool holds in a folder. Slow (it runs the tool): callers ask off the
// main thread. The answer is never `loading`; every failure is `unavailable` with its problem.
class ToolInventorying {
public:
    virtual ~ToolInventorying() = default;
    virtual ToolInventoryState inventory(const std::string& ruleID, const std::string& folder) = 0;
    // The states of several rules whose objects lie in one folder, in the order asked. A tool whose
    // rules read one answer (each Docker engine's `system df -v`) is asked once for all of them.
    virtual std::vector<ToolInventoryState> inventories(const std::vector<std::string>& ruleIDs,
                                                        const std::string& folder) {
        std::vector<ToolInventoryState> states;
        states.reserve(ruleIDs.size());
        for (const std::string& ruleID : ruleIDs)
            states.push_back(inventory(ruleID, folder));
        return states;
    }
};

// An item that stands for an object its tool lists (not a folder of its own), as the tool lists the
// object now, for Review again: the object with its size and facts now; none when the tool no
// longer lists it; the item as it was when the tool cannot tell, so that nothing is lost unsaid.
std::optional<ReviewItem> listedAgain(ToolInventorying& tools, const ReviewItem& item);

} // namespace kelvarin
