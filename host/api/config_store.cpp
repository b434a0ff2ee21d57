/*
 * Keeps recovery copies, settings and the recent list as JSON files, with one mutex serialising
 * access to them. Settings and the recent list are not cached: each call reads the file again, and
 * a change is a read, edit and atomic write under a single lock hold. The only state in memory
 * besides the folder is the set of inherited copy ids, which the constructor fills from the
 * recovery folder and which shrinks as copies are rewritten, forgotten or pruned. Public methods
 * take the lock and the private read and write helpers rely on it, because the mutex is not
 * recursive.
 */
#include "api/config_store.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kRecoveryFolder = "recovery";
constexpr const char* kSettingsFile = "settings.json";
constexpr const char* kRecentFile = "recent.json";
constexpr const char* kCopySuffix = ".json";
// A temporary file this old was left by a writer that died; a live one is renamed within moments.
constexpr auto kStrayAge = std::chrono::minutes(10);

// Copying by iterator works whether u8string() yields std::string (C++17) or std::u8string
// (C++20).
std::string utf8Of(const fs::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the tail.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Unreadable and malformed files both give nullopt; parsing runs with exceptions off and reports
// failure as a discarded value.
std::optional<json> readJson(const std::string& path, std::size_t limit) {
  const auto text = platform::readWholeFile(path, limit);
  if (!text) return std::nullopt;
  json parsed = json::parse(*text, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// Types are checked before get<>(), which would throw on a mismatch. A changedAt with a fraction,
// such as 5.0, is refused.
std::optional<RecoveryCopy> copyFrom(const json& document) {
  if (!document.is_object()) return std::nullopt;
  const auto id = document.find("id");
  const auto changedAt = document.find("changedAt");
  const auto text = document.find("text");
  if (id == document.end() || !id->is_string() || changedAt == document.end() ||
      !changedAt->is_number_integer() || text == document.end() || !text->is_string()) {
    return std::nullopt;
  }
  return RecoveryCopy{id->get<std::string>(), changedAt->get<std::int64_t>(), text->get<std::string>()};
}

// Removes the temporary files of writers that died half-way.
void removeStrays(const fs::path& folder) {
  std::error_code code;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
    const std::string name = utf8Of(it->path().filename());
    if (name.find(".tmp-") == std::string::npos) continue;
    // A separate error code, since the loop stops on `code`: one file that vanishes or refuses
    // must not end the walk.
    std::error_code timeCode;
    const auto written = fs::last_write_time(it->path(), timeCode);
    if (!timeCode && now - written > kStrayAge) fs::remove(it->path(), timeCode);
  }
}

// Null is refused here, as are arrays and objects; storeSettings lets null through itself because
// there it means removal. The text limit counts bytes, not characters.
bool validSetting(const json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().size() <= ConfigStore::kSettingLimit;
  return value.is_boolean() || value.is_number();
}

}  // namespace

ConfigStore::ConfigStore(std::string folder) : folder_(std::move(folder)) {
  std::error_code code;
  const fs::path copies = platform::pathFromUtf8(folder_ + "/" + kRecoveryFolder);
  fs::create_directories(copies, code);
  removeStrays(platform::pathFromUtf8(folder_));
  removeStrays(copies);
  for (fs::directory_iterator it(copies, code), end; !code && it != end; it.increment(code)) {
    const std::string name = utf8Of(it->path().filename());
    if (!endsWith(name, kCopySuffix)) continue;
    const std::string id = name.substr(0, name.size() - std::string(kCopySuffix).size());
    // Only valid ids enter the set, so inheritedCopy can build paths from them unchecked. A file
    // "a.b.json" gives "a.b", which is skipped because of the dot.
    if (validId(id)) inherited_.insert(id);
  }
}

// Without '/', '\' or '.' an id cannot lead out of the recovery folder. The explicit ranges keep
// the test independent of the locale.
bool ConfigStore::validId(const std::string& id) {
  return !id.empty() && id.size() <= kIdLimit && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

// Does not check the id; callers must pass one that satisfies validId.
std::string ConfigStore::copyPath(const std::string& id) const {
  return folder_ + "/" + kRecoveryFolder + "/" + id + kCopySuffix;
}

bool ConfigStore::keepCopy(const RecoveryCopy& copy, std::string* error) {
  if (!validId(copy.id)) {
    if (error) *error = "invalid_id";
    return false;
  }
  if (copy.text.size() > kCopyLimit) {
    if (error) *error = "too_large";
    return false;
  }
  const json document = {{"id", copy.id}, {"changedAt", copy.changedAt}, {"text", copy.text}};
  // Invalid UTF-8 is replaced, as dump() would otherwise throw. Serialising before taking the lock
  // keeps other calls from waiting on a large copy.
  const std::string content = document.dump(-1, ' ', false, json::error_handler_t::replace);
  std::lock_guard guard(lock_);
  std::string why;
  // The folder may have been removed while the host ran.
  std::error_code code;
  fs::create_directories(platform::pathFromUtf8(folder_ + "/" + kRecoveryFolder), code);
  if (!platform::writeFileAtomically(copyPath(copy.id), content, &why)) {
    if (error) *error = "write_failed";
    return false;
  }
  // Done only after a successful write, so after a failed one the earlier run's copy is still on
  // offer.
  inherited_.erase(copy.id);

  // The oldest copies beyond the kept number go, by the time they were written.
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  for (fs::directory_iterator it(platform::pathFromUtf8(folder_ + "/" + kRecoveryFolder), code), end;
       !code && it != end; it.increment(code)) {
    if (!endsWith(utf8Of(it->path().filename()), kCopySuffix)) continue;
    std::error_code timeCode;
    const auto written = fs::last_write_time(it->path(), timeCode);
    if (!timeCode) files.emplace_back(written, it->path());
  }
  if (files.size() > kKeptCopies) {
    // Newest first, so what lies from index kKeptCopies on is surplus: with 8 files, those at 6
    // and 7 go.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const fs::path own = platform::pathFromUtf8(copyPath(copy.id));
    for (std::size_t i = kKeptCopies; i < files.size(); ++i) {
      // Equal file times or a clock set back can sort the copy just written among the surplus; it
      // stays even then.
      if (files[i].second == own) continue;
      const std::string name = utf8Of(files[i].second.filename());
      // The id leaves the set along with its file, so inheritedCopy does not look for a pruned
      // copy.
      inherited_.erase(name.substr(0, name.size() - std::string(kCopySuffix).size()));
      fs::remove(files[i].second, code);
    }
  }
  return true;
}

std::optional<RecoveryCopy> ConfigStore::inheritedCopy() const {
  std::lock_guard guard(lock_);
  std::optional<RecoveryCopy> newest;
  for (const auto& id : inherited_) {
    auto text = platform::readWholeFile(copyPath(id), kCopyLimit + 64 * 1024);
    if (!text) continue;
    // A file that is not a copy is offered as its bare text, so that the page refuses it with
    // its notice and forgets it, as it does with a copy the loader refuses.
    const json document = json::parse(*text, nullptr, false);
    auto copy = copyFrom(document);
    if (!copy) copy = RecoveryCopy{id, 0, std::move(*text)};
    // The file name decides the id, whatever the document says, so that forgetCopy with this id
    // removes the very file read here.
    copy->id = id;
    // A bare-text copy has time 0 and so loses to any copy with a later time. On a tie the first
    // in id order stays.
    if (!newest || copy->changedAt > newest->changedAt) newest = std::move(copy);
  }
  return newest;
}

// An id without a file is no error; the result of the removal is ignored.
void ConfigStore::forgetCopy(const std::string& id) {
  if (!validId(id)) return;
  std::lock_guard guard(lock_);
  inherited_.erase(id);
  std::error_code code;
  fs::remove(platform::pathFromUtf8(copyPath(id)), code);
}

json ConfigStore::readSettings() const {
  auto document = readJson(folder_ + "/" + kSettingsFile, kSettingsLimit);
  if (!document || !document->is_object()) return json::object();
  // Only members the store itself would have accepted.
  json settings = json::object();
  for (const auto& [key, value] : document->items()) {
    if (key.size() <= kIdLimit && validSetting(value)) settings[key] = value;
  }
  return settings;
}

json ConfigStore::settings() const {
  std::lock_guard guard(lock_);
  return readSettings();
}

bool ConfigStore::storeSettings(const json& changes, std::string* error) {
  const auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  // All changes are checked before anything is read or written, so one bad member rejects the
  // whole request.
  if (!changes.is_object()) return fail("invalid_settings");
  for (const auto& [key, value] : changes.items()) {
    if (key.empty() || key.size() > kIdLimit || !(value.is_null() || validSetting(value))) {
      return fail("invalid_settings");
    }
  }
  // Held from read to write; otherwise two concurrent changes could each start from the same old
  // settings and one would be lost.
  std::lock_guard guard(lock_);
  json settings = readSettings();
  for (const auto& [key, value] : changes.items()) {
    if (value.is_null()) settings.erase(key);
    else settings[key] = value;
  }
  const std::string content = settings.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  // The limits apply to the merged result: with 32 settings stored, removing one and adding
  // another in the same call still passes.
  if (settings.size() > kSettingCount || content.size() > kSettingsLimit) return fail("too_large");
  std::string why;
  if (!platform::writeFileAtomically(folder_ + "/" + kSettingsFile, content, &why)) {
    return fail("write_failed");
  }
  return true;
}

std::vector<std::string> ConfigStore::readRecent() const {
  std::vector<std::string> files;
  const auto document = readJson(folder_ + "/" + kRecentFile, 256 * 1024);
  if (!document || !document->is_object()) return files;
  const auto list = document->find("files");
  if (list == document->end() || !list->is_array()) return files;
  for (const auto& entry : *list) {
    // Entries that are not text or are empty are skipped and do not count towards the limit.
    if (entry.is_string() && !entry.get_ref<const std::string&>().empty() && files.size() < kRecentLimit) {
      files.push_back(entry.get<std::string>());
    }
  }
  return files;
}

bool ConfigStore::writeRecent(const std::vector<std::string>& files, std::string* error) {
  const json document = {{"files", files}};
  std::string why;
  if (!platform::writeFileAtomically(folder_ + "/" + kRecentFile,
                                     document.dump(2, ' ', false, json::error_handler_t::replace) + "\n",
                                     &why)) {
    if (error) *error = "write_failed";
    return false;
  }
  return true;
}

std::vector<std::string> ConfigStore::recent() const {
  std::lock_guard guard(lock_);
  return readRecent();
}

// An empty path returns false and leaves `error` untouched.
bool ConfigStore::rememberRecent(const std::string& path, std::string* error) {
  if (path.empty()) return false;
  std::lock_guard guard(lock_);
  std::vector<std::string> files = readRecent();
  // Old mentions go before the insert: remembering B in A, B, C gives B, A, C. With 8 other files
  // stored, the ninth entry, the oldest, is then cut off.
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const std::string& known) { return platform::samePath(known, path); }),
              files.end());
  files.insert(files.begin(), path);
  if (files.size() > kRecentLimit) files.resize(kRecentLimit);
  return writeRecent(files, error);
}

// The index refers to the list as stored at this moment, so a rememberRecent since the caller's
// last look can have shifted it.
std::optional<std::string> ConfigStore::recentAt(std::size_t index) const {
  std::lock_guard guard(lock_);
  const auto files = readRecent();
  if (index >= files.size()) return std::nullopt;
  return files[index];
}

void ConfigStore::forgetRecent(const std::string& path) {
  std::lock_guard guard(lock_);
  std::vector<std::string> files = readRecent();
  const auto before = files.size();
  // Compares the exact text, unlike rememberRecent, so pass the path as the list gave it.
  files.erase(std::remove(files.begin(), files.end(), path), files.end());
  // Nothing is written when the path was not listed, and a failed write goes unreported.
  if (files.size() != before) writeRecent(files, nullptr);
}

}  // namespace host
