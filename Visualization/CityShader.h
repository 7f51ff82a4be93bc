#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kelvarin::CityShader {

// The city's GPU program as one GLSL 3.3 source: the city's boxes, the scan's light sheet and the
// bloom passes. Each stage is compiled from it with the define that picks its entry point.
extern const std::string_view source;

// The eight entry points; each names the define that selects it.
inline constexpr std::string_view cityVertex = "cityVertex", cityFragment = "cityFragment",
                                  sheetVertex = "sheetVertex", sheetFragment = "sheetFragment",
                                  quadVertex = "quadVertex", downsampleFragment = "downsampleFragment",
                                  blurFragment = "blurFragment", compositeFragment = "compositeFragment";

// Parts of the city's fragment stage that are compiled in only while the frame shows them.
inline constexpr std::string_view citySweep = "citySweep", cityMarks = "cityMarks";

// The text of one stage: the version line, the entry's define and those of its parts, then the source.
std::string stage(std::string_view entry, std::span<const std::string_view> parts = {});

} // namespace kelvarin::CityShader
