#pragma once

#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"

#include <filesystem>
#include <string>

namespace kelvarin::test {

// A home reached through a link above it, as where /home links to var/home: the folder var/homes/u
// and the link homes -> var/homes in a temporary tree, with $HOME naming the home through the link
// while this lives.
struct HomeThroughALink {
    TempTree tree;
    std::string real = made(tree);                     // where the home lies, resolved
    std::string named = tree.path("homes/u").string(); // the home as $HOME names it
    ScopedVariable home{"HOME", named.c_str()};

private:
    static std::string made(TempTree& tree) {
        tree.folder("var/homes/u");
        tree.symlink("var/homes", "homes");
        return std::filesystem::canonical(tree.path("var/homes/u")).string();
    }
};

} // namespace kelvarin::test
