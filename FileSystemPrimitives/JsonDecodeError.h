#pragma once

#include <string>

namespace kelvarin {

// Why a JSON form did not decode: a required key is missing, a value has the wrong type, or the
// value is malformed (an identifier that is not a UUID, an unknown case name).
struct JsonDecodeError {
    enum class Kind { keyNotFound, typeMismatch, dataCorrupted } kind = Kind::dataCorrupted;
    std::string text; // the key concerned, or the decoder's own description
    friend bool operator==(const JsonDecodeError&, const JsonDecodeError&) = default;
};

} // namespace kelvarin
