/*
 * Hands a path to xdg-open, or to the caller's reveal function, from a detached thread that
 * classifies the path just before acting on it. The file system checks and the wait for the opener
 * therefore never hold up the caller. A refused path, a missing opener and a failed spawn all end
 * silently.
 */
#include "Features/Review/DesktopOpen.h"

#include "Features/Review/ReviewReveal.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelvarin::DesktopOpen {

namespace {

// Tries fixed absolute paths in order, without searching PATH; an empty result makes spawnOpener
// return without starting anything.
std::string opener() {
    for (const char* candidate : {"/usr/bin/xdg-open", "/usr/local/bin/xdg-open", "/bin/xdg-open"})
        if (::access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

void spawnOpener(const std::string& path) {
    const std::string program = opener();
    if (program.empty())
        return;
    const std::string uri = ReviewReveal::fileURI(path).toStdString();
    // These pointers borrow from `program` and `uri`, so both strings must outlive the spawn call.
    std::array<char*, 3> argv{const_cast<char*>(program.c_str()), const_cast<char*>(uri.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return;
    int status = 0;
    // Reaps the child so no zombie is left; a wait interrupted by a signal is simply started
    // again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

Way wayFor(const std::string& path) {
    if (ReviewReveal::check(path))
        return Way::refused;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return Way::refused;
    if (S_ISLNK(status.st_mode) || path.ends_with(".desktop"))
        return Way::reveal;
    // One execute bit of the three is enough: mode 0645 is revealed because others may run it.
    // Folders carry these bits too, for searching, so only regular files are tested.
    if (S_ISREG(status.st_mode) && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return Way::reveal;
    return Way::open;
}

void open(const std::string& path, std::function<void(const std::string&)> reveal) {
    startThread("DesktopOpen", [path, reveal = std::move(reveal)]() mutable {
        switch (wayFor(path)) {
        case Way::open:
            spawnOpener(path);
            break;
        case Way::reveal:
            if (reveal)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [path, reveal = std::move(reveal)] { reveal(path); },
                    Qt::QueuedConnection);
            break;
        case Way::refused:
            break;
        }
    }).detach();
}

} // namespace kelvarin::DesktopOpen
