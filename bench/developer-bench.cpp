// Scans HOME once as the startup disk's session would, then builds the developer report and the
// System Cleanup page's report from it with the built-in rules and the Linux places (best of N),
// and, with --strips, lays out strips of 200 to 2,000 projects with the pruned layout and with every
// circle tried. Prints one JSON line: nodes, scan and report seconds, the reports' share of the
// scan, entries, bytes per rule, the strip layouts' milliseconds, and per Docker engine that answers
// the inventory's seconds beside `docker system df` run alone.
//   developer-bench HOME [--repeat N] [--strips]

#include "Features/Developer/DeveloperStrip.h"
#include "Features/Review/ToolCommandBridge.h"
#include "Features/ToolCards/DeveloperReport.h"
#include "Integrations/ProcessCommandRunner.h"
#include "Rules/LinuxPlaces.h"
#include "Rules/RuleMatcher.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"
#include "tests/Features/Developer/StripLayoutReference.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename Work> double bestMilliseconds(int repeat, Work work) {
    double best = 1e300;
    for (int run = 0; run < repeat; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, secondsSince(start) * 1000.0);
    }
    return best;
}

// A strip of `count` projects of random sizes and ages, as a busy developer's might be.
kelvarin::DeveloperStrip randomStrip(int count) {
    std::mt19937_64 random(static_cast<std::uint64_t>(count));
    kelvarin::DeveloperStrip strip;
    for (int i = 0; i < count; ++i) {
        kelvarin::DeveloperStrip::Dot dot;
        dot.id = "/home/u/Developer/p" + std::to_string(i);
        dot.size = std::uniform_int_distribution<std::int64_t>(1, 2'000'000'000)(random);
        dot.days = std::uniform_real_distribution<double>(0, 1200)(random);
        strip.dots.push_back(std::move(dot));
    }
    std::ranges::sort(strip.dots, [](const auto& a, const auto& b) { return a.size > b.size; });
    return strip;
}

} // namespace

int main(int argc, char** argv) {
    using namespace kelvarin;
    if (argc < 2) {
        std::cerr << "usage: developer-bench HOME [--repeat N] [--strips]\n";
        return 2;
    }
    const std::string home = argv[1];
    int repeat = 5;
    bool strips = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--strips") {
            strips = true;
        } else if (option == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }

    auto start = Clock::now();
    const ScanResult scan = Scanner().scan(ScanConfiguration(home, 1'000'000), [](const ScanProgress&) {});
    // The session's match facts are part of its scan: markers and venv files are looked up once.
    const RuleSet rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
    MatchContext context;
    context.facts = RuleMatcher(rules).matchTree(
        scan.tree,
        [](std::string_view path) {
            struct stat info {};
            return ::lstat(std::string(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
        },
        [](std::string_view) { return std::optional<std::set<std::string>>(); });
    context.asOf = std::chrono::system_clock::now();
    const double scanSeconds = secondsSince(start);

    const RuleSet developerRules = rules.filtered(RuleModule::developer);
    const RuleSet systemRules = rules.filtered(RuleModule::system);
    DeveloperReport developer;
    DeveloperReport system;
    double reportSeconds = 1e300;
    for (int run = 0; run < repeat; ++run) {
        start = Clock::now();
        developer = DeveloperReport::build(scan.tree, developerRules, context, scan.inaccessible);
        system = DeveloperReport::build(scan.tree, systemRules, context, scan.inaccessible);
        reportSeconds = std::min(reportSeconds, secondsSince(start));
    }

    std::size_t entries = 0;
    nlohmann::json bytesPerRule = nlohmann::json::object();
    for (const DeveloperReport* report : {&developer, &system})
        for (const DeveloperTool& tool : report->tools)
            for (const DeveloperItem& item : tool.items) {
                entries += item.entries.size();
                const std::int64_t before = bytesPerRule.value(item.rule->id, std::int64_t{0});
                bytesPerRule[item.rule->id] = before + item.entryBytes();
            }

    nlohmann::json layouts = nlohmann::json::array();
    for (const int dots : strips ? std::vector<int>{200, 500, 1000, 2000} : std::vector<int>{}) {
        const DeveloperStrip strip = randomStrip(dots);
        DeveloperStrip::Layout pruned;
        const double prunedMs = bestMilliseconds(repeat, [&] {
            DeveloperStrip fresh; // its own memo, empty
            fresh.dots = strip.dots;
            pruned = fresh.layout(900, 88);
        });
        DeveloperStrip::Layout every;
        const double everyMs =
            bestMilliseconds(repeat, [&] { every = test::layoutTryingEveryCircle(strip, 900, 88); });
        layouts.push_back({{"dots", dots},
                           {"pruned_ms", prunedMs},
                           {"every_circle_ms", everyMs},
                           {"equal", pruned == every}});
    }

    // Each Docker engine whose folder is there and whose daemon answers: the inventory of one rule
    // (version query and listing) beside the listing command run alone.
    nlohmann::json docker = nlohmann::json::array();
    const std::string userHome = std::getenv("HOME") ? std::getenv("HOME") : "/";
    const auto lookup = [](const char* variable) { return static_cast<const char*>(std::getenv(variable)); };
    const DockerEngines engines = DockerEngines::of(userHome, lookup);
    if (const auto bridge = ToolCommandBridge::standard(userHome))
        for (const std::string& folder :
             {engines.desktopFolder, engines.rootlessFolder, engines.engineFolder}) {
            struct stat info {};
            if (::stat(folder.c_str(), &info) != 0)
                continue;
            start = Clock::now();
            const ToolInventoryState state = bridge->inventory("docker.unused-image", folder);
            const double inventorySeconds = secondsSince(start);
            const auto* listing = state.listing();
            if (!listing)
                continue;
            const DockerEngine engine = *engines.at(folder);
            auto variables = ToolEnvironment::fixed();
            variables["HOME"] = userHome;
            for (auto& [key, value] : engines.environment(engine))
                variables[key] = value;
            start = Clock::now();
            ProcessCommandRunner().execute(
                listing->tool.executable, {"system", "df", "-v", "--format", "{{json .}}"},
                CommandContext{.environment = variables}, std::chrono::seconds(60));
            docker.push_back({{"engine", std::string(name(engine))},
                              {"objects", listing->objects.size()},
                              {"inventory_seconds", inventorySeconds},
                              {"system_df_seconds", secondsSince(start)}});
        }

    const nlohmann::json line{
        {"home", home},
        {"nodes", scan.tree.nodeCount()},
        {"scan_seconds", scanSeconds},
        {"report_seconds", reportSeconds},
        {"report_share_of_scan", scanSeconds > 0 ? reportSeconds / scanSeconds : 0.0},
        {"entries", entries},
        {"tools", developer.tools.size()},
        {"bytes_per_rule", bytesPerRule},
        {"strip_layout", layouts},
        {"docker", docker},
    };
    std::cout << line.dump() << std::endl;
    return 0;
}
