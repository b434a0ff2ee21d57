#include "api/api_router.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include <nlohmann/json.hpp>

#include "api/project_json.h"
#include "http/request_guard.h"
#include "page/boot_script.h"
#include "platform/platform.h"
#include "version.h"

namespace host {
namespace {

using nlohmann::json;

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

// A recovery copy travels as JSON text inside JSON: escaping may grow it, up to twice for a
// text full of quotes and backslashes.
constexpr std::size_t kCopyBodyLimit = 2 * ConfigStore::kCopyLimit + 64 * KiB;
// Far beyond any real project; what the page itself reads from a chosen file at most.
constexpr std::size_t kProjectFileLimit = 64 * MiB;

const char* const kSaveFilter = "Projekt KNX (*.mfknx)|*.mfknx";
const char* const kExportFilter = "Autonomiczna symulacja KNX (*.exe)|*.exe";

void addCrossOriginHeaders(http::Response& response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  response.headers.emplace_back("Access-Control-Allow-Headers",
                                "Content-Type, Authorization, X-KNX-Quit-Token");
  response.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
}

http::Response jsonReply(const json& body) {
  http::Response response;
  response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  response.headers.emplace_back("Cache-Control", "no-store");
  response.body = body.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  return response;
}

http::Response emptyReply(int status) {
  http::Response response;
  response.status = status;
  return response;
}

http::Response forbidden() {
  http::Response response = jsonReply({{"ok", false}, {"error", "forbidden"}});
  response.status = 403;
  return response;
}

// Parses a body as a JSON object; nullopt when it is not one.
std::optional<json> objectBody(const std::string& body) {
  if (body.empty()) return std::nullopt;
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

bool endsWithExe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return tail == ".exe";
}

// The decimal integer value of the parameter `name` in a query string; nullopt when it is
// missing or unreadable.
std::optional<std::int64_t> integerParameter(const std::string& query, std::string_view name) {
  std::size_t at = 0;
  while (at <= query.size()) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    const std::string_view pair(query.data() + at, end - at);
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
      const std::string_view value = pair.substr(name.size() + 1);
      std::int64_t number = 0;
      const char* first = value.data();
      if (!value.empty() && value.front() == '+') ++first;
      const auto [last, error] = std::from_chars(first, value.data() + value.size(), number);
      if (error == std::errc() && last == value.data() + value.size() && !value.empty()) return number;
      return std::nullopt;
    }
    at = end + 1;
  }
  return std::nullopt;
}

bool sameToken(const std::string& given, const std::string& expected) {
  // Compares every byte, so the time taken does not reveal how much of a guess was right.
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) difference |= given[i] ^ expected[i];
  return difference == 0;
}

// A text member of a request, "" when absent; nullopt when present with another type.
std::optional<std::string> textMember(const json& request, const char* key) {
  const auto it = request.find(key);
  if (it == request.end() || it->is_null()) return std::string();
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// `document` with one more member at its end, when it is a JSON object; the rest of its text
// stays as it is. Any other document is given back unchanged.
std::string withMember(const std::string& document, const char* key, const std::string& value) {
  const json parsed = json::parse(document, nullptr, false);
  const auto close = document.rfind('}');
  if (parsed.is_discarded() || !parsed.is_object() || close == std::string::npos) return document;
  const std::string member = std::string(parsed.empty() ? "" : ",") + "\"" + key + "\":" + value;
  return document.substr(0, close) + member + document.substr(close);
}

http::Response failure(const std::string& error) { return jsonReply({{"ok", false}, {"error", error}}); }

// A remembered file as the page shows it: its name, and its folder for the tooltip.
json recentEntries(const std::vector<std::string>& files) {
  json entries = json::array();
  for (const auto& path : files) {
    const std::string name = platform::baseName(path);
    const std::string folder = path.substr(0, path.size() - name.size());
    entries.push_back({{"name", name},
                       {"folder", folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder}});
  }
  return entries;
}

}  // namespace

ApiRouter::ApiRouter(ApiContext context) : context_(std::move(context)) {}

std::size_t ApiRouter::bodyLimit(std::string_view path) {
  if (path == "/knx/active") return 64 * KiB;
  if (path == "/devices") return 8 * MiB;
  if (path == "/telegram") return 1 * MiB;
  if (path == "/project/save") return 32 * MiB;
  if (path == "/project/export-autonomous") return 64 * MiB;
  if (path == "/recovery") return kCopyBodyLimit;
  return 64 * KiB;  // routes that read no body
}

http::Response ApiRouter::handle(const http::Request& request) const {
  if (!http::isFromOwnPage(request, port_)) return forbidden();
  return route(request);
}

http::Response ApiRouter::route(const http::Request& request) const {
  const std::string& path = request.path;
  if (path == "/" || path == "/index.html") return page();

  using Handler = http::Response (ApiRouter::*)(const http::Request&) const;
  static const std::map<std::string_view, Handler> kRoutes = {
      {"/health", &ApiRouter::health},
      {"/knx/active", &ApiRouter::knxActive},
      {"/heartbeat", &ApiRouter::heartbeat},
      {"/devices", &ApiRouter::devices},
      {"/telegram", &ApiRouter::telegram},
      {"/events", &ApiRouter::events},
      {"/diagnostics", &ApiRouter::diagnostics},
      {"/project/save", &ApiRouter::projectSave},
      {"/project/export-autonomous", &ApiRouter::exportAutonomous},
      {"/quit", &ApiRouter::quit},
      {"/recovery", &ApiRouter::recovery},
      {"/recovery/forget", &ApiRouter::recoveryForget},
      {"/settings", &ApiRouter::settings},
      {"/recent", &ApiRouter::recent},
      {"/recent/open", &ApiRouter::recentOpen},
  };
  const auto found = kRoutes.find(path);
  if (found == kRoutes.end()) {
    http::Response notFound;
    notFound.status = 404;
    notFound.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    notFound.body = "404 page not found";
    return notFound;
  }
  // A preflight gets the cross-origin headers alone. The download and the quit request answer
  // it as any other request (the quit request then lacks its token).
  const bool preflight =
      request.method == "OPTIONS" && path != "/diagnostics" && path != "/quit";
  http::Response response = preflight ? emptyReply(200) : (this->*found->second)(request);
  addCrossOriginHeaders(response);
  return response;
}

http::Response ApiRouter::health(const http::Request&) const {
  const auto status = context_.gateway->status();
  return jsonReply({{"ok", true},
                    {"version", kVersion},
                    {"build", kBuildStamp},
                    {"ip", context_.machineAddress()},
                    {"clients", status.clients},
                    {"knx_ready", status.ready && status.active},
                    {"knx_socket_ready", status.ready},
                    {"knx_active", status.active},
                    {"knx_port", status.servicePort},
                    {"knx_name", status.instanceName},
                    {"knx_error", status.error}});
}

http::Response ApiRouter::knxActive(const http::Request& request) const {
  if (request.method == "POST") {
    bool active = false;
    if (const auto body = objectBody(request.body)) {
      const auto it = body->find("active");
      active = it != body->end() && it->is_boolean() && it->get<bool>();
    }
    context_.gateway->setActive(active || context_.autonomous);
  }
  const auto status = context_.gateway->status();
  return jsonReply({{"ok", true},
                    {"ready", status.ready},
                    {"active", status.active},
                    {"port", status.servicePort},
                    {"name", status.instanceName},
                    {"clients", status.clients},
                    {"error", status.error}});
}

http::Response ApiRouter::heartbeat(const http::Request&) const {
  context_.state->recordHeartbeat(context_.now());
  return jsonReply({{"ok", true}, {"version", kVersion}});
}

http::Response ApiRouter::devices(const http::Request& request) const {
  if (request.method == "POST") {
    context_.state->storeDevices(request.body);
    context_.gateway->updateMetadata(request.body);
  }
  return jsonReply({{"ok", true}});
}

http::Response ApiRouter::telegram(const http::Request& request) const {
  if (request.method == "POST") context_.gateway->broadcastTelegram(request.body);
  return jsonReply({{"ok", true}});
}

http::Response ApiRouter::events(const http::Request& request) const {
  const std::int64_t since = integerParameter(request.query, "since").value_or(0);
  // `wait` = milliseconds: a reader that would get nothing is answered when the next event
  // arrives instead (at most HostState::kLongestWait later). Its answer says "wait": true, so a
  // reader learns that this host offers it; without `wait` the answer is the plain one.
  const auto wait = integerParameter(request.query, "wait");
  WaitedEvents retained;
  if (wait && *wait > 0) {
    retained = context_.state->waitForEventsSince(since, std::chrono::milliseconds(*wait));
  } else {
    retained.events = context_.state->eventsSince(since);
  }
  const auto clients = context_.gateway->status().clients;
  json list = json::array();
  for (const auto& event : retained.events) list.push_back(event);
  json body = {{"ok", true}, {"events", std::move(list)}, {"clients", clients}};
  if (retained.waited) body["wait"] = true;
  return jsonReply(body);
}

http::Response ApiRouter::diagnostics(const http::Request&) const {
  http::Response response;
  response.headers.emplace_back("Content-Disposition",
                                "attachment; filename=KNX-Bridge-diagnostics.json");
  response.headers.emplace_back("Content-Type", "application/json");
  response.body = context_.state->devices();
  if (response.body.empty()) response.body = R"({"ok":true})";
  // Frames the gateway lost to tools that stopped acknowledging are added to the document, which
  // otherwise stays exactly as the page sent it.
  if (const auto lost = context_.gateway->status().lostFrames; lost > 0) {
    response.body = withMember(response.body, "knxFramesLost", std::to_string(lost));
  }
  return response;
}

http::Response ApiRouter::projectSave(const http::Request& request) const {
  if (context_.autonomous) return jsonReply({{"ok", false}, {"error", "read_only"}});
  const auto body = objectBody(request.body);
  const auto name = body ? textMember(*body, "name") : std::nullopt;
  // Without a document there is nothing to write; an empty file would only replace a good one.
  if (!body || !name || !body->contains("data")) {
    return jsonReply({{"ok", false}, {"error", "invalid_json"}});
  }
  const std::string suggested = name->empty() ? "Projekt-KNX.mfknx" : *name;
  const std::string chosen = context_.saveDialog(suggested, kSaveFilter);
  if (chosen.empty()) return jsonReply({{"ok", false}, {"cancelled", true}});

  // A document sent as JSON text is saved as the document it holds.
  const json& data = (*body)["data"];
  std::string content;
  if (data.is_string()) {
    const json inner = json::parse(data.get<std::string>(), nullptr, false);
    content = inner.is_discarded() ? data.get<std::string>() : projectFileText(inner);
  } else {
    content = projectFileText(data);
  }
  std::string error;
  if (!context_.writeFile(chosen, content, &error)) {
    return jsonReply({{"ok", false}, {"error", "save_failed"}});
  }
  // The file is saved whether or not the list of recent files can be written.
  if (context_.store) context_.store->rememberRecent(chosen);
  return jsonReply({{"ok", true}, {"fileName", platform::baseName(chosen)}});
}

http::Response ApiRouter::exportAutonomous(const http::Request& request) const {
  if (context_.autonomous) return jsonReply({{"ok", false}, {"error", "read_only"}});
  if (request.method != "POST") return emptyReply(405);

  const auto body = objectBody(request.body);
  const auto name = body ? textMember(*body, "name") : std::nullopt;
  const auto raw = body ? rawMember(request.body, "data") : std::nullopt;
  if (!body || !name || !raw || raw->empty() || *raw == "null" || *raw == "\"\"") {
    return jsonReply({{"ok", false}, {"error", "invalid_json"}});
  }
  // The payload is the document exactly as the page sent it; a document sent as JSON text is
  // carried as that text, which then has to be JSON itself.
  std::string payload(*raw);
  const json& data = (*body)["data"];
  if (data.is_string()) {
    payload = data.get<std::string>();
    if (!json::accept(payload)) return jsonReply({{"ok", false}, {"error", "invalid_project"}});
  }

  std::string suggested = name->empty() ? "Symulacja-KNX.exe" : *name;
  if (!endsWithExe(suggested)) suggested += ".exe";
  std::string chosen = context_.saveDialog(suggested, kExportFilter);
  if (chosen.empty()) return jsonReply({{"ok", false}, {"cancelled", true}});
  if (!endsWithExe(chosen)) chosen += ".exe";

  const std::string error = context_.writeExecutable(chosen, payload);
  if (!error.empty()) return jsonReply({{"ok", false}, {"error", error}});
  return jsonReply({{"ok", true}, {"fileName", platform::baseName(chosen)}});
}

http::Response ApiRouter::quit(const http::Request& request) const {
  const auto token = request.headers.find("x-knx-quit-token");
  if (token == request.headers.end() || !sameToken(token->second, context_.quitToken)) {
    return forbidden();
  }
  http::Response response = jsonReply({{"ok", true}});
  response.afterSend = context_.quit;
  return response;
}

http::Response ApiRouter::page() const {
  http::Response page;
  page.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  page.headers.emplace_back("Cache-Control", "no-store, no-cache, must-revalidate");
  // The settings as they stand now, before any page script runs: the page opens in its language
  // at once, also after a reload in this run.
  page.body = context_.store
                  ? preparePage(context_.preparedPage, settingsScript(context_.store->settings()))
                  : context_.preparedPage;
  return page;
}

http::Response ApiRouter::recovery(const http::Request& request) const {
  if (!context_.store) return failure("unavailable");
  if (request.method != "POST") {
    const auto copy = context_.store->inheritedCopy();
    if (!copy) return jsonReply({{"ok", true}, {"copy", nullptr}});
    return jsonReply({{"ok", true},
                      {"copy", {{"id", copy->id}, {"changedAt", copy->changedAt}, {"text", copy->text}}}});
  }
  if (request.body.size() >= kCopyBodyLimit) return failure("too_large");
  const auto body = objectBody(request.body);
  if (!body) return failure("invalid_json");
  const auto id = body->find("id");
  const auto changedAt = body->find("changedAt");
  const auto text = body->find("text");
  if (id == body->end() || !id->is_string() || !ConfigStore::validId(id->get<std::string>()) ||
      changedAt == body->end() || !changedAt->is_number() || text == body->end() || !text->is_string()) {
    return failure("invalid_copy");
  }
  std::string error;
  const RecoveryCopy copy{id->get<std::string>(), changedAt->get<std::int64_t>(), text->get<std::string>()};
  if (!context_.store->keepCopy(copy, &error)) return failure(error);
  return jsonReply({{"ok", true}});
}

http::Response ApiRouter::recoveryForget(const http::Request& request) const {
  if (!context_.store) return failure("unavailable");
  if (request.method != "POST") return emptyReply(405);
  const auto body = objectBody(request.body);
  if (!body) return failure("invalid_json");
  const auto id = body->find("id");
  if (id == body->end() || !id->is_string() || !ConfigStore::validId(id->get<std::string>())) {
    return failure("invalid_id");
  }
  context_.store->forgetCopy(id->get<std::string>());
  return jsonReply({{"ok", true}});
}

http::Response ApiRouter::settings(const http::Request& request) const {
  if (!context_.store) return failure("unavailable");
  if (request.method == "POST") {
    const auto body = objectBody(request.body);
    if (!body) return failure("invalid_json");
    std::string error;
    if (!context_.store->storeSettings(*body, &error)) return failure(error);
  }
  return jsonReply({{"ok", true}, {"settings", context_.store->settings()}});
}

http::Response ApiRouter::recent(const http::Request&) const {
  if (!context_.store) return failure("unavailable");
  return jsonReply({{"ok", true}, {"files", recentEntries(context_.store->recent())}});
}

// The page names an entry by its place in the list, never by a path: the host reads only the
// files it saved itself.
http::Response ApiRouter::recentOpen(const http::Request& request) const {
  if (!context_.store) return failure("unavailable");
  if (request.method != "POST") return emptyReply(405);
  const auto body = objectBody(request.body);
  if (!body) return failure("invalid_json");
  const auto index = body->find("index");
  if (index == body->end() || !index->is_number_unsigned()) return failure("invalid_index");
  const auto path = context_.store->recentAt(index->get<std::size_t>());
  if (!path) return failure("invalid_index");
  const std::string name = platform::baseName(*path);
  // The list the page showed may be older than this one (another window saved meanwhile).
  if (const auto shown = body->find("name"); shown != body->end() && shown->is_string() && *shown != name) {
    return jsonReply({{"ok", false},
                      {"error", "stale"},
                      {"files", recentEntries(context_.store->recent())}});
  }
  std::string why;
  const auto text = platform::readWholeFile(*path, kProjectFileLimit, &why);
  if (!text) {
    context_.store->forgetRecent(*path);
    return jsonReply({{"ok", false},
                      {"error", "unreadable"},
                      {"fileName", name},
                      {"files", recentEntries(context_.store->recent())}});
  }
  return jsonReply({{"ok", true}, {"fileName", name}, {"text", *text}});
}

}  // namespace host
