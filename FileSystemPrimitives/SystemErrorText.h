#pragma once

#include <string.h>

#include <string>

namespace kelvarin {

// This system's description of an errno value; a value the system does not know reads "error N".
inline std::string systemErrorText(int code) {
    if (::strerrorname_np(code) == nullptr)
        return "error " + std::to_string(code);
    char buffer[256];
    return ::strerror_r(code, buffer, sizeof buffer);
}

} // namespace kelvarin
