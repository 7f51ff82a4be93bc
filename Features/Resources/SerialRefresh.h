#pragma once

#include <utility>

namespace kelvarin {

// A model's refreshes one at a time: a request while one runs is kept and gives exactly one more
// refresh once that one ends. Main thread only, like the models that hold it.
class SerialRefresh {
public:
    bool isRefreshing() const { return refreshing_; }
    // True when a refresh may begin now, and marks it running; false while one runs, which keeps
    // the request for its end.
    bool begin() {
        if (refreshing_) {
            pending_ = true;
            return false;
        }
        refreshing_ = true;
        return true;
    }
    // Ends the running refresh; true when a request came meanwhile.
    bool end() {
        refreshing_ = false;
        return std::exchange(pending_, false);
    }

private:
    bool refreshing_ = false;
    bool pending_ = false;
};

} // namespace kelvarin
