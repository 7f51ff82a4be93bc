/*
 * Holds the table of places where a macOS application keeps its data, written as path patterns
 * with a placeholder for the application's bundle ID, name, app group or own path.
 * AppFootprint::placeholderValues reads a rule's match kind to pick the values, and
 * AppFootprint::build looks for the resulting names in the rule's parent folder. The match kind
 * and the placeholder in the path must therefore agree in each row. The table is made by one
 * function and shared read-only through the other.
 */
#include "Rules/BuiltinFootprintRules.h"

namespace kelvarin {

namespace {

// Row order matters when AppFootprint::build walks it, because the first rule to claim a path
// keeps it. The bundle ID rows for Application Support, caches and logs come before their app name
// rows, so a folder that fits both gets the stronger evidence. Row 1 finds nothing by matching:
// build takes its ID, risk and evidence for the application's own item. In row 9 a dot follows the
// ID, as in "org.example.app.x.plist"; row 17 has no such dot and so is the wider pattern, and its
// risk is protected_. Rule IDs must stay distinct, since build keys the parent folders by them.
std::vector<FootprintRule> makeFootprintTable() {
    // clang-format off
    return {
        // 1
        FootprintRule("footprint.app-bundle", FootprintGroup::bundle, "{bundlePath}",
                      FootprintMatch::bundlePath, Risk::low, false,
                      "The app itself. It moves to the Trash and can be put back from Recovery."),
        // 2
        FootprintRule("footprint.containers", FootprintGroup::containers, "~/Library/Containers/{bundleID}",
                      FootprintMatch::bundleID, Risk::review, false,
                      "A sandboxed app keeps its data in a container named after its bundle identifier."),
        // 3
        FootprintRule("footprint.group-containers", FootprintGroup::groupContainers, "~/Library/Group Containers/{appGroup}",
                      FootprintMatch::appGroup, Risk::review, false,
                      "Apps of one developer share this container; its name is an app group in the app's code signature."),
        // 4
        FootprintRule("footprint.app-support-id", FootprintGroup::applicationSupport, "~/Library/Application Support/{bundleID}",
                      FootprintMatch::bundleID, Risk::review, false,
                      "Named after the app's bundle identifier."),
        // 5
        FootprintRule("footprint.app-support-name", FootprintGroup::applicationSupport, "~/Library/Application Support/{appName}",
                      FootprintMatch::appName, Risk::review, false,
                      "Matches the app's name, not its bundle identifier."),
        // 6
        FootprintRule("footprint.caches-id", FootprintGroup::caches, "~/Library/Caches/{bundleID}",
                      FootprintMatch::bundleID, Risk::low, true,
                      "A cache named after the app's bundle identifier."),
        // 7
        FootprintRule("footprint.caches-name", FootprintGroup::caches, "~/Library/Caches/{appName}",
                      FootprintMatch::appName, Risk::low, true,
                      "A cache that matches the app's name, not its bundle identifier."),
        // 8
        FootprintRule("footprint.preferences", FootprintGroup::preferences, "~/Library/Preferences/{bundleID}.plist",
                      FootprintMatch::bundleID, Risk::review, false,
                      "The app's settings file, named after its bundle identifier."),
        // 9
        FootprintRule("footprint.preferences-byhost", FootprintGroup::preferences, "~/Library/Preferences/ByHost/{bundleID}.*.plist",
                      FootprintMatch::bundleID, Risk::review, false,
                      "Settings the app keeps for this Mac, named after its bundle identifier."),
        // 10
        FootprintRule("footprint.logs-id", FootprintGroup::logs, "~/Library/Logs/{bundleID}",
                      FootprintMatch::bundleID, Risk::low, true,
                      "Logs named after the app's bundle identifier."),
        // 11
        FootprintRule("footprint.logs-name", FootprintGroup::logs, "~/Library/Logs/{appName}",
                      FootprintMatch::appName, Risk::low, true,
                      "Logs that match the app's name, not its bundle identifier."),
        // 12
        FootprintRule("footprint.saved-state", FootprintGroup::savedState, "~/Library/Saved Application State/{bundleID}.savedState",
                      FootprintMatch::bundleID, Risk::low, true,
                      "The windows the app reopens at launch, named after its bundle identifier."),
        // 13
        FootprintRule("footprint.http-storages", FootprintGroup::other, "~/Library/HTTPStorages/{bundleID}",
                      FootprintMatch::bundleID, Risk::review, false,
                      "Web storage the app keeps, which can hold sign-ins; named after its bundle identifier."),
        // 14
        FootprintRule("footprint.webkit", FootprintGroup::other, "~/Library/WebKit/{bundleID}",
                      FootprintMatch::bundleID, Risk::review, false,
                      "Web content data of the app, named after its bundle identifier."),
        // 15
        FootprintRule("footprint.cookies", FootprintGroup::other, "~/Library/Cookies/{bundleID}.binarycookies",
                      FootprintMatch::bundleID, Risk::review, false,
                      "Cookies of the app, which can hold sign-ins; named after its bundle identifier."),
        // 16
        FootprintRule("footprint.application-scripts", FootprintGroup::extensions, "~/Library/Application Scripts/{bundleID}",
                      FootprintMatch::bundleID, Risk::review, false,
                      "Scripts folder of the app or one of its extensions, named after its bundle identifier."),
        // 17
        FootprintRule("footprint.launch-agents", FootprintGroup::launchAgents, "~/Library/LaunchAgents/{bundleID}*.plist",
                      FootprintMatch::bundleID, Risk::protected_, false,
                      "A background job that starts with the app's bundle identifier. Shown only: it is handled by hand in this version."),
    };
    // clang-format on
}

} // namespace

// Later calls return the same vector without running the constructors again. Since it is const,
// its rows keep their addresses, and callers may hold references to them for as long as static
// objects live. A caller that needs different rules has to copy the vector and change the copy.
const std::vector<FootprintRule>& builtinFootprintRules() {
    static const std::vector<FootprintRule> rules = makeFootprintTable();
    return rules;
}

} // namespace kelvarin
