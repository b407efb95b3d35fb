#include "indd/idml/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vt::indd::idml::format {

std::string num(double v) {
  if (std::isnan(v) || std::isinf(v)) return "0";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  // Shortest round-trip scientific form: d[.ddd]e±x.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e_at = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e_at))
    if (c != '.') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());
  std::string out = v < 0 ? "-" : "";
  const auto n = static_cast<int>(digits.size());
  if (exponent >= -4) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (exponent + 1 >= n) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
    } else {
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out.append(digits, static_cast<std::size_t>(exponent + 1));
    }
    return out;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits, 1);
  }
  const int magnitude = -exponent;
  out += "e-";
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

}  // namespace vt::indd::idml::format
