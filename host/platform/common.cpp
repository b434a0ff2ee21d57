// Platform pieces that read the same on every system.
#include "platform/platform.h"

#include <cstdlib>

namespace platform {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform

namespace platform {
namespace {
std::string doubledQuotes(const std::string& text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out;
}
}  // namespace

std::string powershellSaveDialogCommand(const std::string& suggestedName, const std::string& filter) {
  return "Add-Type -AssemblyName System.Windows.Forms; $d=New-Object "
         "System.Windows.Forms.SaveFileDialog; $d.Filter='" +
         doubledQuotes(filter) + "'; $d.FileName='" + doubledQuotes(suggestedName) +
         "'; if($d.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK)"
         "{[Console]::Write($d.FileName)}";
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\v\f");
  return text.substr(first, last - first + 1);
}

}  // namespace platform
