#include <gtest/gtest.h>

#include "api/project_json.h"

namespace host {
namespace {

TEST(ProjectJson, SavedFileTextSortsKeysIndentsAndEscapesHtmlCharacters) {
  const auto document = nlohmann::json::parse(
      R"({"zeta":1,"alpha":{"b":[1.5,2e-7,10000000000000000000000],"a":"<b>&</b>"},"name":"Łazienka"})");
  EXPECT_EQ(projectFileText(document),
            "{\n"
            "  \"alpha\": {\n"
            "    \"a\": \"\\u003cb\\u003e\\u0026\\u003c/b\\u003e\",\n"
            "    \"b\": [\n"
            "      1.5,\n"
            "      2e-07,\n"
            "      1e+22\n"
            "    ]\n"
            "  },\n"
            "  \"name\": \"Łazienka\",\n"
            "  \"zeta\": 1\n"
            "}");
  // Shortest exact form: what is read back is the same number.
  EXPECT_EQ(nlohmann::json::parse(projectFileText(nlohmann::json::parse("[0.1,0.30000000000000004]"))),
            nlohmann::json::parse("[0.1,0.30000000000000004]"));
}

TEST(ProjectJson, RawMemberGivesTheBytesAsSent) {
  struct Case {
    const char* text;
    const char* key;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"({"name":"a","data":{"b":[1, 2],"s":"}\"{"}})", "data", R"({"b":[1, 2],"s":"}\"{"})"},
      {R"( { "data" : 12.50 , "x":1 } )", "data", "12.50"},
      {R"({"data":"text"})", "data", R"("text")"},
      {R"({"d\u0061ta":[true]})", "data", "[true]"},
      {R"({"data":1,"data":2})", "data", "2"},
      {R"({"name":"data"})", "data", std::nullopt},
      {R"([1,2])", "data", std::nullopt},
      {R"({"data":)", "data", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto raw = rawMember(c.text, c.key);
    ASSERT_EQ(raw.has_value(), c.expected.has_value()) << c.text;
    if (raw) {
      EXPECT_EQ(std::string(*raw), *c.expected) << c.text;
    }
  }
}

}  // namespace
}  // namespace host
