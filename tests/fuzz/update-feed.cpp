// The update feed: a fuzzed signature checked over the feed, and the feed signed with a test key
// so its JSON is read as the program reads a feed whose signature holds. The input holds the
// feed, then the signature to check, cut at a NUL.
#include "tests/fuzz/FuzzSupport.h"

#include "Features/Updates/UpdateFeed.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// A fixed key: the same input signs the same way in every run.
const Key& testKey() {
    static const Key key = [] {
        std::array<unsigned char, 32> seed{};
        seed.fill(7);
        return Key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()),
                   EVP_PKEY_free);
    }();
    return key;
}

std::array<std::uint8_t, 32> publicKey() {
    std::array<std::uint8_t, 32> bytes{};
    std::size_t length = bytes.size();
    EVP_PKEY_get_raw_public_key(testKey().get(), bytes.data(), &length);
    return bytes;
}

std::array<std::uint8_t, 64> sign(std::string_view feed) {
    std::array<std::uint8_t, 64> signature{};
    std::size_t length = signature.size();
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, testKey().get());
    EVP_DigestSign(context.get(), signature.data(), &length,
                   reinterpret_cast<const unsigned char*>(feed.data()), feed.size());
    return signature;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    static const auto key = publicKey();
    const auto parts = fuzz::parts(fuzz::text(data, size), 2);
    const std::string_view feed = parts[0];
    const std::string_view claimed = fuzz::part(parts, 1);
    const auto claimedBytes =
        std::span(reinterpret_cast<const std::uint8_t*>(claimed.data()), claimed.size());
    const auto signature = sign(feed);
    // A signature other than the key's own never holds.
    if (UpdateFeed::verify(feed, claimedBytes, key) &&
        !std::equal(claimed.begin(), claimed.end(), signature.begin(), signature.end()))
        __builtin_trap();
    const auto release = UpdateFeed::read(feed, signature, key, "x86_64", 1);
    if (!release && release.error() == UpdateFeedError::badSignature)
        __builtin_trap(); // the key's own signature always holds
    if (release && *release && (**release).build <= 1)
        __builtin_trap(); // never a downgrade
    return 0;
}
