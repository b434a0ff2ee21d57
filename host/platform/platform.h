// The operating-system seams of the host and the gateway. Everything that differs between
// Linux and Windows sits behind these functions; linux.cpp and windows.cpp implement them,
// common.cpp holds what both share. Nothing here keeps state between calls.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Fills `out` from the system's cryptographic random source. False when the source failed;
// the caller decides on a fallback (the quit token uses the clock).
bool cryptoRandom(std::uint8_t* out, std::size_t length);

// SHA-256 of `data` (the gateway's serial number).
std::array<std::uint8_t, 32> sha256(const std::string& data);

// One IPv4 address of one network interface, in the order the system lists them.
struct InterfaceAddress {
  std::string interfaceName;
  bool up = false;
  bool loopback = false;
  bool multicast = false;
  std::uint32_t address = 0;  // host byte order
  std::uint32_t netmask = 0;  // host byte order; 0 when the system gave none
};
std::vector<InterfaceAddress> ipv4InterfaceAddresses();

// Absolute path of the running executable; nullopt (with `error` set) when it cannot be found.
std::optional<std::string> executablePath(std::string* error = nullptr);
// The program path as the process was started (argv[0] on Linux, the module path on Windows).
std::string programPathAsStarted();
long processId();
bool runningAsRoot();

// Reads an environment variable; nullopt when unset.
std::optional<std::string> environment(const char* name);
bool fileExists(const std::string& path);
// True when both paths name the same file (case-insensitive on Windows, exact on Linux,
// after making both absolute and resolving what the system resolves).
bool samePath(const std::string& a, const std::string& b);
// The file-system path of a UTF-8 path text. On Windows a plain narrow text would be read in
// the ANSI code page, which loses letters such as the Polish ones of a user's folder.
std::filesystem::path pathFromUtf8(const std::string& path);
// The file name without its folder.
std::string baseName(const std::string& path);
// Finds an executable on PATH; empty when absent.
std::string findOnPath(const std::string& program);

// Starts a program without waiting for it. False when it could not be started.
bool spawnDetached(const std::string& program, const std::vector<std::string>& arguments);

// Runs a program to its end and captures its standard output. nullopt when it could not be
// started or ended with a non-zero status.
std::optional<std::string> runCapture(const std::string& program,
                                      const std::vector<std::string>& arguments);

// Writes `content` to `path`, creating or truncating it (owner read/write, others read).
bool writeFileReplacing(const std::string& path, const std::string& content, std::string* error);

// Replaces `path` with `content` as one step: the text goes to a temporary file beside it,
// onto the disk, and then takes the place of the old file. A process killed half-way leaves the
// old file (and at worst a stray temporary one), never a half-written one.
bool writeFileAtomically(const std::string& path, const std::string& content, std::string* error);

// The whole content of a file, nullopt (with `error` set) when it cannot be read or is larger
// than `limit` bytes.
std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit,
                                         std::string* error = nullptr);

// KNX Lab's folder in the user's configuration, created when missing: KNXLAB_CONFIG_DIR when
// set, else $XDG_CONFIG_HOME/knxlab or ~/.config/knxlab (Linux) and "KNX Lab" in the roaming
// application data (Windows). nullopt (with `error` set) when there is none to be had.
std::optional<std::string> configFolder(std::string* error = nullptr);
// The system's own choice of that folder, before the override and without creating it.
std::optional<std::string> defaultConfigFolder();

// Forces the file's written content onto the disk.
bool flushToDisk(const std::string& path, std::string* error);

// The browser that shows the page in an application window; empty when none was found.
std::string findBrowser();
// Opens `url` in the default browser (the fallback when no application window could start).
void openInDefaultBrowser(const std::string& url);

// The platform's save-file dialog. Returns the chosen path, or "" when the user cancelled or
// no dialog could be shown. `filter` has the form "Description (*.ext)|*.ext".
std::string saveDialogWithFilter(const std::string& suggestedName, const std::string& filter);

// The PowerShell command text of the Windows save dialog: single quotes in both inputs are
// doubled so they stay inside PowerShell's single-quoted strings.
std::string powershellSaveDialogCommand(const std::string& suggestedName, const std::string& filter);

// Removes leading and trailing white space (what a dialog prints around the chosen path).
std::string trimmed(const std::string& text);

// The Windows pieces that are plain text work, kept apart from the Win32 calls so they can be
// checked on any system.
//
// UTF-8 and UTF-16, the host's texts and the Windows API's. Malformed input (a stray byte, a
// lone surrogate) becomes U+FFFD, as the system's own conversion does.
std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);
// The command line that starts `program` with `arguments`, each quoted so that the C runtime's
// parser (and the browsers' own) splits it back into exactly these arguments.
std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments);
// The places where the application-window browsers are installed, in the order they are tried:
// Edge before Chrome under each of the install folders, the folders in their order; unset or
// empty folders are skipped. `variable` reads the environment.
std::vector<std::string> windowsBrowserCandidates(
    const std::function<std::optional<std::string>(const char*)>& variable);

// The allocator's hold on memory that the process no longer uses. `keepHeapSmall` runs once at
// start, before other threads exist: large blocks then come straight from the system and go
// back to it when freed, whatever sizes were freed before. `returnFreeMemory` hands the free
// pages inside the allocator's heaps back to the system; the HTTP server calls it after requests
// that held large bodies, whose many small parse nodes would otherwise stay resident.
void keepHeapSmall();
void returnFreeMemory();

// Ends the process at once with `status`, without running destructors of other threads.
[[noreturn]] void exitProcess(int status);

}  // namespace platform
