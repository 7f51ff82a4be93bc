#pragma once

#include <QObject>
#include <QString>

class QQmlApplicationEngine;

namespace kelvarin {

// The application entry: declares the main window and the one Settings window and the two
// menu commands the application adds to the standard ones. It keeps no state of its own.
class BralvikApp final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    explicit BralvikApp(QObject* parent = nullptr);

    QString displayName() const;
    QString version() const;

    // Builds the main window scene (which declares the one Settings window) in `engine`.
    // Returns false when the scene could not be built.
    bool loadScenes(QQmlApplicationEngine& engine);

    // Runs the whole program: builds the scenes, enters the event loop, returns its exit code.
    static int run(int argc, char** argv);
};

}  // namespace kelvarin
