#pragma once

#include <stop_token>

namespace kelvarin {

// Asked once the program is to end (the desktop session's quit signal), from the thread that hears
// it: work of the program's own threads that links it stops at once, not only when the window's
// thread, which may be busy, gets round to the quit.
std::stop_token programEndAsked();
void askProgramEnd();

} // namespace kelvarin
