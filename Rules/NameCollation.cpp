#include "Rules/NameCollation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace kelvarin::NameCollation {

namespace {

// Collators are not shared between threads; one per thread, made on first use.
icu::Collator& collator() {
    thread_local std::unique_ptr<icu::Collator> made = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The C locale reads as en_US_POSIX, whose collation puts every capital before every small
        // letter: the root collation stands in for it.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX")
            locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !c) {
            status = U_ZERO_ERROR;
            c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        // Secondary strength tells accents apart but not letter case.
        c->setStrength(icu::Collator::SECONDARY);
        status = U_ZERO_ERROR;
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return c;
    }();
    return *made;
}

icu::UnicodeString decoded(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

} // namespace

std::weak_ordering compare(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator().compare(decoded(a), decoded(b), status);
    if (U_FAILURE(status))
        return a.compare(b) < 0 ? std::weak_ordering::less
                                : (a == b ? std::weak_ordering::equivalent : std::weak_ordering::greater);
    if (result == UCOL_LESS)
        return std::weak_ordering::less;
    if (result == UCOL_GREATER)
        return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

std::string key(std::string_view name) {
    const icu::UnicodeString text = decoded(name);
    icu::Collator& c = collator();
    std::string bytes(text.length() * 3 + 8, '\0');
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    std::int32_t needed = c.getSortKey(text, data, static_cast<std::int32_t>(bytes.size()));
    if (needed > static_cast<std::int32_t>(bytes.size())) {
        bytes.resize(static_cast<std::size_t>(needed));
        data = reinterpret_cast<std::uint8_t*>(bytes.data());
        needed = c.getSortKey(text, data, needed);
    }
    // The key ends with a zero byte, which adds nothing to the order.
    bytes.resize(needed > 0 ? static_cast<std::size_t>(needed - 1) : 0);
    return bytes;
}

} // namespace kelvarin::NameCollation
