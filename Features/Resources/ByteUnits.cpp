/*
 * Chooses the unit and precision in which a byte count is written, and carries round thresholds
 * from one unit system to the other. figure returns numbers and a unit name rather than finished
 * text, taking its steps from base and its digits from the two tables. convert relies on power for
 * both systems. The functions share only constant tables, so they can run on any thread.
 */
#include "Features/Resources/ByteUnits.h"

#include <cmath>
#include <span>

namespace kelvarin {

std::string_view name(ByteUnits units) {
    for (const auto& [value, text] : byteUnitsNames) {
        if (value == units)
            return text;
    }
    return "decimal";
}

std::optional<ByteUnits> parseByteUnits(std::string_view text) {
    for (const auto& [value, name] : byteUnitsNames) {
        if (name == text)
            return value;
    }
    return std::nullopt;
}

namespace ByteUnitsMath {
namespace {

struct Unit {
    std::string_view name;
    int fractionDigits;
};

constexpr std::array<Unit, 4> binaryUnits{{{"KiB", 0}, {"MiB", 1}, {"GiB", 2}, {"TiB", 2}}};
constexpr std::array<Unit, 6> decimalUnits{
    {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

// Halves away from zero, as the formatter rounds.
double roundedScaled(double magnitude, int digits) {
    // Comparing whole numbers of the last shown digit tells whether the printed text would reach
    // the next unit.
    return std::round(magnitude * std::pow(10.0, digits));
}

} // namespace

std::int64_t base(ByteUnits units) {
    return units == ByteUnits::binary ? 1024 : 1000;
}

std::int64_t power(ByteUnits units, int n) {
    std::int64_t result = 1;
    for (int i = 0; i < n; ++i)
        result *= base(units);
    return result;
}

SizeFigure figure(std::int64_t bytes, ByteUnits units) {
    const double b = static_cast<double>(base(units));
    // The magnitude of INT64_MIN is 2^63, which an unsigned value holds.
    const std::uint64_t magnitude =
        bytes < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    // Counts below one base keep their sign and an empty unit name, so -500 stays -500 bytes.
    if (magnitude < static_cast<std::uint64_t>(base(units)))
        return SizeFigure{static_cast<double>(bytes), 0, {}, bytes};
    const std::span<const Unit> table =
        units == ByteUnits::binary ? std::span<const Unit>(binaryUnits) : std::span<const Unit>(decimalUnits);
    std::size_t index = 0;
    double divisor = b;
    // Climbs while the next unit would hold at least 1, stopping at the table's last entry.
    // Decimal 5,000,000 passes 1,000 * 1,000 and stops at MB, because it is below 1,000,000,000.
    while (index + 1 < table.size() && static_cast<double>(magnitude) >= divisor * b) {
        ++index;
        divisor *= b;
    }
    // The signed count is divided here; the magnitude served only to choose the unit.
    double value = static_cast<double>(bytes) / divisor;
    if (index + 1 < table.size()) {
        const int digits = table[index].fractionDigits;
        // Decimal 999,500 is 999.5 KB, which would print as 1,000 KB with no fraction digits, so
        // it becomes 0.9995 MB and prints as 1.0.
        if (b * std::pow(10.0, digits) <= roundedScaled(std::abs(value), digits)) {
            ++index;
            divisor *= b;
            value = static_cast<double>(bytes) / divisor;
        }
    }
    return SizeFigure{value, table[index].fractionDigits, table[index].name, bytes};
}

std::int64_t convert(std::int64_t value, ByteUnits from, ByteUnits to) {
    if (from == to || value == 0)
        return value;
    // The largest power must be tried first: 100,000,000 divides by 1,000,000 and becomes 100 *
    // 1,048,576 = 104,857,600, while matching 1,000 first would give 102,400,000.
    for (int n = 4; n >= 1; --n) {
        const std::int64_t divisor = power(from, n);
        if (value % divisor == 0)
            return value / divisor * power(to, n);
    }
    // A value that is no multiple of the old base, such as 1,500 in decimal, keeps its exact byte
    // count.
    return value;
}

} // namespace ByteUnitsMath

} // namespace kelvarin
