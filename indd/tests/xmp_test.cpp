// XMP by text search: dates and colorants against exiftool on kit packets, the documented date forms,
// the black colorant and the renaming of black tints, and the calendar helpers against Python's
// datetime over years 1 to 9999.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "indd/tests/model_kit.h"
#include "indd/xmp.h"

namespace vt::indd {
namespace {

namespace xmp = model::xmp;
using xmp::XmpDate;

// A view of the same memory, not a copy, so the string must outlive its use.
std::span<const std::uint8_t> bytes_of(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// Mixes the forms a property can take: dates and colorants as attributes and as elements, a date
// without seconds, one with a fraction and a negative zone, a name with entities, a number with a
// leading space, and a Lab colorant with a tint. The history also holds a date whose instant is
// zero.
constexpr std::string_view k_packet =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
    "xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\" "
    "xmlns:xmpTPg=\"http://ns.adobe.com/xap/1.0/t/pg/\" xmlns:xmpG=\"http://ns.adobe.com/xap/1.0/g/\" "
    "xmp:CreateDate=\"2021-03-04T05:06:07+01:00\">"
    "<xmpMM:History><rdf:Seq><rdf:li rdf:parseType=\"Resource\"><stEvt:when>2020-02-29T12:00:00Z</stEvt:when></rdf:li>"
    "<rdf:li stEvt:when=\"1970-01-01T00:00:00Z\"/></rdf:Seq></xmpMM:History>"
    "<xmp:ModifyDate>2021-03-04T05:06Z</xmp:ModifyDate>"
    "<xmp:MetadataDate>1999-12-31T23:59:59.125-05:30</xmp:MetadataDate>"
    "<xmpTPg:Colorants><rdf:Seq>"
    "<rdf:li rdf:parseType=\"Resource\"><xmpG:swatchName>Black</xmpG:swatchName><xmpG:mode>CMYK</xmpG:mode>"
    "<xmpG:type>PROCESS</xmpG:type><xmpG:cyan>0.000000</xmpG:cyan><xmpG:magenta>0.000000</xmpG:magenta>"
    "<xmpG:yellow>0.000000</xmpG:yellow><xmpG:black>100.000000</xmpG:black></rdf:li>"
    "<rdf:li xmpG:swatchName=\"R&amp;G &lt;1&gt;\" xmpG:mode=\"RGB\" xmpG:type=\"SPOT\" xmpG:red=\" 255\" "
    "xmpG:green=\"128\" xmpG:blue=\"0.5\"/>"
    "<rdf:li rdf:parseType=\"Resource\"><xmpG:swatchName>Lab</xmpG:swatchName><xmpG:mode>LAB</xmpG:mode>"
    "<xmpG:L>50</xmpG:L><xmpG:A>-12.5</xmpG:A><xmpG:B>3</xmpG:B><xmpG:tint>40</xmpG:tint></rdf:li>"
    "</rdf:Seq></xmpTPg:Colorants>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"r\"?>";

// Reads exiftool's JSON of the file and prints, per date, the instant and zone offset Python's
// datetime gives, and per colorant its name, mode, type and channel values.
constexpr std::string_view k_exif_to_lines = R"(
import json, sys, datetime
d = json.load(sys.stdin)[0]
def instant(s):
    date, time = s.split(' ')
    zone = 'Z' if time.endswith('Z') else time[-6:]
    clock = time[:-1] if zone == 'Z' else time[:-6]
    parts = clock.split(':')
    sec = int(parts[2].split('.')[0]) if len(parts) > 2 else 0
    y, mo, da = (int(x) for x in date.split(':'))
    off = 0 if zone == 'Z' else (1 if zone[0] == '+' else -1) * (int(zone[1:3]) * 3600 + int(zone[4:6]) * 60)
    t = datetime.datetime(y, mo, da, int(parts[0]), int(parts[1]), sec, tzinfo=datetime.timezone(datetime.timedelta(seconds=off)))
    print('date', int(t.timestamp()), off)
for k in ('CreateDate', 'MetadataDate', 'ModifyDate'):
    if k in d: instant(d[k])
for h in d.get('History', []): instant(h['When'])
channels = {'RGB': ['Red', 'Green', 'Blue'], 'LAB': ['L', 'A', 'B'], 'CMYK': ['Cyan', 'Magenta', 'Yellow', 'Black']}
for c in d.get('Colorants', []):
    vals = [float(str(c[ch]).strip()) for ch in channels.get(c['Mode'], []) if ch in c]
    print('colorant', c['SwatchName'], c['Mode'], c.get('Type', ''), ' '.join('%.17g' % v for v in vals), 'tint' if 'Tint' in c else '')
)";

TEST(Xmp, DatesAndColorantsAgreeWithExiftool) {
  kit::Description d;
  d.xmp = std::string(k_packet);
  const kit::Built built = kit::document(d);
  auto c = container::Container::parse(built.bytes);
  ASSERT_TRUE(c);
  auto packet = c->xmp();
  ASSERT_TRUE(packet && *packet);
  std::ostringstream ours;
  // Dates keep the order in which `xmp::dates` returns them, so the script has to print create,
  // metadata, modify and then history in the same order for the texts to match.
  for (const XmpDate& x : xmp::dates(**packet)) ours << "date " << x.utc << " " << x.offset << "\n";
  for (const xmp::Colorant& k : xmp::colorants(**packet)) {
    ours << "colorant " << k.name << " " << k.mode << " " << k.kind << " ";
    std::string values;
    // Seventeen significant digits identify a double exactly, and the script prints with the same
    // format, so any difference in a parsed value shows in the text.
    for (double v : k.values) values += (values.empty() ? "" : " ") + fmt::format("{:.17g}", v);
    // The space before the tint is written even when there is none, because Python's print puts
    // one before an empty last argument too.
    ours << values << " " << (k.tint ? "tint" : "") << "\n";
  }
  const std::string path = testing::TempDir() + "indd_xmp_dates.indd";
  // The stream is a temporary that is closed at the end of this statement, so the file is complete
  // on disk before exiftool opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(built.bytes.data()), static_cast<std::streamsize>(built.bytes.size()));
  // `-struct` keeps the history and the colorants as nested records, which the script walks
  // through, and `-n` turns off the conversion of values for display.
  const std::string theirs = test_tools::command_output("exiftool -j -n -struct -xmp:all " + test_tools::shell_quote(path) +
                                                        " | /usr/bin/python3 -c " + test_tools::shell_quote(std::string(k_exif_to_lines)));
  std::remove(path.c_str());
  EXPECT_EQ(ours.str(), theirs);
  // Two empty outputs would also be equal. This check makes sure that the tools ran and reached
  // the last colorant.
  EXPECT_NE(theirs.find("colorant Lab"), std::string::npos) << "exiftool read the packet";
}

TEST(Xmp, DateForms) {
  struct Case {
    std::string_view packet;
    // Each entry is the instant in UTC seconds and the zone offset in seconds, east positive.
    // 05:06:07 at +01:00 is 04:06:07 UTC, one hour before 1614834367, which gives 1614830767. At
    // -01:30 the instant is 5400 seconds later than the clock time read as UTC.
    std::vector<XmpDate> dates;
  } cases[] = {
      {R"(xmp:CreateDate="2021-03-04T05:06:07+01:00")", {{1614830767, 3600}}},
      {"<xmp:ModifyDate>2021-03-04T05:06Z</xmp:ModifyDate>", {{1614834360, 0}}},
      {"<xmp:ModifyDate>2021-13-04T05:06Z</xmp:ModifyDate>", {}},
      {"<xmp:ModifyDate>2021-03-04T24:06Z</xmp:ModifyDate>", {}},
      {"<xmp:ModifyDate>2021-03-04T23:60Z</xmp:ModifyDate>", {}},
      {"<xmp:ModifyDate>2021-02-31T00:00Z</xmp:ModifyDate>", {{1614729600, 0}}},  // 3 March
      {"<xmp:ModifyDate>2021-03-04T05:06:07.5Z</xmp:ModifyDate>", {{1614834367, 0}}},
      {"<xmp:ModifyDate>2021-03-04T05:06:07.55</xmp:ModifyDate>", {}},  // fraction to the end
      {"<xmp:ModifyDate>2021-03-04T05:06:0Z</xmp:ModifyDate>", {}},
      {"<xmp:ModifyDate>2021-03-04T05:06</xmp:ModifyDate>", {}},
      {"<xmp:ModifyDate>2021-03-04T05:06-0130</xmp:ModifyDate>", {}},  // minutes three characters on
      {"<xmp:ModifyDate>2021-03-04T05:06-01:30</xmp:ModifyDate>", {{1614834360 + 5400, -5400}}},
      {"<xmp:ModifyDate>2021-03-04T05x06Z</xmp:ModifyDate>", {{1614834360, 0}}},  // position 13 is not examined
      {"<xmp:ModifyDate>2021/03-04T05:06Z</xmp:ModifyDate>", {}},
      {"xmp:ModifyDate = \"2021-03-04T05:06Z\"", {}},
      {R"(stEvt:when="2001-01-01T00:00Z" xmp:ModifyDate="2002-01-01T00:00Z" xmp:MetadataDate="2003-01-01T00:00Z" )"
       R"(xmp:CreateDate="2004-01-01T00:00Z" stEvt:when="2005-01-01T00:00Z")",
       {{1072915200, 0}, {1041379200, 0}, {1009843200, 0}, {978307200, 0}, {1104537600, 0}}},
  };
  // Month 13, hour 24 and minute 60 give no date, but a day past the end of its month runs on into
  // the next one. A fraction of a second is dropped, and a time without a zone gives nothing. The
  // last case fixes the order: create, metadata, modify, then history events as they occur in the
  // text, here 2001 before 2005.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet);
    EXPECT_EQ(xmp::dates(bytes_of(c.packet)), c.dates);
  }
}

TEST(Xmp, PropertyForms) {
  // Only the outer &amp; is replaced. Decoding the result again would turn &lt; into a bare sign
  // and change the text.
  EXPECT_EQ(xmp::property("<a:b>x &amp;lt; y</a:b>", "a:b"), "x &lt; y") << "entities decoded once, in order";
  EXPECT_EQ(xmp::property(R"(a:b="q&quot;&apos;")", "a:b"), "q\"'");
  // A value whose end is missing gives nothing rather than the rest of the packet, in both the
  // element and the attribute form.
  EXPECT_EQ(xmp::property("<a:b>open", "a:b"), std::nullopt);
  EXPECT_EQ(xmp::property(R"(a:b="open)", "a:b"), std::nullopt);
  EXPECT_EQ(xmp::property(R"(<a:b>1</a:b> a:b="2")", "a:b"), "1");
  EXPECT_EQ(xmp::property("nothing", "a:b"), std::nullopt);
  // Reads exactly two digits from the given index. "T12" from 1 gives 12, while a single digit
  // before the end or a letter in second place gives nothing.
  EXPECT_EQ(xmp::parse("T12", 1), 12);
  EXPECT_EQ(xmp::parse("T1", 1), std::nullopt);
  EXPECT_EQ(xmp::parse("1a", 0), std::nullopt);
}

xmp::Colorant process(std::string name, std::string mode, std::vector<double> values) {
  // The kind is spelled "Process" here and "PROCESS" in the packets, and both match, so kinds are
  // compared without regard to case. Modes are not: "cmyk" fails against "CMYK".
  return {std::move(name), std::move(mode), "Process", std::move(values), false};
}

TEST(Xmp, BlackName) {
  const std::vector<double> cmyk = {0, 0, 0, 100};
  using List = std::vector<xmp::Colorant>;
  // A match needs the same mode, the process kind, no tint, and the same number of values, each
  // less than 0.001 away. 100.0009 passes and 100.001 does not, and a NaN is never within the
  // tolerance. The name must also be unique: two matches give none, unless excluding one of them
  // leaves a single match.
  struct Case {
    const char* what;
    List list;
    std::vector<std::string> excluded;
    std::optional<std::string> name;
  } cases[] = {
      {"one match", {process("Schwarz", "CMYK", {0, 0, 0, 100.0009})}, {}, "Schwarz"},
      {"0.001 off", {process("Schwarz", "CMYK", {0, 0, 0, 100.001})}, {}, std::nullopt},
      {"two matches", {process("A", "CMYK", cmyk), process("B", "CMYK", cmyk)}, {}, std::nullopt},
      {"the other excluded", {process("A", "CMYK", cmyk), process("B", "CMYK", cmyk)}, {"B"}, "A"},
      {"three values", {process("A", "CMYK", {0, 0, 0})}, {}, std::nullopt},
      {"a tint", {{"A", "CMYK", "process", cmyk, true}}, {}, std::nullopt},
      {"spot", {{"A", "CMYK", "SPOT", cmyk, false}}, {}, std::nullopt},
      {"mode differs", {process("A", "cmyk", cmyk)}, {}, std::nullopt},
      {"NaN", {process("A", "CMYK", {0, 0, 0, std::nan("")})}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(xmp::black_name(c.list, "CMYK", cmyk, c.excluded), c.name);
  }
  // A colorant whose black channel is missing keeps three values.
  const std::string_view piece =
      "<xmpTPg:Colorants><rdf:li><xmpG:swatchName>K</xmpG:swatchName><xmpG:mode>CMYK</xmpG:mode>"
      "<xmpG:type>PROCESS</xmpG:type><xmpG:cyan>0</xmpG:cyan><xmpG:magenta>x</xmpG:magenta><xmpG:yellow>0</xmpG:yellow>"
      "</rdf:li><rdf:li><xmpG:mode>RGB</xmpG:mode></rdf:li>";
  const auto list = xmp::colorants(bytes_of(piece));
  ASSERT_EQ(list.size(), 1u) << "a piece without a name is skipped";
  // Magenta is "x", which is no number, and black is absent, so only cyan and yellow remain.
  // Channels that cannot be read are skipped and not filled with zero, so such a colorant is too
  // short to pass for a CMYK black.
  EXPECT_EQ(list[0].values, (std::vector<double>{0, 0}));
}

TEST(Xmp, ReadXmpRenamesTheBlacksTints) {
  const std::string packet =
      "<xmpTPg:Colorants><rdf:li><xmpG:swatchName>Noir</xmpG:swatchName><xmpG:mode>CMYK</xmpG:mode>"
      "<xmpG:type>PROCESS</xmpG:type><xmpG:cyan>0</xmpG:cyan><xmpG:magenta>0</xmpG:magenta><xmpG:yellow>0</xmpG:yellow>"
      "<xmpG:black>100</xmpG:black></rdf:li></xmpTPg:Colorants><xmp:CreateDate>2021-03-04T05:06Z</xmp:CreateDate>";
  auto doc_with = [](std::uint32_t override_code, std::string other_name) {
    model::document::Document d;
    model::color::Color black, other;
    // The colour holds its values from 0 to 1 and the packet from 0 to 100, so the 1 here has to
    // be matched with the 100 there.
    black.uid = 5, black.name = "Black", black.space_code = 6, black.values = {0, 0, 0, 1}, black.override_code = override_code;
    other.uid = 6, other.name = std::move(other_name), other.space_code = 5, other.values = {1, 0, 0};
    d.colors = {black, other};
    // The first tint is based on the black and the second on the other colour, so only the first
    // may be renamed. Each tint's reference is also held in the map below under its uid, and the
    // two must stay the same.
    d.tints = {{{.uid = 9, .base = 5, .value = 50, .override_code = 0}, "Tint/[Black] 50%", "[Black] 50%"},
               {{.uid = 10, .base = 6, .value = 20, .override_code = 0}, "Tint/Red 20%", "Red 20%"}};
    d.swatch_refs = {{5, "Color/Black"}, {9, "Tint/[Black] 50%"}, {10, "Tint/Red 20%"}};
    return d;
  };
  // Override code 2 on the black allows its tints to be renamed.
  auto d = doc_with(2, "Red");
  d.read_xmp(bytes_of(packet));
  EXPECT_EQ(d.xmp_dates, (std::vector<XmpDate>{{1614834360, 0}}));
  EXPECT_EQ(d.black_name, "Noir");
  EXPECT_EQ(d.tints[0].name, "[Noir] 50%");
  // The percent sign is escaped as %25 in the reference, while the name keeps it as it is.
  EXPECT_EQ(d.tints[0].reference, "Tint/[Noir] 50%25");
  // Swatches are looked up through this map, so it has to change together with the tint, or uid 9
  // would still lead to the old name.
  EXPECT_EQ(d.swatch_refs.at(9), "Tint/[Noir] 50%25");
  EXPECT_EQ(d.tints[1].name, "Red 20%") << "a tint of another colour keeps its name";
  auto normal = doc_with(0, "Red");
  normal.read_xmp(bytes_of(packet));
  // Finding the name and renaming the tints are separate steps: with code 0 the name is still
  // stored.
  EXPECT_EQ(normal.black_name, "Noir");
  EXPECT_EQ(normal.tints[0].name, "[Black] 50%") << "only a black override renames";
  auto excluded = doc_with(2, "Noir");
  excluded.read_xmp(bytes_of(packet));
  EXPECT_EQ(excluded.black_name, std::nullopt) << "another colour's name is excluded";
}

TEST(Calendar, AgreesWithPythonOverYears1To9999) {
  // Four days a year are enough to cover the leap rule: 28 February and 1 March lie on either side
  // of the possible extra day, and the first and last day catch errors at the turn of the year.
  // Days are counted from 1970-01-01, so earlier ones are negative.
  constexpr std::string_view program = R"(
import datetime
e = datetime.date(1970, 1, 1).toordinal()
for y in range(1, 10000):
    for (m, d) in ((1, 1), (2, 28), (3, 1), (12, 31)):
        n = datetime.date(y, m, d).toordinal() - e
        print(y, m, d, n)
)";
  const std::string theirs =
      test_tools::command_output("/usr/bin/python3 -c " + test_tools::shell_quote(std::string(program)));
  std::istringstream in(theirs);
  std::int64_t y = 0, n = 0;
  unsigned m = 0, d = 0;
  std::size_t lines = 0, mismatches = 0;
  while (in >> y >> m >> d >> n) {
    ++lines;
    const auto [cy, cm, cd] = xmp::civil_from_days(n);
    const std::int64_t jan1 = xmp::days_from_civil(y, 1, 1);
    // Checks the conversion both ways. The day of the year is taken at the first and at the last
    // second of the day, so that any rounding inside a day shows, above all before 1970.
    const bool ok = xmp::days_from_civil(y, m, d) == n && cy == y && cm == m && cd == d &&
                    xmp::day_of_year(n * 86400) == n - jan1 && xmp::day_of_year(n * 86400 + 86399) == n - jan1;
    // Every mismatch is counted, but only the first four are printed, so that a broken helper does
    // not flood the log.
    if (!ok && ++mismatches < 5) ADD_FAILURE() << y << "-" << m << "-" << d << " is day " << n;
  }
  // Without this check a Python that failed to start would print no lines and the test would pass
  // with no mismatches.
  EXPECT_EQ(lines, 9999u * 4);
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(xmp::day_of_year(0), 0);
  // Days of the year count from zero, so the last day of the leap year 1972 is 365 and that of a
  // common year is 364.
  EXPECT_EQ(xmp::day_of_year(xmp::days_from_civil(1972, 12, 31) * 86400 + 86399), 365);
  // One second before the epoch belongs to the previous day, so the division must round down.
  // Rounding toward zero would give day 0 of 1970.
  EXPECT_EQ(xmp::day_of_year(-1), 364) << "1969-12-31T23:59:59";
}

}  // namespace
}  // namespace vt::indd
