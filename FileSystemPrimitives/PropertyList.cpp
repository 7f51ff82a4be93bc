/*
 * Reads property lists through libplist and gives out the strings and string lists found under a
 * dictionary's keys. Bytes from a file and from memory take the same way: the size limit, then the
 * nesting limit, then the library, whose tree the object owns and frees. The nesting check works
 * on the raw bytes before any tree exists, following object references in the binary form and
 * counting brackets or tags in the text forms. A lookup that meets another type than asked for
 * gives none.
 */
#include "FileSystemPrimitives/PropertyList.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "FileSystemPrimitives/UniqueFd.h"

namespace kelvarin {
namespace {

// Copies by the length the library reports, so the result outlives the tree and keeps any zero
// byte inside the text.
std::optional<std::string> textOf(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text == nullptr)
        return std::nullopt;
    return std::string(text, static_cast<std::size_t>(length));
}

constexpr std::string_view binaryMagic = "bplist00";

// Reads `size` bytes with the highest first: 01 02 gives 258. Callers check the range beforehand
// and pass a size of at most 8, which is what the result can hold.
std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Binary lists are a table of objects whose arrays, sets and dictionaries refer to others by
// index; references may be shared, so the deepest chain is found once per object (a cycle counts
// as too deep, as does any reference or offset outside the file).
bool binaryNestsAtMost(std::string_view bytes, std::size_t limit) {
    constexpr std::size_t trailerSize = 32;
    if (bytes.size() < binaryMagic.size() + trailerSize)
        return false;
    const std::size_t trailer = bytes.size() - trailerSize;
    const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    const std::size_t referenceSize = static_cast<unsigned char>(bytes[trailer + 7]);
    const std::uint64_t objects = bigEndian(bytes, trailer + 8, 8);
    const std::uint64_t top = bigEndian(bytes, trailer + 16, 8);
    const std::uint64_t table = bigEndian(bytes, trailer + 24, 8);
    // These bounds make the later reads valid. The table's start is compared with the trailer
    // before the subtraction, which could wrap otherwise, and the division avoids a product that
    // could overflow: 10 bytes of table with 2-byte offsets hold 5 objects, so 6 are refused.
    // Limiting the objects to the file's size also limits the two vectors allocated below.
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8 || objects == 0 ||
        objects > bytes.size() || top >= objects || table > trailer ||
        (trailer - table) / offsetSize < objects) {
        return false;
    }
    const auto offsetOf = [&](std::uint64_t object) {
        return bigEndian(bytes, static_cast<std::size_t>(table + object * offsetSize), offsetSize);
    };
    // The references an object holds: none unless it is an array, set or dictionary.
    struct Children {
        bool valid = true;
        bool container = false;
        std::size_t first = 0;
        std::uint64_t count = 0;
    };
    const auto childrenOf = [&](std::uint64_t object) -> Children {
        const std::uint64_t offset = offsetOf(object);
        if (offset >= trailer)
            return {.valid = false};
        const auto marker = static_cast<unsigned char>(bytes[offset]);
        const unsigned type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD)
            return {};
        // The low half of the marker is the count: 0xA3 is an array of three references. 0xF there
        // means that the count is stored separately.
        std::uint64_t count = marker & 0xF;
        std::size_t at = static_cast<std::size_t>(offset) + 1;
        if (count == 0xF) {
            // The count follows as an integer object of 2^n bytes.
            if (at >= trailer || (static_cast<unsigned char>(bytes[at]) >> 4) != 0x1)
                return {.valid = false};
            // A marker of 0x11 means 2^1, so two bytes of count follow it.
            const std::size_t size = std::size_t{1} << (static_cast<unsigned char>(bytes[at]) & 0xF);
            if (size > 8 || at + 1 + size > trailer)
                return {.valid = false};
            count = bigEndian(bytes, at + 1, size);
            at += 1 + size;
        }
        if (type == 0xD) {
            // Checked before doubling, so that a huge count cannot wrap round to a small one and
            // pass the check below.
            if (count > trailer)
                return {.valid = false};
            count *= 2; // keys, then values
        }
        // `at` is never past the trailer here, so the subtraction cannot wrap. Dividing the room
        // by the reference size keeps a large count from overflowing.
        if (count > (trailer - at) / referenceSize)
            return {.valid = false};
        return {.container = true, .first = at, .count = count};
    };

    // Depth-first, with an explicit stack of the containers on the current path and each
    // object's depth kept once known (a leaf is 0, a container one more than its deepest child).
    constexpr std::int64_t unknown = -1;
    std::vector<std::int64_t> depth(static_cast<std::size_t>(objects), unknown);
    std::vector<bool> onPath(static_cast<std::size_t>(objects), false);
    // A container being walked: `next` is the index of the reference to follow next, `deepest` the
    // greatest depth among the children finished so far.
    struct Frame {
        std::uint64_t object;
        Children children;
        std::uint64_t next = 0;
        std::int64_t deepest = 0;
    };
    std::vector<Frame> path;
    const Children topChildren = childrenOf(top);
    if (!topChildren.valid)
        return false;
    if (!topChildren.container)
        return true;
    path.push_back(Frame{top, topChildren});
    onPath[top] = true;
    for (;;) {
        Frame& frame = path.back();
        // All children are done, at once for an empty container, whose depth is therefore 1. The
        // depth is stored and handed to the parent, now on top of the stack.
        if (frame.next == frame.children.count) {
            const std::int64_t own = frame.deepest + 1;
            depth[frame.object] = own;
            onPath[frame.object] = false;
            path.pop_back();
            // The stack's height alone does not show depths reused from shared objects, so the
            // total is compared here. With a limit of 3, let the top hold P and Q, Q hold P, and P
            // hold an empty array: the stack never exceeds 3, but P is 2, Q is 3 and the top is 4,
            // which is refused.
            if (path.empty())
                return own <= static_cast<std::int64_t>(limit);
            path.back().deepest = std::max(path.back().deepest, own);
            continue;
        }
        const std::uint64_t child =
            bigEndian(bytes, frame.children.first + static_cast<std::size_t>(frame.next * referenceSize),
                      referenceSize);
        // Advanced before the push below, which may move the vector's storage and leave `frame`
        // dangling.
        ++frame.next;
        // The range test comes first because it guards the index into `onPath`.
        if (child >= objects || onPath[child])
            return false;
        if (depth[child] != unknown) {
            frame.deepest = std::max(frame.deepest, depth[child]);
            continue;
        }
        const Children children = childrenOf(child);
        if (!children.valid)
            return false;
        if (!children.container) {
            depth[child] = 0;
            continue;
        }
        // With a limit of 2 and two containers open, a third is refused before it is pushed, so
        // the stack never outgrows the limit.
        if (path.size() >= limit)
            return false;
        path.push_back(Frame{child, children});
        onPath[child] = true;
    }
}

// XML and other text forms: arrays and dictionaries are counted as they open and close, outside
// comments, declarations, CDATA and quoted text.
bool textNestsAtMost(std::string_view bytes, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t at = 0;
    // Moves `at` behind the next `end`, or to the end of the bytes when there is none, which also
    // ends the loop below.
    const auto skipPast = [&](std::string_view end) {
        const std::size_t found = bytes.find(end, at);
        at = found == std::string_view::npos ? bytes.size() : found + end.size();
    };
    // Leading white space and the bytes of a UTF-8 byte order mark are passed over; the first byte
    // after them decides between the tag scan and the bracket scan.
    const std::size_t first = bytes.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first != std::string_view::npos && bytes[first] != '<') {
        // JSON or OpenStep text: brackets and braces, with quoted strings skipped.
        char quote = 0;
        for (std::size_t i = first; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (quote != 0) {
                // Inside quotes a backslash takes the next byte with it, so an escaped quote does
                // not end the text.
                if (c == '\\')
                    ++i;
                else if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[' || c == '{' || c == '(') {
                if (++depth > limit)
                    return false;
            } else if ((c == ']' || c == '}' || c == ')') && depth > 0) {
                --depth;
            }
        }
        return true;
    }
    while ((at = bytes.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = bytes.substr(at);
        // The longer openings are tried before "<!", which they also start with; otherwise a
        // comment would end at its first ">" and tags inside it would be counted.
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            skipPast(">");
        } else if (rest.starts_with("</")) {
            const bool container = rest.starts_with("</dict") || rest.starts_with("</array");
            if (container && depth > 0)
                --depth;
            skipPast(">");
        } else {
            const std::size_t end = bytes.find('>', at);
            if (end == std::string_view::npos)
                break;
            const std::string_view tag = bytes.substr(at + 1, end - at - 1);
            // The name ends at white space or "/", so "dict/" and "dict" with attributes both give
            // "dict".
            const std::size_t nameEnd = std::min(tag.find_first_of(" \t\r\n/"), tag.size());
            const std::string_view name = tag.substr(0, nameEnd);
            const bool selfClosing = tag.ends_with('/');
            // The depth rises only when the tests before it hold. A self-closing tag is left out
            // because no closing tag would lower the depth again.
            if ((name == "dict" || name == "array") && !selfClosing && ++depth > limit)
                return false;
            at = end + 1;
        }
    }
    return true;
}

} // namespace

bool PropertyList::nestsAtMost(std::string_view bytes, std::size_t limit) {
    return bytes.starts_with(binaryMagic) ? binaryNestsAtMost(bytes, limit) : textNestsAtMost(bytes, limit);
}

std::optional<PropertyList> PropertyList::parse(std::string_view bytes) {
    // Nesting is measured before the library sees the bytes, so no tree is built from a list
    // deeper than the limit.
    if (bytes.empty() || bytes.size() > maximumFileSize || !nestsAtMost(bytes, maximumNesting))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (root == nullptr)
        return std::nullopt;
    // The new object takes over the tree, and its destructor frees it.
    return PropertyList(root);
}

std::optional<PropertyList> PropertyList::readFile(const std::string& path) {
    // O_NOFOLLOW refuses a link as the last component. O_NONBLOCK keeps the open from waiting for
    // a writer when the path is a FIFO, which the type check below then turns away.
    UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd)
        return std::nullopt;
    struct stat facts {};
    // Asked of the open descriptor, so the type and size are those of the file that is read, even
    // if the path is replaced meanwhile.
    if (::fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size <= 0 ||
        static_cast<std::size_t>(facts.st_size) > maximumFileSize) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(facts.st_size), '\0');
    std::size_t filled = 0;
    // One read may return less than asked for, so reading goes on until the size seen by fstat is
    // filled.
    while (filled < bytes.size()) {
        const ssize_t got =
            retryOnInterrupt([&] { return ::read(fd.get(), bytes.data() + filled, bytes.size() - filled); });
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    // A file that shrank after fstat ends early; this drops the zero bytes left over from the
    // allocation.
    bytes.resize(filled);
    return parse(bytes);
}

// The source is left with a null root, so its destructor frees nothing and its lookups give none.
PropertyList::PropertyList(PropertyList&& other) noexcept : root_(std::exchange(other.root_, nullptr)) {}

PropertyList& PropertyList::operator=(PropertyList&& other) noexcept {
    // Without this test, moving an object onto itself would free its own tree.
    if (this != &other) {
        if (root_ != nullptr)
            plist_free(static_cast<plist_t>(root_));
        root_ = std::exchange(other.root_, nullptr);
    }
    return *this;
}

PropertyList::~PropertyList() {
    if (root_ != nullptr)
        plist_free(static_cast<plist_t>(root_));
}

bool PropertyList::isDictionary() const {
    return root_ != nullptr && plist_get_node_type(static_cast<plist_t>(root_)) == PLIST_DICT;
}

std::optional<std::string> PropertyList::string(const char* key) const {
    if (!isDictionary())
        return std::nullopt;
    // A missing key gives a null node, which textOf turns into none just as it does a value of
    // another type.
    return textOf(plist_dict_get_item(static_cast<plist_t>(root_), key));
}

std::optional<std::vector<std::string>> PropertyList::strings(const char* key) const {
    if (!isDictionary())
        return std::nullopt;
    const plist_t array = plist_dict_get_item(static_cast<plist_t>(root_), key);
    if (array == nullptr || plist_get_node_type(array) != PLIST_ARRAY)
        return std::nullopt;
    std::vector<std::string> texts;
    const std::uint32_t count = plist_array_get_size(array);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto text = textOf(plist_array_get_item(array, i));
        // One item that is not a string fails the whole lookup, so callers never get a shortened
        // list. An empty array gives an empty list, not none.
        if (!text)
            return std::nullopt;
        texts.push_back(std::move(*text));
    }
    return texts;
}

} // namespace kelvarin
