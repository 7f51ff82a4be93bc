#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace kelvarin {

// One case of an enumeration and the text it is stored, logged and shown to QML as.
template <class E> struct EnumName {
    E value;
    std::string_view text;
};

// The texts of an enumeration's cases, in case order. Each enumeration that has texts declares its
// table beside itself:
//     template <>
//     inline constexpr auto enumNames<Risk> = nameTable<Risk>({
//         {Risk::low, "low"},
//         {Risk::review, "review"},
//         {Risk::protected_, "protected"},
//     });
// Matching is exact: case-sensitive, whole text.
template <class E> inline constexpr std::array<EnumName<E>, 0> enumNames{};

template <class E, std::size_t N>
constexpr std::array<EnumName<E>, N> nameTable(const EnumName<E> (&rows)[N]) {
    return std::to_array(rows);
}

template <class E>
concept NamedEnumeration = (std::is_enum_v<E> && enumNames<E>.size() != 0);

template <NamedEnumeration E> constexpr std::string_view name(E value) {
    for (const auto& row : enumNames<E>) {
        if (row.value == value)
            return row.text;
    }
    return {};
}

// Not constexpr, so that a type may still give its own parse by specialising this template.
template <class E> std::optional<E> parse(std::string_view text) {
    static_assert(NamedEnumeration<E>, "an enumeration without a name table needs its own parse<E>");
    for (const auto& row : enumNames<E>) {
        if (row.text == text)
            return row.value;
    }
    return std::nullopt;
}

// Every case, in table order.
template <NamedEnumeration E> constexpr std::array<E, enumNames<E>.size()> enumCases() {
    std::array<E, enumNames<E>.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = enumNames<E>[i].value;
    return cases;
}

} // namespace kelvarin
