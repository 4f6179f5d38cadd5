#include "base/json/read.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/text.h"

namespace wispane::json {
namespace {

// Builds the document like nlohmann's own DOM parser, but refuses a key that
// the object being read already holds.
class StrictBuilder {
 public:
  explicit StrictBuilder(size_t depth_limit) : m_depth_limit(depth_limit) {}

  using number_integer_t = Value::number_integer_t;
  using number_unsigned_t = Value::number_unsigned_t;
  using number_float_t = Value::number_float_t;
  using string_t = Value::string_t;
  using binary_t = Value::binary_t;

  bool null() { return add(Value(nullptr)); }
  bool boolean(bool v) { return add(Value(v)); }
  bool number_integer(number_integer_t v) { return add(Value(v)); }
  bool number_unsigned(number_unsigned_t v) { return add(Value(v)); }
  bool number_float(number_float_t v, const string_t& text) {
    // The lexer turns an overflowing literal such as 1e400 into infinity.
    if (!std::isfinite(v)) return fail("number out of range: " + text);
    return add(Value(v));
  }
  bool string(string_t& v) { return add(Value(std::move(v))); }
  bool binary(binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(Value::object()); }
  bool key(string_t& k) {
    Value& object = *m_stack.back();
    if (object.contains(k)) return fail("duplicate field `" + k + "`");
    m_member = &object[k];
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    return fail(strip_prefix(e.what()));
  }

  Value take() { return std::move(m_root); }
  const std::string& error() const { return m_error; }

 private:
  // nlohmann prefixes its texts with "[json.exception.parse_error.101] ".
  static std::string strip_prefix(std::string_view what) {
    if (!what.empty() && what.front() == '[') {
      size_t end = what.find("] ");
      if (end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return std::string(what);
  }

  bool fail(std::string text) {
    if (m_error.empty()) m_error = std::move(text);
    return false;
  }

  Value* place(Value&& v) {
    if (m_stack.empty()) {
      m_root = std::move(v);
      return &m_root;
    }
    Value& parent = *m_stack.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    *m_member = std::move(v);
    return m_member;
  }

  bool add(Value&& v) {
    place(std::move(v));
    return true;
  }

  // A container's address stays valid while it is open: nothing is added to
  // its parent until it is closed again.
  bool open(Value&& container) {
    if (m_stack.size() >= m_depth_limit) return fail("recursion limit exceeded");
    m_stack.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    m_stack.pop_back();
    return true;
  }

  size_t m_depth_limit;
  Value m_root;
  std::vector<Value*> m_stack;
  Value* m_member = nullptr;
  std::string m_error;
};

}  // namespace

Result<Value> parse(std::string_view text, size_t depth_limit) {
  // nlohmann skips a byte-order mark by itself; our files never carry one.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return Error{"byte-order mark is not allowed"};
  if (!is_valid_utf8(text)) return Error{"invalid UTF-8"};
  // nlohmann's reader takes a NUL byte for the end of the input and would
  // accept whatever follows it; JSON has no place for a raw NUL at all.
  if (text.find('\0') != std::string_view::npos) return Error{"NUL byte in JSON text"};
  StrictBuilder builder(depth_limit);
  bool parsed = false;
  try {
    parsed = Value::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                              /*strict=*/true, /*ignore_comments=*/false);
  } catch (const std::exception& e) {
    return Error{std::string("JSON reader failed: ") + e.what()};
  }
  if (!parsed) return Error{builder.error().empty() ? std::string("invalid JSON") : builder.error()};
  return builder.take();
}

}  // namespace wispane::json
