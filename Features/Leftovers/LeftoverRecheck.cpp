/*
 * Answers whether an app is still gone, from a presence that is cached for a short time.
 * presence() and isInstalled() both go through current(), which hands out the cached copy or
 * builds a new one outside the lock, so two threads may build at once and the later store stays.
 * isInstalled() asks the disk function kept beside the presence only when the presence says gone.
 */
#include "Features/Leftovers/LeftoverRecheck.h"

#include <algorithm>

namespace kelvarin {

namespace {
constexpr double kWindowSeconds = 30;
}

LeftoverRecheck::LeftoverRecheck(LeftoverSources sources, std::function<double()> now)
    : sources_(std::move(sources)), now_(std::move(now)) {}

LeftoverRecheck::Last LeftoverRecheck::current() {
    const double now = now_();
    std::optional<Last> last;
    {
        std::lock_guard lock(lock_);
        last = last_;
    }
    // At exactly 30 seconds the copy is already too old: 29.9 passes, 30.0 rebuilds.
    if (last && now >= last->builtAt && now - last->builtAt < kWindowSeconds &&
        (!sources_.changeStamps || sources_.changeStamps() == last->stamps))
        return *last;
    // The stamps are read before the apps and the presence, so a change that moves a stamp during
    // the build makes the next call rebuild.
    auto stamps = sources_.changeStamps ? sources_.changeStamps() : std::vector<std::int64_t>{};
    const auto installed = sources_.installedApps ? sources_.installedApps() : std::vector<InstalledApp>{};
    Last made{.builtAt = now,
              .stamps = std::move(stamps),
              .presence = std::make_shared<const AppPresence>(sources_.presence({}, installed).first),
              .deployedNow = sources_.deployedNow ? sources_.deployedNow() : nullptr};
    std::lock_guard lock(lock_);
    last_ = made;
    ++builds_;
    return made;
}

std::shared_ptr<const AppPresence> LeftoverRecheck::presence() {
    return current().presence;
}

bool LeftoverRecheck::isInstalled(const AbsentApp& app) {
    const Last last = current();
    const auto candidates = LeftoverCandidate::candidates(app.identifier, app.appGroups);
    if (!last.presence->combinedAnswer(candidates).isGone())
        return true;
    // The presence read the deploy folders when it was built; an install that touched no
    // ".changed" since then shows on the disk.
    return last.deployedNow && std::ranges::any_of(candidates, [&](const LeftoverCandidate& candidate) {
               return last.deployedNow(candidate.identifier);
           });
}

int LeftoverRecheck::builds() const {
    std::lock_guard lock(lock_);
    return builds_;
}

} // namespace kelvarin
