// The autonomous executable: the host's own executable with a project appended, followed by the
// project's length (8 bytes, little-endian) and the magic "MFKNX-AUTONOMOUS-V1". An executable
// that carries such a trailer boots straight into its project.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

inline constexpr std::string_view kAutonomousMagic = "MFKNX-AUTONOMOUS-V1";
inline constexpr std::size_t kTrailerSize = 8 + kAutonomousMagic.size();  // 27
inline constexpr std::int64_t kMaxAutonomousPayload = 64LL * 1024 * 1024;

// The trailer bytes that follow a payload of `payloadSize` bytes.
std::string autonomousTrailer(std::uint64_t payloadSize);

// The payload carried by the file at `path`, when its trailer is intact and the payload is a
// JSON value; nullopt in every other case (the executable then starts in the normal mode).
std::optional<std::string> readAutonomousPayload(const std::string& path);
// The same, for the running executable.
std::optional<std::string> readAutonomousPayload();

// Writes `destination` as a copy of `sourceExecutable` followed by `payload` and its trailer.
// Returns "" on success, else the error text; a partial destination is deleted.
std::string writeAutonomousExecutable(const std::string& sourceExecutable,
                                      const std::string& destination, std::string_view payload);
// The same, copying the running executable.
std::string writeAutonomousExecutable(const std::string& destination, std::string_view payload);

}  // namespace host
