#include "base/json/write.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "base/text.h"

namespace wispane::json {
namespace {

class Writer {
 public:
  explicit Writer(Layout layout) : m_pretty(layout == Layout::pretty) {}

  Status value(const Value& v, size_t depth) {
    switch (v.type()) {
      case Value::value_t::null: m_out += "null"; return ok();
      case Value::value_t::boolean: m_out += v.get<bool>() ? "true" : "false"; return ok();
      case Value::value_t::number_unsigned: return integer(v.get<uint64_t>());
      case Value::value_t::number_integer: return integer(v.get<int64_t>());
      case Value::value_t::number_float: {
        double d = v.get<double>();
        if (!std::isfinite(d)) return Error{"float is not finite"};
        m_out += format_float(d);
        return ok();
      }
      case Value::value_t::string: return string(v.get_ref<const std::string&>());
      case Value::value_t::array: return array(v, depth);
      case Value::value_t::object: return object(v, depth);
      default: return Error{"value cannot be written as JSON"};
    }
  }

  std::string take() { return std::move(m_out); }

 private:
  template <typename Int>
  Status integer(Int n) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
    m_out.append(buffer, end);
    return ok();
  }

  Status string(std::string_view s) {
    if (!is_valid_utf8(s)) return Error{"string is not valid UTF-8"};
    static constexpr char hex[] = "0123456789abcdef";
    m_out += '"';
    for (char c : s) {
      auto u = static_cast<unsigned char>(c);
      switch (c) {
        case '"': m_out += "\\\""; break;
        case '\\': m_out += "\\\\"; break;
        case '\b': m_out += "\\b"; break;
        case '\f': m_out += "\\f"; break;
        case '\n': m_out += "\\n"; break;
        case '\r': m_out += "\\r"; break;
        case '\t': m_out += "\\t"; break;
        default:
          if (u < 0x20) {
            m_out += "\\u00";
            m_out += hex[u >> 4];
            m_out += hex[u & 0xF];
          } else {
            m_out += c;
          }
      }
    }
    m_out += '"';
    return ok();
  }

  void line_break(size_t depth) {
    if (!m_pretty) return;
    m_out += '\n';
    m_out.append(depth * 2, ' ');
  }

  Status array(const Value& v, size_t depth) {
    if (v.empty()) {
      m_out += "[]";
      return ok();
    }
    m_out += '[';
    bool first = true;
    for (const Value& element : v) {
      if (!first) m_out += ',';
      first = false;
      line_break(depth + 1);
      TRY(value(element, depth + 1));
    }
    line_break(depth);
    m_out += ']';
    return ok();
  }

  Status object(const Value& v, size_t depth) {
    if (v.empty()) {
      m_out += "{}";
      return ok();
    }
    m_out += '{';
    bool first = true;
    for (const auto& [key, member] : v.items()) {
      if (!first) m_out += ',';
      first = false;
      line_break(depth + 1);
      TRY(string(key));
      m_out += m_pretty ? ": " : ":";
      TRY(value(member, depth + 1));
    }
    line_break(depth);
    m_out += '}';
    return ok();
  }

  bool m_pretty;
  std::string m_out;
};

}  // namespace

std::string format_float(double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string out(buffer, end);
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

Result<std::string> write(const Value& value, Layout layout) {
  Writer writer(layout);
  TRY(writer.value(value, 0));
  return writer.take();
}

}  // namespace wispane::json
