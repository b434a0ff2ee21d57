// A child process for end-to-end tests (POSIX only): stdin and stdout on pipes, stderr into a
// file, every wait bounded. The destructor ends the process if it still runs; only processes
// started here are ever signalled.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

class ChildProcess {
 public:
  // Starts `argv` (argv[0] is looked up on PATH). nullptr when it could not be started.
  static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv,
                                             const std::string& stderrPath = "/dev/null");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool writeLine(const std::string& line);
  // The next line of output, waiting at most `limit`; nullopt on time-out or end of output.
  std::optional<std::string> readLine(std::chrono::milliseconds limit);
  // Reads lines until one satisfies `wanted`, at most `limit` in all.
  std::optional<std::string> waitForLine(const std::function<bool(const std::string&)>& wanted,
                                         std::chrono::milliseconds limit);
  // The exit status once the process has ended within `limit`; nullopt if it still runs.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);
  // SIGTERM, then SIGKILL when it has not ended after a grace period.
  void stop();

  pid_t pid() const { return pid_; }

 private:
  ChildProcess(pid_t pid, int input, int output) : pid_(pid), input_(input), output_(output) {}

  pid_t pid_;
  int input_;
  int output_;
  std::string buffered_;
  bool ended_ = false;
  std::optional<int> exitStatus_;
};

// Runs a program to its end within `limit` and gives its exit status (nullopt: time-out, it
// was killed).
std::optional<int> runToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

// The path of `program` on PATH, or "" when it is not installed.
std::string findProgram(const std::string& program);

// True when an interface other than loopback is up: then the tests that open sockets must not
// run, since they would answer on a real network.
bool realNetworkPresent();

}  // namespace testing_support
