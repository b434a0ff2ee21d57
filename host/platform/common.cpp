// Platform pieces that read the same on every system.
#include "platform/platform.h"

#include <fstream>
#include <system_error>

namespace platform {

// A path built from char8_t text is read as UTF-8 on every system; on Windows a plain std::string
// would be read in the active code page.
std::filesystem::path pathFromUtf8(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string baseName(const std::string& path) {
  // Accepts both separators on every system, so "C:\tmp\a.json" gives "a.json". A path that ends
  // in a separator gives an empty name.
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit,
                                         std::string* error) {
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
  };
  const auto fsPath = pathFromUtf8(path);
  std::error_code code;
  if (!std::filesystem::is_regular_file(fsPath, code)) {
    // A folder exists without an error code, hence the text of its own.
    return fail(code ? code.message() : "not a file");
  }
  const auto size = std::filesystem::file_size(fsPath, code);
  if (code) return fail(code.message());
  // Tested before the buffer is allocated, so the limit also bounds memory. A file of exactly the
  // limit is accepted, and an empty file gives an empty string, not nullopt.
  if (size > limit) return fail("too large");
  std::ifstream in(fsPath, std::ios::binary);
  if (!in) return fail("cannot be opened");
  std::string content(std::size_t(size), '\0');
  in.read(content.data(), std::streamsize(content.size()));
  // A file that grew or shrank while it was read counts as unreadable, not as what was seen.
  if (std::size_t(in.gcount()) != content.size() || in.peek() != std::ifstream::traits_type::eof()) {
    return fail("changed while it was read");
  }
  return content;
}

std::optional<std::string> configFolder(std::string* error) {
  // The variable wins over the system's default folder; set but empty, it counts as unset.
  const auto chosen = [] () -> std::optional<std::string> {
    if (auto own = environment("KNXLAB_CONFIG_DIR"); own && !own->empty()) return own;
    return defaultConfigFolder();
  }();
  if (!chosen) {
    if (error) *error = "no configuration folder";
    return std::nullopt;
  }
  std::error_code code;
  // The return value is ignored because it is false for a folder that already exists; only the
  // error code and the check below decide.
  std::filesystem::create_directories(pathFromUtf8(*chosen), code);
  if (code || !std::filesystem::is_directory(pathFromUtf8(*chosen), code)) {
    if (error) *error = *chosen + ": " + (code ? code.message() : "not a folder");
    return std::nullopt;
  }
  return chosen;
}

}  // namespace platform

namespace platform {
namespace {
std::string doubledQuotes(const std::string& text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    // Inside a single-quoted PowerShell string two quotes stand for one, so O'Neil is written as
    // O''Neil and cannot end the string early.
    if (c == '\'') out.push_back('\'');
  }
  return out;
}
}  // namespace

std::string powershellSaveDialogCommand(const std::string& suggestedName, const std::string& filter) {
  // The chosen path is printed only after OK, so a cancelled dialog leaves the output empty.
  return "Add-Type -AssemblyName System.Windows.Forms; $d=New-Object "
         "System.Windows.Forms.SaveFileDialog; $d.Filter='" +
         doubledQuotes(filter) + "'; $d.FileName='" + doubledQuotes(suggestedName) +
         "'; if($d.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK)"
         "{[Console]::Write($d.FileName)}";
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  // Text of white space alone ends here; substr would throw if it were given npos as its start.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\v\f");
  return text.substr(first, last - first + 1);
}

}  // namespace platform

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out.push_back(char16_t(code));
  } else {
    // Splits the 20 bits left after the subtraction into two halves of ten: U+1F600 leaves 0xF600,
    // which gives D83D and DE00.
    code -= 0x10000;
    out.push_back(char16_t(0xD800 + (code >> 10)));
    out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
  }
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(char(code));
  } else if (code < 0x800) {
    out.push_back(char(0xC0 | (code >> 6)));
    out.push_back(char(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
    out.push_back(char(0xE0 | (code >> 12)));
    out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(char(0x80 | (code & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (code >> 18)));
    out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(char(0x80 | (code & 0x3F)));
  }
}

// Quotes one argument the way the C runtime's command-line parser reads it back: backslashes
// are literal except before a quote, so those before a quote (or the closing one) are doubled.
std::string quoteArgument(const std::string& argument) {
  // An empty argument needs its quotes, or it would vanish from the command line. Backslashes
  // alone need none, so plain Windows paths pass through unchanged.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows whether they must be doubled. For
    // a\"b the one backslash becomes two, plus one that escapes the quote: a\\\"b.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // Without the doubling, a folder ending in a backslash would escape the closing quote.
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

}  // namespace

std::u16string utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto byte = [&](std::size_t i) { return std::uint8_t(text[i]); };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) {
      out.push_back(char16_t(lead));
      ++i;
      continue;
    }
    // Length and the allowed range of the second byte, which rules out overlong forms,
    // surrogates and code points above U+10FFFF.
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    char32_t code = 0;
    // C0, C1, F5 and above, and stray continuation bytes match no branch, so length stays 0 and
    // each gives one replacement.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0) {
      out.push_back(char16_t(kReplacement));
      ++i;
      continue;
    }
    // A broken sequence becomes one replacement; decoding goes on at the byte that broke it.
    std::size_t taken = 1;
    // Also stops at the end of the text: a final E2 82 gives one replacement for both bytes. As
    // taken starts at 1, each round moves forward.
    for (; taken < length && i + taken < text.size(); ++taken) {
      const std::uint8_t next = byte(i + taken);
      const bool fits = taken == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
      if (!fits) break;
      code = (code << 6) | (next & 0x3F);
    }
    appendUtf16(out, taken == length ? code : kReplacement);
    i += taken;
  }
  return out;
}

std::string utf16ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate counts only together with a low one right after it; the extra ++i skips
    // that second unit. A surrogate on its own falls to the next branch.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      const char32_t high = char32_t(unit) - 0xD800, low = char32_t(text[i + 1]) - 0xDC00;
      appendUtf8(out, 0x10000 + (high << 10) + low);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  // A Windows process receives its arguments as one string, so each is quoted separately to
  // survive being split again.
  std::string line = quoteArgument(program);
  for (const auto& argument : arguments) {
    line.push_back(' ');
    line += quoteArgument(argument);
  }
  return line;
}

std::vector<std::string> windowsBrowserCandidates(
    const std::function<std::optional<std::string>(const char*)>& variable) {
  std::vector<std::string> candidates;
  // The order is the preference: folder by folder, Edge before Chrome in each. Whether a candidate
  // exists is not tested here.
  for (const char* folderVariable : {"ProgramFiles(x86)", "ProgramFiles", "LocalAppData"}) {
    const auto folder = variable(folderVariable);
    if (!folder || folder->empty()) continue;
    for (const char* relative : {"Microsoft\\Edge\\Application\\msedge.exe",
                                 "Google\\Chrome\\Application\\chrome.exe"}) {
      candidates.push_back(*folder + "\\" + relative);
    }
  }
  return candidates;
}

}  // namespace platform
