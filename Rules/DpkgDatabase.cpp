/*
 * Reads the dpkg database straight from its admin folder and tells which installed package owns a
 * path. The status file comes first, because its packages decide which file lists count; the
 * diversions must be known before the lists are read, since they change the path under which a
 * file is recorded. Only paths the caller asked for are kept as owned. An unreadable status file
 * gives no database, while a failure further on leaves one with fewer owners.
 */
#include "Rules/DpkgDatabase.h"

#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>

#include <charconv>

namespace kelvarin {

namespace {

// Trims the end only, because a leading blank marks a continuation line in the status file.
std::string_view trimmedLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// Blank lines are passed on, as parseStatus needs them to separate packages and parseDiversions
// counts lines. A newline at the very end adds no extra empty line.
template <typename Each> void forEachLine(std::string_view bytes, Each each) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        each(trimmedLine(bytes.substr(0, end)));
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
}

std::string_view fieldValue(std::string_view line, std::size_t colon) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    return value;
}

} // namespace

// Either sign is enough: an essential package may have a lower priority.
bool DpkgPackage::isBase() const {
    return essential || priority == "required";
}

// Gathers fields into current until a blank line ends the package. If a name occurs twice, as with
// two architectures, the later entry replaces the earlier.
std::unordered_map<std::string, DpkgPackage> DpkgDatabase::parseStatus(std::string_view bytes) {
    std::unordered_map<std::string, DpkgPackage> packages;
    DpkgPackage current;
    bool installed = false;
    const auto finish = [&] {
        if (installed && !current.name.empty())
            packages.insert_or_assign(current.name, current);
        current = DpkgPackage{};
        installed = false;
    };
    forEachLine(bytes, [&](std::string_view line) {
        if (line.empty()) {
            finish();
            return;
        }
        if (line.front() == ' ' || line.front() == '\t')
            return; // a continuation line of a long field
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return;
        const std::string_view key = line.substr(0, colon);
        const std::string_view value = fieldValue(line, colon);
        if (key == "Package") {
            current.name = std::string(value);
        } else if (key == "Status") {
            // The space matters: "install ok installed" passes, "install ok half-installed" and
            // "deinstall ok config-files" do not.
            installed = value.ends_with(" installed");
        } else if (key == "Version") {
            current.version = std::string(value);
        } else if (key == "Priority") {
            current.priority = std::string(value);
        } else if (key == "Essential") {
            current.essential = value == "yes";
        } else if (key == "Installed-Size") {
            std::int64_t kib = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), kib);
            // The whole value must be a number that is not negative; otherwise the size keeps its
            // default.
            if (error == std::errc() && end == value.data() + value.size() && kib >= 0)
                current.installedKiB = kib;
        }
    });
    finish();
    return packages;
}

// The results are views into bytes, so the caller must keep that text alive while using them.
std::vector<std::string_view> DpkgDatabase::parseList(std::string_view bytes) {
    std::vector<std::string_view> paths;
    forEachLine(bytes, [&](std::string_view line) {
        if (!line.empty() && line.front() == '/')
            paths.push_back(line);
    });
    return paths;
}

std::vector<DpkgDiversion> DpkgDatabase::parseDiversions(std::string_view bytes) {
    std::vector<std::string_view> lines;
    forEachLine(bytes, [&](std::string_view line) { lines.push_back(line); });
    std::vector<DpkgDiversion> diversions;
    // Each diversion takes three lines: the path, where it is moved to and the package. An
    // incomplete group at the end is dropped.
    for (std::size_t i = 0; i + 3 <= lines.size(); i += 3) {
        const std::string_view package = lines[i + 2];
        // A lone colon marks a local diversion. Its empty package name equals no listed package,
        // so read redirects the path for all of them.
        diversions.push_back({std::string(lines[i]), std::string(lines[i + 1]),
                              package == ":" ? std::string() : std::string(package)});
    }
    return diversions;
}

std::optional<DpkgDatabase> DpkgDatabase::read(const std::string& adminFolder,
                                               const std::unordered_set<std::string>& wanted) {
    const auto status = WholeFile::read(AT_FDCWD, (adminFolder + "/status").c_str());
    if (!status)
        return std::nullopt;
    DpkgDatabase database;
    database.packages_ = parseStatus(*status);
    // Without wanted paths the lists need not be opened; the packages are complete, but owner
    // finds nothing.
    if (wanted.empty())
        return database;

    // A diverted path's file belongs to the diverting package; the package that listed it now has
    // its file at the diversion's other end.
    std::unordered_map<std::string, DpkgDiversion> diverted;
    if (const auto diversions = WholeFile::read(AT_FDCWD, (adminFolder + "/diversions").c_str())) {
        for (DpkgDiversion& diversion : parseDiversions(*diversions))
            diverted.insert_or_assign(diversion.from, std::move(diversion));
    }
    // If bar diverts /bin/foo to /bin/foo.real, the /bin/foo in another package's list is recorded
    // as /bin/foo.real, and bar's own stays. The wanted paths are compared after this step, so
    // they must be paths as found on disk. The first package recorded for a path keeps it.
    const auto record = [&](std::string_view path, std::string_view package) {
        std::string key(path);
        if (const auto found = diverted.find(key);
            found != diverted.end() && found->second.package != package)
            key = found->second.to;
        if (wanted.contains(key))
            database.owners_.try_emplace(std::move(key), package);
    };

    const std::string infoFolder = adminFolder + "/info";
    UniqueFd info(::open(infoFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (info.get() < 0)
        return database;
    // fdopendir takes the descriptor over.
    DIR* listing = ::fdopendir(info.get());
    if (listing == nullptr)
        return database;
    // Released only after fdopendir has succeeded; from here closedir closes the descriptor, and a
    // second close must not follow.
    info.release();
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view file = entry->d_name;
        if (!file.ends_with(".list"))
            continue;
        std::string_view package = file.substr(0, file.size() - 5);
        // Multi-Arch: same packages keep "<name>:<arch>.list".
        package = package.substr(0, package.find(':'));
        // A removed package whose configuration files remain can still have a list; it owns
        // nothing here.
        if (!database.packages_.contains(std::string(package)))
            continue;
        const auto text = WholeFile::read(::dirfd(listing), entry->d_name);
        if (!text)
            continue;
        for (const std::string_view path : parseList(*text))
            record(path, package);
    }
    ::closedir(listing);
    return database;
}

// The pointer refers into this database and must not outlive it. Null means that the path was not
// asked for or has no known owner.
const DpkgPackage* DpkgDatabase::owner(const std::string& path) const {
    const auto found = owners_.find(path);
    if (found == owners_.end())
        return nullptr;
    const auto package = packages_.find(found->second);
    return package == packages_.end() ? nullptr : &package->second;
}

} // namespace kelvarin
