/*
 * Computes the geometry of the tree picture, picks the folder names for it and looks up how
 * brightly each part is lit. frame() works in design coordinates and sends them through its local
 * helpers, which scale and centre them for the view. The branch index it stores in a plate or line
 * is the one light() later uses to find that branch's value. Nothing is kept between calls.
 */
#include "Features/Explorer/SleepingTree.h"

#include "Rules/NameCollation.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

namespace kelvarin::SleepingTree {

namespace {

// Whether a name's first character is an upper-case letter ("Éclair" too); bad bytes are not.
bool startsWithCapital(const std::string& name) {
    if (name.empty())
        return false;
    std::int32_t offset = 0;
    UChar32 first = 0;
    // Four bytes are enough for any UTF-8 character. U8_NEXT yields a negative value for malformed
    // input, which the return below rejects.
    U8_NEXT(name.data(), offset, std::int32_t(std::min<std::size_t>(name.size(), 4)), first);
    return first >= 0 && u_isupper(first);
}

} // namespace

Frame frame(int count, double width, double height) {
    // The smaller ratio keeps the whole box visible, and the spare room is split evenly: a 1000 ×
    // 470 view gives scale 1 and a left margin of 120.
    const double scale = std::min(height / designHeight, width / designWidth);
    const double ox = (width - designWidth * scale) / 2;
    const double oy = (height - designHeight * scale) / 2;
    const auto at = [&](double x, double y) { return Point{ox + scale * x, oy + scale * y}; };
    const auto rect = [&](double x, double y, double w, double h) {
        const Point p = at(x, y);
        return Rect{p.x, p.y, scale * w, scale * h};
    };
    const auto line = [&](Point a, Point b, std::optional<int> branch, bool dashed, double opacity) {
        return Line{{at(a.x, a.y), at(b.x, b.y)}, branch, dashed, opacity};
    };

    const int n = std::clamp(count, 1, maximumBranches);
    std::vector<double> xs;
    // A single branch sits in the middle; the spacing formula below would divide by n - 1, which
    // is zero.
    if (count < 2) {
        xs.push_back(380);
    } else {
        // Neighbours are 155 apart around the centre: three branches span 310 and stand at 225,
        // 380 and 535.
        const double span = std::min((n - 1) * 155.0, 620.0);
        for (int k = 0; k < n; ++k)
            xs.push_back(380 - span / 2 + k * span / (n - 1));
    }

    Frame made;
    made.plates.push_back({rect(290, 8, 180, 36), std::nullopt, 0, 1.0});
    made.lines.push_back(line({380, 44}, {380, 74}, std::nullopt, false, 0.9));
    if (count >= 2)
        made.lines.push_back(line({xs.front(), 74}, {xs.back(), 74}, std::nullopt, false, 0.9));

    static constexpr std::array<double, 4> strokes{68, 50, 59, 32};
    for (int i = 0; i < int(xs.size()); ++i) {
        const double x = xs[std::size_t(i)];
        made.positions.push_back(x / designWidth);
        made.labels.push_back(at(x, 111));
        const int leaves = i % 2 == 0 ? 4 : 3;
        // The distance from the first leaf row to the last, 126 for four leaves and 84 for three.
        // The stem and the foot below are placed from it.
        const double g = 42.0 * (leaves - 1);
        made.lines.push_back(line({x, 74}, {x, 96}, i, false, 0.9));
        made.plates.push_back({rect(x - 62, 96, 124, 30), i, 1, 1.0});
        made.lines.push_back(line({x - 50, 126}, {x - 50, 150 + g}, i, false, 0.8));
        for (int j = 0; j < leaves; ++j) {
            const double row = 150 + 42.0 * j;
            // Each row is fainter than the one above: 0.85, 0.67, 0.49, 0.31.
            const double u = 0.85 - 0.18 * j;
            made.lines.push_back(line({x - 50, row}, {x - 36, row}, i, false, u));
            made.plates.push_back({rect(x - 36, row - 11, 92, 22), i, 2, u});
            // Adding the branch index shifts the sequence, so neighbouring columns don't show the
            // same stroke lengths.
            const double length = strokes[std::size_t((i + j) % 4)];
            made.lines.push_back(line({x - 28, row}, {x - 28 + length, row}, i, true, 0.6 * u));
        }
        made.lines.push_back(line({x - 50, 150 + g}, {x - 50, 216 + g}, i, true, 0.3));
        made.lines.push_back(line({x - 50, 174 + g}, {x - 34, 174 + g}, i, false, 0.25));
        made.plates.push_back({rect(x - 32, 168 + g, 44, 12), i, 3, 0.25});
        made.lines.push_back(line({x - 50, 200 + g}, {x - 34, 200 + g}, i, false, 0.25));
        made.plates.push_back({rect(x - 32, 194 + g, 30, 12), i, 3, 0.25});
    }
    made.lines.push_back(line({10, 440}, {750, 440}, std::nullopt, true, 0.3));
    made.rootLabel = at(380, 26);
    made.plateWidth = 124 * scale;
    return made;
}

std::vector<std::string> folderNames(const std::vector<Entry>& entries) {
    std::vector<std::string> names;
    for (const Entry& entry : entries)
        if (entry.isFolder && !entry.name.starts_with('.'))
            names.push_back(entry.name);
    std::ranges::stable_sort(names, [](const std::string& a, const std::string& b) {
        const bool capitalA = startsWithCapital(a);
        if (capitalA != startsWithCapital(b))
            return capitalA;
        return NameCollation::compare(a, b) < 0;
    });
    // Cut only after sorting, so the names kept are the first in order and not the first listed.
    if (names.size() > std::size_t(maximumBranches))
        names.resize(std::size_t(maximumBranches));
    return names;
}

double light(const std::optional<int>& branch, const std::vector<double>& lit) {
    // Taking the maximum of an empty list would dereference its end, hence the test.
    if (!branch)
        return lit.empty() ? 0.0 : *std::ranges::max_element(lit);
    // A branch with no value in the list counts as unlit.
    return *branch >= 0 && std::size_t(*branch) < lit.size() ? lit[std::size_t(*branch)] : 0.0;
}

} // namespace kelvarin::SleepingTree
