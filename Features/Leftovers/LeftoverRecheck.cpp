#include "Features/Leftovers/LeftoverRecheck.h"

namespace kelvarin {

namespace {
constexpr double kWindowSeconds = 30;
}

LeftoverRecheck::LeftoverRecheck(LeftoverSources sources, std::function<double()> now)
    : sources_(std::move(sources)), now_(std::move(now)) {}

std::shared_ptr<const AppPresence> LeftoverRecheck::presence() {
    const double now = now_();
    std::optional<Last> last;
    {
        std::lock_guard lock(lock_);
        last = last_;
    }
    if (last && now >= last->builtAt && now - last->builtAt < kWindowSeconds &&
        (!sources_.changeStamps || sources_.changeStamps() == last->stamps))
        return last->presence;
    auto stamps = sources_.changeStamps ? sources_.changeStamps() : std::vector<std::int64_t>{};
    const auto installed = sources_.installedApps ? sources_.installedApps() : std::vector<InstalledApp>{};
    auto built = std::make_shared<const AppPresence>(sources_.presence({}, installed).first);
    std::lock_guard lock(lock_);
    last_ = Last{now, std::move(stamps), built};
    ++builds_;
    return built;
}

bool LeftoverRecheck::isInstalled(const AbsentApp& app) {
    const auto current = presence();
    return !current->combinedAnswer(LeftoverCandidate::candidates(app.identifier, app.appGroups)).isGone();
}

int LeftoverRecheck::builds() const {
    std::lock_guard lock(lock_);
    return builds_;
}

} // namespace kelvarin
