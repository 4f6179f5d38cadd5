/*
 * Tests the strict JSON reader and the typed readers built on it. parse turns text into a Value or
 * an error text, refusing input a lenient parser would let through and limiting nesting depth.
 * Scalar readers check one Value's type and range. Fields maps a record, given as an object or
 * optionally as an array in field order, onto named fields. argument wraps a reader's error with
 * the command and key names. Error texts follow one pattern, such as "invalid type: ..., expected
 * ...", and are compared exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/files.h"
#include "base/json/decode.h"
#include "base/json/read.h"

namespace wispane::json {
namespace {

// Fixtures live under the folder named by WISPANE_TEST_DATA. value() stops the test program if the
// file cannot be read.
std::string fixture(const std::string& name) {
  return read_file(std::string(WISPANE_TEST_DATA) + "/json/" + name).value();
}

TEST(JsonParse, RefusesWhatNlohmannWouldLetThrough) {
  struct Case {
    const char* file;
    const char* reason;
  };
  // A byte-order mark, invalid UTF-8 and a repeated key in one object are each refused, with a
  // message of the reader's own.
  for (const Case& c : {Case{"bom.json", "byte-order mark is not allowed"},
                        Case{"invalid-utf8.json", "invalid UTF-8"},
                        Case{"duplicate-key.json", "duplicate field `id`"}}) {
    auto r = parse(fixture(c.file));
    ASSERT_FALSE(r) << c.file;
    EXPECT_EQ(r.error(), c.reason) << c.file;
  }
  for (const char* file : {"trailing-comma.json", "trailing-text.json"}) {
    auto r = parse(fixture(file));
    ASSERT_FALSE(r) << file;
    // Trailing commas and trailing text are refused too, and the error must not carry the
    // underlying library's raw exception text.
    EXPECT_EQ(r.error().find("[json.exception"), std::string::npos) << r.error();
  }
  // White space after the value is allowed.
  EXPECT_TRUE(parse(fixture("trailing-blanks.json")));
}

TEST(JsonParse, RefusesOtherMalformedInput) {
  // The cases cover empty and blank text, an unclosed object, a missing comma or colon, numbers
  // beyond double range, two values in a row, a comment, a lone surrogate escape, a raw tab inside
  // a string, a cut-short literal, a leading zero and NaN.
  for (const char* text : {"", " ", "{", "[1 2]", "{\"a\" 1}", "1e400", "-1e400", "{\"a\":1}{}", "// c\n1",
                           "\"\\ud800\"", "\"a\tb\"", "nul", "[01]", "NaN"}) {
    EXPECT_FALSE(parse(text)) << text;
  }
  // One level past max_depth fails and exactly max_depth passes.
  EXPECT_EQ(parse(std::string(max_depth + 1, '[') + std::string(max_depth + 1, ']')).error(),
            "recursion limit exceeded");
  EXPECT_TRUE(parse(std::string(max_depth, '[') + std::string(max_depth, ']')));
  // A lower limit stops the reader at the first level past it, however deep the text goes.
  EXPECT_EQ(parse(std::string(10'000'000, '['), 64).error(), "recursion limit exceeded");
  EXPECT_EQ(parse(std::string(65, '[') + std::string(65, ']'), 64).error(), "recursion limit exceeded");
  EXPECT_TRUE(parse(std::string(64, '[') + std::string(64, ']'), 64));
  // Nothing may follow the value, not even after a NUL byte.
  for (const std::string& text : {std::string("{}\0", 3), std::string("{}\0{}", 5), std::string("[\0]", 3)})
    EXPECT_EQ(parse(text).error(), "NUL byte in JSON text");
}

TEST(JsonParse, KeepsMemberOrderAndAllowsTheSameKeyInSiblings) {
  // "k" appears in three sibling objects. Duplicate keys are checked only within one object.
  auto r = parse(R"({"z":1,"a":{"k":1},"m":[{"k":2},{"k":3}],"s":"\u4e2d"})");
  ASSERT_TRUE(r) << r.error();
  std::string keys;
  for (auto& [k, v] : r->items()) keys += k;
  // Members come back in the order written ("zams"), not sorted.
  EXPECT_EQ(keys, "zams");
  EXPECT_EQ((*r)["s"], "中");
  EXPECT_EQ(parse(R"({"a":{"a":{"a":1}}})")->dump(), R"({"a":{"a":{"a":1}}})");
}

TEST(JsonRead, IntegersHoldTheirWidthAndRefuseFractions) {
  struct Case {
    const char* json;
    Result<uint32_t> (*reader)(const Value&);
    const char* reason;  // empty when accepted
  };
  for (const Case& c : {
           Case{"4294967295", &read_u32, ""},
           Case{"4294967296", &read_u32, "invalid value: integer `4294967296`, expected u32"},
           Case{"-1", &read_u32, "invalid value: integer `-1`, expected u32"},
           Case{"-0", &read_u32, ""},
           Case{"1.0", &read_u32, "invalid type: floating point `1.0`, expected u32"},
           Case{"1e2", &read_u32, "invalid type: floating point `100.0`, expected u32"},
           Case{"\"7\"", &read_u32, "invalid type: string \"7\", expected u32"},
           Case{"null", &read_u32, "invalid type: null, expected u32"},
           Case{"true", &read_u32, "invalid type: boolean `true`, expected u32"},
       }) {
    auto r = c.reader(parse(c.json).value());
    // The first byte of reason is zero only for an empty reason, which marks a case that must be
    // accepted.
    if (*c.reason == 0) {
      EXPECT_TRUE(r) << c.json;
    } else {
      ASSERT_FALSE(r) << c.json;
      EXPECT_EQ(r.error(), c.reason);
    }
  }
  EXPECT_EQ(read_u64(parse("18446744073709551615").value()).value(), UINT64_MAX);
  // One past UINT64_MAX no longer fits an integer and parses as a float. The error is therefore a
  // type error, not a range error.
  EXPECT_EQ(read_u64(parse("18446744073709551616").value()).error(),
            "invalid type: floating point `18446744073709551616.0`, expected u64");
  EXPECT_EQ(read_i32(parse("-2147483648").value()).value(), INT32_MIN);
  EXPECT_EQ(read_i32(parse("2147483647").value()).value(), INT32_MAX);
  // Values one past either end of the i32 range are refused.
  EXPECT_FALSE(read_i32(parse("2147483648").value()));
  EXPECT_FALSE(read_i32(parse("-2147483649").value()));
}

TEST(JsonRead, OtherScalarTypes) {
  EXPECT_EQ(read_f64(parse("3").value()).value(), 3.0);
  EXPECT_EQ(read_f64(parse("-2").value()).value(), -2.0);
  EXPECT_EQ(read_f64(parse("0.25").value()).value(), 0.25);
  EXPECT_EQ(read_f64(parse("\"1\"").value()).error(), "invalid type: string \"1\", expected f64");
  EXPECT_EQ(read_bool(parse("false").value()).value(), false);
  // read_bool takes only true and false; an integer 0 is refused.
  EXPECT_EQ(read_bool(parse("0").value()).error(), "invalid type: integer `0`, expected a boolean");
  EXPECT_EQ(read_string(parse("\"a\\\"b\"").value()).value(), "a\"b");
  EXPECT_EQ(read_string(parse("null").value()).error(), "invalid type: null, expected a string");
  EXPECT_EQ(read_string_or_null(parse("null").value()).value(), std::nullopt);
  EXPECT_EQ(read_string_or_null(parse("\"x\"").value()).value(), "x");
  // An array is named "sequence" in error texts.
  EXPECT_EQ(read_string_or_null(parse("[]").value()).error(), "invalid type: sequence, expected a string or null");
}

enum class Mode { none, leave };
// Each entry pairs a text with its value. The table's order is the order the allowed texts are
// listed in errors.
constexpr EnumText<Mode> mode_texts[] = {{"none", Mode::none}, {"leave", Mode::leave}};

TEST(JsonRead, EnumerationsAreExactAndNameTheAllowedTexts) {
  EXPECT_EQ(read_enum(parse("\"leave\"").value(), mode_texts).value(), Mode::leave);
  // Matching is exact and case-sensitive.
  EXPECT_EQ(read_enum(parse("\"Leave\"").value(), mode_texts).error(),
            "unknown variant `Leave`, expected one of `none`, `leave`");
  EXPECT_EQ(read_enum(parse("1").value(), mode_texts).error(),
            "invalid type: integer `1`, expected one of `none`, `leave`");
  EXPECT_EQ(enum_text(Mode::leave, mode_texts), "leave");
}

struct Point {
  int32_t x = 0;
  uint32_t w = 0;
  std::optional<std::string> tag;
  bool on = true;
};

// Fields::of takes the record's name for errors and its field names in order. With
// ArrayForm::accepted, array elements map to those names by position. Each TRY returns the first
// error at once. optional uses the given default only when the field is absent.
Result<Point> read_point(const Value& v, ArrayForm form) {
  auto f = TRY(Fields::of(v, "Point", {"x", "w", "tag", "on"}, form));
  Point p;
  p.x = TRY(f.required("x", read_i32));
  p.w = TRY(f.required("w", read_u32));
  p.tag = TRY(f.optional("tag", read_string_or_null, std::nullopt));
  p.on = TRY(f.optional("on", read_bool, true));
  return p;
}

TEST(JsonFields, RecordsByObjectOrArrayOfValues) {
  struct Case {
    const char* json;
    ArrayForm form;
    const char* reason;  // empty when accepted
  };
  for (const Case& c : {
           // An unknown field is ignored, and field order in an object does not matter.
           Case{R"({"w":2,"x":-1,"extra":[{}]})", ArrayForm::refused, ""},
           Case{R"({"x":1})", ArrayForm::refused, "missing field `w`"},
           Case{R"({"x":1,"w":2,"on":null})", ArrayForm::refused, "invalid type: null, expected a boolean"},
           Case{R"([-1,2])", ArrayForm::refused, "invalid type: sequence, expected Point"},
           Case{R"([-1,2,"t",false])", ArrayForm::accepted, ""},
           Case{R"([-1,2])", ArrayForm::accepted, ""},
           Case{R"([-1])", ArrayForm::accepted, "missing field `w`"},
           Case{R"([-1,2,null,true,5])", ArrayForm::accepted, "invalid length 5, expected Point with 4 elements"},
           Case{R"("p")", ArrayForm::accepted, "invalid type: string \"p\", expected Point"},
       }) {
    auto r = read_point(parse(c.json).value(), c.form);
    if (*c.reason == 0) {
      EXPECT_TRUE(r) << c.json << ": " << r.error();
    } else {
      ASSERT_FALSE(r) << c.json;
      EXPECT_EQ(r.error(), c.reason) << c.json;
    }
  }
  Point p = read_point(parse(R"([-1,2,"t",false])").value(), ArrayForm::accepted).value();
  EXPECT_EQ(p.x, -1);
  EXPECT_EQ(p.w, 2u);
  EXPECT_EQ(p.tag, "t");
  EXPECT_FALSE(p.on);
  // read_array stops at the first element that fails and returns that element's error as it
  // stands, with no index added.
  auto list = read_array(parse(R"([{"x":1,"w":1},{"x":2}])").value(),
                         [](const Value& v) { return read_point(v, ArrayForm::refused); });
  EXPECT_EQ(list.error(), "missing field `w`");
}

TEST(JsonArguments, CommandArgumentTexts) {
  Value args = parse(R"({"zoom":"big","categoryId":null,"position":3})").value();
  // Every argument error is prefixed with the key and the command. A missing key gets its own
  // message, and the command name appears twice in it.
  EXPECT_EQ(argument(args, "set_browser_zoom", "zoom", read_f64).error(),
            "invalid args `zoom` for command `set_browser_zoom`: invalid type: string \"big\", expected f64");
  EXPECT_EQ(argument(args, "set_browser_opacity", "opacity", read_f64).error(),
            "invalid args `opacity` for command `set_browser_opacity`: command set_browser_opacity missing "
            "required key opacity");
  EXPECT_EQ(argument(args, "move_bookmark", "position", read_u32).value(), 3u);
  // For optional_argument, a null value and an absent key both give an empty optional.
  EXPECT_EQ(optional_argument(args, "move_bookmark", "categoryId", read_string).value(), std::nullopt);
  EXPECT_EQ(optional_argument(args, "new_browser", "url", read_string).value(), std::nullopt);
  EXPECT_EQ(optional_argument(args, "x", "position", read_string).error(),
            "invalid args `position` for command `x`: invalid type: integer `3`, expected a string");
  // Arguments that are not an object have no keys at all.
  EXPECT_EQ(argument(Value(nullptr), "c", "k", read_bool).error(),
            "invalid args `k` for command `c`: command c missing required key k");
}

}  // namespace
}  // namespace wispane::json
