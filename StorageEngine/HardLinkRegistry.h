#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace kelvarin {

// Shared by the workers of one full scan: answers whether a multiply-linked file is met for the
// first time. Keyed by (device, inode), never the inode alone.
class HardLinkRegistry final {
public:
    static constexpr std::size_t shardCount = 16;

    HardLinkRegistry() = default;
    HardLinkRegistry(const HardLinkRegistry&) = delete;
    HardLinkRegistry& operator=(const HardLinkRegistry&) = delete;

    // True when this call inserted the file, i.e. no earlier claim of the same scan named it.
    bool claim(std::uint64_t device, std::uint64_t fileID);

private:
    struct Key {
        std::uint64_t device;
        std::uint64_t fileID;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept {
            std::uint64_t h = key.fileID * 0x9E3779B97F4A7C15ull;
            h ^= key.device + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
            return static_cast<std::size_t>(h);
        }
    };
    // Padded so threads claiming files of different shards do not share a cache line.
    struct alignas(64) Shard {
        std::mutex lock;
        std::unordered_set<Key, KeyHash> fileIDs;
    };
    std::array<Shard, shardCount> shards_;
};

} // namespace kelvarin
