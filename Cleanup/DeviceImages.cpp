/*
 * Gathers the image ids named by the devices' configurations in two passes over one listing of the
 * devices folder. The first follows each registration (.ini) to its device folder, which may lie
 * elsewhere; the second reads the .avd folders found in place, so a device without a registration
 * still counts. Both add to one set through addImages, and a failure in either drops what was
 * gathered, so a caller never gets a partial set.
 */
#include "Cleanup/DeviceImages.h"

#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "Rules/AndroidImages.h"
#include "Rules/ToolText.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

namespace kelvarin::DeviceImages {

namespace {

std::optional<std::string> readText(const std::string& path) {
    return WholeFile::read(AT_FDCWD, path.c_str());
}

bool addImages(const std::string& configuration, std::set<std::string>& result) {
    const auto text = readText(configuration);
    if (!text)
        return false;
    const auto images = AndroidImages::imagesInUse(*text);
    if (!images)
        return false; // an image named outside any system-images folder: cannot tell which
    result.insert(images->begin(), images->end());
    return true;
}

} // namespace

std::optional<std::string> settingValue(std::string_view key, std::string_view text) {
    for (const auto line : ToolText::lines(text)) {
        const auto equals = line.find('=');
        // A line with nothing after its '=' is passed over and the search goes on, while a
        // matching key whose value is blank after trimming ends it with none. Only the first '='
        // splits: "path=/a=b" gives "/a=b".
        if (equals == std::string_view::npos || equals == 0 || equals + 1 >= line.size())
            continue;
        if (ToolText::trimWhitespace(line.substr(0, equals)) != key)
            continue;
        const auto value = ToolText::trimWhitespace(line.substr(equals + 1));
        if (value.empty())
            return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::set<std::string>> imagesInUse(std::string_view devicesFolder) {
    const std::string folder(devicesFolder);
    struct stat info {};
    // A missing devices folder says nothing of the devices: they may live where a variable of the
    // emulator points, or on a volume not mounted now.
    if (::lstat(folder.c_str(), &info) != 0)
        return std::nullopt;
    // lstat does not follow links, so a devices folder that is itself a symbolic link also gives
    // none.
    if (!S_ISDIR(info.st_mode))
        return std::nullopt;
    std::vector<std::string> names;
    BulkDirectoryReader reader(BulkDirectoryReader::listingCapacity);
    const auto listed = reader.read(
        folder, [] { return true; },
        [&names](const DirectoryEntry&, std::string_view name) { names.emplace_back(name); });
    if (!listed)
        return std::nullopt;
    std::set<std::string> result;
    const auto joined = [&folder](std::string_view name) { return folder + "/" + std::string(name); };
    for (const auto& name : names) {
        if (!name.ends_with(".ini"))
            continue;
        const auto registration = readText(joined(name));
        if (!registration)
            return std::nullopt;
        auto deviceFolder = settingValue("path", *registration);
        // Without a path setting, the device folder is taken to be beside the registration:
        // "Pixel.ini" loses its last 4 characters and becomes "Pixel.avd".
        if (!deviceFolder)
            deviceFolder = joined(name.substr(0, name.size() - 4) + ".avd");
        if (!addImages(*deviceFolder + "/config.ini", result))
            return std::nullopt;
    }
    for (const auto& name : names) {
        // A registered device kept in this folder is read a second time here; the set absorbs the
        // duplicate ids.
        if (!name.ends_with(".avd"))
            continue;
        const std::string configuration = joined(name) + "/config.ini";
        struct stat configInfo {};
        if (::lstat(configuration.c_str(), &configInfo) != 0) {
            // An .avd entry with no config.ini, or one that is not a folder (ENOTDIR), names no
            // image and is skipped. Another error leaves its images unknown.
            if (errno == ENOENT || errno == ENOTDIR)
                continue;
            return std::nullopt;
        }
        if (!addImages(configuration, result))
            return std::nullopt;
    }
    return result;
}

} // namespace kelvarin::DeviceImages
