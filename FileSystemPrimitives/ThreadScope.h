#pragma once

#include <memory>

namespace kelvarin {

// What one thread keeps for a short stretch of work. While the outermost scope for `State` lives on
// a thread, `current()` there answers its state; a scope opened inside it shares that state. The
// file that defines `State` instantiates the class, so users of a scope may see `State` declared only.
// No member is inline: every one that touches the thread-local is compiled only there, beside it.
// A caller elsewhere that read it inline would, with the class declared extern, call the
// thread-local's initialiser, which nothing defines, as g++ does when it optimises.
template <class State> class ThreadScope final {
public:
    ThreadScope();
    ~ThreadScope();
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

    // The state of this thread's outermost scope; none outside every scope.
    static State* current();

private:
    static inline thread_local State* current_ = nullptr;
    std::unique_ptr<State> owned_; // only the outermost scope holds the state
};

template <class State> ThreadScope<State>::ThreadScope() {
    if (current_ != nullptr)
        return;
    owned_ = std::make_unique<State>();
    current_ = owned_.get();
}

template <class State> ThreadScope<State>::~ThreadScope() {
    if (owned_)
        current_ = nullptr;
}

template <class State> State* ThreadScope<State>::current() {
    return current_;
}

} // namespace kelvarin
