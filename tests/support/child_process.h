#pragma once
// A program a test starts as its own process (the emulator, a helper that writes and is killed),
// its standard output read line by line through a pipe. Every wait has a hang guard: a child that
// stops answering fails the test instead of hanging it. The guard is no timing goal; it is far
// beyond anything a working child takes.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pinwood_test {

/// How long a read or a wait gives a child before it counts as hung.
inline constexpr std::chrono::seconds kHangGuard{30};

struct ExitStatus {
    bool ended = false;  ///< false: it did not end within the hang guard and was killed
    int code = -1;       ///< the exit code when it exited
    int signal = 0;      ///< the signal that ended it, 0 when it exited
    bool ExitedWith(int expected) const { return ended && signal == 0 && code == expected; }
};

class ChildProcess {
  public:
    /// Starts args[0] (a path) with `args`. Its stdout comes through a pipe (stderr too when
    /// `mergeStderr`); stdin and, otherwise, stderr are the test's own.
    explicit ChildProcess(std::vector<std::string> args, bool mergeStderr = false);
    ~ChildProcess();  ///< kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0 || status_.ended; }
    /// Why it did not start.
    const std::string& Why() const { return why_; }

    /// The next line of its output, without the newline; none once the output has ended or when
    /// nothing came within the hang guard.
    std::optional<std::string> ReadLine();
    /// Everything it writes from here to the end of its output (or the hang guard).
    std::string ReadToEnd();

    /// Its process id; -1 when it did not start.
    pid_t Pid() const { return pid_; }
    void Signal(int signal) const;
    /// Waits for it to end on its own; kills it when the hang guard runs out (then `ended` is false).
    ExitStatus Wait();

  private:
    bool FillBuffer(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
    std::string why_;
    ExitStatus status_;
};

}  // namespace pinwood_test
