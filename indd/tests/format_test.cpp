// Numbers as IDML writes them: the fixed cases, then a million doubles (random bit patterns, values
// of every decimal scale, subnormals) against the shortest digits Python's repr gives.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <sstream>

#include "base/name_escape.h"
#include "base/tests/tool_run.h"
#include "indd/idml/format.h"
#include "indd/xmp.h"

namespace vt::indd {
namespace {

using idml::format::num;

// Values that are not finite are written as 0, while negative zero keeps its sign. Large values
// are written out without an exponent, so the largest double takes 309 digits: its 17 significant
// ones and 292 zeros. Small values switch to an exponent below 0.0001, padded to at least two
// digits as in 1e-05.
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

// The script takes the shortest digits from repr and lays them out by the rules of num. For
// 0.00012 the digits are 000012; stripping four zeros leaves 12 with exponent -4, which still
// prints in full. For 0.000015 the exponent is -5, which gives 1.5e-05. The seed is fixed, so each
// run sees the same values, and they are printed as hex bit patterns beside the expected text.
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
  // The program holds quotes and line breaks, so it must be quoted for the shell to reach Python
  // as one argument.
  const std::string theirs = test_tools::command_output("/usr/bin/python3 -c " + test_tools::shell_quote(std::string(k_program)));
  std::istringstream in(theirs);
  std::string hex, text;
  std::size_t lines = 0, mismatches = 0;
  while (in >> hex >> text) {
    ++lines;
    // The double is rebuilt from its bits, so no decimal parsing on this side can hide or cause a
    // difference.
    const double v = std::bit_cast<double>(std::stoull(hex, nullptr, 16));
    // The counter goes up only after a mismatch, because && skips its right side otherwise. The
    // first five are printed and the rest are just counted, which keeps a broad failure readable.
    if (num(v) != text && ++mismatches <= 5) ADD_FAILURE() << hex << ": " << num(v) << " against " << text;
  }
  // Without this count an interpreter that fails to start would yield no lines, hence no
  // mismatches, and the test would pass.
  EXPECT_EQ(lines, 1000000u);
  EXPECT_EQ(mismatches, 0u);
}

TEST(Format, Texts) {
  namespace f = idml::format;
  // C++ has no arrays of length zero, so the empty case is a span of length 0 over an array of
  // one.
  const double none[1] = {};
  EXPECT_EQ(f::nums(std::span(none, 0)), "");
  const double some[] = {1.5, -0.0, 1e-05};
  EXPECT_EQ(f::nums(some), "1.5 -0 1e-05");
  EXPECT_EQ(f::matrix(1, 0, 0, 1, 0, 0), "1 0 0 1 0 0");
  EXPECT_EQ(f::matrix(0.5, 2, -3, 4, 12.25, -7), "0.5 2 -3 4 12.25 -7");
  // References are "u" and the uid in lower-case hex without padding: 31 is 0x1f and gives "u1f".
  // An absent uid is "n", which differs from uid 0.
  EXPECT_EQ(f::uref(31), "u1f");
  EXPECT_EQ(f::uref(0), "u0");
  EXPECT_EQ(f::uref(0xffffffffu), "uffffffff");
  EXPECT_EQ(f::uref(std::nullopt), "n");
  // One input goes through two escapings. The first turns colon, percent and carriage return into
  // percent codes and leaves other control characters alone; the second turns control characters
  // into AID instructions and leaves colon and percent alone.
  struct Case {
    std::string in, self, variable;
  } cases[] = {
      {"A:B%C\r", "A%3aB%25C%0d", "A:B%C<?AID 000d?>"},
      {"%3a", "%253a", "%3a"},
      {"a\tb\x1f", "a\tb\x1f", "a<?AID 0009?>b<?AID 001f?>"},
      {"\xc3\xa9 ", "\xc3\xa9 ", "\xc3\xa9 "},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // The percent sign itself has to be escaped: otherwise a name containing the literal text
    // "%3a" would come out the same as one containing a colon.
    EXPECT_EQ(base::escape_name(c.in), c.self) << c.in;
    EXPECT_EQ(f::variable_name(c.in), c.variable) << c.in;
  }
  // A colon separates segments, so a colon inside a segment gets a backslash. Without it, {"a:b",
  // "c"} could not be told from three segments.
  const std::string_view segments[] = {"a:b", "c"};
  EXPECT_EQ(f::style_path(segments), "a\\:b:c");
  const std::string_view group[] = {"Group", "Sub:Name"};
  EXPECT_EQ(f::style_path(group), "Group:Sub\\:Name");
  // A plain string counts as a single segment, so both of its colons are escaped and none is a
  // separator.
  EXPECT_EQ(f::style_path("::"), "\\:\\:");
  EXPECT_EQ(f::style_name("[Basic Paragraph]", true), "$ID/[Basic Paragraph]");
  EXPECT_EQ(f::style_name("Body", false), "Body");
}

TEST(Format, UiColorNames) {
  namespace f = idml::format;
  ASSERT_EQ(f::k_ui_colors.front().name, "LightBlue");
  ASSERT_EQ(f::k_ui_colors.back().name, "Burgundy");
  // Each colour in the table must come back under its own name, so no entry may be hidden by a
  // close neighbour.
  for (const f::UiColor& c : f::k_ui_colors) EXPECT_EQ(f::xml_tag_color(c.rgb), c.name);
  // Factors of 0.9 and 1.1 stay clear of the exact limit, where rounding in the sums could tip the
  // result either way.
  const double inside = f::k_ui_color_tolerance * 0.9, outside = f::k_ui_color_tolerance * 1.1;
  // Red and green are both off by 0.9 of the tolerance, about 1.27 of it in straight-line
  // distance, and still match: the limit applies to each component separately.
  EXPECT_EQ(f::xml_tag_color({0.31 + inside, 0.6 - inside, 1.0}), "LightBlue");
  EXPECT_EQ(f::xml_tag_color({0.31 + outside, 0.6, 1.0}), std::nullopt);
  EXPECT_EQ(f::xml_tag_color({0.1, 0.2, 0.3}), std::nullopt);
  // Between Gold and Orange, near neither.
  EXPECT_EQ(f::xml_tag_color({1.0, 0.5, 0.0}), std::nullopt);
  EXPECT_EQ(f::xml_tag_color({1.0, 0.6, 0.0}), "Gold");
}

TEST(Format, Base64LinesAgreeWithPython) {
  std::vector<std::uint8_t> bytes(1000);
  // The same formula stands in the Python program below, and the two must change together. As 251
  // is prime, the values run through 0 to 250 before they repeat.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7919 % 251);
  // Python's own MIME form breaks at 76 as well but ends with LF; the lengths cover the line edges.
  const std::string theirs = test_tools::command_output(
      "/usr/bin/python3 -c " + test_tools::shell_quote(R"(
import base64
data = bytes(i * 7919 % 251 for i in range(1000))
for n in (0, 1, 2, 3, 56, 57, 58, 114, 115, 1000):
    print(n, repr(base64.encodebytes(data[:n]).decode().rstrip('\n')))
)"));
  std::istringstream in(theirs);
  std::size_t n = 0, seen = 0;
  std::string quoted;
  // Each line is a length and a quoted repr. Skipping the blank first lets getline take the whole
  // rest; repr keeps line breaks as backslash-n, so one result stays on one line.
  while (in >> n && std::getline(in >> std::ws, quoted)) {
    ++seen;
    std::string expected;
    // The bounds leave out the opening and closing quote. For length 0 the text is just two
    // quotes, so the loop does not run and the expected value is empty.
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
      // The base64 alphabet has no backslash, so a line break is the only escape that can occur.
      if (quoted[i] == '\\' && quoted[i + 1] == 'n') {
        expected += '\n';
        ++i;
      } else {
        expected += quoted[i];
      }
    }
    EXPECT_EQ(idml::format::base64_lines(std::span(bytes.data(), n)), expected) << n;
  }
  EXPECT_EQ(seen, 10u);
  // 57 bytes make 19 groups of three and 76 characters, exactly one line with no break after it.
  // One byte more puts the first break at index 76.
  EXPECT_EQ(idml::format::base64_lines(std::span(bytes.data(), 57)).size(), 76u);
  EXPECT_EQ(idml::format::base64_lines(std::span(bytes.data(), 58)).find('\n'), 76u);
}

TEST(Format, LinkTimesAgreeWithPythonDatetime) {
  // The script's ticks count ten millionths of a second from 1601. The offset comes from the date
  // nearest in day of year, and the later date wins a tie; adding a date 365 days after the first
  // makes such ties common. Python dates start at year 1, so inputs it cannot compute are skipped,
  // and the edge test below covers year 0.
  const std::string theirs = test_tools::command_output("/usr/bin/python3 -c " + test_tools::shell_quote(R"(
import random, datetime
random.seed(379)
epoch = datetime.datetime(1970, 1, 1)
def doy(s): return (epoch + datetime.timedelta(seconds=s)).timetuple().tm_yday - 1
lo = (datetime.datetime(1, 1, 1) - epoch).total_seconds()
hi = (datetime.datetime(9999, 12, 31, 23, 59, 59) - epoch).total_seconds()
for i in range(20000):
    if i % 3 == 0: ticks = random.randint(-2**63, 2**63 - 1)
    else: ticks = random.randint(-504911232000000000, 2650467743990000000)
    secs = abs(ticks) // 10**7 * (1 if ticks >= 0 else -1) - 11644473600
    pairs = [(random.randint(631152000, 1893456000), random.randint(-50400, 50400)) for _ in range(random.randint(0, 4))]
    if i % 7 == 0 and pairs: pairs.append((pairs[0][0] + 86400 * 365, random.randint(-50400, 50400)))
    offset = 0
    if pairs:
        d = doy(secs) if lo <= secs <= hi else None
        if d is None: continue
        best = None
        for u, o in pairs:
            k = (abs(doy(u) - d), -u)
            if best is None or k < best[0]: best = (k, o)
        offset = best[1]
    local = secs + offset
    if -62167219200 <= local < lo: continue
    text = '-'
    if lo <= local <= hi:
        t = epoch + datetime.timedelta(seconds=local)
        text = '%04d-%02d-%02dT%02d:%02d:%02d' % (t.year, t.month, t.day, t.hour, t.minute, t.second)
    print(ticks, len(pairs), ' '.join('%d %d' % p for p in pairs), text)
)"));
  std::istringstream in(theirs);
  std::int64_t ticks = 0;
  std::size_t n = 0, lines = 0, left_out = 0, mismatches = 0;
  while (in >> ticks >> n) {
    // The line announces how many pairs follow. Exactly that many must be read before the text, or
    // the remaining input would be read out of step.
    std::vector<model::xmp::XmpDate> offsets(n);
    for (auto& d : offsets) in >> d.utc >> d.offset;
    std::string text;
    in >> text;
    ++lines;
    // A time that cannot be written is an empty optional here and "-" in the script's output, so
    // value_or makes the two comparable.
    const auto ours = idml::format::link_time(ticks, offsets);
    if (text == "-") ++left_out;
    if (ours.value_or("-") != text && ++mismatches <= 5)
      ADD_FAILURE() << ticks << " with " << n << " offsets: " << ours.value_or("-") << " against " << text;
  }
  // Skipped inputs make the number of lines smaller than 20000, so floors are checked here. They
  // make sure that both writable and left-out times were really compared.
  EXPECT_GT(lines, 10000u);
  EXPECT_GT(left_out, 1000u);
  EXPECT_EQ(mismatches, 0u);
}

TEST(Format, LinkTimeEdges) {
  namespace f = idml::format;
  // Turns seconds from 1970 into ticks from 1601, so the cases below can be given as Unix times.
  const auto at = [](std::int64_t seconds) { return (seconds + f::k_seconds_1601_to_1970) * f::k_ticks_per_second; };
  EXPECT_EQ(f::link_time(at(0), {}), "1970-01-01T00:00:00");
  // A moment before 1970 has to borrow from the day and the year, not come out with negative
  // parts.
  EXPECT_EQ(f::link_time(at(-1), {}), "1969-12-31T23:59:59");
  EXPECT_EQ(f::link_time(0, {}), "1601-01-01T00:00:00");
  // The first and last moments of the four-digit years, and one second past each.
  EXPECT_EQ(f::link_time(at(-62'167'219'200), {}), "0000-01-01T00:00:00");
  EXPECT_EQ(f::link_time(at(-62'167'219'201), {}), std::nullopt);
  EXPECT_EQ(f::link_time(at(253'402'300'799), {}), "9999-12-31T23:59:59");
  EXPECT_EQ(f::link_time(at(253'402'300'800), {}), std::nullopt);
  // An offset past what 64 bits hold is left out, not wrapped.
  const model::xmp::XmpDate huge[] = {{0, std::numeric_limits<std::int64_t>::max()}};
  EXPECT_EQ(f::link_time(std::numeric_limits<std::int64_t>::max(), huge), std::nullopt);
  const model::xmp::XmpDate tiny[] = {{0, std::numeric_limits<std::int64_t>::min()}};
  EXPECT_EQ(f::link_time(std::numeric_limits<std::int64_t>::min(), tiny), std::nullopt);
  // Two dates as near in day of year: the later one's offset wins.
  const model::xmp::XmpDate tie[] = {{86400 * 10, 3600}, {86400 * 375, 7200}, {86400 * 5, 60}};
  // The three dates have day-of-year 10, 10 and 5, counted from 0. For day 0 the third is nearest,
  // and its 60 seconds give 00:01:00.
  EXPECT_EQ(f::link_time(at(0), tie), "1970-01-01T00:01:00");
  // For day 9 the first two dates are both one day away. The second is a year later, so its 7200
  // seconds apply and give 02:00.
  EXPECT_EQ(f::link_time(at(86400 * 9), tie), "1970-01-10T02:00:00");
}

}  // namespace
}  // namespace vt::indd
