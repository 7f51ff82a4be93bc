/*
 * Turns a report into displayable rows by joining each file with its metadata and the session's
 * sets of moved, ignored and reviewed paths. Each file is first counted if its missing date hides
 * it, then filtered, then given its final status. The order of the report is kept.
 */
#include "Features/LargeFiles/LargeFileRows.h"

namespace kelvarin {

LargeFileRows LargeFileRows::derive(const LargeFilesReport& report, const Inputs& in) {
    using Case = LargeFileStatus::Case;
    const LargeFilesFilter& filter = *in.filter;
    const bool countsUndated =
        filter.basis == LargeFilesFilter::AgeBasis::lastOpened && filter.age != LargeFilesFilter::Age::any;
    // The same filter without its age limit: a file that passes this one but has no date is hidden
    // by the age alone. Files whose metadata has not arrived count too, until it does.
    LargeFilesFilter anyAge = filter;
    anyAge.age = LargeFilesFilter::Age::any;

    LargeFileRows result;
    result.rows.reserve(report.files.size());
    for (const LargeFile& file : report.files) {
        const auto facts = in.metadata->find(file.path);
        const LargeFileMetadata* known = facts == in.metadata->end() ? nullptr : &facts->second;
        const auto lastOpened = known ? known->lastOpened : std::nullopt;
        // Counted over every file of the report: moved and ignored ones included.
        if (countsUndated && !lastOpened && anyAge.matches(file, std::nullopt, in.home, in.now))
            ++result.hiddenWithoutLastOpened;
        if (in.moved->contains(file.path) || in.ignored->contains(file.path))
            continue;
        if (!filter.matches(file, lastOpened, in.home, in.now))
            continue;

        LargeFileStatus status = file.status;
        const Case reported = file.status.kind;
        // Only these two statuses depend on the disk and session; others pass through as reported.
        if (reported == Case::available || reported == Case::outsideHome) {
            if (in.otherDisk) {
                status = LargeFileStatus::otherDisk(*in.otherDisk);
            } else if (!in.startupConnected) {
                status = LargeFileStatus::of(Case::outsideHome);
            } else if (reported == Case::available) {
                // In Review first, then waiting for its facts, then kept in the cloud.
                if (in.inReview->contains(file.path))
                    status = LargeFileStatus::of(Case::inReview);
                else if (!known)
                    status = LargeFileStatus::of(Case::checking);
                else if (known->isCloud)
                    status = LargeFileStatus::of(Case::cloud);
            }
        }
        // The row points into the report, which must outlive the result and keep its files in
        // place.
        result.rows.push_back(LargeFileRow{&file, std::move(status), lastOpened,
                                           file.mayFreeLess || (known && known->hasHardLinks)});
    }
    return result;
}

} // namespace kelvarin
