#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// One row of `snap list`: an installed snap's active revision.
struct SnapRow {
    std::string name; // with its instance key ("firefox_beta") for a parallel install
    std::string version;
    std::string revision;
    std::string notes; // "-", or comma-separated: "base", "classic", "disabled", …
    // The publisher's store account without the mark of a verified or starred one; empty for a
    // snap installed from a file, which has none.
    std::string publisher;
    friend bool operator==(const SnapRow&, const SnapRow&) = default;
};

// What snapd's list says. Pure functions over bytes.
namespace SnapFacts {

// The rows under the header "Name Version Rev Tracking Publisher Notes"; none when the header or a
// row does not have those six columns, so a changed output format reads as no answer rather than
// as no snaps. Empty output (no snap installed) is no rows.
std::optional<std::vector<SnapRow>> parseList(std::string_view output);
// A snap name as snapd allows it: lower-case letters, digits and single inner hyphens, at least one
// letter, at most 40 bytes; then an optional instance key "_" and 1 to 10 lower-case letters or
// digits.
bool isInstanceName(std::string_view name);

} // namespace SnapFacts

} // namespace kelvarin
