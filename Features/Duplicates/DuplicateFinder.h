#pragma once

#include "Features/Duplicates/DuplicateFile.h"
#include "Features/Duplicates/DuplicateReader.h"
#include "Features/Duplicates/DuplicateReport.h"
#include "Features/Duplicates/DuplicateScope.h"
#include "FileSystemPrimitives/EnumText.h"
#include "Rules/IgnoredFolders.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

class ScanTree;

namespace DuplicateFinder {

struct Progress {
    enum class Step { sampling, reading };
    Step step = Step::sampling;
    // Sampling: files sampled of all candidates. Reading: bytes read of the files read whole.
    std::int64_t done = 0;
    std::int64_t total = 0;

    friend bool operator==(const Progress&, const Progress&) = default;
};

// Files of at least this many logical bytes are candidates; folders below it in allocated bytes
// are not entered.
inline constexpr std::int64_t sizeFloor = 1'000'000;

// Every file under the roots that shares its logical size with another: groups of two or more
// files of one size, paths ascending, largest size first. Reads the tree only; paths are the
// scan's exact bytes. Folders inside an ignored folder are not entered, and files inside one are
// never candidates; a folder that merely contains one is still searched.
std::vector<std::vector<DuplicateFile>> candidates(const ScanTree& tree,
                                                   const std::vector<std::string>& roots,
                                                   const std::set<std::string>& skipped,
                                                   const IgnoredFolders& ignored);

// The roots that are symbolic links on disk: the scan and the walk never follow them, so nothing in
// them is searched (a small link is folded into its folder's aggregate, so the tree cannot tell).
// Reads the disk: off the main thread.
std::vector<std::string> linkedRoots(const std::vector<std::string>& roots);

// min(active processors, 4), worked out once.
std::ptrdiff_t workerCount();

// Reads the candidates in two passes (start and end, then the whole content of those that still
// have a twin) and groups identical copies. `keepGoing` is asked before every file and every
// chunk from the reading threads; `progress` is called from them too, not in order. Always
// returns a report; a stopped run's report is partial.
DuplicateReport run(const std::vector<std::vector<DuplicateFile>>& candidates, const DuplicateHome& home,
                    const DuplicateReader& reader, const std::function<bool()>& keepGoing,
                    const std::function<void(const Progress&)>& progress,
                    std::ptrdiff_t workers = workerCount());

} // namespace DuplicateFinder

template <>
inline constexpr auto
    enumNames<DuplicateFinder::Progress::Step> = nameTable<DuplicateFinder::Progress::Step>({
        {DuplicateFinder::Progress::Step::sampling, "sampling"},
        {DuplicateFinder::Progress::Step::reading, "reading"},
    });

} // namespace kelvarin
