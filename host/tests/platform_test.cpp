#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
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
