// An icon theme folder as the program hands it to Qt's icon loader: a theme "fuzz" whose index
// and icon cache are the input's, checked with IconThemeIndex::isUsable and, when usable, looked
// up by Qt, which reads the index whole and maps the cache. The input holds, cut at NULs: two
// letters for the index's form (r a regular file, l a link to one, f a FIFO, F a link to a FIFO,
// b a file one byte past the limit, d a folder, n none) and the cache's (n none, c a regular file,
// f a FIFO); the index's text; the cache's bytes.
#include "tests/fuzz/FuzzSupport.h"

#include "Features/HUD/IconThemeIndex.h"

#include <QGuiApplication>
#include <QIcon>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace kelvarin;
namespace fs = std::filesystem;

const fuzz::ScratchFolder scratch;

// Qt's icon loader needs an application; the offscreen platform draws nothing.
QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "fuzz-icon-theme-index";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    application();
    const auto parts = fuzz::parts(fuzz::text(data, size), 3);
    const std::string_view forms = fuzz::part(parts, 0);
    const char indexForm = forms.size() > 0 ? forms[0] : 'r';
    const char cacheForm = forms.size() > 1 ? forms[1] : 'n';
    scratch.clear();
    const fs::path icons = scratch.path() / "icons";
    const fs::path theme = icons / "fuzz";
    fs::create_directories(theme / "48x48/apps");
    fuzz::writeFile(theme / "48x48/apps/fuzz-app.png", "");
    const fs::path index = theme / "index.theme";
    const std::string text(fuzz::part(parts, 1));
    bool expected = true;
    switch (indexForm) {
    case 'l':
        fuzz::writeFile(scratch.path() / "real.theme", text);
        fs::create_symlink(scratch.path() / "real.theme", index);
        break;
    case 'f':
        ::mkfifo(index.c_str(), 0600);
        expected = false;
        break;
    case 'F':
        ::mkfifo((scratch.path() / "pipe").c_str(), 0600);
        fs::create_symlink(scratch.path() / "pipe", index);
        expected = false;
        break;
    case 'b':
        fuzz::writeFile(index, text);
        ::truncate(index.c_str(), off_t(IconThemeIndex::indexLimit + 1));
        expected = false;
        break;
    case 'd':
        fs::create_directory(index);
        expected = false;
        break;
    case 'n':
        break;
    default:
        fuzz::writeFile(index, text);
    }
    const fs::path cache = theme / "icon-theme.cache";
    if (cacheForm == 'c') {
        fuzz::writeFile(cache, fuzz::part(parts, 2));
    } else if (cacheForm == 'f') {
        ::mkfifo(cache.c_str(), 0600);
        expected = false;
    }

    const bool usable = IconThemeIndex::isUsable(icons.string());
    if (usable != expected)
        std::abort();
    if (!usable)
        return 0;
    // What was found usable Qt reads: it must neither wait nor fail on it.
    QIcon::setThemeSearchPaths({QString::fromStdString(icons.string())});
    QIcon::setThemeName(QStringLiteral("fuzz"));
    const QIcon icon = QIcon::fromTheme(QStringLiteral("fuzz-app"));
    (void)icon.availableSizes();
    (void)icon.pixmap(32);
    (void)QIcon::hasThemeIcon(QStringLiteral("fuzz-other"));
    return 0;
}
