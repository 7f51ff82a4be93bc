// What a development tool says of its objects (a container's status, an image's date, a model's
// whole size, a formula's versions), made into the Developer section's lines. The parts are cut
// at NULs: a selector (its first byte the kind, its second whether the object is held back), a
// number as the tool wrote it, a status, then the facts below in order.
#include "tests/fuzz/FuzzSupport.h"

#include "Features/ToolCards/DeveloperObjectLine.h"

#include <array>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    static constexpr std::array<const char*, 9> factNames{"image",    "status",   "project",
                                                          "created",  "versions", "totalBytes",
                                                          "modified", "runtime",  "unavailable"};
    const auto parts = fuzz::parts(fuzz::text(data, size), 4 + factNames.size() + 1);
    const std::string_view selector = parts.front();
    const auto number = decimalInteger(fuzz::part(parts, 1));
    const std::optional<std::string> status =
        parts.size() > 2 ? std::optional<std::string>(fuzz::part(parts, 2)) : std::nullopt;
    if (const auto exited = DeveloperObjectLine::exitedText(status))
        if (!status->starts_with("Exited (") || exited->parts.size() != 1)
            std::abort();

    DeveloperObject object;
    const auto kindByte = selector.empty() ? 0u : static_cast<unsigned char>(selector[0]);
    object.object.kind = static_cast<ToolObjectKind>(kindByte % 9);
    object.object.id = "fuzz";
    object.object.bytes = number;
    for (std::size_t i = 0; i < factNames.size(); ++i)
        if (parts.size() > 3 + i)
            object.object.facts.emplace(factNames[i], fuzz::part(parts, 3 + i));
    if (selector.size() > 1 && (selector[1] & 1) != 0)
        object.blocked = std::string(fuzz::part(parts, 3 + factNames.size()));
    (void)DeveloperObjectLine::factsLine(object);
    (void)DeveloperObjectLine::countText(number.value_or(0), object.object.kind);
    return 0;
}
