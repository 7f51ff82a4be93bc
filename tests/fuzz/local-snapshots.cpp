// What "tmutil listlocalsnapshots" prints: a heading, then one snapshot name a line, each with its
// date. The whole input is the tool's standard output.
#include "tests/fuzz/FuzzSupport.h"

#include "Integrations/LocalSnapshots.h"
#include "tests/Integrations/FakeRunner.h"

#include <algorithm>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    using namespace std::chrono_literals;
    const std::string output(fuzz::text(data, size));
    test::FakeRunner runner([&](auto&, auto&) { return test::finished(0, output); });
    const auto count = LocalSnapshots::count("/", runner, 3s);
    const auto dates = LocalSnapshots::dates("/", runner, 3s);
    if (!count || !dates || dates->size() != *count)
        std::abort();
    // Oldest first, the names without a readable date after every dated one.
    const auto undated = std::find_if(dates->begin(), dates->end(), [](const auto& date) { return !date; });
    if (std::any_of(undated, dates->end(), [](const auto& date) { return date.has_value(); }) ||
        !std::is_sorted(dates->begin(), undated))
        std::abort();
    return 0;
}
