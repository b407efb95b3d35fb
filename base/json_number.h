#pragma once
// Number texts of the stored forms: the shortest decimal that reads back to the same value at the
// field's own width, always with a fraction or an exponent ("1.0", "0.1", "1e+16"), plain decimal
// from 1e-5 up to below 1e16 and exponent form otherwise. A non-finite value is written "null".

#include <string>

namespace vt::base::json {

[[nodiscard]] std::string format_double(double value);
[[nodiscard]] std::string format_float(float value);
void append_double(std::string& out, double value);
void append_float(std::string& out, float value);

}  // namespace vt::base::json
