#pragma once

#include "Features/ToolCards/DeveloperPhrase.h"

#include <QString>

namespace kelvarin {

// The shown text of a Developer phrase: keys translated (counted keys inflected in English), the
// tools' own texts as written, byte counts in the user's units.
QString developerText(const DeveloperPhrase& phrase);

} // namespace kelvarin
