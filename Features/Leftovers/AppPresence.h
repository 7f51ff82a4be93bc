#pragma once

#include "Features/Leftovers/LeftoverCandidate.h"
#include "Rules/InstalledApp.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelvarin {

// This program's own identifier: its data is never anyone's leftover.
inline constexpr std::string_view ownProgramID = "com.vostrel.Bralvik";

// Why a presence answer is unclear. Missing knowledge never makes an application gone.
struct LeftoverDoubt {
    enum class Kind {
        otherDisk,
        otherDisksUnknown,
        sameDeveloper,
        recentlyChanged,
        spotlightUnavailable,
        unreadable
    };
    Kind kind = Kind::unreadable;
    // otherDisk: the disk's (or other system's) name; sameDeveloper: the team or developer prefix.
    std::string payload;

    static LeftoverDoubt of(Kind kind, std::string payload = {}) { return {kind, std::move(payload)}; }
    friend bool operator==(const LeftoverDoubt&, const LeftoverDoubt&) = default;
};

// What the other systems and disks sharing this home hold (the seen-apps record).
struct DiskApps {
    std::set<std::string> connected;                 // lower-cased IDs on disks mounted now
    std::map<std::string, std::string> disconnected; // ID to the name of a system or disk not here now
    bool isKnown = false;                            // the record could be used
    friend bool operator==(const DiskApps&, const DiskApps&) = default;
};

// One moment's knowledge of which applications exist, and the verdict on a data folder's owner.
// Immutable once built; may be read from several threads.
struct AppPresence {
    struct Installed {};
    struct Gone {};
    struct Unclear {
        LeftoverDoubt doubt;
        friend bool operator==(const Unclear&, const Unclear&) = default;
    };
    struct Answer {
        std::variant<Installed, Gone, Unclear> value;
        bool isInstalled() const { return std::holds_alternative<Installed>(value); }
        bool isGone() const { return std::holds_alternative<Gone>(value); }
        const LeftoverDoubt* doubt() const {
            const auto* unclear = std::get_if<Unclear>(&value);
            return unclear ? &unclear->doubt : nullptr;
        }
        static Answer installed() { return {Installed{}}; }
        static Answer gone() { return {Gone{}}; }
        static Answer unclear(LeftoverDoubt doubt) { return {Unclear{std::move(doubt)}}; }
        friend bool operator==(const Answer& a, const Answer& b) {
            if (a.value.index() != b.value.index())
                return false;
            return !a.doubt() || *a.doubt() == *b.doubt();
        }
    };

    std::set<std::string> identifiers; // lower-cased, known present
    std::set<std::string> appGroups;
    std::set<std::string> teamIDs;
    std::set<std::string> developers;
    // Lower-cased IDs of the authority's list (Flatpak's); none when it gave no answer.
    std::optional<std::set<std::string>> spotlight;
    std::map<std::string, std::string> otherDisks;
    bool otherDisksKnown = false;
    // Whether an installation still deploys the ID; asked while answering.
    std::function<bool(std::string_view)> launchServices;

    // The snapshot and the installed applications' lower-cased names.
    static std::pair<AppPresence, std::set<std::string>>
    build(const std::vector<std::string>& running, const std::vector<InstalledApp>& installed,
          const std::function<std::optional<std::set<std::string>>()>& spotlight,
          std::function<bool(std::string_view)> launchServices, const std::function<DiskApps()>& otherDisks);

    Answer answer(const LeftoverCandidate& candidate) const;
    // Installed when any candidate is, else the first unclear answer, else gone; no candidate is
    // unclear (unreadable).
    Answer combinedAnswer(const std::vector<LeftoverCandidate>& candidates) const;
    // The first two ID parts, lower-cased; three for a code host's account ("io.github.alice");
    // none for a desktop project's own apps ("org.gnome.Maps").
    static std::optional<std::string> developerPrefix(std::string_view identifier);
};

} // namespace kelvarin
