#include "FileSystemPrimitives/ThreadStart.h"

#include "FileSystemPrimitives/Log.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <vector>

namespace kelvarin {

namespace {

constexpr std::size_t kernelNameLimit = 15;
constexpr int backgroundNiceness = 10; // added to the starting thread's level
constexpr int maxNiceness = 19;

std::atomic<void (*)()> preparation{nullptr};

std::string initials(std::string_view part) {
    std::string out;
    for (const char c : part) {
        if (std::isupper(static_cast<unsigned char>(c)))
            out.push_back(c);
    }
    if (out.empty() && !part.empty())
        out.push_back(part.front());
    return out;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty())
            out.push_back('.');
        out += part;
    }
    return out;
}

} // namespace

std::string kernelThreadName(std::string_view name) {
    if (name.size() <= kernelNameLimit)
        return std::string(name);
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        parts.emplace_back(
            name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    std::string shortName = joined(parts);
    for (std::size_t k = 0; k + 1 < parts.size() && shortName.size() > kernelNameLimit; ++k) {
        parts[k] = initials(parts[k]);
        shortName = joined(parts);
    }
    if (shortName.size() > kernelNameLimit)
        shortName.resize(kernelNameLimit);
    return shortName;
}

void ThreadList::settle() {
    for (Entry& entry : threads_) {
        if (entry.done->load())
            entry.thread.join();
        else
            entry.thread.detach();
    }
    threads_.clear();
}

void setThreadPreparation(void (*prepare)()) {
    preparation.store(prepare);
}

void beginThread(std::string_view name, ThreadPriority priority) {
    if (const auto prepare = preparation.load())
        prepare();
    ::pthread_setname_np(::pthread_self(), kernelThreadName(name).c_str());
    if (priority == ThreadPriority::background) {
        // Per-thread nice level on Linux, below the level the thread was started at (a program
        // started niced must not get threads that outrank its window); failing to lower it only
        // costs politeness.
        const auto thread = static_cast<id_t>(::gettid());
        errno = 0;
        const int own = ::getpriority(PRIO_PROCESS, thread);
        if (errno == 0 && own < maxNiceness)
            (void)::setpriority(PRIO_PROCESS, thread, std::min(own + backgroundNiceness, maxNiceness));
    }
    logDebug("threads", "thread " + std::string(name) + " started" +
                            (priority == ThreadPriority::background ? " in the background" : ""));
}

} // namespace kelvarin
