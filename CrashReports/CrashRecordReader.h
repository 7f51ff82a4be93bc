#pragma once

#include "CrashReports/CrashReport.h"

#include <filesystem>
#include <vector>

namespace kelvarin {

// Turns the records that ended processes left in the recorder's folder into diagnostics. A
// record is removed once read: a crash gives its diagnostic, a process that ended without one
// gives nothing, and a record that cannot be read is logged. Records of running processes (the
// current one included) are left alone.
namespace CrashRecordReader {

std::vector<CrashDiagnostic> collect(const std::filesystem::path& folder);

} // namespace CrashRecordReader

} // namespace kelvarin
