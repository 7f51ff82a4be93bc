#pragma once

#include <QLoggingCategory>

namespace kelvarin {

// The city view's messages: why it stays blank when it cannot draw.
Q_DECLARE_LOGGING_CATEGORY(cityLog)

} // namespace kelvarin
