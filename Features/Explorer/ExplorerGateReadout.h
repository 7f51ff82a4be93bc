#pragma once

#include "Rules/CategoryRule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

struct Classification;
struct ScanPreview;

// The scope's folders in the live scan preview: the folders directly inside the scope's folder,
// largest first, each followed by its own folders one level down.
namespace ExplorerPreviewLines {

struct Line {
    std::int64_t id = 0; // index in the preview's nodes
    int depth = 0;       // 0 directly inside the scope's folder, 1 one level below
    std::string name;
    std::int64_t size = 0;
    std::int64_t files = 0;
    double share = 0; // of the parent preview node, 0 to 1
    bool isComplete = false;
    bool isUnreadable = false;
    std::optional<DataCategory> category;
    friend bool operator==(const Line&, const Line&) = default;
};

// The preview node of the scope's folder, or of its deepest ancestor the preview holds; the root
// when the folder lies outside the preview's root; none without nodes.
std::optional<std::int64_t> rootIndex(const std::string& rootPath, const ScanPreview& preview);
std::vector<Line> lines(const std::string& rootPath, const ScanPreview& preview,
                        const Classification& classification);

} // namespace ExplorerPreviewLines

// The at most five folders the gate's readout and its tree show.
namespace ExplorerGateReadout {

inline constexpr std::size_t maximumFolders = 5;

struct Folder {
    std::string name;
    std::optional<std::int64_t> bytes; // none for a folder known only from the listing
    double share = 0;                  // of the largest shown
    double lit = 0;
    bool isUnreadable = false;
    friend bool operator==(const Folder&, const Folder&) = default;
};

// The counted top folders; else, while a scan runs, the remembered ones fully lit; else the
// listed names, unlit.
std::vector<Folder> folders(const std::vector<std::string>& listed,
                            const std::vector<ExplorerPreviewLines::Line>& lines,
                            const std::vector<Folder>& remembered, bool isIdle);

// The light of each branch at this progress: its folder's own, or the sweep's once the progress
// comes within an eighth of the branch's place.
std::vector<double> lights(const std::vector<Folder>& folders, double progress);

} // namespace ExplorerGateReadout

} // namespace kelvarin
