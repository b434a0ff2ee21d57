#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace platform {
namespace {

std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

// `bytes` written through, behind a pointer the optimiser has to assume is read.
std::unique_ptr<char[]> touched(std::size_t bytes) {
  std::unique_ptr<char[]> block(new char[bytes]);
  std::memset(block.get(), 1, bytes);
  // A volatile store the optimiser must keep, so the pages are really written.
  static char* volatile seen;
  seen = block.get();
  (void)seen;
  return block;
}

std::string hex(const std::array<std::uint8_t, 32>& digest) {
  std::string out;
  char two[3];
  for (auto byte : digest) {
    std::snprintf(two, sizeof two, "%02x", byte);
    out += two;
  }
  return out;
}

TEST(Platform, Sha256KnownVectors) {
  EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hex(sha256(std::string(1000000, 'a'))),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Platform, PowershellSaveDialogCommandDoublesSingleQuotes) {
  EXPECT_EQ(powershellSaveDialogCommand("Jan's.mfknx", "Projekt KNX (*.mfknx)|*.mfknx"),
            "Add-Type -AssemblyName System.Windows.Forms; $d=New-Object "
            "System.Windows.Forms.SaveFileDialog; $d.Filter='Projekt KNX (*.mfknx)|*.mfknx'; "
            "$d.FileName='Jan''s.mfknx'; if($d.ShowDialog() -eq "
            "[System.Windows.Forms.DialogResult]::OK){[Console]::Write($d.FileName)}");
}

// A user's folder as Windows names it, with Polish letters and spaces.
const std::string kPolishProject = "C:\\Użytkownicy\\Łukasz Żak\\Pulpit\\lekcja 1.mfknx";

TEST(WindowsText, Utf16OfPolishPathsAndMalformedInput) {
  EXPECT_EQ(utf8ToUtf16(kPolishProject), u"C:\\Użytkownicy\\Łukasz Żak\\Pulpit\\lekcja 1.mfknx");
  EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(kPolishProject)), kPolishProject);
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const std::vector<Case> cases = {
      {"", u""},
      {"zażółć gęślą jaźń ZAŻÓŁĆ", u"zażółć gęślą jaźń ZAŻÓŁĆ"},
      {"\xE2\x82\xAC \xF0\x9F\x93\x81", u"\u20AC \U0001F4C1"},  // 3 bytes; 4 bytes as a surrogate pair
      {"a\xFF" "b", u"a\uFFFDb"},                               // a byte that never starts a letter
      {"\xC5", u"\uFFFD"},                                     // cut off at the end
      {"\xC5x", u"\uFFFDx"},                                   // cut off before an ASCII letter
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                           // overlong '/': no path separator sneaks in
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},                  // a surrogate written as UTF-8
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},         // above U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
  // A lone surrogate from the system (a damaged file name) comes back as U+FFFD.
  EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf16ToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
}

// How the C runtime splits a command line (the rules the quoting has to survive): white space
// separates arguments outside quotes, 2n backslashes before a quote are n backslashes and the
// quote toggles quoting, 2n+1 backslashes before a quote are n backslashes and a literal quote,
// other backslashes are literal.
std::vector<std::string> splitLikeTheRuntime(const std::string& line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument.push_back('"');
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        argument.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) argument.push_back(line[i++]);
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

TEST(WindowsText, CommandLineQuotingSurvivesTheRuntimesSplit) {
  const std::string edge = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
  const std::vector<std::string> window = {
      "--app=http://127.0.0.1:40123/?build=1.7.43-RERUVIVAZ-ODOZE-1743", "--new-window",
      "--no-first-run", "--start-maximized"};
  EXPECT_EQ(windowsCommandLine(edge, window),
            "\"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe\" "
            "--app=http://127.0.0.1:40123/?build=1.7.43-RERUVIVAZ-ODOZE-1743 --new-window "
            "--no-first-run --start-maximized");
  const std::vector<std::string> awkward = {
      "",                                   // an empty argument stays one
      "a b",                                // white space inside
      "tab\there",                          //
      "C:\\Pulpit\\",                       // a folder: trailing backslash before the closing quote
      "C:\\Łukasz Żak\\",                    // the same with spaces and Polish letters
      "say \"hi\"",                          // quotes
      "back\\\"slash",                      // a backslash right before a quote
      "\\\\server\\share",                  // backslashes not before a quote stay as they are
      powershellSaveDialogCommand("Symulacja-KNX-2026-12-31.exe", "Autonomiczna symulacja KNX (*.exe)|*.exe"),
  };
  for (const auto& argument : awkward) {
    const auto split = splitLikeTheRuntime(windowsCommandLine("powershell.exe", {"-Command", argument}));
    ASSERT_EQ(split.size(), 3u) << argument;
    EXPECT_EQ(split[2], argument);
  }
  const auto all = splitLikeTheRuntime(windowsCommandLine(edge, awkward));
  ASSERT_EQ(all.size(), awkward.size() + 1);
  EXPECT_EQ(all[0], edge);
  EXPECT_EQ(std::vector<std::string>(all.begin() + 1, all.end()), awkward);
}

TEST(WindowsText, BrowserCandidatesInTheirOrder) {
  const auto lookup = [](std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
      const auto found = values.find(name);
      if (found == values.end()) return std::nullopt;
      return found->second;
    };
  };
  EXPECT_EQ(windowsBrowserCandidates(lookup({{"ProgramFiles(x86)", "C:\\Program Files (x86)"},
                                             {"ProgramFiles", "C:\\Program Files"},
                                             {"LocalAppData", "C:\\Users\\Łukasz Żak\\AppData\\Local"}})),
            (std::vector<std::string>{
                "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                "C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe",
                "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe",
                "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe",
                "C:\\Users\\Łukasz Żak\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe",
                "C:\\Users\\Łukasz Żak\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe"}));
  // Unset and empty folders are skipped; none at all leaves only the default browser.
  EXPECT_EQ(windowsBrowserCandidates(lookup({{"ProgramFiles(x86)", ""}, {"LocalAppData", "D:\\L"}})),
            (std::vector<std::string>{"D:\\L\\Microsoft\\Edge\\Application\\msedge.exe",
                                      "D:\\L\\Google\\Chrome\\Application\\chrome.exe"}));
  EXPECT_TRUE(windowsBrowserCandidates(lookup({})).empty());
}

TEST(Platform, ProcessesAndFiles) {
  std::uint8_t bytes[32] = {};
  EXPECT_TRUE(cryptoRandom(bytes, sizeof bytes));
  EXPECT_EQ(runCapture("sh", {"-c", "printf 'a b'"}).value_or("?"), "a b");
  EXPECT_FALSE(runCapture("sh", {"-c", "exit 3"}).has_value());
  EXPECT_FALSE(runCapture("/no/such/program", {}).has_value());
  EXPECT_FALSE(spawnDetached("/no/such/program", {}));
  EXPECT_TRUE(spawnDetached("true", {}));
  EXPECT_EQ(trimmed("  \r\n/tmp/x.mfknx\r\n"), "/tmp/x.mfknx");
  EXPECT_EQ(baseName("/home/u/Projekt.mfknx"), "Projekt.mfknx");
  EXPECT_EQ(baseName("C:\\Users\\u\\Projekt.mfknx"), "Projekt.mfknx");
  const auto self = executablePath();
  ASSERT_TRUE(self.has_value());
  EXPECT_TRUE(samePath(*self, *self));
  EXPECT_FALSE(samePath(*self, *self + ".copy"));
}

TEST(Platform, FreedHeapPagesGoBackToTheSystem) {
  keepHeapSmall();
  // 64 MiB of small blocks, then every block freed but one in 64: the free pages between the
  // survivors stay resident until the allocator is asked to give them back.
  constexpr std::size_t kBlock = 1024, kCount = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks(kCount);
  for (auto& block : blocks) block = touched(kBlock);
  const std::size_t full = residentBytes();
  for (std::size_t i = 0; i < kCount; ++i) {
    if (i % 64 != 0) blocks[i].reset();
  }
  returnFreeMemory();
  EXPECT_LT(residentBytes() + 32 * 1024 * 1024, full);

  // A large block is a mapping of its own, also after a larger one was freed (which would
  // otherwise raise the allocator's threshold): freed, it is gone at once.
  touched(16 * 1024 * 1024).reset();
  const std::size_t before = residentBytes();
  auto large = touched(8 * 1024 * 1024);
  const auto above = touched(1024);  // keeps a heap's top from shrinking
  large.reset();
  EXPECT_LT(residentBytes(), before + 4 * 1024 * 1024);
}

}  // namespace
}  // namespace platform
