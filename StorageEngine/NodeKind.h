#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvarin {

// What a node is; held in the low two bits of its flags.
enum class NodeKind : std::uint16_t { file = 0, directory = 1, symbolicLink = 2, other = 3 };

constexpr std::optional<NodeKind> nodeKindFromRaw(std::uint16_t raw) {
    if (raw > 3)
        return std::nullopt;
    return static_cast<NodeKind>(raw);
}

constexpr std::string_view nodeKindName(NodeKind kind) {
    switch (kind) {
    case NodeKind::file:
        return "file";
    case NodeKind::directory:
        return "directory";
    case NodeKind::symbolicLink:
        return "symbolicLink";
    case NodeKind::other:
        return "other";
    }
    return "other";
}

} // namespace kelvarin
