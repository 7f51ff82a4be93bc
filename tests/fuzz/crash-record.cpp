// A record an ended process left in the crash recorder's folder. The record has a fixed size, so
// the input is its first bytes (the header, the frames, the first modules) and zeros fill the rest.
#include "tests/fuzz/FuzzSupport.h"

#include "CrashReports/CrashRecord.h"
#include "CrashReports/CrashRecordReader.h"

#include <algorithm>
#include <string>

namespace {
const kelvarin::fuzz::ScratchFolder scratch;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    std::string record(sizeof(CrashRecord), '\0');
    std::copy_n(data, std::min(size, record.size()), record.begin());
    scratch.clear();
    if (!fuzz::writeFile(scratch.path() / "crash-1.record", record))
        return 0;
    (void)CrashRecordReader::collect(scratch.path());
    return 0;
}
