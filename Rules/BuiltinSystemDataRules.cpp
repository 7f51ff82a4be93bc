/*
 * Holds a table that splits the data macOS reports as System Data into parts, each with its
 * folders, a text that explains it and the action that goes with it. The rows are fixed text: no
 * size is measured and no "~" is replaced here.
 */
#include "Rules/BuiltinSystemDataRules.h"

namespace kelvarin {

namespace {

// Row 1 takes in the whole of "~/Library", and the folders of rows 2, 3 and 6 as well as the
// user's caches and logs lie inside it. Adding up the full size of every row would count them
// twice: 10 GB of device backups would appear in row 1 and again in row 2. Row 6 has the action
// none, as its data belongs to other macOS categories.
std::vector<SystemDataRule> makeSystemDataTable() {
    // clang-format off
    return {
        // 1
        {.id = "systemdata.app-data",
         .part = SystemDataRule::Part::appData,
         .paths = {"~/Library"},
         .explanation = "Settings, support files and containers that apps keep in your Library. Removing them by hand can break an app, so look at them app by app.",
         .action = SystemDataRule::Action::applications},
        // 2
        {.id = "systemdata.device-backups",
         .part = SystemDataRule::Part::deviceBackups,
         .paths = {"~/Library/Application Support/MobileSync/Backup"},
         .explanation = "Backups of iPhone and iPad made with Finder. Old ones are often forgotten; remove them in Finder, from the device's Manage Backups.",
         .action = SystemDataRule::Action::finder},
        // 3
        {.id = "systemdata.virtual-machines",
         .part = SystemDataRule::Part::virtualMachines,
         .paths = {"~/Library/Containers/com.docker.docker/Data/vms",
                   "~/Library/Containers/com.utmapp.UTM/Data/Documents"},
         .explanation = "Virtual disks of Docker Desktop and UTM. They only grow: shrink them with the app itself, for example by pruning old Docker images.",
         .action = SystemDataRule::Action::developer},
        // 4
        {.id = "systemdata.caches",
         .part = SystemDataRule::Part::caches,
         .paths = {"~/Library/Caches",
                   "/Library/Caches",
                   "/System/Library/Caches",
                   "/private/var/folders"},
         .explanation = "Files that apps and macOS keep to work faster. They are made again when needed.",
         .action = SystemDataRule::Action::explorer},
        // 5
        {.id = "systemdata.logs",
         .part = SystemDataRule::Part::logs,
         .paths = {"~/Library/Logs",
                   "/Library/Logs",
                   "/private/var/log",
                   "/private/var/db/diagnostics",
                   "/private/var/db/uuidtext"},
         .explanation = "Logs and diagnostic reports from apps and macOS. Useful when something goes wrong; old ones are rarely needed.",
         .action = SystemDataRule::Action::explorer},
        // 6
        {.id = "systemdata.elsewhere",
         .part = SystemDataRule::Part::elsewhere,
         .paths = {"~/Library/Developer",
                   "~/Library/Mail",
                   "~/Library/Messages",
                   "~/Library/Mobile Documents"},
         .explanation = "macOS counts this data in a category of its own (Developer, Mail, Messages or iCloud Drive), not in System Data.",
         .action = SystemDataRule::Action::none},
    };
    // clang-format on
}

} // namespace

// Built on the first call, safely even with several threads, and shared by reference afterwards,
// so callers must not expect a copy of their own.
const std::vector<SystemDataRule>& builtinSystemDataRules() {
    static const std::vector<SystemDataRule> rules = makeSystemDataTable();
    return rules;
}

} // namespace kelvarin
