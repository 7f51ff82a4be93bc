#include "FileSystemPrimitives/PropertyList.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "FileSystemPrimitives/UniqueFd.h"

namespace kelvarin {
namespace {

std::optional<std::string> textOf(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text == nullptr)
        return std::nullopt;
    return std::string(text, static_cast<std::size_t>(length));
}

} // namespace

std::optional<PropertyList> PropertyList::parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > maximumFileSize)
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (root == nullptr)
        return std::nullopt;
    return PropertyList(root);
}

std::optional<PropertyList> PropertyList::readFile(const std::string& path) {
    UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd)
        return std::nullopt;
    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size <= 0 ||
        static_cast<std::size_t>(facts.st_size) > maximumFileSize) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(facts.st_size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got =
            retryOnInterrupt([&] { return ::read(fd.get(), bytes.data() + filled, bytes.size() - filled); });
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return parse(bytes);
}

PropertyList::PropertyList(PropertyList&& other) noexcept : root_(std::exchange(other.root_, nullptr)) {}

PropertyList& PropertyList::operator=(PropertyList&& other) noexcept {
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
        if (!text)
            return std::nullopt;
        texts.push_back(std::move(*text));
    }
    return texts;
}

} // namespace kelvarin
