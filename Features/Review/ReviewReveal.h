#pragma once

#include "Features/Resources/MainThreadTasks.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace kelvarin {

// Why a path is not handed to the file manager.
enum class RevealRefusal {
    notAbsolute, // not an absolute path, or holds a NUL
    notExact,    // a view's text that is no path key: the real name's bytes are not known
    missing,     // nothing at that path
    throughLink, // a folder above it is a symbolic link the caller did not name
};

// The desktop's file manager, behind the one call the reveal makes of it.
class RevealDesktop {
public:
    virtual ~RevealDesktop() = default;
    // Asks the file manager to show these file URIs selected; `done(false)` when it did not take them.
    virtual void showItems(const QStringList& uris, std::function<void(bool shown)> done) = 0;
    // Opens the folder in whatever the desktop opens folders with; false when nothing took it.
    virtual bool openFolder(const QString& uri) = 0;
};

// The one reveal service ("Show in Finder"): selects items in the desktop's file manager through
// the freedesktop FileManager1 service, or opens the first item's folder when no file manager
// answers, and says so in `failure` when nothing opens that either. Paths are exact bytes; each is checked to
// exist, and a folder above it must not be a symbolic link, so a reveal never lands somewhere the path did
// not say. Main thread; the checks run on a thread of their own (a folder on a stalled network
// disk must not hold the window), and the call to the file manager does not wait.
class ReviewReveal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)
public:
    explicit ReviewReveal(std::unique_ptr<RevealDesktop> desktop, QObject* parent = nullptr);
    ~ReviewReveal() override;

    // The service of the process, over the desktop's session bus.
    static ReviewReveal& shared();
    static ReviewReveal* create(QQmlEngine*, QJSEngine*);

    static std::optional<RevealRefusal> check(const std::string& path);
    // "file://" and the path's bytes, percent-encoded where a URI needs it (any byte, UTF-8 or not).
    static QString fileURI(std::string_view path);
    // The folder that holds a path, as a file URI.
    static QString folderURI(std::string_view path);

    // Hands the paths that pass the check to the file manager, in order, once checked; of reveals
    // asked while one is being checked only the last is shown.
    void reveal(const std::vector<std::string>& paths);

    // For views: the paths the keys (FileTexts' pathKey) name; a text that is no key is refused.
    Q_INVOKABLE void show(const QStringList& pathKeys);

    // What to tell the person when neither the file manager nor the folder opened; empty otherwise.
    QString failure() const { return failure_; }
    Q_INVOKABLE void clearFailure();

signals:
    void failureChanged();

private:
    void setFailure(const QString& failure);

    struct Checked {
        QStringList uris;
        QString folder; // the first shown item's
        std::string where;
    };
    static Checked checked(const std::vector<std::string>& paths);
    void showChecked(Checked checked);

    std::unique_ptr<RevealDesktop> desktop_;
    QString failure_;
    MainThreadTasks tasks_{*this};
    MainThreadTasks::Task latest_ = 0;
};

} // namespace kelvarin
