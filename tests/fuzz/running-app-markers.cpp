// One process of this user as /proc shows it, under a folder standing for /proc: the input holds,
// cut at NULs, the text of its exe link, its root's ".flatpak-info", and its environ (the rest of
// the input, NULs and all). The markers found are then asked of a small dpkg database, as the
// Applications list does.
#include "tests/fuzz/FuzzSupport.h"

#include "Features/Applications/RunningAppMarkers.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

const kelvarin::fuzz::ScratchFolder scratch;

constexpr std::string_view status = "Package: gnome-text-editor\n"
                                    "Status: install ok installed\n"
                                    "Priority: optional\n"
                                    "Version: 43.1-2\n";
constexpr std::string_view list = "/.\n/usr\n/usr/bin/gnome-text-editor\n"
                                  "/usr/share/applications/org.gnome.TextEditor.desktop\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    namespace fs = std::filesystem;
    const auto parts = fuzz::parts(fuzz::text(data, size), 3);
    scratch.clear();
    const fs::path proc = scratch.path() / "proc";
    const fs::path process = proc / "4242";
    fs::create_directories(process / "root");
    fs::create_directories(proc / "self");
    if (const auto exe = fuzz::part(parts, 0); !exe.empty())
        (void)::symlink(std::string(exe).c_str(), (process / "exe").c_str());
    fuzz::writeFile(process / "root" / ".flatpak-info", fuzz::part(parts, 1));
    fuzz::writeFile(process / "environ", fuzz::part(parts, 2));
    const auto markers = runningAppMarkers(proc.string());

    const fs::path admin = scratch.path() / "dpkg";
    fs::create_directories(admin / "info");
    fuzz::writeFile(admin / "status", status);
    fuzz::writeFile(admin / "info" / "gnome-text-editor.list", list);
    InstalledApp app;
    app.path = "/usr/share/applications/org.gnome.TextEditor.desktop";
    app.bundleID = "org.gnome.TextEditor";
    app.kind = AppSourceKind::package;
    (void)packageAppMarkers(markers, {app}, admin.string());
    return 0;
}
