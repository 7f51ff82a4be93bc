#pragma once

#include <filesystem>
#include <string>

namespace kelvarin {

// Records a fatal signal of this process for the next start. Install it first in main(), before
// any thread is made: every later thread started through startThread (FileSystemPrimitives/
// ThreadStart.h) calls prepareThread() first, so a stack overflow there still finds a stack to
// run the handler on.
namespace CrashRecorder {

struct Settings {
    std::filesystem::path folder; // where the record lives; made 0700 when missing
    std::string build;
    std::string shortVersion;
};

// $XDG_STATE_HOME/kelvarin, with ~/.local/state when the variable is unset or relative.
std::filesystem::path standardFolder();

// Prepares the record (one 0600 file, locked while the process lives) and installs the handlers
// for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP and SIGSYS on an alternate stack of the
// calling thread. False when the record could not be made; the program then runs unrecorded.
// A second call does nothing and answers as the first.
bool install(const Settings& settings);

// The installer with the standard folder and this build's version texts.
bool installStandard();

// Gives the calling thread its own alternate signal stack, released when the thread ends.
// Cheap to call again; does nothing before install().
void prepareThread();

// Reads the loaded images again, for code loaded after install() (plugins). Not while crashing.
void refreshModules();

} // namespace CrashRecorder

} // namespace kelvarin
