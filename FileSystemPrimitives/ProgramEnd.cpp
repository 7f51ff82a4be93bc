/*
 * Keeps one stop source for the whole process, created on first use, which both functions share.
 */
#include "FileSystemPrimitives/ProgramEnd.h"

namespace kelvarin {

namespace {

std::stop_source& programEnd() {
    static std::stop_source source;
    return source;
}

} // namespace

std::stop_token programEndAsked() {
    return programEnd().get_token();
}

void askProgramEnd() {
    programEnd().request_stop();
}

} // namespace kelvarin
