#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kelvarin::test {

// One call to linkat, unlinkat, renameat, renameat2 with flags or mkdirat as ChosenLinkFaults sees
// it.
struct LinkStep {
    enum class Kind { link, unlink, rename, exclusiveRename, mkdir };
    Kind kind = Kind::link;
    // Counted from 1 over all kinds while the faults live.
    int number = 0;
    int fromFolder = -1;
    std::string from;
    // Empty for an unlink and a mkdir.
    int toFolder = -1;
    std::string to;
};

// What becomes of a step.
struct LinkFault {
    enum class Action { proceed, fail, killBefore, killAfter };
    Action action = Action::proceed;
    // The errno a failing step gives.
    int error = 0;
    // Run right after a step that goes through, before the caller hears of it: what another
    // program does between this call and the caller's next look.
    std::function<void()> then;
};

// While one lives, the calls this thread makes to linkat, unlinkat, renameat (the plain rename
// the code falls back to where rename flags are refused) and mkdirat, and to renameat2 with flags
// where RefusedRenameFlags does not refuse them, are shown to `choose` in order, before
// they reach the kernel. It may act itself (put another file at a name) and says what becomes of
// the call: it goes through, fails with an errno, or the process is killed (SIGKILL) right before
// or right after it. Calls `choose` makes itself, and other threads' calls, pass straight through.
// Linked into a test program only where that program uses it.
class ChosenLinkFaults final {
public:
    using Choose = std::function<LinkFault(const LinkStep&)>;
    explicit ChosenLinkFaults(Choose choose);
    ChosenLinkFaults(const ChosenLinkFaults&) = delete;
    ChosenLinkFaults& operator=(const ChosenLinkFaults&) = delete;
    ~ChosenLinkFaults();

    // Every step seen so far, in order.
    const std::vector<LinkStep>& steps() const { return steps_; }

    // The interposed calls' own entry; not for tests.
    LinkFault step(LinkStep step);

private:
    Choose choose_;
    std::vector<LinkStep> steps_;
};

// While one lives, each statx this thread makes (every fresh look, lookAfresh) first runs `act`
// with the folder and name it looks at: what another program does right before the code under
// test looks. Calls `act` makes itself, and other threads' calls, pass straight through. Linked
// where ChosenLinkFaults is.
class BeforeEachLook final {
public:
    using Act = std::function<void(int folder, const std::string& name)>;
    explicit BeforeEachLook(Act act);
    BeforeEachLook(const BeforeEachLook&) = delete;
    BeforeEachLook& operator=(const BeforeEachLook&) = delete;
    ~BeforeEachLook();

    // The interposed call's own entry; not for tests.
    void look(int folder, const char* name);

private:
    Act act_;
};

} // namespace kelvarin::test
