#include "CrashReports/CrashRecorder.h"
#include "KELVARIN/BralvikApp.h"

int main(int argc, char** argv) {
    // First, before any thread exists, so every crash after this point is recorded.
    kelvarin::CrashRecorder::installStandard();
    return kelvarin::BralvikApp::run(argc, argv);
}
