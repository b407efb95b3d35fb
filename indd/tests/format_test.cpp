// Numbers as IDML writes them: the fixed cases, then a million doubles (random bit patterns, values
// of every decimal scale, subnormals) against the shortest digits Python's repr gives.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <sstream>

#include "base/tests/tool_run.h"
#include "indd/idml/format.h"

namespace vt::indd {
namespace {

using idml::format::num;

TEST(Num, Cases) {
  struct Case {
    double v;
    std::string text;
  } cases[] = {
      {std::nan(""), "0"}, {std::numeric_limits<double>::infinity(), "0"}, {-std::numeric_limits<double>::infinity(), "0"},
      {0.0, "0"}, {-0.0, "-0"}, {1e21, "1000000000000000000000"}, {0.0001, "0.0001"}, {12.5, "12.5"},
      {0.00001, "1e-05"}, {0.000015, "1.5e-05"}, {-0.000015, "-1.5e-05"}, {100, "100"}, {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"}, {1e-100, "1e-100"}, {5e-324, "5e-324"}, {123456.789, "123456.789"},
      {0.00012, "0.00012"}, {1.7976931348623157e308, "17976931348623157" + std::string(292, '0')},
  };
  for (const Case& c : cases) EXPECT_EQ(num(c.v), c.text) << c.v;
}

constexpr std::string_view k_program = R"(
import random, struct
random.seed(20270103)
def expect(x):
    if x != x or x in (float('inf'), float('-inf')): return '0'
    if x == 0: return '-0' if struct.pack('>d', x)[0] & 0x80 else '0'
    r = repr(abs(x))
    mant, e = (r.split('e') + ['0'])[:2]
    ip, fp = (mant.split('.') + [''])[:2]
    digits = ip + fp
    exp = int(e) + len(ip) - 1
    stripped = digits.lstrip('0')
    exp -= len(digits) - len(stripped)
    digits = stripped.rstrip('0') or '0'
    n = len(digits)
    if exp >= -4:
        if exp < 0: s = '0.' + '0' * (-exp - 1) + digits
        elif exp + 1 >= n: s = digits + '0' * (exp + 1 - n)
        else: s = digits[:exp + 1] + '.' + digits[exp + 1:]
    else:
        s = digits[0] + ('.' + digits[1:] if n > 1 else '') + 'e-' + '%02d' % -exp
    return ('-' if x < 0 else '') + s
out = []
for i in range(1000000):
    k = i % 4
    if k == 0: bits = random.getrandbits(64)
    elif k == 1: bits = struct.unpack('>Q', struct.pack('>d', random.uniform(-1, 1) * 10.0 ** random.randint(-12, 24)))[0]
    elif k == 2: bits = random.getrandbits(52) | (random.getrandbits(1) << 63)
    else: bits = struct.unpack('>Q', struct.pack('>d', round(random.uniform(-5000, 5000), random.randint(0, 6))))[0]
    x = struct.unpack('>d', struct.pack('>Q', bits))[0]
    out.append('%x %s' % (bits, expect(x)))
print('\n'.join(out))
)";

TEST(Num, AgreesWithPythonReprOverAMillionDoubles) {
  const std::string theirs = test_tools::command_output("/usr/bin/python3 -c " + test_tools::shell_quote(std::string(k_program)));
  std::istringstream in(theirs);
  std::string hex, text;
  std::size_t lines = 0, mismatches = 0;
  while (in >> hex >> text) {
    ++lines;
    const double v = std::bit_cast<double>(std::stoull(hex, nullptr, 16));
    if (num(v) != text && ++mismatches <= 5) ADD_FAILURE() << hex << ": " << num(v) << " against " << text;
  }
  EXPECT_EQ(lines, 1000000u);
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace vt::indd
