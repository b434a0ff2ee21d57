// JSON helpers for the two project routes: the file form written by a host save, and the raw
// bytes of the project carried in a request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace host {

// The saved file's text: two-space indent, every object's keys in alphabetical order, numbers
// in their shortest exact form, and <, > and & inside texts as \u escapes (so the file can be
// pasted into HTML without surprises).
std::string projectFileText(const nlohmann::json& document);

// The raw text of the member `key` of the JSON object `objectText`, exactly as it stands in the
// input (white space around it removed). nullopt when the text is not an object or has no such
// member. When a key repeats, the last one counts, as the JSON readers of the page do.
std::optional<std::string_view> rawMember(std::string_view objectText, std::string_view key);

}  // namespace host
