/*
 * Writes a small crash report when a fatal signal arrives and reads such reports back at a later
 * start. Install prepares the report path, two snapshot buffers and an alternate stack in one
 * shared state and then hooks the signals. PublishSnapshot fills the buffer not in use and flips
 * an index; OnFatalSignal writes a header and then the buffer that index names. PendingReports
 * parses the same layout, so writer and parser must change together. Install has to come before
 * PublishSnapshot, which otherwise drops its text.
 */
#include "desktop/crash/FatalSignalHandler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace tavlin {

namespace {

// Install and Uninstall walk this array by index, and HandlerState::previous is sized from it, so
// each saved action matches its signal by position.
constexpr int fatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t snapshotCapacity = 512 * 1024;
constexpr const char* reportExtension = ".crash";
// Starts each report, newline included: PendingReports matches it at offset 0 and begins parsing
// the fields right after it.
constexpr const char* reportMagic = "tavlin-crash 1\n";

// Everything the handler touches lives here, set up before any handler is installed.
struct HandlerState {
    char path[4096] = {};
    char* snapshots[2] = {nullptr, nullptr};
    std::size_t lengths[2] = {0, 0};
    // Index of the buffer a report takes its snapshot from; -1 means nothing was published and the
    // report ends after its header.
    std::atomic<int> published{-1};
    std::atomic<bool> installed{false};
    // Set by the first signal to enter the handler and never cleared; a later entry skips the
    // report and goes straight to the default action.
    std::atomic<bool> handling{false};
    struct sigaction previous[std::size(fatalSignals)] = {};
    std::mutex publishMutex;
    void* altStack = nullptr;
};

HandlerState& State() {
    static HandlerState* state = new HandlerState();  // never destroyed: a crash can come during exit
    return *state;
}

// Number to text without the C library's formatting, which is not safe here.
std::size_t AppendNumber(char* out, unsigned long long value, unsigned base) {
    // Digits come out lowest first and are then reversed: 2748 in base 16 gives c, b, a and is
    // written as abc. The do loop makes 0 yield one digit. No terminator is added; the caller
    // moves on by the returned count.
    char digits[32];
    std::size_t count = 0;
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0 && count < sizeof digits);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = digits[count - 1 - i];
    }
    return count;
}

std::size_t AppendText(char* out, const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        out[length] = text[length];
        ++length;
    }
    return length;
}

void WriteAll(int fd, const char* data, std::size_t length) {
    // write may take only part of the data, so the rest is retried from where it stopped. An
    // interrupted call is repeated; any other error ends the report short.
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    HandlerState& state = State();
    if (!state.handling.exchange(true)) {
        const int fd = ::open(state.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);  // a file left from before keeps its mode through O_TRUNC
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            // The fixed text takes 39 bytes and the three numbers at most 20, 16 and 20 digits, 95
            // in all, so the unchecked appends stay within the buffer.
            char header[256];
            std::size_t n = AppendText(header, reportMagic);
            n += AppendText(header + n, "signal ");
            n += AppendNumber(header + n, static_cast<unsigned long long>(signal), 10);
            n += AppendText(header + n, "\naddress ");
            n += AppendNumber(header + n,
                              reinterpret_cast<unsigned long long>(info != nullptr ? info->si_addr : nullptr), 16);
            n += AppendText(header + n, "\ntime ");
            // Milliseconds since the epoch: 5 s and 250000000 ns become 5250.
            n += AppendNumber(header + n,
                              static_cast<unsigned long long>(now.tv_sec) * 1000ULL +
                                  static_cast<unsigned long long>(now.tv_nsec / 1000000),
                              10);
            // The blank line ends the header; PendingReports splits at the first one, so no field
            // before it may contain one.
            n += AppendText(header + n, "\n\n");
            WriteAll(fd, header, n);
            const int index = state.published.load();
            if (index >= 0) {
                WriteAll(fd, state.snapshots[index], state.lengths[index]);
            }
            ::close(fd);
        }
    }
    // Let the signal end the process as it would have without us.
    struct sigaction fallback {};
    // The signal is blocked while its handler runs, so the raise stays pending and takes effect on
    // return, when the default action is already in place.
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

}  // namespace

void FatalSignalHandler::Install(const std::filesystem::path& folder) {
    HandlerState& state = State();
    {
        std::lock_guard lock(state.publishMutex);
        if (state.snapshots[0] == nullptr) {
            state.snapshots[0] = new char[snapshotCapacity];
            state.snapshots[1] = new char[snapshotCapacity];
        }
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const auto millis =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        const std::string path =
            (folder / ("crash-" + std::to_string(millis) + "-" + std::to_string(::getpid()) + reportExtension))
                .string();
        // The terminator needs a byte too, so 4095 characters is the longest path. A longer one
        // returns before the first installation, or leaves the earlier path in use.
        if (path.size() >= sizeof state.path) {
            return;
        }
        std::memcpy(state.path, path.c_str(), path.size() + 1);
    }
    if (state.installed.exchange(true)) {
        return;
    }
    // An own stack, so a stack overflow of the installing thread still gets its report.
    if (state.altStack == nullptr) {
        const std::size_t size = 64 * 1024;
        state.altStack = std::malloc(size);
        stack_t stack{};
        stack.ss_sp = state.altStack;
        stack.ss_size = size;
        ::sigaltstack(&stack, nullptr);
    }
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        struct sigaction action {};
        action.sa_sigaction = &OnFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(fatalSignals[i], &action, &state.previous[i]);
    }
}

void FatalSignalHandler::Uninstall() {
    HandlerState& state = State();
    // Without a matching Install, previous holds no saved actions to put back. Path, buffers and
    // alternate stack stay for a later Install.
    if (!state.installed.exchange(false)) {
        return;
    }
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        ::sigaction(fatalSignals[i], &state.previous[i], nullptr);
    }
}

void FatalSignalHandler::PublishSnapshot(std::string_view snapshot) {
    HandlerState& state = State();
    std::lock_guard lock(state.publishMutex);
    if (state.snapshots[0] == nullptr) {
        return;
    }
    if (snapshot.size() > snapshotCapacity) {
        snapshot = {};  // better no scope than half of one
    }
    // Takes the buffer that is not published: -1 and 1 give 0, 0 gives 1. The index is stored
    // last, so it never names a buffer this call is still filling.
    const int target = state.published.load() == 0 ? 1 : 0;
    std::memcpy(state.snapshots[target], snapshot.data(), snapshot.size());
    state.lengths[target] = snapshot.size();
    state.published.store(target);
}

std::vector<FatalSignalHandler::Report> FatalSignalHandler::PendingReports(const std::filesystem::path& folder) {
    std::vector<Report> reports;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error) || entry.path().extension() != reportExtension) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Report report;
        report.File = entry.path();
        const auto split = text.find("\n\n");
        if (text.rfind(reportMagic, 0) != 0 || split == std::string::npos) {
            reports.push_back(std::move(report));  // Signal 0: unreadable, the caller drops it
            continue;
        }
        unsigned long long address = 0;
        unsigned long long millis = 0;
        int signal = 0;
        // Needs all three fields in the order and bases the handler writes; otherwise Signal stays
        // 0, as for a file without the magic, and only File is set.
        if (std::sscanf(text.c_str() + std::strlen(reportMagic), "signal %d\naddress %llx\ntime %llu", &signal,
                        &address, &millis) == 3) {
            report.Signal = signal;
            report.Address = address;
            report.Time = std::chrono::system_clock::time_point(std::chrono::milliseconds(millis));
            report.Snapshot = text.substr(split + 2);
        }
        reports.push_back(std::move(report));
    }
    return reports;
}

const char* FatalSignalHandler::SignalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGABRT: return "SIGABRT";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        default: return "signal";
    }
}

const char* FatalSignalHandler::SignalDescription(int signal) {
    switch (signal) {
        case SIGSEGV: return "Segmentation fault";
        case SIGABRT: return "Aborted";
        case SIGBUS: return "Bus error";
        case SIGFPE: return "Floating-point exception";
        case SIGILL: return "Illegal instruction";
        default: return "Fatal signal";
    }
}

}  // namespace tavlin
