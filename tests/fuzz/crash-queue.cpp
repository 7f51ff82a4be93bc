// The crash reports waiting to be sent, as the settings file keeps them, and a crash's call-stack
// tree: the input holds, cut at a NUL, the stored list and the tree. The list is read, each report
// made into the form that is sent, and the list written back and read again.
#include "tests/fuzz/FuzzSupport.h"

#include "CrashReports/CrashQueue.h"

#include <cstdlib>
#include <string>

namespace {

struct MemoryStore final : kelvarin::CrashPendingStore {
    std::optional<std::string> text;
    std::optional<std::string> readPending() const override { return text; }
    void writePending(const std::string& json) override { text = json; }
    void removePending() override { text.reset(); }
};

// A report is sent as it is: none of its frames may name a file or folder.
void checkFrames(const std::vector<kelvarin::CrashReport::Frame>& frames) {
    if (frames.size() > kelvarin::CrashReport::maxFrames)
        std::abort();
    for (const auto& frame : frames)
        if (frame.binary.find('/') != std::string::npos)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 2);
    checkFrames(CrashReport::framesFrom(fuzz::part(parts, 1)));
    MemoryStore store;
    store.text = std::string(fuzz::part(parts, 0));
    CrashQueue queue(store);
    // 2026-12-15 12:00 UTC.
    const CrashQueue::Clock::time_point now{std::chrono::seconds(1797336000)};
    const auto reports = queue.load(now);
    for (const CrashReport& report : reports) {
        checkFrames(report.frames);
        (void)report.encodedBody();
    }
    queue.save(reports);
    if (queue.load(now).size() > reports.size())
        std::abort();
    return 0;
}
