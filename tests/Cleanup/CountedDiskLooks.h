#pragma once

#include "tests/Support/ChosenLinkFaults.h"

#include <string>
#include <vector>

namespace kelvarin::test {

// While one lives, the calls this thread makes to fstatfs, the look that tells what kind of disk
// holds a file, are counted, and so are its polls of the process's mount table
// (/proc/self/mountinfo), the look that tells whether anything was mounted or unmounted since. It
// is built into the Cleanup test program alone, where it stands in for the C library's own
// wrappers, calling the kernel directly.
class CountedDiskLooks final {
public:
    CountedDiskLooks();
    CountedDiskLooks(const CountedDiskLooks&) = delete;
    CountedDiskLooks& operator=(const CountedDiskLooks&) = delete;
    ~CountedDiskLooks();
    // How many fstatfs calls this thread made since this one began.
    int count() const { return count_; }
    // How many polls of a mount table this thread made since this one began.
    int mountTablePolls() const { return mountTablePolls_; }

    // The interposed calls' own entries; not for tests.
    void countLook() { ++count_; }
    void countPoll() { ++mountTablePolls_; }

private:
    int count_ = 0;
    int mountTablePolls_ = 0;
    CountedDiskLooks* outer_;
};

// While one lives, the fresh looks (statx) this thread makes are kept, each as the path it looked
// at, its folder resolved. It hooks the program's stand-in for statx (BeforeEachLook), so it does
// not live beside another BeforeEachLook.
class CountedFreshLooks final {
public:
    CountedFreshLooks();
    CountedFreshLooks(const CountedFreshLooks&) = delete;
    CountedFreshLooks& operator=(const CountedFreshLooks&) = delete;

    // How many looks were at `path`, its folder resolved as the looks' are.
    int at(const std::string& path) const;
    int count() const { return static_cast<int>(paths_.size()); }

private:
    std::vector<std::string> paths_;
    BeforeEachLook hook_;
};

} // namespace kelvarin::test
