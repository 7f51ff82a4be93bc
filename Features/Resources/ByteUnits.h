#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace kelvarin {

// How sizes are written: decimal (1 KB = 1,000 bytes, as file managers write them) or binary
// (1 KiB = 1,024 bytes). Stored under "sizes.units" by case name.
enum class ByteUnits : std::uint8_t { decimal, binary };

inline constexpr std::array<std::pair<ByteUnits, std::string_view>, 2> byteUnitsNames{{
    {ByteUnits::decimal, "decimal"},
    {ByteUnits::binary, "binary"},
}};
std::string_view name(ByteUnits units);
// Exactly "decimal" or "binary"; anything else is none.
std::optional<ByteUnits> parseByteUnits(std::string_view text);

// One size as it is written: the number divided down to its unit and how many fraction digits it
// may show. `unit` is empty for bytes, whose text is a whole count.
struct SizeFigure {
    double value = 0;
    int fractionDigits = 0;
    std::string_view unit;
    std::int64_t bytes = 0;

    friend bool operator==(const SizeFigure&, const SizeFigure&) = default;
};

namespace ByteUnitsMath {

std::int64_t base(ByteUnits units);
// base^n for n in 0...4.
std::int64_t power(ByteUnits units, int n);

// The unit and digits for a byte count. Binary: KiB 0, MiB 1, GiB and TiB 2 fraction digits.
// Decimal, as the platform's file-size formatter: KB 0, MB 1, GB and above 2. A value that would
// round to 1,024 (1,000) of its unit moves up one unit, at most once; the largest unit never moves.
SizeFigure figure(std::int64_t bytes, ByteUnits units);

// A threshold re-expressed in other units so it stays "the same" (100 MB <-> 100 MiB): the
// largest power of the old base that divides it is swapped for the same power of the new one.
std::int64_t convert(std::int64_t value, ByteUnits from, ByteUnits to);

} // namespace ByteUnitsMath

} // namespace kelvarin
