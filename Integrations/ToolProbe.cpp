/*
 * Asks a package manager's own command whether it may empty a cache folder, then runs its clean
 * command. A check walks the candidate launches, and each one must pass a version query and then a
 * location query before it counts as ready. The ready result carries the executable, version and
 * context, and the clean step takes them from there instead of searching again. Runs that end
 * badly become short texts or failure kinds through the helpers at the top.
 */
#include "Integrations/ToolProbe.h"

#include "Rules/ToolText.h"

#include <algorithm>

namespace kelvarin {

namespace {

constexpr std::size_t failureLineLimit = 200;

bool isBlank(std::string_view line) {
    return ToolText::trimWhitespace(line).empty();
}

} // namespace

std::string_view runText(const CommandRun& run) {
    switch (run.kind()) {
    case CommandRun::Kind::couldNotStart:
        return "It could not be started.";
    case CommandRun::Kind::timedOut:
        return "It did not answer in time.";
    case CommandRun::Kind::killed:
        return "It was stopped.";
    case CommandRun::Kind::finished:
        return {};
    }
    // Reached only by a value outside the enumerators; without it such a value would run off the
    // end of the function.
    return {};
}

std::string failureMessage(const CommandOutput& output) {
    const auto& text = output.standardError.empty() ? output.standardOutput : output.standardError;
    const auto lines = ToolText::lines(text);
    // Searching from the back skips trailing blank lines: "error: busy\n\n" gives "error: busy".
    const auto last =
        std::find_if(lines.rbegin(), lines.rend(), [](std::string_view l) { return !isBlank(l); });
    if (last == lines.rend())
        return {};
    // Credentials go before the cut, which could otherwise leave half a URL without its "@".
    return ToolText::prefixCharacters(withoutURLCredentials(ToolText::trimHorizontal(*last)),
                                      failureLineLimit);
}

// Only a finished run has its output read. Exit status 2 with "busy" on standard error becomes
// failed(2, "busy"), while a killed run and one that never started both end as couldNotRun.
ToolCleanRun ToolCleanRun::from(const CommandRun& run) {
    switch (run.kind()) {
    case CommandRun::Kind::finished:
        if (run.output()->exitStatus == 0)
            return succeeded();
        return failed(run.output()->exitStatus, failureMessage(*run.output()));
    case CommandRun::Kind::timedOut:
        return timedOut();
    case CommandRun::Kind::couldNotStart:
    case CommandRun::Kind::killed:
        return couldNotRun();
    }
    return couldNotRun();
}

// Only a ready result stops the search. If the first candidate is unsupported and the second is
// ready, the second wins; if the second fails too, the caller still sees unsupported.
ToolCheck ToolProbe::check(const ToolProfile& profile, std::string_view folder) const {
    return firstSuccessfulCandidate(
        locator.launches(profile), ToolCheck::notFound(),
        [&](const ToolLaunch& launch) { return checkCandidate(profile, launch, folder); },
        [](const ToolCheck& result) { return result.kind == ToolCheck::Kind::ready; });
}

ToolCheck ToolProbe::checkCandidate(const ToolProfile& profile, const ToolLaunch& launch,
                                    std::string_view folder) const {
    auto context = ToolEnvironment::context(launch, home, workArea, extraEnvironment);
    if (!context)
        return ToolCheck::failed(context.error());

    const auto versionRun =
        runner->execute(launch.executable, profile.versionCommand(), *context, queryTimeout);
    if (!versionRun.output())
        return ToolCheck::failed(std::string(runText(versionRun)));
    if (versionRun.output()->exitStatus != 0)
        return ToolCheck::failed(failureMessage(*versionRun.output()));
    // A truncated answer is refused even when it parses, because the cut may fall inside a number:
    // "10.12.0" cut to "10.1" would read as 10.1.0.
    const auto version = ToolVersion::parse(versionRun.output()->standardOutput);
    if (!version || versionRun.output()->truncated)
        return ToolCheck::failed(failureMessage(*versionRun.output()));
    if (!profile.supports(*version))
        return ToolCheck::unsupported(*version);

    const auto locationRun =
        runner->execute(launch.executable, profile.locationCommand(), *context, queryTimeout);
    if (!locationRun.output())
        return ToolCheck::failed(std::string(runText(locationRun)));
    if (locationRun.output()->exitStatus != 0)
        return ToolCheck::failed(failureMessage(*locationRun.output()));
    // A cut path could name another folder, so it is never compared.
    if (locationRun.output()->truncated)
        return ToolCheck::failed(std::string(unreadableAnswerText));
    const std::string reported(ToolText::trimWhitespace(locationRun.output()->standardOutput));
    if (!profile.matchesFolder(reported, folder))
        return ToolCheck::otherFolder(reported);
    return ToolCheck::ready(ToolInfo{.ruleID = profile.ruleID,
                                     .name = profile.name,
                                     .executable = launch.executable,
                                     .version = *version,
                                     .reportedFolder = reported,
                                     .context = *context});
}

// Nothing is checked again here, so `info` must come from a ready check of the same profile.
ToolCleanRun ToolProbe::clean(const ToolProfile& profile, const ToolInfo& info, std::stop_token stop) const {
    return ToolCleanRun::from(runner->executeStoppable(info.executable, profile.cleanCommand(info.version),
                                                       info.context, cleanTimeout, std::move(stop)));
}

} // namespace kelvarin
