/*
 * Tests the JSON writer. A sample Value holding every kind of value is written in pretty layout,
 * which must match a fixture byte for byte and read back to the same value, and in compact layout
 * with no white space and members in insertion order. Floats are written in their shortest form
 * that reads back exactly. The streaming Writer appends to a caller's string and places separators
 * itself. Non-finite floats and strings or keys that are not valid UTF-8 are refused with an error
 * instead of being written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/files.h"
#include "base/json/read.h"
#include "base/json/write.h"

namespace wispane::json {
namespace {

Value sample() {
  Value item = Value::object();
  item["id"] = "b-1";
  // The title mixes non-ASCII text, a quote, a backslash, a newline and the control byte 0x1f,
  // which need escapes, with 0x7f. The compact output below keeps 0x7f raw.
  item["title"] = "中文 \"quoted\" \\ \n\x1f\x7f";
  item["none"] = nullptr;
  item["on"] = false;
  Value v = Value::object();
  v["version"] = 2;
  v["empty"] = Value::array();
  v["emptyObject"] = Value::object();
  v["list"] = Value::array({item, 3});
  // Indexing an absent key creates the nested settings object, as the compact output shows.
  v["settings"]["scale"] = 1.0;
  v["settings"]["tiny"] = 0.1;
  v["settings"]["negative"] = -12;
  return v;
}

TEST(JsonWrite, PrettyLayoutMatchesTheFixtureByteForByte) {
  std::string expected = read_file(std::string(WISPANE_TEST_DATA) + "/json/pretty.json").value();
  EXPECT_EQ(write(sample(), Layout::pretty).value(), expected);
  // And what we write reads back to the same value.
  EXPECT_EQ(parse(expected).value(), sample());
}

TEST(JsonWrite, CompactHasNoWhiteSpaceAndKeepsOrder) {
  EXPECT_EQ(write(sample(), Layout::compact).value(),
            "{\"version\":2,\"empty\":[],\"emptyObject\":{},\"list\":[{\"id\":\"b-1\",\"title\":\"中文 "
            "\\\"quoted\\\" \\\\ \\n\\u001f\x7f\",\"none\":null,\"on\":false},3],\"settings\":{\"scale\":1.0,"
            "\"tiny\":0.1,\"negative\":-12}}");
  // Backspace, form feed, carriage return and tab get short escapes; the slash is left as it is.
  EXPECT_EQ(write(Value("\b\f\r\t/"), Layout::compact).value(), "\"\\b\\f\\r\\t/\"");
  EXPECT_EQ(write(Value(UINT64_MAX), Layout::compact).value(), "18446744073709551615");
}

TEST(JsonWrite, FloatsAreShortestAndReadBack) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole floats keep ".0" so they read back as floats, negative zero keeps its sign, and 1e21
  // switches to exponent form.
  for (const Case& c : {Case{1.0, "1.0"}, Case{0.1, "0.1"}, Case{0.5, "0.5"}, Case{2.0, "2.0"},
                        Case{1.25, "1.25"}, Case{-0.0, "-0.0"}, Case{100.0, "100.0"},
                        Case{0.30000000000000004, "0.30000000000000004"}, Case{1e21, "1e+21"}}) {
    EXPECT_EQ(format_float(c.value), c.text);
    EXPECT_EQ(parse(format_float(c.value))->get<double>(), c.value) << c.text;
  }
}

TEST(JsonWrite, StreamingWriterPlacesSeparatorsItself) {
  for (Layout layout : {Layout::compact, Layout::pretty}) {
    std::string out = "prefix:";
    // The writer appends after the text already in out, which is why the expected result keeps
    // "prefix:" in front.
    Writer w(layout, out);
    w.begin_object();
    w.key("a");
    w.begin_array();
    w.number(uint64_t{1});
    w.number(int64_t{-2});
    w.begin_object();
    w.end_object();
    w.string_or_null(std::nullopt);
    w.end_array();
    w.key("b");
    w.value(sample()["settings"]);
    w.end_object();
    // status() reports any failure met while writing; the calls themselves return nothing here.
    ASSERT_TRUE(w.status());
    Value expected = {{"a", Value::array({1, -2, Value::object(), nullptr})}, {"b", sample()["settings"]}};
    EXPECT_EQ(out, "prefix:" + write(expected, layout).value());
  }
}

TEST(JsonWrite, RefusesWhatCannotBeWritten) {
  EXPECT_EQ(write(Value(std::numeric_limits<double>::quiet_NaN()), Layout::compact).error(),
            "float is not finite");
  // 0xC3 starts a two-byte sequence, but 0x28 is not a continuation byte.
  EXPECT_EQ(write(Value("\xC3\x28"), Layout::pretty).error(), "string is not valid UTF-8");
  Value bad_key = Value::object();
  // A key with invalid UTF-8 is refused just like a value.
  bad_key["\xFF"] = 1;
  EXPECT_FALSE(write(bad_key, Layout::compact));
}

}  // namespace
}  // namespace wispane::json
