#pragma once

#include "Features/Resources/MainThreadTasks.h"
#include "Features/ScanSessions/MountedVolume.h"

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {

class ScanSession;
class ScanSessions;

// The folder the Explorer shows: one the startup disk's scan covers, or one that needs a session
// of its own (another disk, or a folder outside the startup scan).
struct ExplorerScope {
    enum class Case { shared, own };

    Case kind = Case::shared;
    std::string path;                    // shared: the root shown; own: the folder or disk
    std::optional<MountedVolume> volume; // own: the mounted volume holding it, when known

    static ExplorerScope shared(std::string root) { return {Case::shared, std::move(root), std::nullopt}; }
    static ExplorerScope own(std::string path, std::optional<MountedVolume> volume = std::nullopt) {
        return {Case::own, std::move(path), std::move(volume)};
    }

    struct Label {
        QString title;
        std::string symbol;
        friend bool operator==(const Label&, const Label&) = default;
    };
    // The title and symbol of the scope menu's entry.
    Label label(const std::string& home, const QString& startupName) const;

    // Volumes take part by path and name only, as MountedVolume compares.
    friend bool operator==(const ExplorerScope&, const ExplorerScope&) = default;
};

// Holds the Explorer's scope, turns paths and menu entries into scopes and says which scan session
// the Explorer reads. Keeps a session for a chosen folder no scan covers yet. Main thread only.
class ExplorerScopeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the window")
    Q_PROPERTY(QString title READ titleText NOTIFY scopeChanged)
    Q_PROPERTY(QString symbol READ symbolText NOTIFY scopeChanged)
    Q_PROPERTY(QUrl homeURL READ homeURL CONSTANT)
    // Why the folder last chosen in the folder dialog was not shown; empty when it was.
    Q_PROPERTY(QString chosenFolderRefusal READ chosenFolderRefusal NOTIFY chosenFolderRefusalChanged)

public:
    // `home`: the user's home folder as the user names it; the scope holds it in canonical form and
    // the folder dialog opens on it as named. Registers a release handler with the sessions that
    // does nothing once this model is gone.
    ExplorerScopeModel(ScanSessions& sessions, const std::string& home, QObject* parent = nullptr);

    const ExplorerScope& scope() const { return scope_; }
    const std::shared_ptr<ScanSession>& unscanned() const { return unscanned_; }
    const std::string& home() const { return home_; }
    // The home as it was given, before it was resolved (it may lie behind a link).
    const std::string& namedHome() const { return namedHome_; }
    ScanSessions& sessions() const { return sessions_; }

    // The scope menu: the startup disk, Home, then every other mounted volume.
    std::vector<ExplorerScope> choices() const;
    ExplorerScope resolve(const ExplorerScope& scope) const;
    // Makes a scope current; `scan` asks for a scan of an uncovered folder at once.
    void choose(const ExplorerScope& scope, bool scan);
    Q_INVOKABLE void scanAgain();
    // The scope in which a path can be shown.
    ExplorerScope scopeForReveal(const std::string& path) const;

    // The session the Explorer reads; never null.
    std::shared_ptr<ScanSession> session() const;
    std::shared_ptr<ScanSession> coveringSession() const;
    bool isDisconnected() const;
    // The shown folder in the namespace of the session's scan result.
    std::string rootPath() const;
    ExplorerScope::Label label() const;
    // The startup session's root, resolved once: its session is the same for the whole run.
    const std::string& startupRoot() const;
    bool isWholeDisk() const;
    std::optional<std::int64_t> deniedCount() const;
    bool sessionCovers(const ScanSession& session, const std::string& path) const;
    void sessionDidRelease(const std::shared_ptr<ScanSession>& session);

    // The scope menu for the views: {title, symbol, isCurrent} per choice, in order.
    Q_INVOKABLE QVariantList choiceEntries() const;
    Q_INVOKABLE void chooseEntry(int index);
    // A folder the user chose in a folder dialog, as its local file URL: checked off the main thread
    // (ChosenFolder), then shown and scanned at once when no scan covers it; a folder that fails
    // the check changes nothing and sets the refusal. Only the latest choice is applied.
    Q_INVOKABLE void chooseFolderURL(const QUrl& url);
    QString chosenFolderRefusal() const { return chosenFolderRefusal_; }
    Q_INVOKABLE void clearChosenFolderRefusal() { setChosenFolderRefusal({}); }
    // For tests: whether a chosen folder is still being checked.
    bool isCheckingFolder() const { return !folderChecks_.empty(); }
    QString titleText() const { return label().title; }
    QString symbolText() const { return QString::fromStdString(label().symbol); }
    QUrl homeURL() const;

Q_SIGNALS:
    void scopeChanged();
    void unscannedChanged();
    void chosenFolderRefusalChanged();

private:
    // The startup disk's name: the monitor's "/" volume, else the capacity's.
    QString startupName() const;
    std::string canonical(const std::string& path) const;
    std::optional<MountedVolume> volumeHolding(const std::string& canonicalPath) const;
    void setScope(ExplorerScope scope);
    void setUnscanned(std::shared_ptr<ScanSession> session);
    void setChosenFolderRefusal(QString text);

    ScanSessions& sessions_;
    std::string home_;
    std::string namedHome_;
    std::string startupRoot_;
    ExplorerScope scope_;
    std::shared_ptr<ScanSession> unscanned_;
    // Whether the other session covers the scope resolves paths and reads the mount table, and
    // every drawn line asks: the answer is kept for what decides it, until the volumes change.
    struct Covering {
        std::string path;
        std::string root;
        bool isDisconnected = false;
        bool covers = false;
    };
    mutable std::optional<Covering> covering_;
    // The scope menu's Home entry, until the volumes change.
    mutable std::optional<ExplorerScope> homeChoice_;
    QString chosenFolderRefusal_;
    std::uint64_t folderChoices_ = 0;
    // Last: its threads stop before the rest goes.
    MainThreadTasks folderChecks_{*this};
};

} // namespace kelvarin
