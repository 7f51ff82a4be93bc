#include "Features/Resources/Inflection.h"

namespace kelvarin::Inflection {

std::string singular(std::string_view plural) {
    const auto endsWith = [&](std::string_view ending) { return plural.ends_with(ending); };
    if (plural.size() > 3 && endsWith("ies"))
        return std::string(plural.substr(0, plural.size() - 3)) + "y";
    for (const std::string_view ending : {"ches", "shes", "sses", "xes", "zzes"}) {
        if (plural.size() > ending.size() && endsWith(ending))
            return std::string(plural.substr(0, plural.size() - 2));
    }
    if (plural.size() > 1 && endsWith("s") && !endsWith("ss"))
        return std::string(plural.substr(0, plural.size() - 1));
    return std::string(plural);
}

std::string noun(std::int64_t count, std::string_view plural) {
    return count == 1 || count == -1 ? singular(plural) : std::string(plural);
}

} // namespace kelvarin::Inflection
