/*
 * Gathers the build's compile-time macros into one constant object that callers read by reference.
 * Each macro has a fallback, so a compile that defines none of them still succeeds, with version
 * 0.0.0, build 0, empty texts and both switches off.
 */
#include "CrashReports/BuildFacts.h"

// Set by the build for this file only, so changing an option rebuilds one source.
#ifndef KELVARIN_SHORT_VERSION
#define KELVARIN_SHORT_VERSION "0.0.0"
#endif
#ifndef KELVARIN_BUILD_NUMBER
#define KELVARIN_BUILD_NUMBER "0"
#endif
#ifndef KELVARIN_UPDATE_FEED
#define KELVARIN_UPDATE_FEED ""
#endif
#ifndef KELVARIN_UPDATE_PUBLIC_KEY
#define KELVARIN_UPDATE_PUBLIC_KEY ""
#endif
#ifndef KELVARIN_UPDATE_CHECKS_AUTOMATICALLY
#define KELVARIN_UPDATE_CHECKS_AUTOMATICALLY 0
#endif
#ifndef KELVARIN_UPDATE_DOWNLOADS_AUTOMATICALLY
#define KELVARIN_UPDATE_DOWNLOADS_AUTOMATICALLY 0
#endif
#ifndef KELVARIN_CRASH_HOST
#define KELVARIN_CRASH_HOST ""
#endif

namespace kelvarin {

const BuildFacts& buildFacts() {
    // Initialised once, on the first call, even when threads race for it; later calls hand out the
    // same object.
    static const BuildFacts facts{
        .shortVersion = KELVARIN_SHORT_VERSION,
        .build = KELVARIN_BUILD_NUMBER,
        .updateFeed = KELVARIN_UPDATE_FEED,
        .updatePublicKey = KELVARIN_UPDATE_PUBLIC_KEY,
        .checksAutomatically = KELVARIN_UPDATE_CHECKS_AUTOMATICALLY != 0,
        .downloadsAutomatically = KELVARIN_UPDATE_DOWNLOADS_AUTOMATICALLY != 0,
        .crashHost = KELVARIN_CRASH_HOST,
    };
    return facts;
}

} // namespace kelvarin
