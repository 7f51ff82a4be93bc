#include "CrashReports/CrashConsent.h"

#include <algorithm>

namespace kelvarin {
namespace {

template <class E>
using NameTable = std::array<std::pair<E, std::string_view>, 3>;

constexpr NameTable<CrashAction> actionNames{{{CrashAction::send, "send"},
                                              {CrashAction::ask, "ask"},
                                              {CrashAction::drop, "drop"}}};
constexpr NameTable<CrashAnswer> answerNames{{{CrashAnswer::send, "send"},
                                              {CrashAnswer::always, "always"},
                                              {CrashAnswer::dontSend, "dontSend"}}};
constexpr std::array<std::pair<CrashDelivery, std::string_view>, 2> deliveryNames{
    {{CrashDelivery::done, "done"}, {CrashDelivery::retry, "retry"}}};

template <class Table, class E>
std::string_view lookUp(const Table& table, E value) {
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.first == value; });
    return it == table.end() ? std::string_view() : it->second;
}

}  // namespace

std::string_view name(CrashAction action) { return lookUp(actionNames, action); }
std::string_view name(CrashAnswer answer) { return lookUp(answerNames, answer); }
std::string_view name(CrashDelivery delivery) { return lookUp(deliveryNames, delivery); }

template <>
std::optional<CrashAnswer> parse<CrashAnswer>(std::string_view text) {
    for (const auto& [value, label] : answerNames) {
        if (label == text)
            return value;
    }
    return std::nullopt;
}

namespace CrashConsent {

CrashAction action(bool sendsReports, bool asked) {
    if (sendsReports)
        return CrashAction::send;
    return asked ? CrashAction::drop : CrashAction::ask;
}

CrashDelivery classify(int httpStatus) {
    if (httpStatus >= 200 && httpStatus <= 299)
        return CrashDelivery::done;
    switch (httpStatus) {
    case 400:
    case 413:
    case 422:
    case 429:
        return CrashDelivery::done;
    default:
        return CrashDelivery::retry;
    }
}

}  // namespace CrashConsent

}  // namespace kelvarin
