#include "Features/Settings/ReadableFolder.h"

#include "Features/Resources/Texts.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace kelvarin {

ReadableFolder::ReadableFolder(QObject* parent) : QObject(parent) {}

void ReadableFolder::check(const QUrl& folder) {
    // The path's own bytes: a name in another encoding is checked as it lies on disk.
    const std::string path =
        folder.isLocalFile() ? QFile::encodeName(folder.toLocalFile()).toStdString() : "";
    tasks_.launch(
        "folder-check", [probe = probe_, path](std::stop_token) { return !path.empty() && probe(path); },
        [this, folder](MainThreadTasks::Task, bool readable) {
            emit answered(folder, readable ? QString() : refusal(folder));
        });
}

bool ReadableFolder::canList(const std::string& path) {
    // Listing takes reading the folder, and reaching what it holds takes searching it.
    return ::faccessat(AT_FDCWD, path.c_str(), R_OK | X_OK, AT_EACCESS) == 0;
}

QString ReadableFolder::refusal(const QUrl& folder) {
    const QString name = folder.fileName().isEmpty() ? folder.toLocalFile() : folder.fileName();
    return Texts::filled("%@ can't be read, so it can't be chosen.", name);
}

} // namespace kelvarin
