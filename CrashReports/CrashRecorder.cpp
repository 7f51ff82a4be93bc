/*
 * Keeps a record file for the running process and completes it when a fatal signal arrives.
 * install does the work that may allocate or fail in advance: it creates and locks the file,
 * writes a prepared record, and sets the signal actions last. handleFatalSignal then fills in the
 * same static record, writes it over the first copy and hands the signal to the previous action.
 * The atomic writing settles which thread may complete the record, and refreshModules stays away
 * once it is no longer 0. prepareThread gives the calling thread a separate stack for the handler.
 */
#include "CrashReports/CrashRecorder.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "CrashReports/BuildFacts.h"
#include "CrashReports/CrashRecord.h"
#include "FileSystemPrimitives/ProgramFolders.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <system_error>

namespace kelvarin::CrashRecorder {
namespace {

constexpr std::array fatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

// Everything the handler touches is prepared here before any crash: the record, the file and
// the actions to restore. Static storage, so the handler never allocates.
CrashRecord record;
// Stays -1 until prepareRecord has its file. It is left open from then on, because the lock on the
// record goes with the descriptor.
int recordFd = -1;
// Indexed by signal number; install fills it and the handler reads it.
std::array<struct sigaction, NSIG> previousActions{};
std::atomic<int> writing{0}; // 0 idle, 1 one thread is writing, 2 written
std::atomic<bool> installed{false};
bool installResult = false;
std::mutex installMutex;

std::string executableName() {
    std::array<char, 4096> buffer{};
    const ssize_t size = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // readlink adds no NUL, so the size it returns sets the length of the text.
    if (size <= 0)
        return "kelvarin";
    return std::string(lastComponent(std::string_view(buffer.data(), static_cast<std::size_t>(size))));
}

// Walks the ELF notes of one segment as mapped in memory. Each note is a header, a name and a
// descriptor, the last two padded to the segment's alignment: with 4, a 5-byte name takes 8 bytes.
void readBuildId(const dl_phdr_info& info, const ElfW(Phdr) & header, CrashRecordModule& module) {
    const std::size_t align = header.p_align == 8 ? 8 : 4;
    auto roundUp = [align](std::size_t value) { return (value + align - 1) & ~(align - 1); };
    const auto* cursor = reinterpret_cast<const unsigned char*>(info.dlpi_addr + header.p_vaddr);
    std::size_t left = header.p_memsz;
    while (left >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) note;
        std::memcpy(&note, cursor, sizeof note);
        const std::size_t nameSpace = roundUp(note.n_namesz);
        const std::size_t descSpace = roundUp(note.n_descsz);
        const std::size_t total = sizeof note + nameSpace + descSpace;
        // A note that claims more than is left would carry the reads past the segment, so the walk
        // ends there.
        if (total > left)
            return;
        const auto* name = cursor + sizeof note;
        // The length 4 counts the NUL that ends GNU.
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
            module.buildIdSize = std::min<std::uint32_t>(note.n_descsz, module.buildId.size());
            std::memcpy(module.buildId.data(), name + nameSpace, module.buildIdSize);
            return;
        }
        cursor += total;
        left -= total;
    }
}

// Carries the scan's state through the untyped pointer of dl_iterate_phdr. mainName is found
// beforehand, since the loader reports the main program with an empty name.
struct ModuleScan {
    std::array<CrashRecordModule, CrashRecord::maxModules>* modules;
    std::uint32_t count = 0;
    std::string mainName;
};

int addModule(dl_phdr_info* info, std::size_t, void* data) {
    auto& scan = *static_cast<ModuleScan*>(data);
    // A nonzero return ends the iteration, so modules beyond the 384 slots are left out.
    if (scan.count >= scan.modules->size())
        return 1;
    CrashRecordModule module;
    std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (name.empty())
        name = scan.count == 0 ? std::string_view(scan.mainName) : std::string_view();
    name = lastComponent(name);
    copyRecordText(module.name, name);
    // This is the value added to each p_vaddr, not the lowest mapped address; an address minus it
    // gives back the address the image was linked with.
    module.base = info->dlpi_addr;
    // The largest value lets min accept the first loaded segment. If it is still there after the
    // loop, the object has no PT_LOAD and takes no slot.
    module.start = UINT64_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD) {
            module.start = std::min<std::uint64_t>(module.start, info->dlpi_addr + header.p_vaddr);
            module.end =
                std::max<std::uint64_t>(module.end, info->dlpi_addr + header.p_vaddr + header.p_memsz);
        } else if (header.p_type == PT_NOTE && module.buildIdSize == 0) {
            readBuildId(*info, header, module);
        }
    }
    if (module.start == UINT64_MAX)
        return 0;
    (*scan.modules)[scan.count++] = module;
    return 0;
}

// Refills the table from slot 0. A scan that finds fewer modules leaves old entries behind the new
// ones, so users of the table must go by moduleCount.
void scanModules() {
    ModuleScan scan{.modules = &record.modules, .mainName = executableName()};
    dl_iterate_phdr(addModule, &scan);
    record.moduleCount = scan.count;
}

// Gives the interrupted instruction's address, or 0 without a context or on another processor;
// captureFrames takes 0 as unknown.
std::uint64_t faultingAddress(void* context) {
    const auto* state = static_cast<const ucontext_t*>(context);
    if (state == nullptr)
        return 0;
#if defined(__x86_64__)
    return static_cast<std::uint64_t>(state->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return state->uc_mcontext.pc;
#else
    return 0;
#endif
}

// The handler's own frames come first in a backtrace; the interrupted instruction is where the
// record's stack starts.
void captureFrames(void* context) {
    // The 8 extra slots make room for the handler's own frames, so skipping them need not shorten
    // a deep stack.
    std::array<void*, CrashRecord::maxFrames + 8> raw{};
    const int count = ::backtrace(raw.data(), static_cast<int>(raw.size()));
    const std::uint64_t pc = faultingAddress(context);
    int first = -1;
    for (int i = 0; i < count && pc != 0; ++i) {
        if (reinterpret_cast<std::uint64_t>(raw[static_cast<std::size_t>(i)]) == pc) {
            first = i;
            break;
        }
    }
    std::uint32_t frames = 0;
    // Without a match, a known pc is stored first and two leading entries are skipped as the
    // handler's own. With a count of 12 that gives pc and entries 2 to 11, 11 frames in all; min
    // covers a count below 2.
    if (first < 0) {
        if (pc != 0)
            record.frames[frames++] = pc;
        first = std::min(count, 2);
    }
    for (int i = first; i < count && frames < CrashRecord::maxFrames; ++i)
        record.frames[frames++] = reinterpret_cast<std::uint64_t>(raw[static_cast<std::size_t>(i)]);
    record.frameCount = frames;
}

// Serves both the install and the handler. Explicit offsets from 0 make the crash copy replace the
// prepared one in place, and short writes go on where they stopped. An error other than EINTR ends
// the attempt silently, as the handler has no one to tell.
void writeRecord() {
    const auto* bytes = reinterpret_cast<const char*>(&record);
    std::size_t done = 0;
    while (done < sizeof record) {
        const ssize_t wrote =
            ::pwrite(recordFd, bytes + done, sizeof record - done, static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        done += static_cast<std::size_t>(wrote);
    }
}

// Async-signal-safe only: no allocation, no locks, no stdio.
void handleFatalSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    int expected = 0;
    // Just the thread that moves writing from 0 to 1 fills the record. The value never returns to
    // 0, so a later fatal signal cannot overwrite the first crash.
    if (writing.compare_exchange_strong(expected, 1)) {
        record.state = CrashRecord::State::crashed;
        record.signal = signal;
        record.code = info != nullptr ? info->si_code : 0;
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        record.crashedAt = now.tv_sec;
        captureFrames(context);
        writeRecord();
        writing.store(2);
    } else {
        // Another thread is writing the record: give it time to finish before the process ends.
        for (int i = 0; i < 2000 && writing.load() == 1; ++i) {
            // One millisecond a round, so the wait ends after about two seconds even if the
            // writing thread never finishes.
            struct timespec pause {
                0, 1000000
            };
            ::nanosleep(&pause, nullptr);
        }
    }
    // The previous action takes the signal as if we had never been here: the exit status and
    // any core dump stay what they would have been.
    ::sigaction(signal, &previousActions[static_cast<std::size_t>(signal)], nullptr);
    // The signal is blocked while its handler runs, so the raise below stays pending and reaches
    // the restored action once this function returns.
    errno = savedErrno;
    ::raise(signal);
}

// Owns one thread's alternate signal stack and frees it when the thread ends. The stack is
// switched off before it is unmapped; otherwise a late signal would run on memory that is gone.
struct ThreadStack {
    void* memory = nullptr;
    std::size_t size = 0;
    ~ThreadStack() {
        if (memory == nullptr)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(memory, size);
    }
};

thread_local ThreadStack threadStack;

// The record's folder: made private when missing; refused unless it is ours.
UniqueFd openFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    // This call and the mkdir may fail just because the folder exists, so their results are
    // ignored and the open and fstat below decide.
    std::filesystem::create_directories(folder.parent_path(), ignored);
    ::mkdir(folder.c_str(), 0700);
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat facts {};
    if (!fd || ::fstat(fd.get(), &facts) != 0 || facts.st_uid != ::geteuid())
        return {};
    // The mask covers the group and other bits: a folder at 0755 is brought to 0700.
    if ((facts.st_mode & 077) != 0)
        ::fchmod(fd.get(), 0700);
    return fd;
}

std::string randomSuffix() {
    std::array<unsigned char, 8> bytes{};
    // GRND_NONBLOCK makes the call fail rather than wait for the system's random pool; the time
    // then stands in. The name also holds the pid, and O_EXCL makes a clash fail instead of
    // reusing a file.
    if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) != static_cast<ssize_t>(bytes.size())) {
        const auto now = static_cast<std::uint64_t>(std::time(nullptr));
        std::memcpy(bytes.data(), &now, sizeof now);
    }
    std::string text;
    for (const auto byte : bytes) {
        // A byte of 0x3f becomes 3f, so the 8 bytes give 16 characters.
        static constexpr std::string_view digits = "0123456789abcdef";
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xf]);
    }
    return text;
}

bool prepareRecord(const Settings& settings) {
    const UniqueFd folder = openFolder(settings.folder);
    if (!folder)
        return false;
    const std::string name = "crash-" + std::to_string(::getpid()) + "-" + randomSuffix() + ".record";
    UniqueFd file(
        ::openat(folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file)
        return false;
    // Held while the process lives: the reader skips a record whose lock it cannot take.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    record = CrashRecord{};
    record.pid = static_cast<std::int32_t>(::getpid());
    copyRecordText(record.build, settings.build);
    copyRecordText(record.shortVersion, settings.shortVersion);
    struct utsname system {};
    if (::uname(&system) == 0) {
        copyRecordText(record.os, std::string(system.sysname) + " " + system.release);
        copyRecordText(record.arch, system.machine);
    }
    scanModules();
    // writeRecord writes through recordFd, so it is set first. The release then keeps the
    // descriptor open beyond this function; closing it would drop the lock, and the reader would
    // take the record for an ended process's.
    recordFd = file.get();
    writeRecord();
    file.release();
    return true;
}

} // namespace

std::filesystem::path standardFolder() {
    const std::filesystem::path folder = ProgramFolders::folder(ProgramFolders::Base::state);
    return folder.empty() ? std::filesystem::path("/.local/state") / ProgramFolders::name : folder;
}

// Works once per process: later calls return the first result, whatever their settings, and a
// failed attempt is not repeated.
bool install(const Settings& settings) {
    std::lock_guard lock(installMutex);
    if (installed.load())
        return installResult;
    // Set this early because prepareThread does nothing while it is false. Another caller of
    // install waits on the mutex and so sees the final result.
    installed.store(true);
    if (!prepareRecord(settings))
        return installResult = false;
    // backtrace() loads its unwinder on first use; do that now, not inside the handler.
    std::array<void*, 4> warmUp{};
    ::backtrace(warmUp.data(), static_cast<int>(warmUp.size()));
    prepareThread();
    // Every thread started from here on prepares its own stack before anything else.
    setThreadPreparation(&prepareThread);
    struct sigaction action {};
    action.sa_sigaction = handleFatalSignal;
    // SA_ONSTACK moves the handler to the thread's alternate stack, so that a crash by stack
    // overflow can still be recorded.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : fatalSignals)
        ::sigaction(signal, &action, &previousActions[static_cast<std::size_t>(signal)]);
    return installResult = true;
}

bool installStandard() {
    const BuildFacts& facts = buildFacts();
    return install({.folder = standardFolder(), .build = facts.build, .shortVersion = facts.shortVersion});
}

// A second call on the same thread does nothing. If a step fails, the thread simply has no
// alternate stack from here, and the handler is still installed for it.
void prepareThread() {
    if (!installed.load() || threadStack.memory != nullptr)
        return;
    // At least 65536 bytes, since backtrace runs on this stack inside the handler.
    const std::size_t size = std::max<std::size_t>(static_cast<std::size_t>(SIGSTKSZ), 64 * 1024);
    void* memory =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, size);
        return;
    }
    // Stored after sigaltstack has accepted the memory, so the destructor frees just a stack that
    // was put to use.
    threadStack.memory = memory;
    threadStack.size = size;
}

// Updates the table in memory alone; the file receives it if the handler later writes the record.
// It does nothing without a record file, or once a crash is being written and the handler owns the
// record.
void refreshModules() {
    if (recordFd < 0 || writing.load() != 0)
        return;
    scanModules();
}

} // namespace kelvarin::CrashRecorder
