#include <gtest/gtest.h>

#include <cstdio>

#include "platform/platform.h"

namespace platform {
namespace {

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

}  // namespace
}  // namespace platform
