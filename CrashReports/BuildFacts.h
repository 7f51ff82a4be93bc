#pragma once

#include <string>

namespace kelvarin {

// What the build was configured with: the version texts and the update and crash-delivery
// settings. A default build names no feed and no crash host, so both stay off.
struct BuildFacts {
    std::string shortVersion; // CFBundleShortVersionString
    std::string build;        // CFBundleVersion, an integer in text
    std::string updateFeed;
    std::string updatePublicKey;
    bool checksAutomatically = false;
    bool downloadsAutomatically = false;
    std::string crashHost;
};

const BuildFacts& buildFacts();

} // namespace kelvarin
