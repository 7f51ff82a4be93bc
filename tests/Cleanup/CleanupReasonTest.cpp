/*
 * Checks cleanup reasons both ways: a table of texts against what parsing gives, then codes with
 * several details written out and parsed back.
 */
#include "Cleanup/CleanupReason.h"

#include <gtest/gtest.h>

namespace kelvarin {

using Code = CleanupReason::Code;

TEST(CleanupReason, ParsesWhatItWritesAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<CleanupReason> reason;
    };
    // One space after the first colon belongs to the separator and the rest is detail, so two
    // spaces leave " text" and "a: b" keeps its own colon. No space after the colon means no
    // detail, while a lone space means an empty one.
    const Case cases[] = {
        {"cancelled", CleanupReason{Code::cancelled, std::nullopt}},
        {"cancelled:", CleanupReason{Code::cancelled, std::nullopt}},
        {"cancelled: ", CleanupReason{Code::cancelled, ""}},
        {"trashFailed: a: b", CleanupReason{Code::trashFailed, "a: b"}},
        {"trashFailed:text", CleanupReason{Code::trashFailed, "text"}},
        {"trashFailed:  text", CleanupReason{Code::trashFailed, " text"}},
        {"changedSize: 100 -> 120", CleanupReason{Code::changedSize, "100 -> 120"}},
        // Empty pieces are dropped, so a leading colon leaves the code as the only piece.
        {":cancelled", CleanupReason{Code::cancelled, std::nullopt}},
        {"Cancelled", std::nullopt},
        {" cancelled", std::nullopt},
        {"cancelled ", std::nullopt},
        {":", std::nullopt},
        {"", std::nullopt},
        {"nonsense: detail", std::nullopt},
        {":cancelled: x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CleanupReason::parse(c.text), c.reason);
    }
    for (const auto code : enumCases<CleanupReason::Code>()) {
        // The last detail starts with a space and holds a colon, so it survives only if parsing
        // strips no more than the separator.
        for (const std::optional<std::string>& detail :
             {std::optional<std::string>(), std::optional<std::string>(""),
              std::optional<std::string>(" /a: b/c")}) {
            const CleanupReason reason{code, detail};
            EXPECT_EQ(CleanupReason::parse(reason.description()), reason) << reason.description();
        }
    }
    // Written alike, an empty detail and a missing one could not be told apart when parsed.
    EXPECT_NE((CleanupReason{Code::cancelled, ""}).description(),
              (CleanupReason{Code::cancelled, std::nullopt}).description());
}

} // namespace kelvarin
