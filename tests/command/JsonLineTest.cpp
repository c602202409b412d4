#include "JsonLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace veltrix {
namespace {

// Texts as JSON strings: copied when plain, escaped otherwise, and bytes that
// are not UTF-8 replaced, so every line reads back as JSON.
TEST(JsonLine, TextsAreEscapedAndNeverInvalid) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", "\"\""},
      {"Too big number", "\"Too big number\""},
      {"a \"b\" c", "\"a \\\"b\\\" c\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"line\nbreak\ttab", "\"line\\nbreak\\ttab\""},
      {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"bad \xff byte", "\"bad \xef\xbf\xbd byte\""},
      {"a/b", "\"a/b\""},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

// Fields in the order added, numbers in their shortest form, null and arrays.
TEST(JsonLine, WritesOneObjectPerLine) {
  std::string out;
  TJsonLine(out)
      .Integer("line", 3)
      .Text("mode", "real")
      .TextOrNull("answer", std::nullopt)
      .Number("x", 0.1)
      .Number("y", 1)
      .Number("big", 1e300)
      .Number("neg", -0.0)
      .Texts("messages", {"a", "b"})
      .Texts("none", {})
      .Integers("at", {std::nullopt, 4})
      .End();
  EXPECT_EQ(out,
            "{\"line\": 3, \"mode\": \"real\", \"answer\": null, \"x\": 0.1, \"y\": 1, "
            "\"big\": 1e+300, \"neg\": -0, \"messages\": [\"a\", \"b\"], \"none\": [], \"at\": [null, 4]}\n");
  out.clear();
  TJsonLine(out).End();
  EXPECT_EQ(out, "{}\n");
}

}  // namespace
}  // namespace veltrix
