#include "CrashReports/CrashRecorder.h"
#include "FileSystemPrimitives/ProgramFolders.h"
#include "KELVARIN/BralvikApp.h"

int main(int argc, char** argv) {
    // Folders an earlier build named otherwise take the program's name before anything opens them.
    kelvarin::ProgramFolders::moveFormerFolders();
    // First, before any thread exists, so every crash after this point is recorded.
    kelvarin::CrashRecorder::installStandard();
    return kelvarin::BralvikApp::run(argc, argv);
}
