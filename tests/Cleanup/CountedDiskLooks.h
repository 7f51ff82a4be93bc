#pragma once

namespace kelvarin::test {

// While one lives, the calls this thread makes to fstatfs, the look that tells what kind of disk
// holds a file, are counted. It is built into the Cleanup test program alone, where it stands in
// for the C library's own wrapper, calling the kernel directly.
class CountedDiskLooks final {
public:
    CountedDiskLooks();
    CountedDiskLooks(const CountedDiskLooks&) = delete;
    CountedDiskLooks& operator=(const CountedDiskLooks&) = delete;
    ~CountedDiskLooks();
    // How many this thread made since this one began.
    int count() const { return count_; }

private:
    int count_ = 0;
    int* outer_;
};

} // namespace kelvarin::test
