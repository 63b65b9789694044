/*
 * Starts a program with posix_spawn and polls for its end until the wait is over.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/errors/Errors.h"
#include "desktop/platform/IProcessRunner.h"

extern char** environ;

namespace tavlin {

// posix_spawn rather than QProcess: a QProcess kills its child when it goes away, and a command still
// running after the wait must be left to finish on its own.
ProcessOutcome SystemProcessRunner::Run(const QString& program, const QStringList& arguments, int waitMs) {
    std::vector<std::string> texts;
    texts.push_back(program.toStdString());
    for (const QString& argument : arguments) texts.push_back(argument.toStdString());
    std::vector<char*> argv;
    // These pointers reach into the strings of texts, so texts must be complete first: a later
    // push_back could move them.
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    const int started = posix_spawn(&child, texts[0].c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself, so errno is not consulted here.
    if (started != 0) {
        throw InvalidOperationError("Could not start " + texts[0] + ": " + std::strerror(started));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        // WNOHANG makes this return at once. The check comes before the deadline's, so even a wait
        // of 0 looks once; sleeping can overrun the wait by about 50 ms.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            // A child ended by a signal counts as finished, with exit code -1.
            return ProcessOutcome{true, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
        }
        if (done < 0 && errno != EINTR) {
            throw InvalidOperationError("Could not read the state of " + texts[0] + ": " + std::strerror(errno));
        }
        if (std::chrono::steady_clock::now() >= deadline) return ProcessOutcome{false, -1};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace tavlin
