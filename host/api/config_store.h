// What the host keeps for the page between runs, in the user's configuration folder. The page
// is served from a new loopback port at every start, so the browser's own storage of an earlier
// run is out of its reach; this store is not. It holds:
//   recovery/<id>.json  the unsaved project of a window, one file per project id;
//   settings.json       the page's small settings (the language);
//   recent.json         the project files saved last, newest first.
// Every file is replaced as one step, so a killed host leaves the old content or the new one.
// A damaged file reads as empty and is replaced at the next change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace host {

struct RecoveryCopy {
  std::string id;              // the project id of the window that wrote it
  std::int64_t changedAt = 0;  // ms since 1970
  std::string text;            // the board's editable snapshot as JSON text
};

class ConfigStore {
 public:
  static constexpr std::size_t kRecentLimit = 8;
  // Copies of other windows or older crashes kept besides the newest.
  static constexpr std::size_t kKeptCopies = 6;
  static constexpr std::size_t kCopyLimit = 32 * 1024 * 1024;
  static constexpr std::size_t kIdLimit = 64;
  static constexpr std::size_t kSettingsLimit = 16 * 1024;
  static constexpr std::size_t kSettingLimit = 256;  // one text value
  static constexpr std::size_t kSettingCount = 32;

  // `folder` exists (platform::configFolder made it). Notes which copies earlier runs left.
  explicit ConfigStore(std::string folder);

  const std::string& folder() const { return folder_; }

  // A project id is a short name of letters, digits, '-' and '_' (it names a file).
  static bool validId(const std::string& id);

  // Stores the window's copy; false with `error` set when the id is not one or the disk
  // refused. Beyond kKeptCopies the oldest copies go.
  bool keepCopy(const RecoveryCopy& copy, std::string* error);
  // The newest copy left by an earlier run that no window of this run has written since: what
  // a starting page may offer back. A copy of this run belongs to a window that is open or was
  // reopened in the same browser, whose own storage offers it.
  std::optional<RecoveryCopy> inheritedCopy() const;
  void forgetCopy(const std::string& id);

  // The settings object; members are texts, numbers or true/false.
  nlohmann::json settings() const;
  // Merges `changes` into the settings (a null member removes it). False with `error` set,
  // changing nothing, when `changes` is not an object of such members within the limits.
  bool storeSettings(const nlohmann::json& changes, std::string* error);

  // The remembered files, newest first.
  std::vector<std::string> recent() const;
  // Puts `path` first; the same file named before moves up instead of repeating.
  bool rememberRecent(const std::string& path, std::string* error = nullptr);
  std::optional<std::string> recentAt(std::size_t index) const;
  // Drops `path` (a file that could not be read any more).
  void forgetRecent(const std::string& path);

 private:
  std::string copyPath(const std::string& id) const;
  std::vector<RecoveryCopy> readCopies() const;  // lock held
  std::vector<std::string> readRecent() const;   // lock held
  bool writeRecent(const std::vector<std::string>& files, std::string* error);  // lock held
  nlohmann::json readSettings() const;           // lock held

  mutable std::mutex lock_;
  std::string folder_;
  std::set<std::string> inherited_;
};

}  // namespace host
