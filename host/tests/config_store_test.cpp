/*
 * Runs the file helpers and ConfigStore against a real temporary folder, checking both the answers
 * and the files left on disk. The store keeps settings.json, recent.json and one file per recovery
 * copy under recovery/. A ConfigStore object stands for one run of the program, so a test imitates
 * a restart by making a second one on the same folder. Some tests write files past the store to
 * see how it reads damaged content.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "api/config_store.h"
#include "platform/platform.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A fresh folder per test, removed afterwards.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/knxlab-store-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  // Full rights come back first, because entries cannot be deleted from a folder that is not
  // writable. The error_code overloads do not throw, so a test that has already removed its folder
  // still ends normally.
  void TearDown() override {
    std::error_code code;
    fs::permissions(folder, fs::perms::owner_all, code);
    fs::remove_all(folder, code);
  }
  void write(const std::string& relative, const std::string& content) {
    fs::create_directories(fs::path(folder + "/" + relative).parent_path());
    std::ofstream(folder + "/" + relative, std::ios::binary) << content;
  }
  std::string read(const std::string& relative) {
    // The limit is 64 MiB. A failed read gives a marker text, so the comparison in the test fails
    // with a readable message.
    return platform::readWholeFile(folder + "/" + relative, 1 << 26).value_or("<unreadable>");
  }
  std::vector<std::string> namesIn(const std::string& relative) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder + "/" + relative)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives names in no fixed order; sorting lets tests compare whole lists
    // and use front() and back().
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string folder;
};

TEST_F(Store, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
  const std::string path = folder + "/settings.json";
  std::string error;
  ASSERT_TRUE(platform::writeFileAtomically(path, "old", &error)) << error;
  ASSERT_TRUE(platform::writeFileAtomically(path, std::string(100000, 'n'), &error)) << error;
  EXPECT_EQ(read("settings.json"), std::string(100000, 'n'));
  // A temporary file left over from either write would appear as a second name.
  EXPECT_EQ(namesIn(""), std::vector<std::string>{"settings.json"});
  // A folder that cannot be written keeps the old file as it was.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // Root is not held back by permission bits, so the write would succeed and these checks would
  // fail.
  if (::geteuid() != 0) {
    EXPECT_FALSE(platform::writeFileAtomically(path, "new", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read("settings.json"), std::string(100000, 'n'));
  }
  fs::permissions(folder, fs::perms::owner_all);
  // Missing parent folders make the write fail; they are not created.
  EXPECT_FALSE(platform::writeFileAtomically(folder + "/no/such/folder/x", "x", &error));
}

TEST_F(Store, ReadWholeFileKeepsToItsLimit) {
  write("a", "12345");
  // The limit is inclusive: five bytes pass with a limit of 5. With 4 the read fails as a whole
  // instead of returning the first four.
  EXPECT_EQ(platform::readWholeFile(folder + "/a", 5).value_or("?"), "12345");
  std::string error;
  EXPECT_FALSE(platform::readWholeFile(folder + "/a", 4, &error).has_value());
  EXPECT_EQ(error, "too large");
  EXPECT_FALSE(platform::readWholeFile(folder + "/missing", 10).has_value());
  EXPECT_FALSE(platform::readWholeFile(folder, 10).has_value());  // a folder is no file
}

TEST_F(Store, ConfigFolderFollowsTheOverrideAndIsCreated) {
  const std::string own = folder + "/deep/er/knxlab";
  ::setenv("KNXLAB_CONFIG_DIR", own.c_str(), 1);
  EXPECT_EQ(platform::configFolder().value_or("?"), own);
  EXPECT_TRUE(fs::is_directory(own));
  // A regular file stands where a parent folder would be needed, so the folder below it cannot be
  // created.
  write("file", "x");
  ::setenv("KNXLAB_CONFIG_DIR", (folder + "/file/below").c_str(), 1);
  std::string error;
  EXPECT_FALSE(platform::configFolder(&error).has_value());
  EXPECT_FALSE(error.empty());
  ::unsetenv("KNXLAB_CONFIG_DIR");

  // The environment belongs to the whole process, so the values are saved here and put back at the
  // end for the tests that follow.
  const auto home = platform::environment("HOME");
  const auto xdg = platform::environment("XDG_CONFIG_HOME");
  ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
  EXPECT_EQ(platform::defaultConfigFolder().value_or("?"), "/x/config/knxlab");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(platform::defaultConfigFolder().value_or("?"), "/home/u/.config/knxlab");
  if (home) ::setenv("HOME", home->c_str(), 1);
  if (xdg) ::setenv("XDG_CONFIG_HOME", xdg->c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(Store, CopiesOfEarlierRunsAreOfferedNewestFirstAndThisRunsAreNot) {
  {
    ConfigStore earlier(folder);
    EXPECT_FALSE(earlier.inheritedCopy().has_value());
    // The members are id, time of change and text. The times are deliberately not in writing
    // order, so the offer of window-b (300) must come from the time and not from the sequence of
    // calls.
    ASSERT_TRUE(earlier.keepCopy({"window-a", 100, R"({"devices":[]})"}, nullptr));
    ASSERT_TRUE(earlier.keepCopy({"window-b", 300, "b"}, nullptr));
    ASSERT_TRUE(earlier.keepCopy({"window-c", 200, "c"}, nullptr));
    // Written in this run: the window is open, or its browser offers it itself.
    EXPECT_FALSE(earlier.inheritedCopy().has_value());
  }
  ConfigStore next(folder);
  auto offered = next.inheritedCopy();
  ASSERT_TRUE(offered.has_value());
  EXPECT_EQ(offered->id, "window-b");
  EXPECT_EQ(offered->changedAt, 300);
  EXPECT_EQ(offered->text, "b");
  next.forgetCopy("window-b");
  EXPECT_EQ(next.inheritedCopy()->id, "window-c");
  // A restored copy goes on being written under its id: it belongs to this run from then on.
  ASSERT_TRUE(next.keepCopy({"window-c", 400, "c2"}, nullptr));
  // window-c now has the latest time, 400, but this run wrote it, which leaves window-a (100). The
  // new store on the next line counts as another run and is offered window-c again.
  EXPECT_EQ(next.inheritedCopy()->id, "window-a");
  EXPECT_EQ(ConfigStore(folder).inheritedCopy()->text, "c2");
}

TEST_F(Store, CopyIdsLimitsAndTheKeptNumber) {
  ConfigStore store(folder);
  std::string error;
  // An id becomes a file name, as the recovery/w0.json paths below show, so separators, dots,
  // non-ASCII letters and 65 characters are refused.
  for (const std::string& bad : std::vector<std::string>{"", "../settings", "a/b", "a.json", std::string(65, 'x'), "zażółć"}) {
    EXPECT_FALSE(store.keepCopy({bad, 1, "x"}, &error)) << bad;
    EXPECT_EQ(error, "invalid_id");
  }
  EXPECT_FALSE(store.keepCopy({"big", 1, std::string(ConfigStore::kCopyLimit + 1, 'x')}, &error));
  EXPECT_EQ(error, "too_large");
  // Refused copies leave no file, not even a partial one.
  EXPECT_EQ(namesIn("recovery"), std::vector<std::string>{});
  store.forgetCopy("../settings");  // nothing outside the folder is touched
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(store.keepCopy({std::string("w").append(std::to_string(i)), i, "x"}, nullptr));
    // File times tell the order; each later than the last whatever the clock's grain, all
    // before the next write.
    fs::last_write_time(folder + "/recovery/w" + std::to_string(i) + ".json",
                        fs::file_time_type::clock::now() - std::chrono::seconds(100 - i));
  }
  const auto kept = namesIn("recovery");
  ASSERT_EQ(kept.size(), ConfigStore::kKeptCopies);
  // Nine were written, and the oldest, w0 to w2, were dropped to make room.
  EXPECT_EQ(kept.front(), "w3.json");
  EXPECT_EQ(kept.back(), "w8.json");
}

TEST_F(Store, DamagedAndStrayFiles) {
  write("recovery/broken.json", "{\"devices\": [");
  write("recovery/other.json", R"({"id":"other","changedAt":"yesterday","text":5})");
  write("recovery/not-a-copy.txt", "x");
  write("recovery/old.json.tmp-1-1", "half");
  // The file was created just now, so it is dated back an hour: age is what separates an abandoned
  // temporary file from one still being written.
  fs::last_write_time(folder + "/recovery/old.json.tmp-1-1",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  write("recovery/new.json.tmp-1-2", "half");  // a writer at work now
  ConfigStore store(folder);
  // What is not a copy is still offered (as its text), so the page can refuse it with its
  // notice; forgotten, it is gone.
  const auto first = store.inheritedCopy();
  ASSERT_TRUE(first.has_value());
  store.forgetCopy(first->id);
  const auto second = store.inheritedCopy();
  ASSERT_TRUE(second.has_value());
  // Which of the two damaged copies comes first is left open; only that both are offered in turn.
  EXPECT_NE(first->id, second->id);
  store.forgetCopy(second->id);
  EXPECT_FALSE(store.inheritedCopy().has_value());
  // The abandoned temporary file is gone, while the fresh one and the file without the .json
  // ending stay.
  EXPECT_EQ(namesIn("recovery"), (std::vector<std::string>{"new.json.tmp-1-2", "not-a-copy.txt"}));
}

TEST_F(Store, SettingsMergeAndRefuseWhatIsNotASetting) {
  ConfigStore store(folder);
  EXPECT_EQ(store.settings(), json::object());
  ASSERT_TRUE(store.storeSettings({{"language", "en"}, {"zoom", 1.5}}, nullptr));
  // Storing merges: language is replaced, grid is added, and zoom, not mentioned here, keeps its
  // value.
  ASSERT_TRUE(store.storeSettings({{"language", "de"}, {"grid", true}}, nullptr));
  EXPECT_EQ(store.settings(), (json{{"language", "de"}, {"zoom", 1.5}, {"grid", true}}));
  // Null removes a setting instead of storing a null.
  ASSERT_TRUE(store.storeSettings({{"zoom", nullptr}}, nullptr));
  EXPECT_EQ(store.settings(), (json{{"language", "de"}, {"grid", true}}));

  // A change must be an object with names that are neither empty nor 65 characters long, and with
  // plain values, so nested objects, arrays and over-long strings are refused.
  const json refused[] = {
      json::array({"en"}),
      "en",
      {{"language", {{"nested", 1}}}},
      {{"language", json::array()}},
      {{"language", std::string(ConfigStore::kSettingLimit + 1, 'x')}},
      {{std::string(65, 'k'), 1}},
      {{"", 1}},
  };
  for (const auto& bad : refused) {
    std::string error;
    EXPECT_FALSE(store.storeSettings(bad, &error)) << bad.dump();
    EXPECT_EQ(error, "invalid_settings");
  }
  json many = json::object();
  // The <= makes one setting more than allowed. Each is valid by itself, so the error is too_large
  // and not invalid_settings.
  for (std::size_t i = 0; i <= ConfigStore::kSettingCount; ++i) many[std::string("k").append(std::to_string(i))] = 1;
  std::string error;
  EXPECT_FALSE(store.storeSettings(many, &error));
  EXPECT_EQ(error, "too_large");
  EXPECT_EQ(store.settings(), (json{{"language", "de"}, {"grid", true}}));  // nothing lost

  // A damaged file reads as no settings, and members no store would write are left out.
  write("settings.json", "{\"language\": ");
  // The same store object sees the damage at once, so its settings must come from the file and not
  // from memory.
  EXPECT_EQ(store.settings(), json::object());
  write("settings.json", R"({"language":"es","deep":{"a":1}})");
  EXPECT_EQ(store.settings(), (json{{"language", "es"}}));
  // Without its folder the store refuses to write and keeps answering.
  fs::remove_all(folder);
  EXPECT_FALSE(store.storeSettings({{"language", "pl"}}, &error));
  EXPECT_EQ(error, "write_failed");
  EXPECT_EQ(store.settings(), json::object());
}

TEST_F(Store, RecentFilesNewestFirstWithoutRepeatsAndAtMostEight) {
  ConfigStore store(folder);
  EXPECT_TRUE(store.recent().empty());
  EXPECT_FALSE(store.recentAt(0).has_value());
  fs::create_directories(folder + "/p");
  // Ten paths go in and the last eight stay, 9 down to 2. The files themselves do not exist;
  // remembering a path does not require them.
  for (int i = 0; i < 10; ++i) store.rememberRecent(folder + "/p/" + std::to_string(i) + ".mfknx");
  auto files = store.recent();
  ASSERT_EQ(files.size(), ConfigStore::kRecentLimit);
  EXPECT_EQ(files.front(), folder + "/p/9.mfknx");
  EXPECT_EQ(files.back(), folder + "/p/2.mfknx");
  // The same file under another spelling of its path moves up instead of repeating.
  store.rememberRecent(folder + "/p/../p/5.mfknx");
  files = store.recent();
  ASSERT_EQ(files.size(), ConfigStore::kRecentLimit);
  // The entry takes the newest spelling. The order is now 5, 9, 8, 7, 6, 4, 3, 2, so index 1 holds
  // 9, and after 9 is forgotten it holds 8.
  EXPECT_EQ(files.front(), folder + "/p/../p/5.mfknx");
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const std::string& f) { return f.ends_with("/5.mfknx"); }),
            1);
  EXPECT_EQ(store.recentAt(1).value_or("?"), folder + "/p/9.mfknx");
  EXPECT_FALSE(store.recentAt(ConfigStore::kRecentLimit).has_value());
  store.forgetRecent(folder + "/p/9.mfknx");
  EXPECT_EQ(store.recent().size(), ConfigStore::kRecentLimit - 1);
  EXPECT_EQ(store.recentAt(1).value_or("?"), folder + "/p/8.mfknx");
  EXPECT_EQ(ConfigStore(folder).recent(), store.recent());  // kept for the next run

  // These are cut-off JSON, a "files" member that is no list, and a top level that is no object;
  // each reads as an empty list.
  for (const char* damaged : {"[", R"({"files":"a"})", R"([1,2])"}) {
    write("recent.json", damaged);
    EXPECT_TRUE(store.recent().empty()) << damaged;
  }
  // Unusable entries are skipped one by one, and the remaining paths keep their order.
  write("recent.json", R"({"files":["/a.mfknx",7,"","/b.mfknx"]})");
  EXPECT_EQ(store.recent(), (std::vector<std::string>{"/a.mfknx", "/b.mfknx"}));
}

}  // namespace
}  // namespace host
