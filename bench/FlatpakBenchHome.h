#pragma once

// What the benchmarks over a fixture system with a stub flatpak share: the median of warm runs, the
// fixture folder (made under the working folder, since a shared /tmp may be noexec and the stub runs
// from it, and removed at the end), the stub and the reader that finds it, and the machine's own
// `flatpak list` and `du -s` times.
#include "Integrations/FlatpakReader.h"
#include "Integrations/ProcessCommandRunner.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin::bench {

template <typename Body> double medianSeconds(int rounds, Body body) {
    std::vector<double> seconds;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::ranges::sort(seconds);
    return seconds[seconds.size() / 2];
}

inline void writeFile(const std::filesystem::path& path, const std::string& text, bool executable = false) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    if (executable)
        std::filesystem::permissions(path, std::filesystem::perms(0755));
}

// A fixture folder `<name>-XXXXXX` under the working folder, removed with the object.
class FixtureRoot {
public:
    // None, with the reason on standard error, when the folder cannot be made.
    static std::optional<FixtureRoot> make(const std::string& name) {
        std::string pattern = (std::filesystem::current_path() / (name + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return std::nullopt;
        }
        return FixtureRoot(pattern);
    }
    FixtureRoot(FixtureRoot&& other) noexcept : path(std::exchange(other.path, {})) {}
    FixtureRoot(const FixtureRoot&) = delete;
    FixtureRoot& operator=(const FixtureRoot&) = delete;
    FixtureRoot& operator=(FixtureRoot&&) = delete;
    ~FixtureRoot() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }

    std::filesystem::path path;

    // A stub `<root>/usr/bin/flatpak`: `--installations` prints `systemInstallations`, `list` the
    // rows given (id, arch, branch, installation; tab-separated lines), `info` 100 MiB for any ref.
    void writeStubFlatpak(const std::vector<std::string>& systemInstallations,
                          const std::string& rows) const {
        std::string printed;
        for (const auto& folder : systemInstallations)
            printed += "echo " + folder + "\n";
        writeFile(path / "flatpak-list", rows);
        writeFile(path / "usr/bin/flatpak",
                  "#!/bin/sh\ncase \"$1\" in\n--installations) " + printed + ";;\nlist) cat " +
                      (path / "flatpak-list").string() +
                      ";;\ninfo) eval ref=\\${$#}; echo \"$ref 104857600\";;\nesac\n",
                  true);
    }
    // A reader that finds the stub as the program finds flatpak, with its work area in the fixture.
    FlatpakReader stubReader(const std::string& home, const std::string& userInstallation) const {
        FlatpakPlaces places;
        places.userInstallation = userInstallation;
        places.systemInstallation = (path / "var/lib/flatpak").string();
        places.installationsConfig = (path / "etc/flatpak/installations.d").string();
        return FlatpakReader{std::make_shared<ProcessCommandRunner>(),
                             ToolLocator{.home = home, .root = path.string()}, home,
                             *ToolWorkArea::open(path / "work"), places};
    }

private:
    explicit FixtureRoot(std::filesystem::path made) : path(std::move(made)) {}
};

// This machine's `flatpak list` time, when it has a Flatpak installation.
inline std::optional<double> machineFlatpakListSeconds() {
    auto real = FlatpakReader::standard(std::make_shared<ProcessCommandRunner>());
    if (!real || !real->places.anyInstallationExists())
        return std::nullopt;
    return medianSeconds(5, [&] { (void)real->read(); });
}

struct DiskUsage {
    double seconds = 0;
    std::int64_t bytes = 0; // du's kilobytes × 1,024
};

// `du -s -k FOLDER` run as a program (no shell): its time and total; none when du is missing or
// failed.
inline std::optional<DiskUsage> diskUsage(const std::string& folder) {
    const std::string du = std::filesystem::exists("/usr/bin/du") ? "/usr/bin/du" : "/bin/du";
    ProcessCommandRunner runner;
    std::optional<CommandOutput> output;
    const double seconds = medianSeconds(3, [&] {
        output = runner.output(du, {"-s", "-k", "--", folder}, std::chrono::seconds(120));
    });
    if (!output || output->exitStatus != 0)
        return std::nullopt;
    try {
        return DiskUsage{seconds, std::stoll(output->standardOutput) * 1024};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace kelvarin::bench
