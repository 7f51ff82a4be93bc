#pragma once

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace kelvarin {

// Icons of files and tools for the views, from the desktop's icon theme: a file's by its MIME type
// (read from the file itself on the image loading thread, never on the main thread), a tool's from
// the desktop entry of the first of its applications that is installed. Ids are "file/" or
// "tool/" and the hex of the path's exact bytes or the ecosystem id; "thumb/<hex>/<side>" is the
// picture of an image file itself, or a bundle folder's own icon (else the theme's folder icon).
// "app/<hex of the path>" is an application's icon (see `AppIconRegistry`); "appid/<hex of a
// Flatpak ID>" the theme's icon named after an application that may be gone, with no fallback;
// "application/<hex of an identifier>" the icon of the desktop entry named after the identifier.
// When there is no icon the image is one transparent pixel, so a view shows its own fallback.
class FileIconProvider final : public QQuickImageProvider {
public:
    static constexpr const char* providerName = "fileicon";
    static constexpr int side = 64;
    static constexpr int appSide = 128;

    FileIconProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    static QString fileSource(std::string_view path);
    static QString toolSource(std::string_view ecosystem);
    // The icon of the application a desktop entry "<identifier>.desktop" stands for; empty for an
    // identifier that cannot name a file.
    static QString applicationSource(std::string_view identifier);
    // An application's icon by its path (an application folder, AppImage or desktop file); empty for
    // a path that is not absolute, so the view shows its placeholder.
    static QString appSource(std::string_view path);
    // The theme's icon named after a Flatpak ID, for an application no longer installed: its own
    // exports are gone, so only a theme that still has the name shows one. Empty for any other text.
    static QString appIDSource(std::string_view identifier);
    // A picture of an image file, or a bundle's icon, decoded at most `side` pixels each way.
    static QString thumbnailSource(std::string_view path, int side);
    // Leaves out of the icon theme's search paths each folder whose theme index or icon cache Qt
    // could not read without waiting or without end (see IconThemeIndex). Every theme lookup does
    // it first; paths already checked are not read again. Never waits.
    static void checkThemeSearchPaths();
    // Installs the provider on an engine that has none yet.
    static void install(QQmlEngine& engine);

    // The theme icon names for a path, most specific first: its MIME type's, then the generic one.
    static QStringList iconNames(const std::string& path);
    // The theme's icon for a path's type, null when the theme has none. Reads the file's first
    // 4 KiB: never on the main thread.
    static QImage themeFileIcon(const std::string& path);
    // The Icon= value of the first desktop entry "<bundle id>.desktop" found in the folders.
    static std::optional<std::string> desktopEntryIcon(const std::vector<std::string>& bundleIDs,
                                                       const QStringList& applicationFolders);
};

// What the views ask for icons: `FileIcons.ready` makes sure the engine has the provider before
// any image asks it.
class FileIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool ready READ ready CONSTANT)
public:
    static FileIcons* create(QQmlEngine* engine, QJSEngine*);
    bool ready() const { return true; }

private:
    // Not default-constructible, so the engine makes it through `create`, which installs the provider.
    FileIcons() = default;
};

} // namespace kelvarin
