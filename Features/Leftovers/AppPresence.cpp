/*
 * Gathers what is known of the applications present into one snapshot and judges from it whether a
 * data folder's owner is installed, gone or unclear. build lower-cases the IDs, derives the
 * developer prefixes from them and keeps the launchServices callback, which runs only when answer
 * asks it. answer tries the proofs of presence first, then the doubts, and says gone when none
 * applies. combinedAnswer merges the answers for several candidates of one owner.
 */
#include "Features/Leftovers/AppPresence.h"

#include "FileSystemPrimitives/PathComponents.h"
#include "Rules/ToolText.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kelvarin {

using ToolText::lowercasedAscii;
using ToolText::split;

namespace {

// Only the last extension goes, so "a.b.c" gives "a.b". A name whose only dot is its first
// character, such as ".tool", stays whole instead of becoming empty.
std::string stem(std::string_view path) {
    std::string name(nameOf(path));
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

} // namespace

std::optional<std::string> AppPresence::developerPrefix(std::string_view identifier) {
    // A desktop project's apps are the platform's own, from many unrelated hands; a code host gives
    // each account a prefix of its own, so the account is the developer.
    static constexpr std::array<std::string_view, 5> platforms{"org.gnome", "org.kde", "org.freedesktop",
                                                               "org.gtk", "com.apple"};
    static constexpr std::array<std::string_view, 9> codeHosts{
        "io.github",    "com.github",     "io.gitlab",       "com.gitlab", "page.codeberg",
        "org.codeberg", "io.sourceforge", "net.sourceforge", "io.frama"};
    const std::string lower = lowercasedAscii(identifier);
    const auto parts = split(lower, '.');
    // Takes two parts, or the single one there is: "Org.Mozilla.Firefox" gives "org.mozilla" and
    // "firefox" gives "firefox".
    std::size_t keep = std::min<std::size_t>(2, parts.size());
    // Hosts are tested only when something follows them. "io.github.alice.Tool" keeps three parts
    // and gives "io.github.alice", so two accounts on one host do not count as the same developer.
    if (parts.size() >= 3) {
        const std::string host = std::string(parts[0]) + "." + std::string(parts[1]);
        if (std::ranges::find(platforms, host) != platforms.end())
            return std::nullopt;
        if (std::ranges::find(codeHosts, host) != codeHosts.end())
            keep = 3;
    }
    std::string prefix;
    for (std::size_t i = 0; i < keep; ++i) {
        if (i > 0)
            prefix.push_back('.');
        prefix += std::string(parts[i]);
    }
    return prefix;
}

std::pair<AppPresence, std::set<std::string>>
AppPresence::build(const std::vector<std::string>& running, const std::vector<InstalledApp>& installed,
                   const std::function<std::optional<std::set<std::string>>()>& spotlight,
                   std::function<bool(std::string_view)> launchServices,
                   const std::function<DiskApps()>& otherDisks) {
    // Without a source the default DiskApps has isKnown false, which makes answer unclear where it
    // would otherwise say gone.
    const DiskApps disks = otherDisks ? otherDisks() : DiskApps{};
    AppPresence presence;
    std::set<std::string> names;
    std::vector<std::string> collected(running.begin(), running.end());
    collected.insert(collected.end(), disks.connected.begin(), disks.connected.end());
    for (const InstalledApp& app : installed) {
        if (app.bundleID)
            collected.push_back(*app.bundleID);
        collected.insert(collected.end(), app.embeddedBundleIDs.begin(), app.embeddedBundleIDs.end());
        presence.appGroups.insert(app.signature.appGroups.begin(), app.signature.appGroups.end());
        if (app.signature.teamID)
            presence.teamIDs.insert(*app.signature.teamID);
        // Both the display name and the file's stem are kept, since a folder may be named after
        // either one.
        names.insert(lowercasedAscii(app.name));
        names.insert(lowercasedAscii(stem(app.path)));
    }
    // Having this program's ID among the identifiers makes answer report it as installed.
    collected.emplace_back(ownProgramID);
    const auto answered = spotlight ? spotlight() : std::nullopt;
    for (const auto& id : collected)
        presence.identifiers.insert(lowercasedAscii(id));
    // Runs after the identifiers are filled, as it reads them. IDs known only from spotlight or
    // from disconnected disks add no developer, so they cast no sameDeveloper doubt on other
    // folders.
    for (const auto& id : presence.identifiers)
        if (auto prefix = developerPrefix(id))
            presence.developers.insert(std::move(*prefix));
    // An empty answer still creates the set. That keeps "asked, and nothing is listed" apart from
    // "no answer", which answer turns into a doubt.
    if (answered) {
        presence.spotlight.emplace();
        for (const auto& id : *answered)
            presence.spotlight->insert(lowercasedAscii(id));
    }
    presence.otherDisks = disks.disconnected;
    presence.otherDisksKnown = disks.isKnown;
    presence.launchServices = std::move(launchServices);
    return {std::move(presence), std::move(names)};
}

// The order decides the result: any proof of presence wins over every doubt, and a doubt that
// names a disk, team or developer comes before the general ones, so the reported reason is the
// most specific.
AppPresence::Answer AppPresence::answer(const LeftoverCandidate& candidate) const {
    using K = LeftoverDoubt::Kind;
    const std::string id = lowercasedAscii(candidate.identifier);
    if (identifiers.contains(id) || (spotlight && spotlight->contains(id)))
        return Answer::installed();
    if (candidate.appGroup && appGroups.contains(*candidate.appGroup))
        return Answer::installed();
    // Gets the identifier as the folder writes it, not the lower-cased form used for the sets.
    if (launchServices && launchServices(candidate.identifier))
        return Answer::installed();
    if (const auto disk = otherDisks.find(id); disk != otherDisks.end())
        return Answer::unclear(LeftoverDoubt::of(K::otherDisk, disk->second));
    if (candidate.teamID && teamIDs.contains(*candidate.teamID))
        return Answer::unclear(LeftoverDoubt::of(K::sameDeveloper, *candidate.teamID));
    if (const auto prefix = developerPrefix(candidate.identifier); prefix && developers.contains(*prefix))
        return Answer::unclear(LeftoverDoubt::of(K::sameDeveloper, *prefix));
    // From here on nothing points to the application, but a source that gave no answer could still
    // have known it, so the verdict stays unclear.
    if (!otherDisksKnown)
        return Answer::unclear(LeftoverDoubt::of(K::otherDisksUnknown));
    if (!spotlight)
        return Answer::unclear(LeftoverDoubt::of(K::spotlightUnavailable));
    return Answer::gone();
}

AppPresence::Answer AppPresence::combinedAnswer(const std::vector<LeftoverCandidate>& candidates) const {
    std::vector<Answer> answers;
    for (const auto& candidate : candidates)
        answers.push_back(answer(candidate));
    // Looks at all the answers before any doubt: unclear followed by installed gives installed,
    // while gone followed by unclear gives that unclear answer.
    if (std::ranges::any_of(answers, &Answer::isInstalled))
        return Answer::installed();
    for (const auto& one : answers)
        if (one.doubt())
            return one;
    if (!answers.empty())
        return Answer::gone();
    return Answer::unclear(LeftoverDoubt::of(LeftoverDoubt::Kind::unreadable));
}

} // namespace kelvarin
