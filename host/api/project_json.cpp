#include "api/project_json.h"

namespace host {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skipSpace(std::string_view text, std::size_t& at) {
  while (at < text.size() && isSpace(text[at])) ++at;
}

// Moves `at` past one string that starts at `at` (a quote). False on an unterminated string.
bool skipString(std::string_view text, std::size_t& at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == '"') {
      ++at;
      return true;
    }
  }
  return false;
}

// Moves `at` past one value of already validated JSON.
bool skipValue(std::string_view text, std::size_t& at) {
  if (at >= text.size()) return false;
  if (text[at] == '"') return skipString(text, at);
  if (text[at] == '{' || text[at] == '[') {
    int depth = 0;
    while (at < text.size()) {
      const char c = text[at];
      if (c == '"') {
        if (!skipString(text, at)) return false;
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      ++at;
      if (depth == 0) return true;
    }
    return false;
  }
  while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' &&
         !isSpace(text[at])) {
    ++at;
  }
  return true;
}

}  // namespace

std::string projectFileText(const nlohmann::json& document) {
  // nlohmann::json keeps object keys sorted and prints numbers in their shortest round-trip
  // form; only the HTML-sensitive characters need rewriting. They cannot occur outside strings
  // in JSON text, so replacing them everywhere is exact.
  const std::string text =
      document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string_view> rawMember(std::string_view objectText, std::string_view key) {
  if (!nlohmann::json::accept(objectText)) return std::nullopt;
  std::size_t at = 0;
  skipSpace(objectText, at);
  if (at >= objectText.size() || objectText[at] != '{') return std::nullopt;
  ++at;
  std::optional<std::string_view> found;
  for (;;) {
    skipSpace(objectText, at);
    if (at >= objectText.size() || objectText[at] == '}') break;
    const std::size_t keyStart = at;
    if (!skipString(objectText, at)) return std::nullopt;
    // Compare the decoded key, so an escaped spelling of the name counts too.
    const auto name = nlohmann::json::parse(objectText.substr(keyStart, at - keyStart));
    skipSpace(objectText, at);
    ++at;  // the colon
    skipSpace(objectText, at);
    const std::size_t valueStart = at;
    if (!skipValue(objectText, at)) return std::nullopt;
    if (name.get<std::string>() == key) found = objectText.substr(valueStart, at - valueStart);
    skipSpace(objectText, at);
    if (at < objectText.size() && objectText[at] == ',') ++at;
  }
  return found;
}

}  // namespace host
