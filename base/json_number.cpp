/*
 * Writes a float or double in one of three ways. A non-finite value becomes `null`, a whole number
 * within reach of `write_whole` is taken from there, and the rest gets the shortest digits of
 * `std::to_chars`, which `layout` puts into plain or exponent form. The value keeps its own width
 * throughout, so the float 0.1f gives `0.1` and not the longer digits of its double.
 */
#include "base/json_number.h"

#include "base/json_whole.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace vt::base::json {

namespace {

// Lays out the shortest digits given by to_chars in scientific form ("d.ddde±XX").
void layout(std::string& out, std::string_view sci) {
  std::string_view mantissa = sci;
  int exp10 = 0;
  if (const auto e = sci.find('e'); e != std::string_view::npos) {
    mantissa = sci.substr(0, e);
    std::string_view ex = sci.substr(e + 1);
    // `std::from_chars` accepts no plus sign and would leave the exponent at 0.
    if (!ex.empty() && ex.front() == '+') ex.remove_prefix(1);
    std::from_chars(ex.data(), ex.data() + ex.size(), exp10);
  }
  if (!mantissa.empty() && mantissa.front() == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits.push_back(c);
  // digits = d1 d2 ... dn, value = 0.d1...dn * 10^(exp10 + 1)
  const int n = int(digits.size());
  const bool zero = digits == "0";
  if (zero || (exp10 >= -5 && exp10 < 16)) {
    // Only -0 gets here as zero, its minus already written, since `write_whole` takes +0.
    if (zero) {
      out += "0.0";
    } else if (exp10 < 0) {
      out += "0.";
      // 1.2e-04 has `exp10` -4: three zeros, then the digits 12, giving 0.00012.
      out.append(std::size_t(-exp10 - 1), '0');
      out += digits;
    } else if (exp10 + 1 >= n) {
      out += digits;
      // The float 1e10 has one digit and `exp10` 10, so ten zeros follow it.
      out.append(std::size_t(exp10 + 1 - n), '0');
      out += ".0";
    } else {
      out.append(digits, 0, std::size_t(exp10 + 1));
      out.push_back('.');
      out.append(digits, std::size_t(exp10 + 1));
    }
    return;
  }
  out.push_back(digits[0]);
  if (n > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  // The exponent's sign is always written, its padding dropped: 1e-07 becomes `1e-7`.
  out.push_back(exp10 < 0 ? '-' : '+');
  out += std::to_string(std::abs(exp10));
}

template <class F>
void append(std::string& out, F value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char whole[k_whole_room];
  if (const char* end = write_whole(whole, value)) {
    out.append(whole, static_cast<std::size_t>(end - whole));
    return;
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  layout(out, std::string_view(buf, std::size_t(r.ptr - buf)));
}

}  // namespace

void append_double(std::string& out, double value) { append(out, value); }
void append_float(std::string& out, float value) { append(out, value); }

std::string format_double(double value) {
  std::string s;
  append(s, value);
  return s;
}

std::string format_float(float value) {
  std::string s;
  append(s, value);
  return s;
}

}  // namespace vt::base::json
