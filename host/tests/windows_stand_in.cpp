// Stands in, under Wine, for the programs the host starts on Windows: copied as msedge.exe it is
// the browser, as powershell.exe the save dialog. It writes the arguments it got, as the C
// runtime split the command line, to NAME.args beside itself (UTF-8, one per line), then prints
// the content of NAME.choice: the path the user chose, or nothing (Cancel) when there is none.
#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace {

std::string utf8(const wchar_t* text) {
  const std::wstring wide(text);
  return platform::utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

std::string readAll(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string content;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) content.append(buffer, n);
  CloseHandle(file);
  return content;
}

bool writeAll(const std::wstring& path, const std::string& content) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  const bool ok = WriteFile(file, content.data(), DWORD(content.size()), &n, nullptr) &&
                  n == content.size();
  CloseHandle(file);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t self[32768];
  const DWORD length = GetModuleFileNameW(nullptr, self, 32768);
  if (length == 0 || length >= 32768) return 2;
  const std::wstring base(self, length);

  std::string arguments;
  for (int i = 1; i < argc; ++i) arguments += utf8(argv[i]) + "\n";
  // Written whole, then renamed, so a test that waits for the file never reads half of it.
  const std::wstring written = base + L".args";
  if (!writeAll(written + L".tmp", arguments)) return 3;
  if (!MoveFileExW((written + L".tmp").c_str(), written.c_str(), MOVEFILE_REPLACE_EXISTING)) return 4;

  const std::string choice = readAll(base + L".choice");
  DWORD n = 0;
  if (!choice.empty()) {
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), choice.data(), DWORD(choice.size()), &n, nullptr);
  }
  return 0;
}
