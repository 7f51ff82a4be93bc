#include "KELVARIN/BralvikApp.h"

int main(int argc, char** argv) { return kelvarin::BralvikApp::run(argc, argv); }
