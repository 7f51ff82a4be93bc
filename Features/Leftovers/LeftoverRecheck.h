#pragma once

#include "Cleanup/ReviewItem.h"
#include "Features/Leftovers/AppPresence.h"
#include "Features/Leftovers/LeftoverSources.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kelvarin {

// Whether a leftover's application is still gone, asked right before its data moves. The presence
// is built once and reused for 30 seconds, or until an installation's ".changed" file moves (an
// install or uninstall), or the clock goes back; an app it calls gone is asked of the deploy
// folders and the sandboxes once more. Any thread; the lock guards only the copy.
class LeftoverRecheck final {
public:
    LeftoverRecheck(LeftoverSources sources, std::function<double()> now);

    std::shared_ptr<const AppPresence> presence();
    // Present unless the combined answer for the app's candidates is gone: every doubt, and an app
    // that gives no candidate, counts as present.
    bool isInstalled(const AbsentApp& app);
    // How many presences were built: for tests and the bench.
    int builds() const;

private:
    struct Last {
        double builtAt = 0;
        std::vector<std::int64_t> stamps;
        std::shared_ptr<const AppPresence> presence;
        // Asks the disk at each call, over the Flatpak answer the presence was built on.
        std::function<bool(std::string_view)> deployedNow;
    };
    Last current();

    LeftoverSources sources_;
    std::function<double()> now_;
    mutable std::mutex lock_;
    std::optional<Last> last_;
    int builds_ = 0;
};

} // namespace kelvarin
