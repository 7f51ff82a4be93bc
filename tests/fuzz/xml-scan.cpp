// XML other programs write (AppStream metadata, GNOME Shell's usage record), scanned for every
// element's attributes and text.
#include "tests/fuzz/FuzzSupport.h"

#include "Rules/XmlScan.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const std::string_view xml = fuzz::text(data, size);
    XmlScan::forEachElement(xml, [&](const XmlScan::Element& element) {
        // The scanner hands out views into the text and offsets within it.
        if (element.name.empty() || element.contentStart > xml.size() || element.name.data() < xml.data() ||
            element.name.data() + element.name.size() > xml.data() + xml.size())
            std::abort();
        for (const auto& [key, value] : element.attributes)
            if (key.empty())
                std::abort();
        (void)XmlScan::textOf(xml, element);
        return true;
    });
    (void)XmlScan::decodeEntities(xml);
    return 0;
}
