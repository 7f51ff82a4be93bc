#pragma once

#include <gtest/gtest.h>

#include <thread>

namespace kelvarin::test {

// Asks `Scope::current()` from the calling file, not the one that keeps its thread-local: none
// outside every scope, the outermost scope's state inside it and inside a scope opened within it,
// none on another thread meanwhile, and none again once it ends.
template <class Scope> void expectCurrentAskedFromAnotherFile() {
    EXPECT_EQ(Scope::current(), nullptr);
    {
        const Scope outer;
        const auto* state = Scope::current();
        EXPECT_NE(state, nullptr);
        {
            const Scope inner;
            EXPECT_EQ(Scope::current(), state);
        }
        EXPECT_EQ(Scope::current(), state);
        const void* elsewhere = state;
        std::thread([&] { elsewhere = Scope::current(); }).join();
        EXPECT_EQ(elsewhere, nullptr);
    }
    EXPECT_EQ(Scope::current(), nullptr);
}

} // namespace kelvarin::test
