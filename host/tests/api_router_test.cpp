/*
 * Tests the HTTP routes of ApiRouter without sockets, dialogs or a real KNX gateway. A fixture
 * builds the router from an ApiContext whose callbacks record their arguments and return values
 * that the test can change, so a test makes a request, passes it to handle() and checks both the
 * reply and what reached the callbacks. The router points into the fixture's state and gateway, so
 * several routers built in one test share them. A second fixture adds a ConfigStore in a temporary
 * folder and can replace store and router to act as a new run of the host on the same data.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "api/api_router.h"

namespace host {
namespace {

using nlohmann::json;

// Stands in for the gateway: status() returns whatever the test put into `current`, and the other
// calls are logged in order. Bodies arrive as string_view and are copied into strings, so the log
// stays valid after the request is gone.
class FakeGateway : public GatewayPort {
 public:
  gateway::RuntimeStatus status() const override { return current; }
  void setActive(bool active) override {
    // The new state shows up in the next status(), so a reply built after this call reports the
    // change.
    current.active = active;
    activeCalls.push_back(active);
  }
  void updateMetadata(std::string_view body) override { metadata.emplace_back(body); }
  void broadcastTelegram(std::string_view body) override { telegrams.emplace_back(body); }

  // A gateway whose sockets are ready but which is not active, on port 50123 with two clients and
  // no error. The health test expects exactly these values; lostFrames is left at its default.
  gateway::RuntimeStatus current{true, false, 50123, "KNX Brevanta Medro Falkinuse Run", 2, ""};
  std::vector<bool> activeCalls;
  std::vector<std::string> metadata;
  std::vector<std::string> telegrams;
};

// Holds the fakes and the switches that the callbacks read. The callbacks capture `this` and look
// at chosenPath, writeSucceeds and executableError when they are called, so a test may change
// these after the router has been built.
class Api : public ::testing::Test {
 protected:
  static constexpr unsigned short kPort = 40404;

  // Builds a router over the shared fakes. The store pointer is read at this moment, so a test
  // that changes `store` must build a new router. An autonomous router gets no store even if the
  // fixture has one.
  std::unique_ptr<ApiRouter> makeRouter(bool autonomous = false) {
    ApiContext context;
    context.state = &state;
    context.gateway = &gateway;
    context.autonomous = autonomous;
    context.store = autonomous ? nullptr : store;
    context.quitToken = "secret-token";
    context.preparedPage = preparedPage;
    // A fixed clock, five seconds after the zero point of SteadyTime, so the heartbeat test can
    // compare an exact time.
    context.now = [] { return SteadyTime{} + std::chrono::seconds(5); };
    context.machineAddress = [] { return std::string("192.168.1.20"); };
    context.saveDialog = [this](const std::string& name, const std::string& filter) {
      dialogs.emplace_back(name, filter);
      return chosenPath;
    };
    // The content is recorded even when the write is made to fail, so an entry in `files` alone
    // does not prove a successful save.
    context.writeFile = [this](const std::string& path, const std::string& content, std::string*) {
      files[path] = content;
      return writeSucceeds;
    };
    // An empty error text means success; a test sets executableError to make the export fail with
    // that code.
    context.writeExecutable = [this](const std::string& path, std::string_view payload) {
      executables[path] = std::string(payload);
      return executableError;
    };
    context.quit = [this] { ++quits; };
    auto router = std::make_unique<ApiRouter>(std::move(context));
    // The port is needed before the first request, because the router compares it with the Host
    // header.
    router->setPort(kPort);
    return router;
  }

  // Builds a request as the server would hand it over: "/events?since=2" becomes path "/events"
  // and query "since=2", and a target without a question mark leaves the query empty. The Host
  // header names the router's own address, so a test has to replace it to be refused. Header names
  // are in lower case.
  static http::Request request(std::string method, std::string target, std::string body = "") {
    http::Request r;
    r.method = std::move(method);
    const auto question = target.find('?');
    r.path = target.substr(0, question);
    if (question != std::string::npos) r.query = target.substr(question + 1);
    r.headers["host"] = "127.0.0.1:" + std::to_string(kPort);
    r.body = std::move(body);
    return r;
  }

  // Parses a JSON reply and also checks that it ends with a line break, so each test that uses it
  // covers that rule too. Text that is not JSON throws and fails the test.
  static json bodyOf(const http::Response& response) {
    EXPECT_FALSE(response.body.empty());
    EXPECT_EQ(response.body.back(), '\n');
    return json::parse(response.body);
  }

  static std::string header(const http::Response& response, const std::string& name) {
    for (const auto& [key, value] : response.headers) {
      if (key == name) return value;
    }
    return "<none>";
  }

  // The router works on pointers to these objects. Routers are local to a test or belong to the
  // derived fixture, so they are gone before these members are destroyed.
  HostState state;
  FakeGateway gateway;
  ConfigStore* store = nullptr;
  std::string preparedPage = "<html>page</html>";
  std::string chosenPath = "/home/teacher/Projekty/Lekcja 1.mfknx";
  bool writeSucceeds = true;
  std::string executableError;
  std::vector<std::pair<std::string, std::string>> dialogs;
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> executables;
  int quits = 0;
};

// Host must name the loopback address or localhost, in any letter case, together with the right
// port. An Origin, when sent, must also be local with that port, though it may use the other of
// the two names.
TEST_F(Api, AnswersOnlyRequestsFromItsOwnPage) {
  auto router = makeRouter();
  struct Case {
    const char* host;
    const char* origin;
    int status;
  };
  const Case cases[] = {
      {"127.0.0.1:40404", nullptr, 200},
      {"localhost:40404", "http://localhost:40404", 200},
      {"LOCALHOST:40404", "http://127.0.0.1:40404", 200},
      {"127.0.0.1:40404", "http://evil.example", 403},
      {"127.0.0.1:40404", "null", 403},
      {"127.0.0.1:40404", "http://127.0.0.1:40405", 403},
      {"evil.example:40404", nullptr, 403},
      {"127.0.0.1", nullptr, 403},
      {"", nullptr, 403},
  };
  for (const auto& c : cases) {
    // The check has to cover the page as well as the API, so each case is tried on both.
    for (const char* path : {"/", "/devices"}) {
      auto r = request("POST", path, R"({"project":"x"})");
      r.headers["host"] = c.host;
      if (c.origin) r.headers["origin"] = c.origin;
      EXPECT_EQ(router->handle(r).status, c.status) << c.host << " " << (c.origin ? c.origin : "");
    }
  }
  // Three of the nine cases are allowed, and of the two paths only /devices passes its body on:
  // three entries. A refused request that still had its effect would raise the count.
  EXPECT_EQ(gateway.metadata.size(), 3u);  // only the allowed requests reached the gateway
}

// The page is served for both of its paths with any of the tried methods, and a query does not
// matter. Other paths must match exactly: a trailing slash or a shortened name gives the plain 404
// text.
TEST_F(Api, PageRoutesAndNotFound) {
  auto router = makeRouter();
  for (const char* target : {"/", "/index.html", "/?build=1.7.43-X&x=1"}) {
    for (const char* method : {"GET", "POST", "DELETE"}) {
      const auto reply = router->handle(request(method, target));
      EXPECT_EQ(reply.status, 200) << target;
      EXPECT_EQ(reply.body, "<html>page</html>");
      EXPECT_EQ(header(reply, "Content-Type"), "text/html; charset=utf-8");
      EXPECT_EQ(header(reply, "Cache-Control"), "no-store, no-cache, must-revalidate");
    }
  }
  for (const char* target : {"/favicon.ico", "/health/", "/project", "/index.htm"}) {
    const auto reply = router->handle(request("GET", target));
    EXPECT_EQ(reply.status, 404) << target;
    EXPECT_EQ(reply.body, "404 page not found");
  }
}

TEST_F(Api, PreflightsGetTheCrossOriginHeadersOnly) {
  auto router = makeRouter();
  for (const char* path : {"/health", "/knx/active", "/heartbeat", "/devices", "/telegram",
                           "/events", "/project/save", "/project/export-autonomous"}) {
    // The body would switch the gateway on if the preflight were handled like a POST; the empty
    // activeCalls below shows that it is not.
    const auto reply = router->handle(request("OPTIONS", path, R"({"active":true})"));
    EXPECT_EQ(reply.status, 200) << path;
    EXPECT_EQ(reply.body, "") << path;
    EXPECT_EQ(header(reply, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(reply, "Access-Control-Allow-Headers"),
              "Content-Type, Authorization, X-KNX-Quit-Token");
    EXPECT_EQ(header(reply, "Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
  }
  EXPECT_TRUE(gateway.activeCalls.empty());
  // These two routes have no preflight of their own: /quit still asks for its token, and
  // /diagnostics answers with its usual document.
  EXPECT_EQ(router->handle(request("OPTIONS", "/quit")).status, 403);
  EXPECT_EQ(router->handle(request("OPTIONS", "/diagnostics")).body, R"({"ok":true,"devices":[]})");
  EXPECT_EQ(quits, 0);
}

TEST_F(Api, HealthAndActiveReportTheGateway) {
  auto router = makeRouter();
  const auto health = router->handle(request("GET", "/health"));
  EXPECT_EQ(header(health, "Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(header(health, "Cache-Control"), "no-store");
  // The socket is ready while knx_ready is false, because the gateway is not active yet. The reply
  // also joins values from three sources: the fixed version and build, the machineAddress callback
  // and the gateway's status.
  EXPECT_EQ(bodyOf(health), json::parse(R"({"ok":true,"version":"1.7.43","build":"RERUVIVAZ-ODOZE-1743",
      "ip":"192.168.1.20","clients":2,"knx_ready":false,"knx_socket_ready":true,"knx_active":false,
      "knx_port":50123,"knx_name":"KNX Brevanta Medro Falkinuse Run","knx_error":""})"));

  EXPECT_EQ(bodyOf(router->handle(request("POST", "/knx/active", R"({"active":true})"))),
            json::parse(R"({"ok":true,"ready":true,"active":true,"port":50123,
                "name":"KNX Brevanta Medro Falkinuse Run","clients":2,"error":""})"));
  // A body that cannot be parsed and a value that is not a JSON boolean both count as false. They
  // are still passed on to the gateway, which is why two false entries are expected below.
  EXPECT_FALSE(bodyOf(router->handle(request("POST", "/knx/active", "{not json")))["active"]);
  EXPECT_FALSE(bodyOf(router->handle(request("POST", "/knx/active", R"({"active":1})")))["active"]);
  // Set by hand and not through setActive, so it leaves no entry in activeCalls. The GET that
  // follows carries a body asking for false, which must have no effect.
  gateway.current.active = true;
  router->handle(request("GET", "/knx/active", R"({"active":false})"));  // reads only
  EXPECT_EQ(gateway.activeCalls, (std::vector<bool>{true, false, false}));

  // The autonomous router shares the gateway, whose last logged call was false. A final entry of
  // true therefore shows that a request to switch off does not switch the simulation off.
  auto autonomous = makeRouter(true);
  autonomous->handle(request("POST", "/knx/active", R"({"active":false})"));
  EXPECT_EQ(gateway.activeCalls.back(), true);
}

TEST_F(Api, GatewayNotStartedStillAnswers) {
  // The status of a gateway that could not open its socket: nothing ready, port 0, no name and an
  // error text. The health route must still answer and pass the error on.
  gateway.current = {false, false, 0, "", 0, "KNXnet/IP discovery: address in use"};
  auto router = makeRouter();
  const auto health = bodyOf(router->handle(request("GET", "/health")));
  EXPECT_EQ(health["knx_socket_ready"], false);
  EXPECT_EQ(health["knx_error"], "KNXnet/IP discovery: address in use");
  EXPECT_EQ(health["clients"], 0);
}

// The lost-frame count is put into the stored text just before its closing brace, without
// formatting the document anew. The space and the final line break of the posted text therefore
// survive.
TEST_F(Api, DiagnosticsCountFramesTheGatewayLost) {
  auto router = makeRouter();
  gateway.current.lostFrames = 512;
  EXPECT_EQ(router->handle(request("GET", "/diagnostics")).body, R"({"ok":true,"devices":[],"knxFramesLost":512})");
  router->handle(request("POST", "/devices", "{ \"project\": \"p1\" }\n"));
  EXPECT_EQ(router->handle(request("GET", "/diagnostics")).body, "{ \"project\": \"p1\" ,\"knxFramesLost\":512}\n");
  // An empty object takes the field without a comma in front; with one the result would not be
  // JSON.
  router->handle(request("POST", "/devices", "{}"));
  EXPECT_EQ(router->handle(request("GET", "/diagnostics")).body, R"({"knxFramesLost":512})");
  // Text that is not a JSON object has no place for the field and is returned unchanged, even
  // though the count is 512.
  router->handle(request("POST", "/devices", "{broken"));
  EXPECT_EQ(router->handle(request("GET", "/diagnostics")).body, "{broken");
}

TEST_F(Api, DevicesTelegramsAndEvents) {
  auto router = makeRouter();
  // Before any document has been posted there is a default one. With a lost-frame count of zero,
  // the field is left out altogether.
  EXPECT_EQ(router->handle(request("GET", "/diagnostics")).body, R"({"ok":true,"devices":[]})");
  // Only a POST delivers a document. A GET gets the same friendly answer, but its body must not
  // reach the gateway.
  EXPECT_EQ(bodyOf(router->handle(request("GET", "/devices", "{\"ignored\":1}"))), (json{{"ok", true}}));
  EXPECT_TRUE(gateway.metadata.empty());

  const std::string document = R"({"project":"p1","groups":[],"devices":[]})";
  router->handle(request("POST", "/devices", document));
  // The route does not check the document: broken text goes to the gateway and into the
  // diagnostics as it came, and the last one posted replaces the one before.
  router->handle(request("POST", "/devices", "{broken"));
  EXPECT_EQ(gateway.metadata, (std::vector<std::string>{document, "{broken"}));
  const auto download = router->handle(request("GET", "/diagnostics"));
  EXPECT_EQ(download.body, "{broken");
  EXPECT_EQ(header(download, "Content-Disposition"),
            "attachment; filename=KNX-Bridge-diagnostics.json");
  EXPECT_EQ(header(download, "Content-Type"), "application/json");
  // The download is sent without the Cache-Control that the health reply carries.
  EXPECT_EQ(header(download, "Cache-Control"), "<none>");
  EXPECT_EQ(header(download, "Access-Control-Allow-Origin"), "*");
  // An empty post also replaces the stored document; the download then falls back to a bare ok
  // answer, without the device list of the default.
  router->handle(request("POST", "/devices", ""));
  EXPECT_EQ(router->handle(request("GET", "/diagnostics")).body, R"({"ok":true})");

  EXPECT_EQ(bodyOf(router->handle(request("POST", "/telegram", R"({"ga":"1/0/1","value":1})"))),
            (json{{"ok", true}}));
  EXPECT_EQ(bodyOf(router->handle(request("POST", "/telegram", "garbage"))), (json{{"ok", true}}));
  // As with /devices, the body of a GET is not forwarded, so the log below holds the two posted
  // telegrams only.
  router->handle(request("GET", "/telegram", R"({"ga":"1/0/2"})"));
  EXPECT_EQ(gateway.telegrams, (std::vector<std::string>{R"({"ga":"1/0/1","value":1})", "garbage"}));

  const auto empty = bodyOf(router->handle(request("GET", "/events")));
  // With no events the field must be an empty array and not null, so that the page can loop over
  // it without a check.
  EXPECT_TRUE(empty["events"].is_array());
  EXPECT_TRUE(empty["events"].empty());
  EXPECT_EQ(empty["clients"], 2);
  // The four events are numbered from 1, and `since` asks for those with a higher number: since=2
  // gives the events 3 and 4. A value that is not a whole non-negative number, such as "2x" or -5,
  // is treated as if it were missing and gives all four.
  for (int i = 0; i < 4; ++i) state.appendEvent({{"value", i}});
  const std::pair<const char*, std::size_t> sinceCases[] = {
      {"/events", 4}, {"/events?since=abc", 4}, {"/events?since=-5", 4}, {"/events?since=2", 2},
      {"/events?x=1&since=3", 1}, {"/events?since=4", 0}, {"/events?since=99", 0},
      {"/events?since=2x", 4}};
  for (const auto& [target, count] : sinceCases) {
    const auto body = bodyOf(router->handle(request("GET", target)));
    EXPECT_EQ(body["events"].size(), count) << target;
    EXPECT_EQ(body.size(), 3u) << target << ": the plain answer has ok, events and clients only";
  }
}

// A request with a valid wait gets the same fields as the plain one plus "wait": true, by which
// the page can tell that the host knows this form.
TEST_F(Api, EventsWaitingFormSaysSoAndOtherwiseAnswersAsThePlainOne) {
  auto router = makeRouter();
  state.appendEvent({{"ga", "1/0/1"}});
  const auto queued = bodyOf(router->handle(request("GET", "/events?since=0&wait=25000")));
  EXPECT_EQ(queued["wait"], true);
  EXPECT_EQ(queued["events"].size(), 1u);
  EXPECT_EQ(queued["clients"], 2);

  // since=1 is the number of the only event, so nothing newer exists and the list is empty. The
  // parameters stand in the other order here, which must not matter.
  const auto timedOut = bodyOf(router->handle(request("GET", "/events?wait=15&since=1")));
  EXPECT_EQ(timedOut["wait"], true);
  EXPECT_TRUE(timedOut["events"].is_array());
  EXPECT_TRUE(timedOut["events"].empty());

  // A wait that is not a positive number of milliseconds is the plain request.
  for (const char* target : {"/events?since=1&wait=abc", "/events?since=1&wait=0", "/events?since=1&wait=-3",
                             "/events?since=1&wait="}) {
    const auto body = bodyOf(router->handle(request("GET", target)));
    EXPECT_FALSE(body.contains("wait")) << target;
    EXPECT_TRUE(body["events"].empty()) << target;
  }
}

TEST_F(Api, HeartbeatIsRecorded) {
  auto router = makeRouter();
  EXPECT_FALSE(state.heartbeat().seen);
  EXPECT_EQ(bodyOf(router->handle(request("POST", "/heartbeat"))),
            json::parse(R"({"ok":true,"version":"1.7.43"})"));
  EXPECT_TRUE(state.heartbeat().seen);
  // Five seconds is what the fixture's clock returns, so the time must come from context.now and
  // not from the real clock.
  EXPECT_EQ(state.heartbeat().last, SteadyTime{} + std::chrono::seconds(5));
}

// Follows a save from the dialog to the file, then each way it can fail. The replies tell a bad
// body, a cancelled dialog, a failed write and a read-only run apart.
TEST_F(Api, ProjectSave) {
  auto router = makeRouter();
  const auto saved = bodyOf(router->handle(request(
      "POST", "/project/save", R"({"name":"","data":{"b":1,"a":"<x>"},"language":"en"})")));
  EXPECT_EQ(saved, json::parse(R"({"ok":true,"fileName":"Lekcja 1.mfknx"})"));
  ASSERT_EQ(dialogs.size(), 1u);
  // An empty name is replaced by a default one. The name and the filter stay Polish although the
  // request asks for English.
  EXPECT_EQ(dialogs[0], std::make_pair(std::string("Projekt-KNX.mfknx"),
                                       std::string("Projekt KNX (*.mfknx)|*.mfknx")));
  EXPECT_EQ(files[chosenPath], "{\n  \"a\": \"\\u003cx\\u003e\",\n  \"b\": 1\n}");

  // The chosen path is used unchanged, without an extension added.
  chosenPath = "/tmp/bez rozszerzenia";
  router->handle(request("POST", "/project/save", R"({"name":"Dom.mfknx","data":{}})"));
  // A name that already ends in .mfknx does not get the extension a second time.
  EXPECT_EQ(dialogs.back().first, "Dom.mfknx");
  EXPECT_EQ(files.count("/tmp/bez rozszerzenia"), 1u);

  // The body must be an object with data, and a name, if there is one, must be text. A missing
  // name is fine, as the requests below show.
  for (const char* bad : {"", "[]", "{", R"({"name":5,"data":{}})", R"({"name":"x"})"}) {
    EXPECT_EQ(bodyOf(router->handle(request("POST", "/project/save", bad))),
              json::parse(R"({"ok":false,"error":"invalid_json"})"))
        << bad;
  }
  chosenPath = "";
  EXPECT_EQ(bodyOf(router->handle(request("POST", "/project/save", R"({"data":{}})"))),
            json::parse(R"({"ok":false,"cancelled":true})"));
  chosenPath = "/readonly/x.mfknx";
  writeSucceeds = false;
  EXPECT_EQ(bodyOf(router->handle(request("POST", "/project/save", R"({"data":{}})"))),
            json::parse(R"({"ok":false,"error":"save_failed"})"));

  auto autonomous = makeRouter(true);
  // The autonomous run must refuse before it shows a dialog, so the number of dialogs is compared
  // and not just the reply.
  const auto dialogsBefore = dialogs.size();
  EXPECT_EQ(bodyOf(autonomous->handle(request("POST", "/project/save", R"({"data":{}})"))),
            json::parse(R"({"ok":false,"error":"read_only"})"));
  EXPECT_EQ(dialogs.size(), dialogsBefore);
}

TEST_F(Api, ExportAutonomous) {
  auto router = makeRouter();
  // The odd spacing inside the array is deliberate: the project must reach the executable exactly
  // as it was sent, unlike a saved project, which is formatted anew.
  const std::string project = R"({"devices":[ {"id":"d1"} ],"velVersion":"1.7.43"})";
  chosenPath = "C:\\Users\\nauczyciel\\Pulpit\\Lekcja";
  EXPECT_EQ(bodyOf(router->handle(request("POST", "/project/export-autonomous",
                                          R"({"name":"Symulacja-KNX-2026-12-31","data":)" +
                                              project + "}"))),
            json::parse(R"({"ok":true,"fileName":"Lekcja.exe"})"));
  EXPECT_EQ(dialogs.back(), std::make_pair(std::string("Symulacja-KNX-2026-12-31.exe"),
                                           std::string("Autonomiczna symulacja KNX (*.exe)|*.exe")));
  // The chosen path had no extension, so .exe was added. The reply's file name shows that
  // backslashes are taken as folder separators too.
  EXPECT_EQ(executables["C:\\Users\\nauczyciel\\Pulpit\\Lekcja.exe"], project);

  // The extension is recognised in any letter case, so this path must not become LEKCJA.EXE.exe.
  chosenPath = "/tmp/LEKCJA.EXE";
  router->handle(request("POST", "/project/export-autonomous", R"({"name":"","data":{}})"));
  EXPECT_EQ(dialogs.back().first, "Symulacja-KNX.exe");
  EXPECT_EQ(executables.count("/tmp/LEKCJA.EXE"), 1u);

  // A document sent as JSON text travels as that text.
  router->handle(request("POST", "/project/export-autonomous", R"({"data":"{\"a\":1}"})"));
  EXPECT_EQ(executables["/tmp/LEKCJA.EXE"], R"({"a":1})");

  // Missing, null or empty data is a fault of the request, whereas text that is present but does
  // not parse is a fault of the project; the two have separate codes. chosenPath is still set
  // here, so none of these answers can come from a cancelled dialog.
  const std::pair<const char*, const char*> refusals[] = {
      {"{", "invalid_json"},
      {R"({"name":"x"})", "invalid_json"},
      {R"({"data":null})", "invalid_json"},
      {R"({"data":""})", "invalid_json"},
      {R"({"data":"{not json"})", "invalid_project"},
  };
  for (const auto& [body, error] : refusals) {
    EXPECT_EQ(bodyOf(router->handle(request("POST", "/project/export-autonomous", body)))["error"],
              error)
        << body;
  }

  // The writer's own error code goes to the page unchanged.
  executableError = "destination_is_running_executable";
  EXPECT_EQ(bodyOf(router->handle(request("POST", "/project/export-autonomous", R"({"data":{}})"))),
            json::parse(R"({"ok":false,"error":"destination_is_running_executable"})"));
  // executableError is still set, so the answer also shows that a cancelled dialog wins over it.
  chosenPath = "";
  EXPECT_EQ(bodyOf(router->handle(request("POST", "/project/export-autonomous", R"({"data":{}})"))),
            json::parse(R"({"ok":false,"cancelled":true})"));

  // A normal run rejects the method with 405 and an empty body, while an autonomous run answers
  // the same GET with read_only. The read-only check must therefore come before the check of the
  // method.
  const auto get = router->handle(request("GET", "/project/export-autonomous"));
  EXPECT_EQ(get.status, 405);
  EXPECT_EQ(get.body, "");
  auto autonomous = makeRouter(true);
  EXPECT_EQ(bodyOf(autonomous->handle(request("GET", "/project/export-autonomous"))),
            json::parse(R"({"ok":false,"error":"read_only"})"));
}

TEST_F(Api, QuitNeedsTheRunsToken) {
  auto router = makeRouter();
  auto without = request("POST", "/quit");
  EXPECT_EQ(router->handle(without).status, 403);
  auto wrong = request("POST", "/quit");
  // Differs from the right token only in the case of its last letter, so neither a comparison that
  // ignores case nor one of the beginning alone would pass.
  wrong.headers["x-knx-quit-token"] = "secret-tokeN";
  EXPECT_EQ(router->handle(wrong).status, 403);
  EXPECT_EQ(quits, 0);

  // The token decides, not the method: a GET with the right one is accepted.
  auto right = request("GET", "/quit");
  right.headers["x-knx-quit-token"] = "secret-token";
  const auto reply = router->handle(right);
  EXPECT_EQ(bodyOf(reply), (json{{"ok", true}}));
  EXPECT_EQ(quits, 0);  // only once the reply is out
  // handle() only attaches the quit action to the reply; whoever sends the reply runs it
  // afterwards. Quitting inside handle() could end the process before the page has its answer. The
  // assertion stops the test before an empty function would be called.
  ASSERT_TRUE(reply.afterSend);
  reply.afterSend();
  EXPECT_EQ(quits, 1);
}

// The storage routes against a store in a fresh folder.
class StorageApi : public Api {
 protected:
  // mkdtemp writes the final name over the X letters, so the pattern has to be a writable array
  // and not a string constant.
  void SetUp() override {
    char pattern[] = "/tmp/knxlab-api-store-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    restart();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // A new run of the host on the same folder.
  void restart() {
    // emplace destroys the old store before it opens the new one on the same folder. Until
    // makeRouter has run, the previous router still points to the old store, so no request may
    // come between these lines. The fixture's state and gateway carry over; only store and router
    // are new.
    ownStore.emplace(folder);
    store = &*ownStore;
    router = makeRouter();
  }
  json call(const char* method, const char* path, const std::string& body = "") {
    return bodyOf(router->handle(request(method, path, body)));
  }

  // Members are destroyed in reverse order, so the router goes before the store it points to.
  std::string folder;
  std::optional<ConfigStore> ownStore;
  std::unique_ptr<ApiRouter> router;
};

TEST_F(StorageApi, RecoveryCopyIsKeptForTheNextRunAndForgotten) {
  EXPECT_EQ(call("GET", "/recovery"), json::parse(R"({"ok":true,"copy":null})"));
  const json copy = {{"id", "0f8e-aa"}, {"changedAt", 1767222000000}, {"text", R"({"devices":[]})"}};
  // The copy is stored as JSON text, and the whole object, including the large changedAt number,
  // must come back equal after the restart.
  EXPECT_EQ(call("POST", "/recovery", copy.dump()), json::parse(R"({"ok":true})"));
  // This run's own copy is not offered back in the same run.
  EXPECT_EQ(call("GET", "/recovery")["copy"], nullptr);
  restart();
  EXPECT_EQ(call("GET", "/recovery")["copy"], copy);
  EXPECT_EQ(call("POST", "/recovery/forget", R"({"id":"0f8e-aa"})"), json::parse(R"({"ok":true})"));
  // Forgetting works at once and, as the second restart shows, for later runs as well.
  EXPECT_EQ(call("GET", "/recovery")["copy"], nullptr);
  restart();
  EXPECT_EQ(call("GET", "/recovery")["copy"], nullptr);
}

TEST_F(StorageApi, BadBodiesGetTheirErrorAndChangeNothing) {
  // Valid data is stored first, so that the end of the test can show that no refused body replaced
  // it.
  call("POST", "/recovery", R"({"id":"kept","changedAt":5,"text":"t"})");
  call("POST", "/settings", R"({"language":"en"})");
  struct Case {
    const char* path;
    std::string body;
    const char* error;
  };
  // Ids are checked as well as types, so one with path parts such as "../settings" is refused. The
  // body of blanks is exactly as long as the limit and is already too large. The recent list is
  // empty here, so even index 0 is out of range, and a path sent by the page is not accepted in
  // place of an index.
  const Case cases[] = {
      {"/recovery", "", "invalid_json"},
      {"/recovery", "{\"id\":", "invalid_json"},
      {"/recovery", "[]", "invalid_json"},
      {"/recovery", R"({"id":"kept","changedAt":5})", "invalid_copy"},
      {"/recovery", R"({"id":"kept","changedAt":"5","text":"x"})", "invalid_copy"},
      {"/recovery", R"({"id":"../settings","changedAt":5,"text":"x"})", "invalid_copy"},
      {"/recovery", R"({"id":"kept","changedAt":5,"text":{"devices":[]}})", "invalid_copy"},
      {"/recovery", std::string(ApiRouter::bodyLimit("/recovery"), ' '), "too_large"},
      {"/recovery/forget", "x", "invalid_json"},
      {"/recovery/forget", R"({"id":"../recent"})", "invalid_id"},
      {"/settings", "{\"language\":", "invalid_json"},
      {"/settings", R"({"language":["en"]})", "invalid_settings"},
      {"/recent/open", "{", "invalid_json"},
      {"/recent/open", R"({"index":-1})", "invalid_index"},
      {"/recent/open", R"({"index":"0"})", "invalid_index"},
      {"/recent/open", R"({"index":0})", "invalid_index"},
      {"/recent/open", R"({"path":"/etc/passwd"})", "invalid_index"},
  };
  for (const auto& c : cases) {
    // Only the first 60 characters go into the failure message, since one of the bodies is as long
    // as the limit.
    EXPECT_EQ(call("POST", c.path, c.body), (json{{"ok", false}, {"error", c.error}}))
        << c.path << " " << c.body.substr(0, 60);
  }
  EXPECT_EQ(call("GET", "/settings")["settings"], json::parse(R"({"language":"en"})"));
  // The copy was stored by this run and would not be offered to it, so a restart is needed to see
  // it.
  restart();
  EXPECT_EQ(call("GET", "/recovery")["copy"], json::parse(R"({"id":"kept","changedAt":5,"text":"t"})"));
}

TEST_F(StorageApi, SettingsReachThePageBeforeItsScripts) {
  EXPECT_EQ(call("GET", "/settings"), json::parse(R"({"ok":true,"settings":{}})"));
  EXPECT_EQ(call("POST", "/settings", R"({"language":"de"})"),
            json::parse(R"({"ok":true,"settings":{"language":"de"}})"));
  // Stored directly and without the language, which must still appear in the page below: settings
  // are merged, not replaced.
  ownStore->storeSettings({{"note", "</script><b>"}}, nullptr);
  preparedPage = "<html><head><script>boot</script></head><body></body></html>";
  router = makeRouter();
  EXPECT_EQ(router->handle(request("GET", "/")).body,
            "<html><head><script>boot</script><script>window.__KNX_SETTINGS__="
            R"({"language":"de","note":"\u003c/script>\u003cb>"})"
            ";</script></head><body></body></html>");
}

TEST_F(StorageApi, RecentFilesComeFromSavesAndOpenByTheirPlaceInTheList) {
  const std::string first = folder + "/Lekcja 1.mfknx";
  const std::string second = folder + "/Dom.mfknx";
  // The first path is saved twice: the list must hold it once and at the front, since it was saved
  // last. The fake writeFile only records, so the file is also written to disk for the later
  // opening.
  for (const auto& path : {first, second, first}) {
    chosenPath = path;
    ASSERT_EQ(call("POST", "/project/save", R"({"name":"","data":{"devices":[]}})")["ok"], true);
    std::ofstream(path) << files[path];
  }
  EXPECT_EQ(call("GET", "/recent"), (json{{"ok", true},
                                          {"files",
                                           {{{"name", "Lekcja 1.mfknx"}, {"folder", folder}},
                                            {{"name", "Dom.mfknx"}, {"folder", folder}}}}}));
  // A cancelled or failed save is no recent file.
  chosenPath = "";
  call("POST", "/project/save", R"({"data":{}})");
  chosenPath = folder + "/nie.mfknx";
  writeSucceeds = false;
  call("POST", "/project/save", R"({"data":{}})");
  EXPECT_EQ(call("GET", "/recent")["files"].size(), 2u);

  // Index 1 is the second entry. The text is what the save wrote, with its indentation.
  EXPECT_EQ(call("POST", "/recent/open", R"({"index":1})"),
            (json{{"ok", true}, {"fileName", "Dom.mfknx"}, {"text", "{\n  \"devices\": []\n}"}}));
  EXPECT_EQ(call("POST", "/recent/open", R"({"index":2})"), json::parse(R"({"ok":false,"error":"invalid_index"})"));
  // A list the page showed before it changed: the entry named is not the one at that place.
  EXPECT_EQ(call("POST", "/recent/open", R"({"index":0,"name":"Dom.mfknx"})")["error"], "stale");

  // A file gone since is dropped from the list with its name in the answer.
  std::filesystem::remove(first);
  // The answer carries the shortened list, so the page can update itself without asking again.
  EXPECT_EQ(call("POST", "/recent/open", R"({"index":0,"name":"Lekcja 1.mfknx"})"),
            (json{{"ok", false},
                  {"error", "unreadable"},
                  {"fileName", "Lekcja 1.mfknx"},
                  {"files", {{{"name", "Dom.mfknx"}, {"folder", folder}}}}}));
  // The removal must have been stored as well, not just made in memory.
  restart();
  EXPECT_EQ(call("GET", "/recent")["files"].size(), 1u);
}

TEST_F(StorageApi, NothingIsKeptWithoutAStoreOrInTheStandaloneSimulation) {
  for (const bool autonomous : {false, true}) {
    // Cleared before makeRouter, which reads the pointer; the store opened in SetUp still exists
    // but no request can reach it.
    store = nullptr;
    auto bare = makeRouter(autonomous);
    for (const char* path : {"/recovery", "/recovery/forget", "/settings", "/recent", "/recent/open"}) {
      for (const char* method : {"GET", "POST"}) {
        // One body holds the fields of all these routes, so a refusal cannot be blamed on a
        // missing field.
        EXPECT_EQ(bodyOf(bare->handle(request(method, path, R"({"id":"a","changedAt":1,"text":"x","index":0})"))),
                  json::parse(R"({"ok":false,"error":"unavailable"})"))
            << path;
      }
    }
    // Without a store there are no settings to insert, and the page is served as it was prepared.
    EXPECT_EQ(bare->handle(request("GET", "/")).body, "<html>page</html>");
  }
  // is_empty throws when the folder is missing, so this line needs the recovery folder to exist as
  // well as to be empty.
  EXPECT_TRUE(std::filesystem::is_empty(folder + "/recovery"));
}

}  // namespace
}  // namespace host
