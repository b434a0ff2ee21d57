// The gateway against real KNX tunnelling clients: two knxd instances connect to the driver
// process, knxtool writes through them, and the page side sends telegrams back. Runs only
// inside a network namespace with only loopback, and only where knxd is installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/child_process.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto kWait = 10s;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class KnxdEndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

  void SetUp() override {
    if (findProgram("knxd").empty() || findProgram("knxtool").empty()) GTEST_SKIP() << "knxd and knxtool are not installed";
    if (realNetworkPresent()) GTEST_SKIP() << "a network interface other than loopback is up; run inside a private network namespace";
    char pattern[] = "/tmp/knxlab-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }

  void TearDown() override {
    processes_.clear();  // ends every process this test started
    if (!directory_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(directory_, ignored);
    }
  }

  ChildProcess* start(const std::vector<std::string>& argv, const std::string& logName) {
    auto process = ChildProcess::start(argv, directory_ + "/" + logName);
    if (!process) return nullptr;
    processes_.push_back(std::move(process));
    return processes_.back().get();
  }

  // A knxd instance as tunnelling client of the gateway; `filters=single` makes it use the
  // tunnel address the gateway assigns. Returns its local socket URL for knxtool.
  std::string startKnxd(const std::string& name, const std::string& ownAddress, const std::string& clientAddresses,
                        int gatewayPort) {
    const std::string socket = directory_ + "/" + name + ".sock";
    EXPECT_TRUE(start({"knxd", "-e", ownAddress, "-E", clientAddresses, "-u", socket, "-B", "single", "-b",
                       "ipt:127.0.0.1:" + std::to_string(gatewayPort)},
                      name + ".log"));
    return "local:" + socket;
  }

  void knxtool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"knxtool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(runToEnd(argv, kWait), std::optional<int>(0)) << "knxtool " << arguments.at(0);
  }

  std::optional<json> nextEvent(ChildProcess& driver) {
    const auto line = driver.waitForLine([](const std::string& l) { return l.rfind("event ", 0) == 0; }, kWait);
    if (!line) return std::nullopt;
    return json::parse(line->substr(6));
  }

  // Starts a bus monitor on a knxd and waits until it shows frames: the page sends a marker
  // telegram until the monitor reports it (a monitor that has not yet opened its socket would
  // miss it, so each try waits a little while for it).
  ChildProcess* startMonitor(ChildProcess& driver, const std::string& url, const std::string& name,
                             const std::string& markerAddress) {
    ChildProcess* monitor = start({"knxtool", "vbusmonitor1", url}, name + ".log");
    if (!monitor) return nullptr;
    for (int attempt = 0; attempt < 20; ++attempt) {
      driver.writeLine(R"(telegram {"ga":")" + markerAddress + R"(","dpt":"1.001","value":1})");
      if (monitor->waitForLine([&](const std::string& l) { return contains(l, "to " + markerAddress + " "); }, 500ms)) {
        return monitor;
      }
    }
    ADD_FAILURE() << "monitor " << name << " never showed a frame";
    return nullptr;
  }

  std::string directory_;
  std::vector<std::unique_ptr<ChildProcess>> processes_;
};

TEST_F(KnxdEndToEndTest, ToolsAndThePageExchangeTelegramsThroughTheGateway) {
  ChildProcess* driver = start({KNXLAB_GATEWAY_TEST_DRIVER}, "driver.log");
  ASSERT_TRUE(driver);
  const auto ready = driver->readLine(kWait);
  ASSERT_TRUE(ready && ready->rfind("ready ", 0) == 0) << ready.value_or("(no output)");
  const int port = std::stoi(ready->substr(6));
  driver->writeLine(
      R"(metadata {"project":"e2e-1","groups":[{"ga":"1/0/1","dpt":"1.001"},{"ga":"1/0/2","dpt":"9.001"},)"
      R"({"ga":"1/0/3","dpt":"5.001"}],"devices":[{"type":"ipInterface","ia":"1.1.5"},{"type":"switchActuator","ia":"1.1.241"}]})");

  // One tool writes: the gateway queues events decoded with the page's datapoint types.
  const std::string a = startKnxd("knxd-a", "2.2.250", "2.2.240:4", port);
  ASSERT_TRUE(driver->waitForLine([](const std::string& l) { return l == "clients 1"; }, kWait)) << "knxd did not connect";
  knxtool({"groupswrite", a, "1/0/1", "1"});
  auto event = nextEvent(*driver);
  ASSERT_TRUE(event);
  // 1.1.241 belongs to a device of the page, so the tunnel got 1.1.242.
  EXPECT_EQ(*event, json::parse(R"({"project":"e2e-1","type":"groupWrite","service":"write","source":"1.1.242",
                                   "ga":"1/0/1","dpt":"1.001","value":1})"));
  knxtool({"groupwrite", a, "1/0/2", "0c", "33"});
  event = nextEvent(*driver);
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["value"], 21.5);
  knxtool({"groupread", a, "1/0/1"});
  event = nextEvent(*driver);
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["type"], "groupRead");
  EXPECT_EQ((*event)["value"], 0);

  // The page's telegram reaches the tool with the page's source and hop count.
  ChildProcess* monitorA = startMonitor(*driver, a, "monitor-a", "1/0/4");
  ASSERT_TRUE(monitorA);
  driver->writeLine(R"(telegram {"ga":"1/0/3","dpt":"5.001","value":42,"hopCount":4,"source":"1.1.7"})");
  const auto pageFrame = monitorA->waitForLine([](const std::string& l) { return contains(l, "to 1/0/3 "); }, kWait);
  ASSERT_TRUE(pageFrame);
  EXPECT_TRUE(contains(*pageFrame, "from 1.1.7 to 1/0/3 hops: 04")) << *pageFrame;
  EXPECT_TRUE(contains(*pageFrame, "A_GroupValue_Write 2A")) << *pageFrame;

  // A second tool: each sees the other's writes.
  const std::string b = startKnxd("knxd-b", "2.3.250", "2.3.240:4", port);
  ASSERT_TRUE(driver->waitForLine([](const std::string& l) { return l == "clients 2"; }, kWait)) << "second knxd did not connect";
  ChildProcess* monitorB = startMonitor(*driver, b, "monitor-b", "1/0/5");
  ASSERT_TRUE(monitorB);

  knxtool({"groupswrite", a, "1/0/1", "0"});
  const auto seenByB = monitorB->waitForLine([](const std::string& l) { return contains(l, "to 1/0/1 "); }, kWait);
  ASSERT_TRUE(seenByB);
  EXPECT_TRUE(contains(*seenByB, "from 1.1.242 to 1/0/1")) << *seenByB;
  EXPECT_TRUE(contains(*seenByB, "A_GroupValue_Write (small) 00")) << *seenByB;

  knxtool({"groupswrite", b, "1/0/1", "1"});
  const auto seenByA = monitorA->waitForLine([](const std::string& l) { return contains(l, "from 1.1.243 to 1/0/1"); }, kWait);
  ASSERT_TRUE(seenByA);
  EXPECT_TRUE(contains(*seenByA, "A_GroupValue_Write (small) 01")) << *seenByA;
  event = driver->waitForLine([](const std::string& l) { return contains(l, "\"source\":\"1.1.243\""); }, kWait);
  EXPECT_TRUE(event) << "the second tool's write did not reach the page";

  // Leaving the run stage ends both connections at once.
  driver->writeLine("active 0");
  EXPECT_TRUE(driver->waitForLine([](const std::string& l) { return l == "clients 0"; }, kWait));
  driver->writeLine("quit");
  EXPECT_EQ(driver->waitForExit(kWait), std::optional<int>(0));
}

}  // namespace
