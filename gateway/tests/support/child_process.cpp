/*
 * Runs a program as a child of the test with pipes on its stdin and stdout, and exchanges text
 * lines with it under time limits. Output collects in a buffer from which readLine cuts one line
 * at a time, and waitForLine repeats that under a single deadline. The exit status is stored when
 * the child is reaped, because waitpid can deliver it only once; stop, the destructor and runToEnd
 * all rely on that stored result. The free functions find programs on PATH and detect network
 * interfaces other than loopback.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

// Handed to posix_spawn so that the child inherits the test's environment; POSIX leaves this
// declaration to the program.
extern char** environ;

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// Never returns a negative number, which poll would take as waiting without limit.
int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : int(left);
}

}  // namespace

// A name with a slash is taken as a path and not searched for, as a shell does.
std::string findProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : "";
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The comparison includes the end of the string so that a trailing colon counts: for "/bin:" the
  // last round starts at 5, the length, and yields an empty entry, which means the current
  // directory.
  while (start <= directories.size()) {
    const std::size_t end = directories.find(':', start);
    const std::string directory = directories.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

bool realNetworkPresent() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;  // cannot tell: assume the worst
  bool present = false;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if ((entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK)) present = true;
  }
  freeifaddrs(list);
  return present;
}

// An empty argv throws from at(0) before anything is opened. On each later failure the pipe ends
// opened so far are closed.
std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, const std::string& stderrPath) {
  const std::string program = findProgram(argv.at(0));
  if (program.empty()) return nullptr;
  int toChild[2];
  int fromChild[2];
  // With close-on-exec the child keeps only the copies made by dup2, which lose the flag. If it
  // inherited the write end of its own stdin, it would never see end of input.
  if (pipe2(toChild, O_CLOEXEC) != 0) return nullptr;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::vector<char*> arguments;
  // posix_spawn wants non-const pointers but does not change the strings; they point into argv,
  // which outlives the call.
  for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_t pid = -1;
  const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up the child's ends: while it held the write end of the output pipe,
  // readLine would never see end of output.
  close(toChild[0]);
  close(fromChild[1]);
  // posix_spawn returns the error number itself and does not report through errno.
  if (result != 0) {
    close(toChild[1]);
    close(fromChild[0]);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, toChild[1], fromChild[0]));
}

// Ends the child before closing the pipes, so that it meets SIGTERM first and not a broken pipe.
ChildProcess::~ChildProcess() {
  stop();
  if (input_ >= 0) close(input_);
  if (output_ >= 0) close(output_);
}

bool ChildProcess::writeLine(const std::string& line) {
  const std::string data = line + "\n";
  std::size_t written = 0;
  // write may accept only part of the data, so the loop carries on from what was taken.
  while (written < data.size()) {
    const ssize_t n = write(input_, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += std::size_t(n);
  }
  return true;
}

// The buffer is searched before any waiting, so a line that has already arrived is returned even
// with a limit of 0. One read may bring several lines; the rest stays buffered for later calls.
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    if (const auto newline = buffered_.find('\n'); newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    if (ended_) return std::nullopt;
    pollfd descriptor{output_, POLLIN, 0};
    const int ready = poll(&descriptor, 1, millisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // A time-out leaves ended_ unset and the buffer intact, so a later call can complete a
    // half-received line.
    if (ready <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = read(output_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // End of output and a read error are treated alike; the next round finds no newline and
    // returns nullopt.
    if (n <= 0) {
      ended_ = true;
      continue;
    }
    buffered_.append(chunk, std::size_t(n));
  }
}

// Lines that do not match are consumed and lost to later calls.
std::optional<std::string> ChildProcess::waitForLine(const std::function<bool(const std::string&)>& wanted,
                                                     std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    const auto line = readLine(std::chrono::milliseconds(millisecondsLeft(deadline)));
    if (!line) return std::nullopt;
    if (wanted(*line)) return line;
  }
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
  // Once reaped, the process must not be waited for again: its pid may by then belong to another
  // process.
  if (exitStatus_) return exitStatus_;
  const auto deadline = Clock::now() + limit;
  // waitpid has no time-out; a process descriptor becomes readable when the process ends.
  const int processFd = int(syscall(SYS_pidfd_open, pid_, 0));
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // A child killed by a signal is reported the way shells do it: SIGTERM, number 15, gives
      // 143.
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    // The deadline is checked after waitpid, so a limit of 0 still looks once and reaps a child
    // that has already ended.
    if (done < 0 || Clock::now() >= deadline) break;
    if (processFd >= 0) {
      pollfd descriptor{processFd, POLLIN, 0};
      // The result does not matter: whether the process ended or time ran out, the next round asks
      // waitpid.
      poll(&descriptor, 1, millisecondsLeft(deadline));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // kernels without pidfd
    }
  }
  if (processFd >= 0) close(processFd);
  return exitStatus_;
}

void ChildProcess::stop() {
  if (exitStatus_) return;
  // Reaps a child that has ended by itself. Until it is reaped its pid cannot be reused, so the
  // signals below reach this process and no other.
  if (waitForExit(std::chrono::milliseconds(0))) return;
  kill(pid_, SIGTERM);
  if (waitForExit(std::chrono::seconds(5))) return;
  kill(pid_, SIGKILL);
  // SIGKILL cannot be caught; this wait collects the status so that no zombie remains.
  waitForExit(std::chrono::seconds(5));
}

std::optional<int> runToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  auto process = ChildProcess::start(argv);
  if (!process) return std::nullopt;
  const auto status = process->waitForExit(limit);
  // stop() records the status of the killed child, but the caller still gets nullopt, so a
  // time-out is not mistaken for an exit.
  if (!status) process->stop();
  return status;
}

}  // namespace testing_support
