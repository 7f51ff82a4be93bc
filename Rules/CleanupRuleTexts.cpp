/*
 * Holds the wording for the built-in cleanup rules in one constant table and hands it out whole or
 * by rule id. Both functions read the same array, so an entry found by id equals the one at its
 * place in the full list. The array is built at compile time and its views point at string
 * literals, so the functions can be called in any order, even while other globals are being
 * initialised. Each entry is filled by position with three values of one type, id, evidence and
 * impact, so two swapped texts would still compile.
 */
#include "Rules/CleanupRuleTexts.h"

#include <algorithm>
#include <array>

namespace kelvarin {

namespace {

// clang-format off
constexpr std::array<CleanupRuleTexts, 52> texts{{
    // 1
    {"llm.lmstudio-models",
     "One AI model downloaded with LM Studio, in its publisher's folder.",
     "A deleted model can be downloaded again, but the download is large and takes a long time."},
    // 2
    {"llm.ollama-models",
     "AI models pulled with Ollama, stored as data files that several models can share.",
     "A deleted model can be pulled again, but the download is large and takes a long time."},
    // 3
    {"llm.ollama-model",
     "An AI model that Ollama lists, with the data files no other model uses.",
     "Ollama deletes the model and the data files only it uses; it can be pulled again, but the download is large and takes a long time."},
    // 4
    {"ai-coding.tool-data",
     "Settings, sessions and history that the Claude Code, Codex, Cursor, Gemini, Antigravity and Copilot coding tools keep, with images Codex made.",
     "Deleting this data loses sessions, prompt history and sign-in credentials, which cannot be recreated."},
    // 5
    {"ai-coding.cursor-caches",
     "Caches and logs of the Cursor editor: compiled code, web content, downloaded extension packages and its own logs. Settings, chats and workspaces are kept in its User folder and are not touched.",
     "Cursor starts a little slower once while it builds its caches again; its old logs are gone."},
    // 6
    {"ai-coding.claude-app-caches",
     "Caches of the Claude desktop app: web content, compiled code and graphics, and updates it downloaded. Chats, settings and its virtual machine are kept elsewhere and are not touched.",
     "Claude starts a little slower once while it builds its caches again; a pending update downloads again."},
    // 7
    {"ai-coding.claude-vm",
     "The Linux virtual machine the Claude desktop app runs Cowork and Claude Code in: its disk image, a compressed copy and its session data.",
     "Deleting it loses the virtual machine's session data, and Claude has to set it up again; remove it from the Claude app instead."},
    // 8
    {"ai-coding.codex-caches",
     "Caches of the Codex desktop app (in ChatGPT): web content and graphics it keeps to start faster. Sessions, history and images in ~/.codex are not touched.",
     "Codex starts a little slower once while it builds its caches again."},
    // 9
    {"ai-coding.antigravity-caches",
     "Caches and logs of Google's Antigravity editor: compiled code, web content, downloaded extension packages and its own logs. Settings and chats are kept in its User folder and are not touched.",
     "Antigravity starts a little slower once while it builds its caches again; its old logs are gone."},
    // 10
    {"android.gradle-cache",
     "Dependencies, build outputs and transforms that Gradle keeps for every project on this Mac.",
     "The next Gradle build downloads its dependencies and builds its caches again, which is slow and needs the network."},
    // 11
    {"android.gradle-wrappers",
     "One Gradle version that a project's Gradle wrapper downloaded.",
     "A project that uses this Gradle version downloads it again on its next build."},
    // 12
    {"android.project-build",
     "What Gradle built for one module, in the build folder next to the module's build.gradle.",
     "The next build of the project compiles the module again."},
    // 13
    {"android.project-gradle",
     "Caches and file hashes that Gradle keeps for one project, in the .gradle folder next to its settings.gradle.",
     "The next build of the project is slower while Gradle builds this data again."},
    // 14
    {"android.avd",
     "One Android emulator device created with Android Studio, with the apps installed in it and their data.",
     "The device, its apps and their data are gone once the Trash is emptied; a new device starts empty."},
    // 15
    {"android.unused-system-image",
     "An Android system image in the SDK that no emulator device on this Mac uses.",
     "Android Studio's SDK Manager downloads it again when a new device needs it."},
    // 16
    {"docker.desktop-disk",
     "Docker Desktop keeps every image, container, volume and build cache inside one virtual disk file in this folder.",
     "Deleting images in Docker does not shrink this file immediately, because the space returns only after Docker releases it; deleting the file itself erases every container and volume."},
    // 17
    {"docker.stopped-container",
     "A container that Docker reports as stopped, with the files it changed outside its volumes.",
     "The files the container changed outside its volumes are lost for good; its image and volumes stay. The space comes back inside Docker's disk image, which shrinks only when Docker releases it."},
    // 18
    {"docker.unused-volume",
     "A volume that Docker reports no container uses, running or stopped.",
     "The data in the volume, such as a database, is lost for good. The space comes back inside Docker's disk image, which shrinks only when Docker releases it."},
    // 19
    {"docker.unused-image",
     "An image that Docker reports no container uses, running or stopped.",
     "Docker pulls or builds the image again the next time it is needed, which takes time and a connection; an image built only on this Mac must be built again. The space comes back inside Docker's disk image, which shrinks only when Docker releases it."},
    // 20
    {"docker.build-cache",
     "Layers and files that Docker kept from earlier builds to speed up the next ones.",
     "The next builds of every image start from scratch and take longer. Docker keeps what a running build uses. The space comes back inside Docker's disk image, which shrinks only when Docker releases it."},
    // 21
    {"files.user-picked",
     "You chose this file in Large Files.",
     "The file moves to the Trash. You can put it back from Recovery until the Trash is emptied."},
    // 22
    {"explorer.user-picked",
     "You chose this in Explorer.",
     "The item moves to the Trash. You can put it back from Recovery until the Trash is emptied."},
    // 23
    {"duplicates.extra-copy",
     "Another file you keep has exactly the same content: the same size and the same SHA-256 of all its bytes.",
     "The copy moves to the Trash and the file you keep stays. You can put the copy back from Recovery until the Trash is emptied."},
    // 24
    {"node.npm-cache",
     "The download cache of npm; every package in it can be downloaded again from the registry.",
     "The next npm install downloads its packages again and cannot work offline until it has."},
    // 25
    {"node.yarn-cache",
     "The download cache that the Yarn package manager keeps on macOS.",
     "The next yarn install downloads its packages again and cannot work offline until it has."},
    // 26
    {"node.yarn-berry-cache",
     "The global cache that Yarn 2 and later keep for every project on this Mac.",
     "The next yarn install downloads its packages again and cannot work offline until it has."},
    // 27
    {"node.pnpm-store",
     "The shared store of pnpm, from which every project links its installed packages.",
     "pnpm removes only the packages that no project links to any more, and downloads them again if a later install needs them."},
    // 28
    {"node.project-modules",
     "Packages that npm, Yarn or pnpm installed for one project, in the node_modules folder next to the project's package.json.",
     "The project needs a full install again (npm install, yarn or pnpm install) before it builds or runs, which downloads every package and can take minutes; a package version that is no longer published cannot be installed again."},
    // 29
    {"homebrew.downloads",
     "Packages and source archives that Homebrew downloaded to install or upgrade software.",
     "Homebrew downloads a package again when it is reinstalled."},
    // 30
    {"homebrew.old-versions",
     "Older versions of an installed formula that Homebrew says it no longer needs.",
     "The old versions are deleted for good, with their old downloads in Homebrew's cache; Homebrew cannot install an old version again. The version in use stays."},
    // 31
    {"python.pip-cache",
     "Packages that pip downloaded or built, kept on macOS to speed up later installs.",
     "The next pip install downloads its packages again and builds them where needed."},
    // 32
    {"python.venv",
     "A Python virtual environment: the interpreter link and the packages installed for one project, in a folder that holds pyvenv.cfg.",
     "The project needs its environment created and its packages installed again; packages installed by hand, outside a requirements or lock file, must be found and installed again."},
    // 33
    {"rust.project-target",
     "What Cargo built for one project, in the target folder next to the project's Cargo.toml.",
     "The next cargo build of the project compiles everything again, which can take many minutes."},
    // 34
    {"rust.cargo-cache",
     "Crates and Git dependencies that Cargo downloaded and unpacked for every project on this Mac. Installed tools in ~/.cargo/bin and Cargo's settings are kept elsewhere and are not touched.",
     "The next cargo build downloads and unpacks the crates it needs again, and cannot work offline until it has."},
    // 35
    {"caches.chrome",
     "The disk cache of Google Chrome: copies of pages, images and scripts it downloaded. Bookmarks, passwords, history and sign-ins are kept elsewhere and are not touched.",
     "Pages load a little slower until Chrome has cached them again. Nothing here is needed offline."},
    // 36
    {"caches.firefox",
     "The disk cache of Firefox: copies of pages, images and scripts it downloaded. Bookmarks, passwords, history and sign-ins are kept in the profile and are not touched.",
     "Pages load a little slower until Firefox has cached them again. Nothing here is needed offline."},
    // 37
    {"caches.edge",
     "The disk cache of Microsoft Edge: copies of pages, images and scripts it downloaded. Favorites, passwords, history and sign-ins are kept elsewhere and are not touched.",
     "Pages load a little slower until Edge has cached them again. Nothing here is needed offline."},
    // 38
    {"caches.brave",
     "The disk cache of Brave: copies of pages, images and scripts it downloaded. Bookmarks, passwords, history and sign-ins are kept elsewhere and are not touched.",
     "Pages load a little slower until Brave has cached them again. Nothing here is needed offline."},
    // 39
    {"caches.vscode",
     "Caches of Visual Studio Code: compiled code, downloaded extension packages and web content. Settings, extensions and workspaces are kept elsewhere and are not touched.",
     "VS Code starts a little slower once while it builds these again."},
    // 40
    {"logs.diagnostic-reports",
     "Crash and hang reports macOS wrote for your apps. Nothing reads them unless you send one to a developer.",
     "Past reports are gone from Console; macOS writes new ones when an app crashes again."},
    // 41
    {"logs.app-logs",
     "Logs an app wrote while it ran, in the folder macOS gives apps for logs. Apps keep what they need elsewhere, but an app's support team may ask for these.",
     "Past entries are gone; the app writes new ones the next time it runs."},
    // 42
    {"temporary.system-items",
     "Temporary items macOS and its services manage themselves.",
     "None: KELVARIN never offers these."},
    // 43
    {"temporary.user-items",
     "Left in your temporary folder by an app, unchanged for days and not open in any of your apps.",
     "An app that still expected it may have to make it again."},
    // 44
    {"installers.downloads",
     "A disk image or package you downloaded to install an app. The installed app does not need it.",
     "To install this version again you need the installer: download it again from its developer, if they still offer it."},
    // 45
    {"installers.macos",
     "The installer of a macOS version, left in Applications after it was used or downloaded.",
     "To install or reinstall this macOS version you need to download it again from Apple."},
    // 46
    {"installers.updater-downloads",
     "An update an app downloaded and installed with its updater; the app does not need it once updated.",
     "The app downloads its next update again in full."},
    // 47
    {"xcode.derived-data",
     "Intermediate build data created by Xcode; rebuilt on the next build.",
     "The next build of each project will be slower."},
    // 48
    {"xcode.device-support",
     "Debug symbols that Xcode copied from a connected device, one folder per device model and OS version.",
     "Xcode copies the symbols again when a device with that OS version is connected, which delays the first debug session; keep the folders of devices you still debug on."},
    // 49
    {"xcode.archives",
     "An app build saved with Xcode's Archive command, with its debug symbols.",
     "Once the Trash is emptied, crash reports of that shipped build can no longer be symbolicated and the build cannot be exported again."},
    // 50
    {"xcode.simulators",
     "Each folder is one simulator device created by Xcode, with the apps installed in it and their data.",
     "Deleting a simulator deletes the apps installed in it and all their data, which cannot be recreated."},
    // 51
    {"xcode.test-devices",
     "Simulator clones that Xcode creates to run tests in parallel.",
     "Xcode creates the clones again on the next parallel test run, which then starts more slowly."},
    // 52
    {"xcode.unused-runtime",
     "A simulator runtime that Xcode downloaded and that no simulator device uses.",
     "Xcode downloads the runtime again, several gigabytes, before a simulator of that system can run."},
}};
// clang-format on

} // namespace

// Returns a view straight onto the array, so no entry is copied and callers cannot change one.
// Positions count from 0 while the numbers in the table count from 1: "docker.build-cache",
// numbered 20, is at index 19. Texts for a new rule belong at the same place as the rule in the
// cleanup table, with the array size raised to match. A 53rd entry with the size left at 52 does
// not compile, but removing an entry without lowering the size does, and leaves a blank entry at
// the end.
std::span<const CleanupRuleTexts> CleanupRuleTexts::builtIn() {
    return texts;
}

// Finds an entry by its whole id; case and length both matter. For "llm.ollama-model" the search
// passes "llm.lmstudio-models" and then "llm.ollama-models", which is one letter longer, and stops
// at index 2. A shared beginning such as "llm." therefore finds nothing, and renaming a rule means
// changing its id here too, or its texts are no longer found. The argument is needed only during
// the call: the id in the result views the table's own literal, so the caller's string may go away
// afterwards.
std::optional<CleanupRuleTexts> CleanupRuleTexts::forRule(std::string_view id) {
    // The projection makes find compare the id of each entry with the argument and leave the two
    // texts out. The scan is linear because the table follows the cleanup table's order and not
    // the alphabet: the "llm." ids stand before the "ai-coding." ones. A binary search would miss
    // entries, and sorting the array for it would break the order builtIn() promises. A call costs
    // at most 52 comparisons. If two entries shared an id, the first would win and the later one
    // could be reached only through builtIn().
    const auto found = std::ranges::find(texts, id, &CleanupRuleTexts::id);
    // A search without a match ends one past the last entry, where there is nothing to read, so
    // this test has to come before the dereference below. The id "docker", for example, is
    // compared with all 52 ids, equals none of them although five begin with it, and arrives here.
    if (found == texts.end()) {
        // An unknown id is an ordinary result and raises no error. The empty optional keeps it
        // apart from an entry that exists but has blank texts, so a caller has to check for a
        // value before it reads evidence or impact.
        return std::nullopt;
    }
    // The optional receives its own copy of the entry, which is three views and none of the
    // characters, so the copy stays cheap however long the texts are. Assigning to a field of the
    // copy leaves the table as it was. The views stay valid after the call and after the optional
    // itself is gone, because the literals they point at last until the program ends.
    return *found;
}

} // namespace kelvarin
