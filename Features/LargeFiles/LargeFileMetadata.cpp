/*
 * Gathers per-file facts from the disk in batches, so a caller can show early results while the
 * rest is read. The reader is passed in, and delivery happens synchronously on the calling thread.
 */
#include "Features/LargeFiles/LargeFileMetadata.h"

#include "FileSystemPrimitives/ItemAccess.h"

#include <algorithm>

namespace kelvarin {

LargeFileMetadata LargeFileMetadata::read(const std::string& path) {
    LargeFileMetadata facts;
    const auto access = ItemAccess::read(path);
    if (!access) {
        facts.isCloud = true;
        return facts;
    }
    facts.hasHardLinks = access->hasHardLinks;
    facts.lastOpened = access->lastAccess;
    return facts;
}

void LargeFileMetadata::load(const std::vector<std::string>& paths, const Reader& reader,
                             std::size_t batchSize, std::stop_token stop,
                             const std::function<void(Batch)>& deliver) {
    // A batch size of 0 would never advance `start`. Five paths in twos arrive as 2, 2 and 1.
    batchSize = std::max<std::size_t>(batchSize, 1);
    for (std::size_t start = 0; start < paths.size(); start += batchSize) {
        if (stop.stop_requested())
            return;
        Batch batch;
        const std::size_t end = std::min(start + batchSize, paths.size());
        for (std::size_t i = start; i < end; ++i) {
            // Checked first so that a repeated path costs no second disk read.
            if (!batch.contains(paths[i]))
                batch.emplace(paths[i], reader(paths[i]));
        }
        deliver(std::move(batch));
    }
}

} // namespace kelvarin
