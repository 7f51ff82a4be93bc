/*
 * Writes a phrase as English text, calling itself for the nested parts, so a key can be filled by
 * a joined list or by another key.
 */
#include "Features/ToolCards/DeveloperPhrase.h"

namespace kelvarin {

std::string DeveloperPhrase::english() const {
    switch (kind) {
    case Kind::plain:
        return text;
    case Kind::bytes:
        return std::to_string(number) + " bytes";
    case Kind::joined: {
        std::string line;
        for (const DeveloperPhrase& piece : parts) {
            if (!line.empty())
                line += ", ";
            line += piece.english();
        }
        return line;
    }
    case Kind::key:
        break;
    }
    std::string filled;
    std::size_t next = 0;
    // "%lld images" with number 3 gives "3 images". Filled-in text is not scanned again, so a "%@"
    // inside a part stays as written.
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, 4, "%lld") == 0) {
            filled += std::to_string(number);
            at += 4;
        } else if (text.compare(at, 2, "%@") == 0) {
            if (next < parts.size())
                filled += parts[next++].english();
            at += 2;
        } else {
            filled += text[at++];
        }
    }
    return filled;
}

} // namespace kelvarin
