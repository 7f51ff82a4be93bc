#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;

namespace kelvarin::shots {

// One picture of a view: inline QML built from fixtures, rendered light and dark into
// build/screenshots/<view>/<name>-light.png and -dark.png.
struct ScreenshotCase {
    QString view;                          // folder, e.g. "HUD" or "Review"
    QString name;                          // file stem, e.g. "gate-scanning"
    QSize size{1100, 720};                 // fixed window size
    QByteArray qml;                        // the whole QML document, imports included
    std::function<void(QObject*)> prepare; // optional: hand fixture models to the root object
    // Optional: change what the view shows once it is on screen, as a person's action does; what a
    // change prints (a binding loop) counts as the view's own warning.
    std::function<void(QObject*)> shown;
    // Optional: what the view must be once its picture is taken; each text it returns is a fault
    // of the case's, as a warning is.
    std::function<QStringList(QObject*)> check;
};

class ScreenshotRegistry {
public:
    static bool add(ScreenshotCase shot);
    static const std::vector<ScreenshotCase>& all();
};

} // namespace kelvarin::shots

#define KELVARIN_SHOT_CONCAT2(a, b) a##b
#define KELVARIN_SHOT_CONCAT(a, b) KELVARIN_SHOT_CONCAT2(a, b)
// Registers a case from any file of tests/Screenshots/ (one file per area, e.g. ReviewShots.cpp):
//   KELVARIN_SCREENSHOT({.view = "Review", .name = "tray-empty", .size = {420, 640},
//                        .qml = "import QtQuick\nimport Kelvarin.Review\nReviewTray { }",
//                        .prepare = [](QObject* root) { ... }});
// The counter names each registration apart, also when the files compile together as one unit.
#define KELVARIN_SCREENSHOT(...)                                                                             \
    [[maybe_unused]] static const bool KELVARIN_SHOT_CONCAT(kelvarinShot_, __COUNTER__) =                    \
        ::kelvarin::shots::ScreenshotRegistry::add(::kelvarin::shots::ScreenshotCase __VA_ARGS__)

// QML of a view of the Kelvarin module `module` over a model handed in as the host's `value`, shown
// once the value is set; the content is always dark, whatever the window's scheme.
#define KELVARIN_DARK_HOSTED(module, view)                                                                   \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin." module "\n"                                      \
    "Rectangle { id: host; property var value: null\n"                                                       \
    "  Scheme.forced: Scheme.Dark; color: Scheme.palette.neutral.step1\n"                                    \
    "  Loader { anchors.fill: parent; active: host.value !== null\n"                                         \
    "    sourceComponent: Item { " view " } } }\n"
