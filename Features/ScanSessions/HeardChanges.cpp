#include "Features/ScanSessions/HeardChanges.h"

#include "Features/ScanSessions/ScanSession.h"
#include "FileSystemPrimitives/InotifyHub.h"

namespace kelvarin {

namespace {

// More changed folders than this below one folder are read as the whole folder: one walk instead
// of a plan that names them all.
constexpr std::size_t mostChangedFolders = 10'000;

} // namespace

HeardChanges::Watches HeardChanges::Watches::of(InotifyHub& hub) {
    return Watches{
        [&hub] { return hub.heardThrough(); },
        [&hub](const std::string& folder, std::uint64_t since) { return hub.changedSince(folder, since); }};
}

HeardChanges::Reading HeardChanges::read(const Watches& watches, const std::vector<std::string>& folders,
                                         std::optional<std::uint64_t> since) {
    Reading reading;
    // Taken first: a change made after it is heard after it, so the next reading finds it.
    reading.mark = watches.heardThrough();
    for (const std::string& folder : folders) {
        const auto changed = since ? watches.changedSince(folder, *since) : std::nullopt;
        if (!changed || changed->size() > mostChangedFolders) {
            reading.changes.insert(folder, ChangeSet::Depth::deep);
            continue;
        }
        for (const std::string& path : *changed)
            reading.changes.insert(path, ChangeSet::Depth::shallow);
    }
    return reading;
}

std::optional<std::uint64_t> HeardChanges::since(const ScanSession& session) const {
    if (session_.data() != &session || session.scanCount() != scanCount_)
        return std::nullopt;
    return mark_;
}

void HeardChanges::readThrough(ScanSession& session, std::uint64_t mark) {
    session_ = &session;
    scanCount_ = session.scanCount();
    mark_ = mark;
}

} // namespace kelvarin
