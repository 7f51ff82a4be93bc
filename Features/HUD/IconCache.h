#pragma once

#include <QImage>

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kelvarin {

// The icons of the breakdown's rows, kept for the life of the process: file icons by path, the
// whole cache emptied when it grows past 255 entries, and tool icons by ecosystem, where a tool
// without an icon is remembered as such and not asked again. Asked from the image loading thread
// only; the lock also keeps the icon theme to one thread at a time.
class IconCache {
public:
    static constexpr std::size_t fileLimit = 255;

    static IconCache& shared();

    QImage fileIcon(const std::string& path, const std::function<QImage()>& make);
    std::optional<QImage> toolIcon(const std::string& ecosystem,
                                   const std::function<std::optional<QImage>()>& make);
    std::size_t fileCount() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, QImage> files_;
    std::unordered_map<std::string, std::optional<QImage>> tools_;
};

} // namespace kelvarin
