#pragma once

#include "FileSystemPrimitives/EnumText.h"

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

template <>
inline constexpr auto enumNames<CrashAction> = nameTable<CrashAction>({
    {CrashAction::send, "send"},
    {CrashAction::ask, "ask"},
    {CrashAction::drop, "drop"},
});
template <>
inline constexpr auto enumNames<CrashAnswer> = nameTable<CrashAnswer>({
    {CrashAnswer::send, "send"},
    {CrashAnswer::always, "always"},
    {CrashAnswer::dontSend, "dontSend"},
});
template <>
inline constexpr auto enumNames<CrashDelivery> = nameTable<CrashDelivery>({
    {CrashDelivery::done, "done"},
    {CrashDelivery::retry, "retry"},
});

namespace CrashConsent {

CrashAction action(bool sendsReports, bool asked);

// 200 to 299, and 400, 413, 422 and 429 (the server will never take the report): done; any
// other status, redirects included, keeps it pending.
CrashDelivery classify(int httpStatus);

} // namespace CrashConsent

} // namespace kelvarin
