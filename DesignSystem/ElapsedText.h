#pragma once

#include <string>

namespace kelvarin {

// "mm:ss" below an hour, "h:mm:ss" from then on; seconds truncated, negative or NaN counts as 0.
std::string elapsedText(double seconds);

}  // namespace kelvarin
