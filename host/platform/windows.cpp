// Windows implementation of the OS seams (Win32, built with mingw-w64).
#include "platform/platform.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>
#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwctype>

namespace platform {
namespace {

// wchar_t is UTF-16 on Windows.
std::wstring widen(const std::string& text) {
  // The units are copied one by one because char16_t and wchar_t are distinct types, even though
  // both are 16 bits wide here.
  const std::u16string wide = utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

// The way back from widen, for the texts that wide Win32 calls hand out. A lone surrogate in a
// file name becomes U+FFFD, so such a name does not survive a round trip.
std::string narrow(const std::wstring& wide) {
  return utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// Turns a Win32 error code into readable UTF-8 text. Callers must fetch GetLastError before any
// further system call, such as CloseHandle, can change it.
std::string systemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the pointer
  // argument, hence the cast of a pointer to a pointer. The block belongs to this function and
  // goes back through LocalFree.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // A code the system has no text for still gives a message, for example "error 12345". System
  // texts usually end in a line break, which the loop below cuts off.
  std::wstring message = n ? std::wstring(buffer, n) : L"error " + std::to_wstring(code);
  if (buffer) LocalFree(buffer);
  while (!message.empty() && std::iswspace(message.back())) message.pop_back();
  return narrow(message);
}

std::wstring commandLine(const std::string& program, const std::vector<std::string>& arguments) {
  return widen(windowsCommandLine(program, arguments));
}

// Makes a path absolute by working on its text and the current folder, so the file need not exist.
// When the system refuses the path, it comes back as it was given.
std::wstring fullPath(const std::string& path) {
  const std::wstring wide = widen(path);
  // Called without a buffer, the function returns the size needed including the closing null; the
  // second call returns the length without it. For C:\a that is 5 and then 4, and the resize drops
  // the spare character.
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(written);
  return full;
}

}  // namespace

bool cryptoRandom(std::uint8_t* out, std::size_t length) {
  // The null algorithm handle is allowed only together with the flag that selects the system's
  // preferred generator. Status 0 means success.
  return BCryptGenRandom(nullptr, out, ULONG(length), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

std::array<std::uint8_t, 32> sha256(const std::string& data) {
  std::array<std::uint8_t, 32> digest{};
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
    return digest;
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
    // The hashing call takes a pointer to non-const bytes but only reads its input, so the cast
    // does not expose the caller's string to change.
    BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                   ULONG(data.size()), 0);
    BCryptFinishHash(hash, digest.data(), ULONG(digest.size()), 0);
    BCryptDestroyHash(hash);
  }
  // The provider is closed last, after the hash object that was created from it.
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return digest;
}

std::vector<InterfaceAddress> ipv4InterfaceAddresses() {
  std::vector<InterfaceAddress> result;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG status = ERROR_BUFFER_OVERFLOW;
  // On overflow the call writes the size it needs into `size`, and the next round grows the buffer
  // to that. Adapters can appear between two calls, so one retry might not do; after four rounds
  // the function gives up and returns an empty list.
  for (int attempt = 0; attempt < 4 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    status = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                  &size);
  }
  if (status != NO_ERROR) return result;
  // The adapter records, their address lists and the names all lie inside `buffer`, linked by
  // pointers. What is kept must be copied into `result` before the buffer goes.
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
       adapter = adapter->Next) {
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (address == nullptr || address->sa_family != AF_INET) continue;
      InterfaceAddress item;
      item.interfaceName = narrow(adapter->FriendlyName ? adapter->FriendlyName : L"");
      item.up = adapter->OperStatus == IfOperStatusUp;
      item.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
      // The system reports the lack of multicast, so the flag is turned round here.
      item.multicast = (adapter->Flags & IP_ADAPTER_NO_MULTICAST) == 0;
      item.address = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
      ULONG mask = 0;
      if (ConvertLengthToIpv4Mask(unicast->OnLinkPrefixLength, &mask) == NO_ERROR) {
        item.netmask = ntohl(mask);
      }
      result.push_back(std::move(item));
    }
  }
  return result;
}

std::optional<std::string> executablePath(std::string* error) {
  // 32768 characters cover the longest path that Windows' extended form allows, so no growing loop
  // is needed.
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
  // A return value equal to the buffer size means that the path was cut off, so it counts as a
  // failure just like 0.
  if (n == 0 || n >= buffer.size()) {
    if (error) *error = systemMessage(GetLastError());
    return std::nullopt;
  }
  buffer.resize(n);
  return narrow(buffer);
}

std::string programPathAsStarted() { return executablePath().value_or(""); }

long processId() { return long(GetCurrentProcessId()); }

bool runningAsRoot() { return false; }

// The wide environment: the narrow one is in the ANSI code page, which cannot hold every
// letter of a user's folder name (C:\\Users\\Łukasz).
std::optional<std::string> environment(const char* name) {
  // The first call asks for the size including the closing null, the second for the value: "abc"
  // needs 4 and writes 3. A variable set to nothing therefore yields an empty string, not nullopt.
  const std::wstring wideName = widen(name);
  const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(needed, L'\0');
  const DWORD written = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
  // If the variable grew between the two calls, the second returns the larger size it now needs
  // instead of a length. The value is then given as empty rather than as a buffer of nulls.
  value.resize(written < needed ? written : 0);
  return narrow(value);
}

bool fileExists(const std::string& path) {
  // Folders have attributes too, so a folder's path also counts as existing.
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool samePath(const std::string& a, const std::string& b) {
  // The ordinal comparison ignores case by the system's own table, independent of the user's
  // language; -1 tells it that the strings end at their null.
  return CompareStringOrdinal(fullPath(a).c_str(), -1, fullPath(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::string findOnPath(const std::string& program) {
  wchar_t found[MAX_PATH];
  // The extension .exe is added only when the name has none. A result that does not fit gives a
  // count of MAX_PATH or more, which is treated as not found.
  const DWORD n = SearchPathW(nullptr, widen(program).c_str(), L".exe", MAX_PATH, found, nullptr);
  return n > 0 && n < MAX_PATH ? narrow(std::wstring(found, n)) : std::string();
}

bool spawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
  // CreateProcessW may write into the command line, so it gets a mutable string and not a
  // constant.
  std::wstring line = commandLine(program, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const std::wstring application = widen(program);
  // A full path is started as it is; a bare name ("rundll32") is searched for by the system.
  const bool hasFolder = program.find_first_of("\\/") != std::string::npos;
  if (!CreateProcessW(hasFolder ? application.c_str() : nullptr, line.data(), nullptr, nullptr,
                      FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  // Closing the handles does not end the program; it only gives up this process's hold on it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::optional<std::string> runCapture(const std::string& program,
                                      const std::vector<std::string>& arguments) {
  // The child can write into the pipe only if it inherits the handle, so both ends are created
  // inheritable and the read end is taken out again below.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return std::nullopt;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::wstring line = commandLine(program, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return std::nullopt;
  }
  // The parent must give up its copy of the write end. Otherwise ReadFile would never see the end
  // of the pipe, and the loop below would hang after the child has finished.
  CloseHandle(writeEnd);
  std::string captured;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) captured.append(buffer, n);
  CloseHandle(readEnd);
  // The wait comes after the reading: a child that fills the pipe blocks until someone reads, so
  // waiting first could leave both sides stuck.
  WaitForSingleObject(process.hProcess, INFINITE);
  // Starts as a failure, so a status that cannot be read is not taken for success.
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (exitCode != 0) return std::nullopt;
  return captured;
}

bool writeFileReplacing(const std::string& path, const std::string& content, std::string* error) {
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = systemMessage(GetLastError());
    return false;
  }
  std::size_t written = 0;
  while (written < content.size()) {
    DWORD chunk = 0;
    // WriteFile counts in 32 bits, so large content goes out in pieces of at most 1 GiB, and the
    // loop goes on from what was really written.
    const DWORD want = DWORD(std::min<std::size_t>(content.size() - written, 1u << 30));
    if (!WriteFile(file, content.data() + written, want, &chunk, nullptr) || chunk == 0) {
      if (error) *error = systemMessage(GetLastError());
      CloseHandle(file);
      return false;
    }
    written += chunk;
  }
  CloseHandle(file);
  return true;
}

bool writeFileAtomically(const std::string& path, const std::string& content, std::string* error) {
  static std::atomic<unsigned> counter{0};
  const std::wstring target = widen(path);
  // The process id keeps two processes apart and the counter two calls within one, so concurrent
  // writers of the same target do not share a temporary file. CREATE_NEW refuses a name that
  // already exists.
  const std::wstring temporary = target + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(counter++);
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = systemMessage(GetLastError());
    return false;
  }
  std::size_t written = 0;
  bool ok = true;
  while (ok && written < content.size()) {
    DWORD chunk = 0;
    const DWORD want = DWORD(std::min<std::size_t>(content.size() - written, 1u << 30));
    ok = WriteFile(file, content.data() + written, want, &chunk, nullptr) && chunk > 0;
    written += chunk;
  }
  // The content must be on the disk before the rename. The error code is saved next, because
  // CloseHandle may replace it, and the file must be closed before it can be moved.
  ok = ok && FlushFileBuffers(file);
  DWORD failure = ok ? 0 : GetLastError();
  CloseHandle(file);
  if (ok && !MoveFileExW(temporary.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    failure = GetLastError();
  }
  if (!ok) {
    if (error) *error = systemMessage(failure);
    DeleteFileW(temporary.c_str());
  }
  return ok;
}

std::optional<std::string> defaultConfigFolder() {
  PWSTR known = nullptr;
  std::optional<std::string> roaming;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &known))) {
    roaming = narrow(known);
  }
  // The system wants this memory freed whether or not the call succeeded; a null pointer is
  // allowed.
  CoTaskMemFree(known);
  // The APPDATA variable is the fallback when the known-folder call fails or gives nothing.
  if (!roaming || roaming->empty()) roaming = environment("APPDATA");
  if (!roaming || roaming->empty()) return std::nullopt;
  return *roaming + "\\KNX Lab";
}

bool flushToDisk(const std::string& path, std::string* error) {
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool ok = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
  // The message is taken before CloseHandle, which could change the last error.
  if (!ok && error) *error = systemMessage(GetLastError());
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return ok;
}

std::string findBrowser() {
  for (const auto& candidate : windowsBrowserCandidates(environment)) {
    if (fileExists(candidate)) return candidate;
  }
  return {};
}

void openInDefaultBrowser(const std::string& url) {
  // The bare name has no folder, so spawnDetached leaves the search for it to the system.
  spawnDetached("rundll32", {"url.dll,FileProtocolHandler", url});
}

std::string saveDialogWithFilter(const std::string& suggestedName, const std::string& filter) {
  // Windows dialogs need a single-threaded apartment, which -STA provides. A PowerShell that fails
  // to start or ends with an error gives the same empty text as a cancelled dialog.
  const auto output = runCapture(
      "powershell.exe",
      {"-NoProfile", "-STA", "-Command", powershellSaveDialogCommand(suggestedName, filter)});
  if (!output) return {};
  return trimmed(*output);
}

// The Windows heap gives blocks above its own threshold their own virtual allocation and frees
// them whole, so there is nothing to set at start.
void keepHeapSmall() {}

// Decommits the free pages of the C runtime's heap.
void returnFreeMemory() { _heapmin(); }

void exitProcess(int status) {
  // ExitProcess does not return to the C++ code, so buffered output is pushed out first.
  std::fflush(stdout);
  std::fflush(stderr);
  ExitProcess(UINT(status));
}

}  // namespace platform
