#pragma once

#include "FileSystemPrimitives/SystemErrorText.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kelvarin {

// Why a move that must never replace anything did not happen. The three expected conflicts are
// their own cases; anything else keeps its errno and the system's text for it.
struct ExclusiveMoveError {
    enum class Kind { destinationExists, otherVolume, notFound, failed };

    Kind kind = Kind::failed;
    std::int32_t code = 0; // `failed` only
    std::string message;   // `failed` only

    static ExclusiveMoveError destinationExists() { return {Kind::destinationExists, 0, {}}; }
    static ExclusiveMoveError otherVolume() { return {Kind::otherVolume, 0, {}}; }
    static ExclusiveMoveError notFound() { return {Kind::notFound, 0, {}}; }
    static ExclusiveMoveError failed(int code) { return {Kind::failed, code, systemErrorText(code)}; }

    friend bool operator==(const ExclusiveMoveError& a, const ExclusiveMoveError& b) {
        if (a.kind != b.kind)
            return false;
        return a.kind != Kind::failed || (a.code == b.code && a.message == b.message);
    }
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::ExclusiveMoveError> {
    std::size_t operator()(const kelvarin::ExclusiveMoveError& error) const noexcept {
        std::size_t h = std::hash<int>{}(static_cast<int>(error.kind));
        if (error.kind == kelvarin::ExclusiveMoveError::Kind::failed) {
            h = h * 31 + std::hash<std::int32_t>{}(error.code);
            h = h * 31 + std::hash<std::string>{}(error.message);
        }
        return h;
    }
};
