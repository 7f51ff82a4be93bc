#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {

// A text of the Developer section before it is shown: an English key with what fills it, a tool's
// own text shown as written, a byte count, or pieces joined by ", ". The engine stays free of the
// program's translations; DeveloperTexts makes the shown text.
struct DeveloperPhrase {
    enum class Kind { key, plain, bytes, joined };

    Kind kind = Kind::plain;
    std::string text;                   // key: the English key; plain: the tool's text
    std::int64_t number = 0;            // key: the count for its "%lld"; bytes: the byte count
    std::vector<DeveloperPhrase> parts; // key: what fills its "%@", in order; joined: the pieces

    static DeveloperPhrase key(std::string key, std::vector<DeveloperPhrase> parts = {}) {
        return {Kind::key, std::move(key), 0, std::move(parts)};
    }
    static DeveloperPhrase counted(std::string key, std::int64_t count) {
        return {Kind::key, std::move(key), count, {}};
    }
    static DeveloperPhrase plain(std::string text) { return {Kind::plain, std::move(text), 0, {}}; }
    static DeveloperPhrase bytes(std::int64_t bytes) { return {Kind::bytes, {}, bytes, {}}; }
    static DeveloperPhrase joined(std::vector<DeveloperPhrase> pieces) {
        return {Kind::joined, {}, 0, std::move(pieces)};
    }

    bool isEmpty() const { return kind == Kind::plain && text.empty(); }
    // The English text, byte counts written as "N bytes": for logs and tests.
    std::string english() const;

    friend bool operator==(const DeveloperPhrase&, const DeveloperPhrase&) = default;
};

} // namespace kelvarin
