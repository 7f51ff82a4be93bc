#include "CrashReports/CrashRecorder.h"
#include "FileSystemPrimitives/ProgramFolders.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "KELVARIN/BralvikApp.h"

int main(int argc, char** argv) {
    // Folders an earlier build named otherwise take the program's name before anything opens them.
    kelvarin::ProgramFolders::moveFormerFolders();
    // First, before any thread exists, so every crash after this point is recorded.
    kelvarin::CrashRecorder::installStandard();
    const int code = kelvarin::BralvikApp::run(argc, argv);
    // The window and everything it showed are gone. A thread still in a call that does not return
    // (a network or FUSE mount whose server went away) must not hold the end, nor meet static
    // destructors if its call returns meanwhile: the process ends here then.
    kelvarin::exitAtOnceIfThreadsAtWork(code);
    return code;
}
