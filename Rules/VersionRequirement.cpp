/*
 * Judges a running system version, on the left of each operator, against the stored one; a value
 * outside the listed comparisons holds for no version.
 */
#include "Rules/VersionRequirement.h"

namespace kelvarin {

bool VersionRequirement::holds(const SystemVersion& running) const {
    switch (comparison) {
    case Comparison::atLeast:
        return running >= version;
    case Comparison::atMost:
        return running <= version;
    case Comparison::above:
        return running > version;
    case Comparison::below:
        return running < version;
    case Comparison::exactly:
        return running == version;
    }
    return false;
}

} // namespace kelvarin
