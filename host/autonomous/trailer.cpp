#include "autonomous/trailer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/platform.h"

namespace host {
std::string autonomousTrailer(std::uint64_t payloadSize) {
  std::string trailer;
  for (int i = 0; i < 8; ++i) trailer.push_back(char((payloadSize >> (8 * i)) & 0xFF));
  trailer.append(kAutonomousMagic);
  return trailer;
}

std::optional<std::string> readAutonomousPayload(const std::string& path) {
  std::ifstream file(platform::pathFromUtf8(path), std::ios::binary);
  if (!file) return std::nullopt;
  file.seekg(0, std::ios::end);
  const std::int64_t size = file.tellg();
  if (size < std::int64_t(kTrailerSize) + 1) return std::nullopt;

  char trailer[kTrailerSize];
  file.seekg(size - std::int64_t(kTrailerSize));
  if (!file.read(trailer, sizeof trailer)) return std::nullopt;
  if (std::string_view(trailer + 8, kAutonomousMagic.size()) != kAutonomousMagic) {
    return std::nullopt;
  }
  std::uint64_t raw = 0;
  for (int i = 0; i < 8; ++i) raw |= std::uint64_t(std::uint8_t(trailer[i])) << (8 * i);
  const auto length = std::int64_t(raw);  // signed, so a huge value reads as negative
  if (length <= 0 || length > kMaxAutonomousPayload ||
      length > size - std::int64_t(kTrailerSize)) {
    return std::nullopt;
  }

  std::string payload(std::size_t(length), '\0');
  file.seekg(size - std::int64_t(kTrailerSize) - length);
  if (!file.read(payload.data(), length)) return std::nullopt;
  if (!nlohmann::json::accept(payload)) return std::nullopt;
  return payload;
}

std::optional<std::string> readAutonomousPayload() {
  const auto self = platform::executablePath();
  if (!self) return std::nullopt;
  return readAutonomousPayload(*self);
}

std::string writeAutonomousExecutable(const std::string& sourceExecutable,
                                      const std::string& destination, std::string_view payload) {
  if (platform::samePath(sourceExecutable, destination)) return "destination_is_running_executable";
  std::ifstream source(platform::pathFromUtf8(sourceExecutable), std::ios::binary);
  if (!source) return std::string("cannot open ") + sourceExecutable + ": " + std::strerror(errno);

  const std::filesystem::path target = platform::pathFromUtf8(destination);
  std::string failure;
  {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return std::string("cannot create ") + destination + ": " + std::strerror(errno);
    out << source.rdbuf();
    if (!source.good() && !source.eof()) failure = "cannot read the running executable";
    if (failure.empty()) {
      out.write(payload.data(), std::streamsize(payload.size()));
      const std::string trailer = autonomousTrailer(payload.size());
      out.write(trailer.data(), std::streamsize(trailer.size()));
      out.flush();
      if (!out) failure = std::string("cannot write ") + destination + ": " + std::strerror(errno);
    }
    out.close();
    if (failure.empty() && out.fail()) failure = "cannot close " + destination;
  }
  if (failure.empty() && !platform::flushToDisk(destination, &failure)) {
    failure = "cannot flush " + destination + ": " + failure;
  }
  if (failure.empty()) {
    // The copy must run like the original (on Linux the execute bits are not implied).
    std::error_code ignored;
    namespace fs = std::filesystem;
    fs::permissions(target,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ignored);
  }
  if (!failure.empty()) {
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    return failure;
  }
  return {};
}

std::string writeAutonomousExecutable(const std::string& destination, std::string_view payload) {
  std::string error;
  const auto self = platform::executablePath(&error);
  if (!self) return error;
  return writeAutonomousExecutable(*self, destination, payload);
}

}  // namespace host
