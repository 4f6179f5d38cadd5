/*
 * Turns a Value, or calls made one piece at a time, into JSON text appended to a caller's string.
 * Writer keeps one flag per open container in m_filled, and element() reads it before every key or
 * value to decide on a comma and, in the pretty layout, a line break and indentation. key() sets
 * m_after_key so that the next value follows its colon with no separator. The first failure is
 * kept in m_error and reported by status(). write() runs a Writer over a whole Value and returns
 * the text only if status() is ok.
 */
#include "base/json/write.h"

#include <charconv>
#include <cmath>

#include "base/text.h"

namespace wispane::json {
namespace {

template <typename Int>
void append_integer(std::string& out, Int n) {
  // The longest integer text is 20 characters (the lowest int64 is a sign and 19 digits, the
  // highest uint64 is 20 digits), so 24 bytes hold every value.
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  out.append(buffer, end);
}

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

}  // namespace

std::string format_float(double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string out(buffer, end);
  // A whole value such as 1 comes out as "1" and becomes "1.0"; "0.1" and "1e+21" already hold '.'
  // or 'e' and are left as they are.
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

void Writer::fail(const char* text) {
  if (!m_error) m_error = text;
}

Status Writer::status() const {
  if (m_error) return Error{m_error};
  return ok();
}

// A value right after its key follows the colon directly. A top-level value has no open container
// and gets nothing. Otherwise a comma goes before every element but the first, and the pretty
// layout adds two spaces per open container, so a member of a top-level object is indented by 2.
void Writer::element() {
  if (m_after_key) {
    m_after_key = false;
    return;
  }
  if (m_filled.empty()) return;
  if (m_filled.back()) m_out += ',';
  m_filled.back() = true;
  if (m_pretty) {
    m_out += '\n';
    m_out.append(m_filled.size() * 2, ' ');
  }
}

void Writer::open(char bracket) {
  element();
  m_out += bracket;
  m_filled.push_back(false);
}

void Writer::close(char bracket) {
  bool filled = m_filled.back();
  m_filled.pop_back();
  // An empty container closes on the same line, giving [] or {}. A filled one closes on a new line
  // indented one level less, because m_filled has already been popped.
  if (filled && m_pretty) {
    m_out += '\n';
    m_out.append(m_filled.size() * 2, ' ');
  }
  m_out += bracket;
}

void Writer::key(std::string_view key) {
  // Written through string(), so element() puts the comma and indentation before the key rather
  // than before its value.
  string(key);
  m_out += m_pretty ? ": " : ":";
  m_after_key = true;
}

void Writer::null() {
  element();
  m_out += "null";
}

void Writer::boolean(bool value) {
  element();
  m_out += value ? "true" : "false";
}

void Writer::number(uint64_t value) {
  element();
  append_integer(m_out, value);
}

void Writer::number(int64_t value) {
  element();
  append_integer(m_out, value);
}

void Writer::number(double value) {
  element();
  // element() has already placed the separator. The error is kept and no number text follows.
  if (!std::isfinite(value)) return fail("float is not finite");
  m_out += format_float(value);
}

void Writer::string(std::string_view s) {
  element();
  if (!is_valid_utf8(s)) return fail("string is not valid UTF-8");
  static constexpr char hex[] = "0123456789abcdef";
  m_out += '"';
  // Bytes that need no escape are copied in runs, each one appended just before the next escaped
  // byte or at the end.
  size_t run = 0;  // start of the bytes not yet appended
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (!needs_escape(c)) continue;
    m_out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': m_out += "\\\""; break;
      case '\\': m_out += "\\\\"; break;
      case '\b': m_out += "\\b"; break;
      case '\f': m_out += "\\f"; break;
      case '\n': m_out += "\\n"; break;
      case '\r': m_out += "\\r"; break;
      case '\t': m_out += "\\t"; break;
      default:
        m_out += "\\u00";
        m_out += hex[c >> 4];
        m_out += hex[c & 0xF];
    }
  }
  m_out.append(s.data() + run, s.size() - run);
  m_out += '"';
}

void Writer::string_or_null(const std::optional<std::string>& value) {
  if (value) {
    string(*value);
  } else {
    null();
  }
}

void Writer::value(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return null();
    case Value::value_t::boolean: return boolean(v.get<bool>());
    case Value::value_t::number_unsigned: return number(v.get<uint64_t>());
    case Value::value_t::number_integer: return number(v.get<int64_t>());
    case Value::value_t::number_float: return number(v.get<double>());
    case Value::value_t::string: return string(v.get_ref<const std::string&>());
    case Value::value_t::array:
      begin_array();
      for (const Value& element : v) value(element);
      return end_array();
    case Value::value_t::object:
      begin_object();
      for (auto it = v.begin(); it != v.end(); ++it) {
        key(it.key());
        value(it.value());
      }
      return end_object();
    default: return fail("value cannot be written as JSON");
  }
}

Result<std::string> write(const Value& value, Layout layout) {
  std::string out;
  Writer writer(layout, out);
  writer.value(value);
  // On failure the partly written text is dropped and only the first error is returned.
  TRY(writer.status());
  return out;
}

}  // namespace wispane::json
