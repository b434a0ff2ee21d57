// Linux implementation of the OS seams.
#include "platform/platform.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <limits.h>
#include <malloc.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

std::string realOrEmpty(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath fails for a path that does not exist; samePath takes the empty result as the sign to
  // resolve the folder instead.
  if (::realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

// The argument vector for execv, prepared before fork so the child only calls exec.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& arguments) {
  // The vector borrows the strings' own buffers, so program and arguments must outlive it. The
  // casts only satisfy exec's signature, which does not modify the text.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

bool cryptoRandom(std::uint8_t* out, std::size_t length) {
  std::size_t filled = 0;
  while (filled < length) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what is already filled.
    const ssize_t n = ::getrandom(out + filled, length - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += std::size_t(n);
  }
  return true;
}

std::vector<InterfaceAddress> ipv4InterfaceAddresses() {
  std::vector<InterfaceAddress> result;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return result;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface may be listed without an address, so the pointer is tested before the family.
    // One with several IPv4 addresses gives one item for each.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    InterfaceAddress item;
    item.interfaceName = entry->ifa_name ? entry->ifa_name : "";
    item.up = (entry->ifa_flags & IFF_UP) != 0;
    item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    item.multicast = (entry->ifa_flags & IFF_MULTICAST) != 0;
    item.address = ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    if (entry->ifa_netmask != nullptr && entry->ifa_netmask->sa_family == AF_INET) {
      item.netmask = ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
    }
    result.push_back(std::move(item));
  }
  ::freeifaddrs(list);
  return result;
}

std::optional<std::string> executablePath(std::string* error) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) {
    if (error) *error = std::strerror(errno);
    return std::nullopt;
  }
  // readlink writes no terminating zero, so the length has to come from its result.
  return std::string(buffer, std::size_t(n));
}

std::string programPathAsStarted() {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string first;
  // The kernel separates the arguments with zero bytes. The first is the name used at the start,
  // which may be relative or a symlink, unlike the result of executablePath.
  std::getline(cmdline, first, '\0');
  return first;
}

long processId() { return long(::getpid()); }

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives nullopt and an empty one an empty string; callers that treat both
  // alike test for it themselves.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool runningAsRoot() { return ::geteuid() == 0; }

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool samePath(const std::string& a, const std::string& b) {
  // The destination of an export usually does not exist yet: resolve its folder instead.
  auto resolve = [](const std::string& path) {
    std::string real = realOrEmpty(path);
    if (!real.empty()) return real;
    const auto slash = path.find_last_of('/');
    // A bare name belongs to the current folder, and "/x" leaves an empty folder text that stands
    // for the root. For a missing /tmp/link/x, where link points to /data, the result is /data/x.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string realFolder = realOrEmpty(folder.empty() ? "/" : folder);
    return realFolder.empty() ? path : realFolder + "/" + base;
  };
  return resolve(a) == resolve(b);
}

std::string findOnPath(const std::string& program) {
  const auto path = environment("PATH");
  if (!path) return {};
  std::stringstream folders(*path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty entry would mean the current folder to a shell; here it is skipped.
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool spawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
  auto argv = argvOf(program, arguments);
  // An exec failure is reported back through a close-on-exec pipe: EOF means exec succeeded.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    // Double fork so the browser is adopted by init and never becomes our zombie.
    ::setsid();
    const pid_t grandchild = ::fork();
    // The middle process ends at once, so the parent's waitpid is short; 127 tells it that the
    // second fork failed. _exit leaves out exit handlers and does not flush stdio buffers copied
    // from the parent.
    if (grandchild != 0) ::_exit(grandchild < 0 ? 127 : 0);
    ::close(report[0]);
    ::execvp(argv[0], argv.data());
    // Saved at once, because the write may change errno.
    const int failure = errno;
    [[maybe_unused]] auto written = ::write(report[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  int failure = 0;
  // This process had to close its own write end first, or the read would never meet the end of the
  // file. For a missing program it receives the error number, so n is not 0 and the result is
  // false.
  const ssize_t n = ::read(report[0], &failure, sizeof failure);
  ::close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

std::optional<std::string> runCapture(const std::string& program,
                                      const std::vector<std::string>& arguments) {
  auto argv = argvOf(program, arguments);
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(output[0]);
    ::close(output[1]);
    return std::nullopt;
  }
  // Only standard output is redirected; the other streams are inherited. The descriptor made by
  // dup2 does not carry the close-on-exec flag, so it survives the exec while both pipe ends
  // close.
  if (child == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(output[1]);
  // The pipe is drained before the wait: a child with more output than the pipe holds would
  // otherwise block, and both sides would wait for each other.
  std::string captured;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(output[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    captured.append(buffer, std::size_t(n));
  }
  ::close(output[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Output of a program that failed is dropped. A cancelled zenity dialog ends with a non-zero
  // status and so arrives as nullopt.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return captured;
}

bool writeFileReplacing(const std::string& path, const std::string& content, std::string* error) {
  // Writes in place: the old content is gone once the open succeeds, and an existing file keeps
  // its permissions. writeFileAtomically instead keeps the old content until the new is complete.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  std::size_t written = 0;
  while (written < content.size()) {
    // write may take only part of the data, so each round continues after the bytes already
    // accepted.
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error) *error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    written += std::size_t(n);
  }
  // Some file systems report a delayed write error only at close, so success is not claimed before
  // it.
  if (::close(fd) != 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  return true;
}

bool writeFileAtomically(const std::string& path, const std::string& content, std::string* error) {
  const auto fail = [&](const std::string& temporary) {
    // The message is taken before unlink, which can set errno itself.
    if (error) *error = std::strerror(errno);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return false;
  };
  // A name of its own for every writer, so two threads or processes never share a half file.
  static std::atomic<unsigned> counter{0};
  // The temporary file sits beside its target because rename works only within one file system.
  const std::string temporary =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  // O_EXCL refuses a name that already exists. Mode 0600 stays with the file through the rename,
  // so the result is readable by its owner alone.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail({});
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so one is supplied for the message.
      if (n == 0) errno = EIO;
      ::close(fd);
      return fail(temporary);
    }
    written += std::size_t(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on an incomplete file.
  if (::fsync(fd) != 0) {
    ::close(fd);
    return fail(temporary);
  }
  if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) return fail(temporary);
  // The rename itself reaches the disk with the folder's entry.
  const auto slash = path.find_last_of('/');
  // The slash is kept so that a file in the root folder gives "/" and not an empty name. The new
  // content is already in place, so trouble with the folder does not turn the result into a
  // failure.
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::optional<std::string> defaultConfigFolder() {
  // A relative value is ignored, as the XDG rules ask, and HOME is tried next.
  if (const auto xdg = environment("XDG_CONFIG_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
    return *xdg + "/knxlab";
  }
  if (const auto home = environment("HOME"); home && !home->empty()) return *home + "/.config/knxlab";
  return std::nullopt;
}

bool flushToDisk(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  // Read before the close below, which could replace errno.
  if (!ok && error) *error = std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return ok;
}

std::string findBrowser() {
  for (const char* name : {"microsoft-edge", "google-chrome", "chromium"}) {
    std::string found = findOnPath(name);
    if (!found.empty()) return found;
  }
  return {};
}

void openInDefaultBrowser(const std::string& url) { spawnDetached("xdg-open", {url}); }

std::string saveDialogWithFilter(const std::string& suggestedName, const std::string& filter) {
  // A missing zenity, a cancelled dialog and a failed run all give the same empty string.
  if (findOnPath("zenity").empty()) return {};
  // zenity writes its filter as "Description | pattern".
  std::string zenityFilter = filter;
  // Only the first bar is spaced out: "Project|*.json" becomes "Project | *.json".
  if (const auto bar = zenityFilter.find('|'); bar != std::string::npos) {
    zenityFilter = zenityFilter.substr(0, bar) + " | " + zenityFilter.substr(bar + 1);
  }
  const auto chosen = runCapture("zenity", {"--file-selection", "--save", "--confirm-overwrite",
                                            "--filename=" + suggestedName,
                                            "--file-filter=" + zenityFilter});
  if (!chosen) return {};
  // zenity ends the path with a line break, which must not become part of the file name.
  return trimmed(*chosen);
}

void keepHeapSmall() {
  // glibc raises its mmap threshold to the size of every mmapped block freed, so after one large
  // body the next ones land in the heaps and their pages stay behind. Fixed thresholds keep
  // blocks from 128 KiB up mmapped, and trim the main heap's top once 128 KiB are free there.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

void returnFreeMemory() { ::malloc_trim(0); }

void exitProcess(int status) {
  // _exit flushes no stdio buffers, so pending output would be lost without these calls. It also
  // skips static destructors, so detached threads do not see main's static objects destroyed under
  // them.
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

}  // namespace platform
