/*
 * Checks how a project is carried behind a program's own bytes, and the functions that write and
 * read it. Such a file holds the program, the project text, eight length bytes and the magic text,
 * in that order. The reading test builds files by hand and damages them in different places. The
 * others compare a finished export byte for byte and check what refused exports return.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "autonomous/trailer.h"

namespace host {
namespace {

namespace fs = std::filesystem;

class TrailerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("knxlab-trailer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const auto path = folder_ / name;
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // caller gets its path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Lowest byte first: 7 gives 07 and seven zero bytes, -5 gives FB and seven FF. Casting to
  // unsigned before the shift keeps the two's complement bits of a negative length.
  static std::string lengthBytes(std::int64_t n) {
    std::string out;
    for (int i = 0; i < 8; ++i) out.push_back(char((std::uint64_t(n) >> (8 * i)) & 0xFF));
    return out;
  }

  fs::path folder_;
};

TEST_F(TrailerFiles, ReadsOnlyIntactTrailers) {
  const std::string program = std::string(64, 'P');
  const std::string project = R"({"devices":[]})";
  const std::string magic(kAutonomousMagic);
  struct Case {
    const char* name;
    std::string bytes;
    bool accepted;
  };
  // 67108865 is 64 MiB plus one byte. In "longer than the file" no program stands in front, so 15
  // bytes are claimed where 14 exist. "not JSON" has its correct length, 9, and fails on content.
  const Case cases[] = {
      {"valid", program + project + lengthBytes(std::int64_t(project.size())) + magic, true},
      {"valid without program", project + lengthBytes(std::int64_t(project.size())) + magic, true},
      {"zero length", program + lengthBytes(0) + magic, false},
      {"over 64 MiB", program + project + lengthBytes(67108865) + magic, false},
      {"longer than the file", project + lengthBytes(std::int64_t(project.size()) + 1) + magic,
       false},
      {"negative length", program + project + lengthBytes(-5) + magic, false},
      {"bad magic", program + project + lengthBytes(std::int64_t(project.size())) +
                        "MFKNX-AUTONOMOUS-V2", false},
      {"not JSON", program + "{not json" + lengthBytes(9) + magic, false},
      {"only a trailer", lengthBytes(0) + magic, false},
      {"empty file", "", false},
  };
  for (const auto& c : cases) {
    const auto payload = readAutonomousPayload(write("case.exe", c.bytes));
    EXPECT_EQ(payload.has_value(), c.accepted) << c.name;
    // EXPECT_EQ does not stop the test, so payload is checked again before it is dereferenced.
    if (c.accepted && payload) {
      EXPECT_EQ(*payload, project) << c.name;
    }
  }
  EXPECT_FALSE(readAutonomousPayload((folder_ / "missing.exe").string()).has_value());
}

TEST_F(TrailerFiles, WritesCopyPayloadAndTrailerAndReplacesAnEarlierExport) {
  const std::string program = "MZ" + std::string(1000, '\x01');
  const std::string source = write("knxlab.exe", program);
  const std::string destination = (folder_ / "Symulacja.exe").string();

  // The first payload has 31 bytes and the second 7, so leftovers of the longer export would show
  // in the exact comparison below.
  EXPECT_EQ(writeAutonomousExecutable(source, destination, R"({"first":true,"long":"xxxxxxx"})"),
            "");
  EXPECT_EQ(writeAutonomousExecutable(source, destination, R"({"b":2})"), "");
  const std::string written = read(destination);
  EXPECT_EQ(written, program + R"({"b":2})" + lengthBytes(7) + std::string(kAutonomousMagic));
  EXPECT_EQ(readAutonomousPayload(destination).value_or(""), R"({"b":2})");
  EXPECT_NE(fs::status(destination).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(TrailerFiles, RefusesToOverwriteTheRunningExecutable) {
  const std::string source = write("knxlab.exe", "program");
  EXPECT_EQ(writeAutonomousExecutable(source, source, "{}"), "destination_is_running_executable");
  // An extra "." in the path names the same file, which comparing the two strings would miss.
  EXPECT_EQ(writeAutonomousExecutable(source, (folder_ / "." / "knxlab.exe").string(), "{}"),
            "destination_is_running_executable");
  EXPECT_EQ(read(source), "program");
}

TEST_F(TrailerFiles, ReportsUnwritableDestinationsAndLeavesNothingBehind) {
  const std::string source = write("knxlab.exe", "program");
  const std::string destination = (folder_ / "no-such-folder" / "out.exe").string();
  EXPECT_NE(writeAutonomousExecutable(source, destination, "{}"), "");
  EXPECT_FALSE(fs::exists(destination));
  // Here the destination folder exists and the source is what is missing.
  EXPECT_NE(writeAutonomousExecutable((folder_ / "missing").string(),
                                      (folder_ / "out.exe").string(), "{}"),
            "");
}

}  // namespace
}  // namespace host
