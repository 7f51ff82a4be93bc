#include "Cleanup/GroupWork.h"

#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvarin::GroupWork {

void forEach(std::size_t count, bool together, const std::function<void(std::size_t)>& act) {
    const std::size_t threads = together ? std::min(count, workers) : 0;
    if (threads <= 1) {
        // One reading of the volume table, and one finding of the Trash folders, for the whole group.
        const VolumeIdentity::Scope volumes;
        const SystemTrash::HeldFolders trashFolders;
        for (std::size_t i = 0; i < count; ++i)
            act(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        // Each worker reads the volume table, and finds the Trash folders, at most once for its part
        // of the group.
        const VolumeIdentity::Scope volumes;
        const SystemTrash::HeldFolders trashFolders;
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                act(i);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> pool;
        pool.reserve(threads - 1);
        for (std::size_t t = 1; t < threads; ++t)
            pool.push_back(startThread("Cleanup.groupWork", work));
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kelvarin::GroupWork
