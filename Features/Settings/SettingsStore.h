#pragma once

#include "Features/Settings/StoredValues.h"
#include "Rules/IgnoredFolders.h"
#include "Rules/InactivityPolicy.h"

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace kelvarin {

// The settings the whole application reads: the folders excluded from proposals, the disk
// selected at launch and the developer inactivity policy. Main thread only. The field setters
// notify only on a change and never write; the operations below write what they change.
class SettingsStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList ignoredFolders READ ignoredFolderTexts NOTIFY ignoredFoldersChanged)
    Q_PROPERTY(bool launchesLastUsedDisk READ launchesLastUsedDisk NOTIFY launchDiskChanged)
    Q_PROPERTY(int inactiveDays READ inactiveDays NOTIFY developerPolicyChanged)

public:
    // Reads the three values from `defaults`, which must outlive the store. Nothing is written.
    explicit SettingsStore(QSettings& defaults, QObject* parent = nullptr);

    // The store over the standard defaults, made on first use.
    static SettingsStore& shared();
    static SettingsStore* create(QQmlEngine*, QJSEngine*);

    QSettings& defaults() const { return defaults_; }
    const IgnoredFolders& ignoredFolders() const { return ignoredFolders_; }
    LaunchDisk launchDisk() const { return launchDisk_; }
    const InactivityPolicy& developerPolicy() const { return developerPolicy_; }

    // Field setters: notify only when the value differs; write nothing.
    void assignIgnoredFolders(IgnoredFolders folders);
    void assignLaunchDisk(LaunchDisk disk);
    void setDeveloperPolicy(InactivityPolicy policy);

    // Reads the values again as the constructor does; observers hear only of changes.
    void reload();

    // Normalised; stored under "scanning.ignoredFolders" only when they changed.
    void setIgnoredFolders(const std::vector<std::string>& paths);
    // Each path canonicalised (real path when it resolves), appended after the current ones.
    void addIgnoredFolders(const std::vector<std::string>& paths);
    // Drops every stored path whose text is exactly `path`.
    void removeIgnoredFolder(const std::string& path);
    // Always writes the case name, also when unchanged.
    void setLaunchDisk(LaunchDisk disk);
    // Days below 1 become 1; saved only when the policy changed.
    void setInactiveDays(qint64 days);
    // Canonicalised with `resolve`; each new path appended to the ignored projects, its keep-active
    // date dropped; saved only when the policy changed.
    void addIgnoredProjects(const std::vector<std::string>& paths,
                            const std::function<std::optional<std::string>(std::string_view)>& resolve);
    void removeIgnoredProject(const std::string& path);
    // Sets the policy and, when it changed, saves it: the Developer section's one road to it.
    void changePolicy(InactivityPolicy policy);

    QStringList ignoredFolderTexts() const;
    bool launchesLastUsedDisk() const { return launchDisk_ == LaunchDisk::lastUsed; }
    int inactiveDays() const { return static_cast<int>(developerPolicy_.days); }

signals:
    void ignoredFoldersChanged();
    void launchDiskChanged();
    void developerPolicyChanged();

private:
    static IgnoredFolders readIgnoredFolders(const QSettings& defaults);

    QSettings& defaults_;
    IgnoredFolders ignoredFolders_;
    LaunchDisk launchDisk_ = LaunchDisk::startup;
    InactivityPolicy developerPolicy_;
};

} // namespace kelvarin
