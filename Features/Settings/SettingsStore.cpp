/*
 * Keeps the ignored folders, launch disk and inactivity policy in memory and mirrors them to
 * QSettings. The constructor and reload() only read. Folder and policy edits work on a copy of the
 * current value and end in setIgnoredFolders() or changePolicy(), which skip an unchanged value,
 * pass a new one to a setter that replaces and signals, and then write it to the defaults.
 */
#include "Features/Settings/SettingsStore.h"

#include "Features/Resources/UserDefaults.h"
#include "Features/Settings/InactivityPolicyDefaults.h"
#include "FileSystemPrimitives/PathNormalisation.h"

#include <QQmlEngine>

#include <algorithm>

namespace kelvarin {

SettingsStore::SettingsStore(QSettings& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), ignoredFolders_(readIgnoredFolders(defaults)),
      launchDisk_(LaunchDisks::read(defaults)), developerPolicy_(InactivityPolicyDefaults::load(defaults)) {}

SettingsStore& SettingsStore::shared() {
    // Never deleted, so the reference stays valid until the process ends, whatever order other
    // statics are destroyed in.
    static SettingsStore* const store = new SettingsStore(UserDefaults::standard());
    return *store;
}

SettingsStore* SettingsStore::create(QQmlEngine*, QJSEngine*) {
    SettingsStore* store = &shared();
    // The QML engine takes ownership of what a singleton factory returns; without this it would
    // delete the shared store along with itself.
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

IgnoredFolders SettingsStore::readIgnoredFolders(const QSettings& defaults) {
    std::vector<std::string> paths;
    if (const auto stored = UserDefaults::stringArray(defaults, SettingsKeys::ignoredFolders)) {
        for (const QString& path : *stored)
            paths.push_back(storedBytes(path));
    }
    return IgnoredFolders::normalize(paths);
}

void SettingsStore::assignIgnoredFolders(IgnoredFolders folders) {
    if (folders == ignoredFolders_)
        return;
    ignoredFolders_ = std::move(folders);
    emit ignoredFoldersChanged();
}

void SettingsStore::assignLaunchDisk(LaunchDisk disk) {
    if (disk == launchDisk_)
        return;
    launchDisk_ = disk;
    emit launchDiskChanged();
}

void SettingsStore::setDeveloperPolicy(InactivityPolicy policy) {
    if (policy == developerPolicy_)
        return;
    developerPolicy_ = std::move(policy);
    emit developerPolicyChanged();
}

void SettingsStore::reload() {
    // The values are assigned and announced in turn, so a slot run directly by the first signal
    // still sees the old launch disk and policy.
    assignIgnoredFolders(readIgnoredFolders(defaults_));
    assignLaunchDisk(LaunchDisks::read(defaults_));
    setDeveloperPolicy(InactivityPolicyDefaults::load(defaults_));
}

void SettingsStore::setIgnoredFolders(const std::vector<std::string>& paths) {
    IgnoredFolders folders = IgnoredFolders::normalize(paths);
    if (folders == ignoredFolders_)
        return;
    QStringList stored;
    for (const std::string& path : folders.paths) {
        // A path JSON text cannot hold byte for byte is kept in memory but not stored.
        if (const auto text = storableText(path))
            stored.append(*text);
    }
    // The text list is complete by now because this call moves the folders away. Directly
    // connected slots run before the write below, so for them the QSettings still holds the old
    // list.
    assignIgnoredFolders(std::move(folders));
    defaults_.setValue(SettingsKeys::ignoredFolders, stored);
}

void SettingsStore::addIgnoredFolders(const std::vector<std::string>& paths) {
    std::vector<std::string> all = ignoredFolders_.paths;
    for (const std::string& path : paths)
        all.push_back(canonicalPath(path));
    setIgnoredFolders(all);
}

void SettingsStore::removeIgnoredFolder(const std::string& path) {
    std::vector<std::string> kept;
    std::copy_if(ignoredFolders_.paths.begin(), ignoredFolders_.paths.end(), std::back_inserter(kept),
                 [&](const std::string& stored) { return stored != path; });
    setIgnoredFolders(kept);
}

void SettingsStore::setLaunchDisk(LaunchDisk disk) {
    // The write below is made even for an equal disk: an unknown stored text also reads as
    // startup, and this replaces it with a proper case name.
    assignLaunchDisk(disk);
    defaults_.setValue(SettingsKeys::launchDisk, QString::fromLatin1(name(disk)));
}

void SettingsStore::changePolicy(InactivityPolicy policy) {
    // setDeveloperPolicy() makes the same comparison but does not report its result, so it is
    // repeated here to skip the save.
    if (policy == developerPolicy_)
        return;
    setDeveloperPolicy(std::move(policy));
    InactivityPolicyDefaults::save(developerPolicy_, defaults_);
}

void SettingsStore::setInactiveDays(qint64 days) {
    InactivityPolicy policy = developerPolicy_;
    policy.days = std::max<qint64>(1, days);
    changePolicy(std::move(policy));
}

void SettingsStore::addIgnoredProjects(
    const std::vector<std::string>& paths,
    const std::function<std::optional<std::string>(std::string_view)>& resolve) {
    InactivityPolicy policy = developerPolicy_;
    for (const std::string& given : paths) {
        // Resolved before the search, so two spellings that resolve to the same path are added
        // once, even within one call.
        const std::string path = canonicalPath(given, resolve);
        if (std::find(policy.ignored.begin(), policy.ignored.end(), path) != policy.ignored.end())
            continue;
        policy.ignored.push_back(path);
        policy.keepActive.erase(path);
    }
    changePolicy(std::move(policy));
}

void SettingsStore::removeIgnoredProject(const std::string& path) {
    InactivityPolicy policy = developerPolicy_;
    std::erase(policy.ignored, path);
    changePolicy(std::move(policy));
}

// Bytes that are not UTF-8 come out as replacement characters, so such a text no longer equals its
// path.
QStringList SettingsStore::ignoredFolderTexts() const {
    QStringList texts;
    for (const std::string& path : ignoredFolders_.paths)
        texts.append(QString::fromStdString(path));
    return texts;
}

} // namespace kelvarin
