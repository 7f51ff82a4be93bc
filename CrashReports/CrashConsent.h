#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace kelvarin {

// What to do with newly received reports.
enum class CrashAction { send, ask, drop };
// The user's answer to the crash question.
enum class CrashAnswer { send, always, dontSend };
// The outcome of sending one report: leave the queue, or stay pending.
enum class CrashDelivery { done, retry };

std::string_view name(CrashAction action);
std::string_view name(CrashAnswer answer);
std::string_view name(CrashDelivery delivery);

template <class E>
std::optional<E> parse(std::string_view text);
template <>
std::optional<CrashAnswer> parse<CrashAnswer>(std::string_view text);

namespace CrashConsent {

CrashAction action(bool sendsReports, bool asked);

// 200 to 299, and 400, 413, 422 and 429 (the server will never take the report): done; any
// other status, redirects included, keeps it pending.
CrashDelivery classify(int httpStatus);

}  // namespace CrashConsent

}  // namespace kelvarin
