#pragma once

#include "Features/LargeFiles/LargeFileMetadata.h"
#include "Features/LargeFiles/LargeFilesFilter.h"
#include "Features/LargeFiles/LargeFilesReport.h"
#include "Rules/IgnoredFolders.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvarin {

// One listed file as the list shows it: the report's entry with its final status, its
// last-opened date and whether moving it may free less than its size. Its identity is the path.
struct LargeFileRow {
    const LargeFile* file = nullptr; // inside the report the rows were derived from
    LargeFileStatus status;
    std::optional<std::chrono::system_clock::time_point> lastOpened;
    bool mayFreeLess = false;

    friend bool operator==(const LargeFileRow& a, const LargeFileRow& b) {
        return *a.file == *b.file && a.status == b.status && a.lastOpened == b.lastOpened &&
               a.mayFreeLess == b.mayFreeLess;
    }
};

// The rows of a report for the shown session, derived in one pass.
struct LargeFileRows {
    struct Inputs {
        const LargeFilesFilter* filter = nullptr;
        std::string home; // the home folder as it appears in the scan
        std::chrono::system_clock::time_point now;
        const std::unordered_map<std::string, LargeFileMetadata>* metadata = nullptr;
        const std::set<std::string>* moved = nullptr;
        const std::unordered_set<std::string>* inReview = nullptr;
        const IgnoredFolders* ignored = nullptr;
        // The startup disk is shown and connected: only then may a file stay available.
        bool startupConnected = false;
        // The name of the shown disk when it is not the startup disk.
        std::optional<std::string> otherDisk;
    };

    std::vector<LargeFileRow> rows;
    // Files the last-opened age hides only because their date is unknown.
    int hiddenWithoutLastOpened = 0;

    static LargeFileRows derive(const LargeFilesReport& report, const Inputs& inputs);
};

} // namespace kelvarin
