#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlApplicationEngine;

namespace kelvarin {

// The application entry: declares the main window and the one Settings window and the two
// menu commands the application adds to the standard ones. It keeps no state of its own.
class RootView;
class OrderlyQuit;

class BralvikApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application entry")
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    // The main window's size as it opens on the screen it opens on.
    Q_PROPERTY(int openingWidth READ openingWidth CONSTANT)
    Q_PROPERTY(int openingHeight READ openingHeight CONSTANT)

public:
    explicit BralvikApp(QObject* parent = nullptr);
    ~BralvikApp() override;

    QString displayName() const;
    QString version() const;
    QSize openingSize() const;
    int openingWidth() const { return openingSize().width(); }
    int openingHeight() const { return openingSize().height(); }

    // 1280 × 800, made smaller where the screen's free area (less its panels and docks) cannot hold
    // that and a window manager's title bar and borders; the preferred size when the area is unknown.
    static QSize openingSizeWithin(const QRect& available);

    // Builds the main window scene (which declares the one Settings window) in `engine`, handing
    // it `rootView` (built before the window loads, once per main window) and this entry as its
    // required properties. The root's launch tasks start as the window first shows. Returns false
    // when the scene could not be built.
    bool loadScenes(QQmlApplicationEngine& engine, RootView& rootView);

    // Names the application before the QApplication exists. Qt derives its own folders from these
    // names (the compiled-QML cache under $XDG_CACHE_HOME), so they must be the program's folder name.
    static void nameApplication();

    // Runs the whole program: builds the scenes, enters the event loop, returns its exit code.
    static int run(int argc, char** argv);
};

} // namespace kelvarin
