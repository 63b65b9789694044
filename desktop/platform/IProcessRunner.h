#pragma once

#include <QString>
#include <QStringList>

namespace tavlin {

// How a short helper command ended.
struct ProcessOutcome {
    bool Finished = false;  // ended within the wait
    int ExitCode = -1;      // meaningful when Finished
};

// Runs a program with separate arguments (no shell), without a window and with the caller's input
// and output, and waits for it at most the given time. A program still running after the wait is left
// running. Raises when the program cannot be started.
class IProcessRunner {
public:
    virtual ~IProcessRunner() = default;
    virtual ProcessOutcome Run(const QString& program, const QStringList& arguments, int waitMs) = 0;
};

// The runner over the operating system's process calls.
class SystemProcessRunner : public IProcessRunner {
public:
    ProcessOutcome Run(const QString& program, const QStringList& arguments, int waitMs) override;
};

}  // namespace tavlin
