#include "tests/QtSupport/QtTestApp.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>

#include <QSet>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kelvarin::test {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view settingsFolderPrefix = "kelvarin-tests-config-";

// What a test program that ended without its exit handlers (one ended at once on purpose) left:
// folders of this user's named by a process that is gone.
void sweepSettingsFolders(const fs::path& temporary) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(temporary, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(settingsFolderPrefix))
            continue;
        const std::string rest = name.substr(settingsFolderPrefix.size());
        const auto dash = rest.find('-');
        struct stat facts {};
        if (dash == std::string::npos || ::lstat(entry.path().c_str(), &facts) != 0 ||
            !S_ISDIR(facts.st_mode) || facts.st_uid != ::geteuid())
            continue;
        const pid_t pid = static_cast<pid_t>(std::strtol(rest.substr(0, dash).c_str(), nullptr, 10));
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), error);
    }
}

// The program's shared settings live under XDG_CONFIG_HOME: a test program that has not named one
// gets a folder of its own before anything is initialised, so it neither reads the tester's
// settings nor writes beside them.
__attribute__((constructor(101))) void keepSettingsInATemporaryFolder() {
    if (const char* named = std::getenv("XDG_CONFIG_HOME"); named && *named)
        return;
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error)
        return;
    sweepSettingsFolders(temporary);
    const std::string pattern =
        (temporary / (std::string(settingsFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        return;
    static std::string folder;
    static pid_t owner = 0;
    folder = name.data();
    owner = ::getpid();
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // Children started by fork end through here too: only the program that made it removes it.
    std::atexit([] {
        if (::getpid() == owner) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    });
}

} // namespace

QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "kelvarin-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

void prepareEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
}

namespace {

LoadedQml create(const std::function<void(QQmlComponent&)>& setData, const QVariantMap& properties) {
    testApplication();
    LoadedQml loaded;
    loaded.engine = std::make_unique<QQmlEngine>();
    prepareEngine(*loaded.engine);
    QObject::connect(loaded.engine.get(), &QQmlEngine::warnings,
                     [errors = loaded.errors](const QList<QQmlError>& list) { *errors += list; });
    QQmlComponent component(loaded.engine.get());
    setData(component);
    // Qt 6.4 crashes when creating from a component that failed to load.
    if (!component.isReady()) {
        *loaded.errors += component.errors();
        return loaded;
    }
    QObject* object = component.beginCreate(loaded.engine->rootContext());
    if (!object) {
        *loaded.errors += component.errors();
        return loaded;
    }
    component.setInitialProperties(object, properties);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        loaded.window = std::make_unique<QQuickWindow>();
        item->setParentItem(loaded.window->contentItem());
    }
    component.completeCreate();
    loaded.object.reset(object);
    *loaded.errors += component.errors();
    if (loaded.window) {
        auto* item = static_cast<QQuickItem*>(object);
        const auto side = [](qreal value, int fallback) { return value > 0 ? int(value) : fallback; };
        loaded.window->resize(side(item->width(), 1280), side(item->height(), 800));
        loaded.window->show();
        loaded.settle();
    }
    return loaded;
}

} // namespace

QString LoadedQml::warningText() const {
    QStringList lines;
    for (const QQmlError& error : *errors)
        lines << error.toString();
    return lines.join(QLatin1Char('\n'));
}

void LoadedQml::settle() const {
    QCoreApplication::processEvents();
    // A window's incubation controller builds delegates a slice at a time; finish them now.
    if (QQmlIncubationController* incubation = engine ? engine->incubationController() : nullptr)
        for (int slice = 0; slice < 1000 && incubation->incubatingObjectCount() > 0; ++slice)
            incubation->incubateFor(50);
    // Grabbing runs the window's polish pass, which offscreen windows otherwise wait for.
    QQuickWindow* host = window ? window.get() : qobject_cast<QQuickWindow*>(object.get());
    if (host && host->isVisible())
        (void)host->grabWindow();
    QCoreApplication::processEvents();
}

LoadedQml loadQml(const QUrl& url, const QVariantMap& properties) {
    return create([&](QQmlComponent& c) { c.loadUrl(url); }, properties);
}

LoadedQml loadQmlText(const QByteArray& text, const QVariantMap& properties) {
    return create([&](QQmlComponent& c) { c.setData(text, QUrl(QStringLiteral("qrc:/inline.qml"))); },
                  properties);
}

namespace {

void visit(QObject* object, QSet<QObject*>& seen, const std::function<bool(QObject*)>& each) {
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    if (!each(object))
        return;
    if (auto* window = qobject_cast<QQuickWindow*>(object))
        visit(window->contentItem(), seen, each);
    if (auto* item = qobject_cast<QQuickItem*>(object))
        for (QQuickItem* child : item->childItems())
            visit(child, seen, each);
    for (QObject* child : object->children())
        visit(child, seen, each);
}

} // namespace

QObject* findNamed(QObject* root, const QString& name) {
    QObject* found = nullptr;
    QSet<QObject*> seen;
    visit(root, seen, [&](QObject* object) {
        if (!found && object != root && object->objectName() == name)
            found = object;
        return !found;
    });
    return found;
}

std::vector<QQuickItem*> itemsWhere(QObject* root, const std::function<bool(QQuickItem*)>& keep) {
    std::vector<QQuickItem*> found;
    QSet<QObject*> seen;
    visit(root, seen, [&](QObject* object) {
        auto* item = qobject_cast<QQuickItem*>(object);
        if (item && object != root && keep(item))
            found.push_back(item);
        return true;
    });
    return found;
}

std::vector<QQuickItem*> itemsNamed(QObject* root, const QString& name) {
    return itemsWhere(root, [&](QQuickItem* item) { return item->objectName() == name; });
}

} // namespace kelvarin::test
