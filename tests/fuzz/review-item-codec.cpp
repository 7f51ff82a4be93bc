// A saved Review row whose payload is the input, restored against the built-in rules as the
// Review list restores it at start; an item that comes back must save and restore to itself.
#include "tests/fuzz/FuzzSupport.h"

#include "Cleanup/ReviewItemCodec.h"

namespace {

using namespace kelvarin;

// The id every seed's payload carries: a restored item must have its row's id.
const Uuid rowID = *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ReviewRuleCatalog catalog = ReviewRuleCatalog::builtIn("/home/u");
    SavedReviewItem row;
    row.id = rowID;
    row.format = ReviewItemCodec::format;
    row.payload.assign(data, data + size);
    row.path = "/home/u/x";
    const auto item = ReviewItemCodec::decode(row, catalog);
    if (!item)
        return 0;
    const auto saved = ReviewItemCodec::encode(*item, 0);
    if (!saved)
        __builtin_trap(); // an item read from a row can always be written again
    const auto again = ReviewItemCodec::decode(*saved, catalog);
    if (!again || !(*again == *item))
        __builtin_trap();
    return 0;
}
