/*
 * Defines linkat, unlinkat, renameat, mkdirat and statx, so that a program linking this file calls
 * them here before the kernel. The first four, and renames with flags, pass through `interposed`,
 * which asks the live ChosenLinkFaults what becomes of the call; statx passes through
 * `beforeLook`, which only runs the live BeforeEachLook's action first. Each hook is found through
 * a global pointer and the id of the thread that made it, so one object of each class can be
 * active at a time.
 */
#include "tests/Support/ChosenLinkFaults.h"

#include "tests/Support/RefusedRenameFlags.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <utility>

namespace kelvarin::test {
namespace {

std::atomic<ChosenLinkFaults*> active{nullptr};
std::atomic<std::thread::id> owner;
// Set while a callback runs on this thread, so that the callback's own calls go straight to the
// kernel instead of recursing into `choose` and being recorded as steps.
thread_local bool choosing = false;

// Runs one interposed call: shown to the active faults of this thread, then done by the kernel.
template <typename Call> int interposed(LinkStep step, Call call) {
    ChosenLinkFaults* const faults = active.load();
    if (faults == nullptr || choosing || std::this_thread::get_id() != owner.load())
        return call();
    choosing = true;
    const LinkFault fault = faults->step(std::move(step));
    choosing = false;
    switch (fault.action) {
    case LinkFault::Action::proceed: {
        const int done = call();
        if (fault.then) {
            // `then` may make calls that change errno, while the caller must see the errno of its
            // own call. It runs whether that call succeeded or failed.
            const int error = errno;
            choosing = true;
            fault.then();
            choosing = false;
            errno = error;
        }
        return done;
    }
    case LinkFault::Action::fail:
        // The kernel is not asked, so a failed step leaves the file system as it was.
        errno = fault.error;
        return -1;
    case LinkFault::Action::killBefore:
        ::kill(::getpid(), SIGKILL);
        break;
    case LinkFault::Action::killAfter:
        call();
        ::kill(::getpid(), SIGKILL);
        break;
    }
    ::_exit(127); // not reached: SIGKILL cannot be caught
}

int renameWithFlags(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    return interposed(
        LinkStep{.kind = LinkStep::Kind::exclusiveRename,
                 .fromFolder = fromFolder,
                 .from = from,
                 .toFolder = toFolder,
                 .to = to},
        [&] { return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags)); });
}

} // namespace

ChosenLinkFaults::ChosenLinkFaults(Choose choose) : choose_(std::move(choose)) {
    // The owner is stored before the pointer, so a thread that sees the new pointer compares
    // itself with the right owner.
    owner = std::this_thread::get_id();
    active = this;
    routeRenamesWithFlags(renameWithFlags);
}

ChosenLinkFaults::~ChosenLinkFaults() {
    routeRenamesWithFlags(nullptr);
    active = nullptr;
}

LinkFault ChosenLinkFaults::step(LinkStep step) {
    // The number is taken before the step is stored: with no steps yet, size 0 gives 1.
    step.number = static_cast<int>(steps_.size()) + 1;
    steps_.push_back(step);
    // The step is already in steps() when `choose` runs. The reference stays valid meanwhile,
    // because calls made by `choose` are not recorded and so cannot make the vector grow.
    return choose_(steps_.back());
}

namespace {

std::atomic<BeforeEachLook*> activeLook{nullptr};
std::atomic<std::thread::id> lookOwner;
thread_local bool acting = false;

// Shows a look to the active hook of this thread before the kernel answers it.
void beforeLook(int folder, const char* name) {
    BeforeEachLook* const hook = activeLook.load();
    if (hook == nullptr || acting || std::this_thread::get_id() != lookOwner.load())
        return;
    // A successful statx leaves errno alone, so whatever the action did to it is undone before the
    // kernel is asked.
    const int error = errno;
    hook->look(folder, name);
    errno = error;
}

} // namespace

BeforeEachLook::BeforeEachLook(Act act) : act_(std::move(act)) {
    lookOwner = std::this_thread::get_id();
    activeLook = this;
}

BeforeEachLook::~BeforeEachLook() {
    activeLook = nullptr;
}

void BeforeEachLook::look(int folder, const char* name) {
    acting = true;
    act_(folder, name);
    acting = false;
}

} // namespace kelvarin::test

using kelvarin::test::LinkStep;

// These stand in for the C library's wrappers in a program that links this file, calling the
// kernel directly; the C library's own link, unlink, rename and stat do not come here.
extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
    // As the wrapper is noexcept, an exception thrown by a callback ends the program through
    // std::terminate and does not reach the caller.
    return kelvarin::test::interposed(
        LinkStep{.kind = LinkStep::Kind::link,
                 .fromFolder = fromFolder,
                 .from = from,
                 .toFolder = toFolder,
                 .to = to},
        [&] { return static_cast<int>(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags)); });
}

// The flags reach the kernel but not the step, so removing a folder with AT_REMOVEDIR is shown as
// an unlink as well.
extern "C" int unlinkat(int folder, const char* name, int flags) noexcept {
    return kelvarin::test::interposed(
        LinkStep{.kind = LinkStep::Kind::unlink, .fromFolder = folder, .from = name},
        [&] { return static_cast<int>(::syscall(SYS_unlinkat, folder, name, flags)); });
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    return kelvarin::test::interposed(
        LinkStep{.kind = LinkStep::Kind::rename,
                 .fromFolder = fromFolder,
                 .from = from,
                 .toFolder = toFolder,
                 .to = to},
        [&] { return static_cast<int>(::syscall(SYS_renameat, fromFolder, from, toFolder, to)); });
}

// The hook cannot make the look fail or skip it: the kernel answers in every case, after the
// action has run.
extern "C" int statx(int folder, const char* name, int flags, unsigned int mask,
                     struct statx* facts) noexcept {
    kelvarin::test::beforeLook(folder, name);
    return static_cast<int>(::syscall(SYS_statx, folder, name, flags, mask, facts));
}

extern "C" int mkdirat(int folder, const char* name, mode_t mode) noexcept {
    return kelvarin::test::interposed(
        LinkStep{.kind = LinkStep::Kind::mkdir, .fromFolder = folder, .from = name},
        [&] { return static_cast<int>(::syscall(SYS_mkdirat, folder, name, mode)); });
}
