/*
 * Holds a fixed table that assigns well-known macOS folders to data categories, each row with the
 * evidence for its choice. The table is built by one function and handed out by another as a
 * shared read-only vector, so callers see the same rows in the same order. Nothing here touches
 * the disk: the paths are plain text, and a leading "~" is stored as written, so whoever uses a
 * row has to put the home folder in its place.
 */
#include "Rules/BuiltinCategoryRules.h"

namespace kelvarin {

namespace {

// Some folders lie inside others with a different category: "~/Library/Developer" is developer
// inside the appData folder "~/Library", and "/System/Applications" is applications inside the
// system folder "/System". Code that matches by prefix therefore finds two rows for such a path
// and has to choose. No path is listed twice, and a new row should keep it so. On macOS "/var",
// "/tmp" and "/etc" are links into "/private", so that one entry covers their real location.
// Designated initializers must follow the order in which CategoryRule declares its fields.
std::vector<CategoryRule> makeCategoryTable() {
    // clang-format off
    return {
        // 1
        {.id = "applications.folders",
         .category = DataCategory::applications,
         .paths = {"/Applications",
                   "~/Applications",
                   "/System/Applications"},
         .evidence = "The standard folders where macOS installs and looks for applications."},
        // 2
        {.id = "documents.user-folders",
         .category = DataCategory::documents,
         .paths = {"~/Documents",
                   "~/Desktop",
                   "~/Downloads"},
         .evidence = "Home folders that macOS creates for the user's own files."},
        // 3
        {.id = "media.user-folders",
         .category = DataCategory::media,
         .paths = {"~/Movies",
                   "~/Music",
                   "~/Pictures"},
         .evidence = "Home folders that macOS creates for video, music and photo libraries."},
        // 4
        {.id = "developer.apple-tools",
         .category = DataCategory::developer,
         .paths = {"~/Library/Developer",
                   "/Library/Developer"},
         .evidence = "Xcode and the Apple command-line tools keep build data, simulators and SDKs here."},
        // 5
        {.id = "developer.projects",
         .category = DataCategory::developer,
         .paths = {"~/Developer"},
         .evidence = "The home folder macOS suggests for source code; Finder shows it with a developer icon."},
        // 6
        {.id = "developer.homebrew",
         .category = DataCategory::developer,
         .paths = {"/opt/homebrew"},
         .evidence = "The Homebrew package manager installs everything under this folder on Apple Silicon."},
        // 7
        {.id = "developer.project-folders",
         .category = DataCategory::developer,
         .paths = {"~/source",
                   "~/Projects",
                   "~/Code",
                   "~/src",
                   "~/repos",
                   "~/workspace",
                   "~/dev"},
         .evidence = "Conventional names for a folder of source code; matched by name only, so less certain than other entries."},
        // 8
        {.id = "developer.package-caches",
         .category = DataCategory::developer,
         .paths = {"~/.npm",
                   "~/.cargo",
                   "~/.gradle",
                   "~/.nuget",
                   "~/.m2",
                   "~/.pub-cache",
                   "~/.cocoapods",
                   "~/.swiftpm"},
         .evidence = "Download caches of the npm, Cargo, Gradle, NuGet, Maven, Dart, CocoaPods and Swift package managers."},
        // 9
        {.id = "developer.toolchains",
         .category = DataCategory::developer,
         .paths = {"~/.rustup",
                   "~/.pyenv",
                   "~/.conda",
                   "~/miniconda3",
                   "~/anaconda3",
                   "~/go",
                   "~/.bun",
                   "~/.docker",
                   "~/.android"},
         .evidence = "Compilers, runtimes, SDKs and environments that Rust, Python, Go, Bun, Docker and Android tools install in the home folder."},
        // 10
        {.id = "appdata.user-library",
         .category = DataCategory::appData,
         .paths = {"~/Library"},
         .evidence = "Applications store their settings, caches and support files in the user's Library."},
        // 11
        {.id = "appdata.xdg-cache",
         .category = DataCategory::appData,
         .paths = {"~/.cache"},
         .evidence = "The cache folder of the XDG convention, used by many command-line tools."},
        // 12
        {.id = "appdata.ai-models",
         .category = DataCategory::appData,
         .paths = {"~/.lmstudio",
                   "~/.ollama"},
         .evidence = "LM Studio and Ollama keep the AI models they download here."},
        // 13
        {.id = "appdata.cli-tools",
         .category = DataCategory::appData,
         .paths = {"~/.codex",
                   "~/.claude",
                   "~/.vscode",
                   "~/.cursor"},
         .evidence = "Settings, extensions and session data of the Codex, Claude Code, VS Code and Cursor tools."},
        // 14
        {.id = "appdata.shared-library",
         .category = DataCategory::appData,
         .paths = {"/Library/Application Support",
                   "/Library/Caches"},
         .evidence = "Support files and caches that applications share between all users of this Mac."},
        // 15
        {.id = "system.macos",
         .category = DataCategory::system,
         .paths = {"/System",
                   "/private",
                   "/usr",
                   "/bin",
                   "/sbin"},
         .evidence = "Folders that belong to macOS itself and its Unix layer."},
    };
    // clang-format on
}

} // namespace

// The local static is initialized on the first call, also when several threads call at once, and
// does not depend on the order in which globals of other source files are set up. The vector is
// const and never grows, so references and pointers to its rows stay valid until the program's
// static objects are destroyed.
const std::vector<CategoryRule>& builtinCategoryRules() {
    static const std::vector<CategoryRule> rules = makeCategoryTable();
    return rules;
}

} // namespace kelvarin
