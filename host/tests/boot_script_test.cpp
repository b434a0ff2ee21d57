/*
 * Pins the exact text of the scripts put into the page before it is served, since the page's own
 * code depends on these global names and on the order of statements. One group of tests covers
 * building the script from a BootInfo or from settings, another its insertion into the HTML, and
 * the rest the base64 and random hex helpers.
 */
#include <gtest/gtest.h>

#include "page/boot_script.h"

namespace host {
namespace {

TEST(BootScript, NormalModeBytes) {
  BootInfo info{"0123456789abcdef0123456789abcdef01234567", "1.7.43", "RERUVIVAZ-ODOZE-1743", false, ""};
  EXPECT_EQ(bootScript(info),
            "<script>window.__KNX_QUIT_TOKEN__=\"0123456789abcdef0123456789abcdef01234567\";"
            "window.__KNX_DESKTOP__=true;window.__KNX_BUILD_VERSION__=\"1.7.43\";"
            "window.__KNX_BUILD_STAMP__=\"RERUVIVAZ-ODOZE-1743\";"
            "window.__KNX_HEARTBEAT__=function(){fetch('/heartbeat',{method:'POST',cache:'no-store',"
            "keepalive:true}).catch(function(){})};window.__KNX_HEARTBEAT__();"
            "setInterval(window.__KNX_HEARTBEAT__,1500);</script>");
}

TEST(BootScript, HostStorageIsOneStatementAfterTheHeartbeat) {
  BootInfo info{"t", "1.7.43", "S", false, "", true};
  const std::string script = bootScript(info);
  EXPECT_TRUE(script.ends_with("setInterval(window.__KNX_HEARTBEAT__,1500);"
                               "window.__KNX_HOST_STORAGE__=true;</script>"))
      << script;
}

TEST(BootScript, SettingsScriptCannotEndItsElement) {
  EXPECT_EQ(settingsScript(nlohmann::json::object()), "<script>window.__KNX_SETTINGS__={};</script>");
  // ASCII only: the line separator, which ends a script line in older readers, is escaped too.
  EXPECT_EQ(settingsScript({{"language", "zh"}, {"x", "</script>\u2028Ł"}}),
            "<script>window.__KNX_SETTINGS__={\"language\":\"zh\",\"x\":\"\\u003c/script>"
            "\\u2028\\u0141\"};</script>");
}

TEST(BootScript, AutonomousModeAddsThreeStatementsWithBase64Payload) {
  // The payload's 7 bytes make two full groups of three and one byte over, hence 12 base64
  // characters ending in "==".
  BootInfo info{"t", "1.7.43", "S", true, R"({"a":1})"};
  const std::string script = bootScript(info);
  const std::string tail =
      "setInterval(window.__KNX_HEARTBEAT__,1500);window.__KNX_AUTONOMOUS__=true;"
      "document.documentElement.classList.add(\"autonomousBoot\");"
      "window.__KNX_AUTONOMOUS_PROJECT_B64__=\"eyJhIjoxfQ==\";</script>";
  // Without this stop a shorter script would make the unsigned subtraction below wrap, and substr
  // would throw.
  ASSERT_GE(script.size(), tail.size());
  EXPECT_EQ(script.substr(script.size() - tail.size()), tail);
}

TEST(BootScript, InsertedBeforeTheFirstHeadEnd) {
  // The second "</head>" must stay untouched, and a page without one comes back unchanged, with no
  // script added.
  EXPECT_EQ(preparePage("<html><head><title>x</title></head><body></head></body>", "<s>"),
            "<html><head><title>x</title><s></head><body></head></body>");
  EXPECT_EQ(preparePage("<html><body>no head end</body>", "<s>"), "<html><body>no head end</body>");
}

TEST(BootScript, Base64WithPadding) {
  // The last row has bytes above 0x7F, which go wrong if a signed char is widened before shifting.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {"\xff\xfe\xfd", "//79"}};
  for (const auto& [input, expected] : cases) EXPECT_EQ(base64Encode(input), expected) << input;
}

TEST(BootScript, QuitTokenIsFortyLowerHexDigitsAndDiffersPerCall) {
  // Twenty random bytes give two digits each.
  const std::string a = randomHex(20);
  const std::string b = randomHex(20);
  ASSERT_EQ(a.size(), 40u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace host
