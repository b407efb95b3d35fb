// "swatch.load" and "swatch.save", with files made by hand from the published layout of swatch
// exchange files and read back by a parser of our own beside `color::ase`.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/tests/tool_run.h"
#include "color/ase.h"
#include "color/swatch.h"
#include "engine/cmd/style/swatch_manage.h"
#include "engine/file_access.h"
#include "engine/tests/families/color_kit.h"

namespace vt::engine::cmd::style {
namespace {
using base::json::Value;
using color::Color;

// [SECTION] Files by hand: "ASEF", version 1.0, a block count, then blocks of a 16-bit type and a
// 32-bit length, big-endian; 0xC001 opens a group (a name), 0xC002 closes it, 0x0001 is a colour:
// the name's UTF-16 units with a closing zero, counted, a model tag, 32-bit floats, and a 16-bit
// type (0 global, 1 spot, 2 normal).

struct HandFile {
  std::vector<std::uint8_t> blocks;
  std::uint32_t count = 0;

  void u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  void u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    u16(out, static_cast<std::uint16_t>(v >> 16));
    u16(out, static_cast<std::uint16_t>(v));
  }
  void name(std::vector<std::uint8_t>& out, std::u16string_view n) {
    u16(out, static_cast<std::uint16_t>(n.size() + 1));
    for (const char16_t c : n) u16(out, c);
    u16(out, 0);
  }
  void block(std::uint16_t type, const std::vector<std::uint8_t>& body) {
    u16(blocks, type);
    u32(blocks, static_cast<std::uint32_t>(body.size()));
    blocks.insert(blocks.end(), body.begin(), body.end());
    ++count;
  }
  HandFile& group(std::u16string_view n) {
    std::vector<std::uint8_t> body;
    name(body, n);
    block(0xC001, body);
    return *this;
  }
  HandFile& end_group() {
    block(0xC002, {});
    return *this;
  }
  HandFile& color(std::u16string_view n, std::string_view model, std::vector<float> values, std::uint16_t type) {
    std::vector<std::uint8_t> body;
    name(body, n);
    for (const char c : model) body.push_back(static_cast<std::uint8_t>(c));
    for (const float f : values) u32(body, std::bit_cast<std::uint32_t>(f));
    u16(body, type);
    block(0x0001, body);
    return *this;
  }
  [[nodiscard]] std::vector<std::uint8_t> bytes() {
    std::vector<std::uint8_t> out = {'A', 'S', 'E', 'F'};
    u16(out, 1);
    u16(out, 0);
    u32(out, count);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
  }
  [[nodiscard]] std::string base64() { return base::base64::encode(bytes()); }
};

/// One colour entry as the published layout reads it, without our reader.
struct ParsedColor {
  std::string name;  // ASCII names only in these tests
  std::string model;
  std::vector<float> values;
  std::uint16_t type = 0;
  friend bool operator==(const ParsedColor&, const ParsedColor&) = default;
};

std::vector<ParsedColor> parse_by_hand(const std::vector<std::uint8_t>& b) {
  const auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(b.at(at) << 8 | b.at(at + 1)); };
  const auto u32 = [&](std::size_t at) { return std::uint32_t{u16(at)} << 16 | u16(at + 2); };
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "ASEF");
  EXPECT_EQ(u16(4), 1);
  EXPECT_EQ(u16(6), 0);
  std::vector<ParsedColor> out;
  std::size_t at = 12;
  for (std::uint32_t i = 0, n = u32(8); i < n; ++i) {
    const std::uint16_t type = u16(at);
    const std::uint32_t length = u32(at + 2);
    std::size_t p = at + 6;
    at = p + length;
    if (type != 0x0001) continue;
    ParsedColor c;
    const std::size_t units = u16(p);
    for (std::size_t k = 0; k + 1 < units; ++k) c.name += static_cast<char>(u16(p + 2 + 2 * k));
    EXPECT_EQ(u16(p + 2 + 2 * (units - 1)), 0) << "the name ends in a zero unit";
    p += 2 + 2 * units;
    c.model.assign(b.begin() + static_cast<std::ptrdiff_t>(p), b.begin() + static_cast<std::ptrdiff_t>(p + 4));
    p += 4;
    const std::size_t count = c.model == "CMYK" ? 4 : c.model == "Gray" ? 1 : 3;
    for (std::size_t k = 0; k < count; ++k, p += 4) c.values.push_back(std::bit_cast<float>(u32(p)));
    c.type = u16(p);
    EXPECT_EQ(p + 2, at) << "the entry ends where its length says";
    out.push_back(std::move(c));
  }
  EXPECT_EQ(at, b.size());
  return out;
}

std::vector<std::uint8_t> bytes_of(const Value& result) {
  return base::base64_decode(result.at("base64").get<std::string>());
}

std::string load_step(std::string base64, std::string extra, std::string expect) {
  return fmt::format(R"(swatch.load {{"base64": "{}"{}, "$expect": {}}})", base64, extra, expect);
}

// [SECTION] swatch.save

TEST(SwatchSave, WritesTheListedColourSwatchesInThePublishedLayout) {
  ColorStage s;
  s.change([](doc::Document& d) {
    auto& list = d.swatches_mut();
    list.push_back(color::Swatch::color("Leaf", Color::rgb(0.25f, 0.5f, 0.75f)));
    list.push_back(color::Swatch{"Brand", color::SwatchColor{Color::cmyk(0.1f, 0.2f, 0.3f, 0.4f), color::ColorType::spot},
                                 false, true, false});
    list.push_back(color::Swatch::color("Mid", Color::gray(0.25f)));
    list.push_back(color::Swatch{"Leaf 50", color::SwatchTint{"Leaf", 0.5f}, false, true, false});
    list.push_back(color::Swatch{"R=1 G=2 B=3", color::SwatchColor{Color::rgb8(1, 2, 3)}, false, false, true});
  });
  auto all = s.session.execute("swatch.save", Value::object());
  ASSERT_TRUE(all) << all.error().text();
  const std::vector<std::uint8_t> bytes = bytes_of(*all);
  // Our encoder agrees with coreutils' decoder.
  const std::string text = all->at("base64").get<std::string>();
  const auto shell = test_tools::run_command(fmt::format("printf %s {} | base64 -d | od -An -v -tx1", test_tools::shell_quote(text)));
  std::string hex;
  for (const std::uint8_t b : bytes) hex += fmt::format("{:02x}", b);
  std::string od;
  for (const char c : shell.out)
    if (base::ascii_hex_value(c) >= 0) od += c;
  EXPECT_EQ(od, hex);
  // Tints, hidden colours and the special swatches stay out; the default CMYK colours come in.
  std::vector<ParsedColor> want;
  for (const color::Swatch& sw : *s.current().swatches) {
    const auto* c = std::get_if<color::SwatchColor>(&sw.value);
    if (!c || sw.locked || sw.hidden) continue;
    ParsedColor p{sw.name, "", {}, static_cast<std::uint16_t>(c->color_type == color::ColorType::spot ? 1 : 2)};
    if (const auto* rgb = std::get_if<Color::Rgb>(&c->color.value))
      p.model = "RGB ", p.values = {rgb->r, rgb->g, rgb->b};
    else if (const auto* k = std::get_if<Color::Cmyk>(&c->color.value))
      p.model = "CMYK", p.values = {k->c, k->m, k->y, k->k};
    else
      p.model = "Gray", p.values = {1.0f - std::get<Color::Gray>(c->color.value).k};
    want.push_back(p);
  }
  ASSERT_GE(want.size(), 3u);
  EXPECT_EQ(parse_by_hand(bytes), want);
  // Our reader gives back names, models, values and the colour type.
  auto read = color::ase::read(std::as_bytes(std::span(bytes)));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), want.size());
  for (const color::Swatch& r : *read) {
    SCOPED_TRACE(r.name);
    const color::Swatch* there = s.swatch(r.name);
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(r.value, there->value);
  }
  // "names" picks, in document order; names without a colour swatch give an empty file.
  auto some = s.session.execute("swatch.save", *base::json::parse(R"({"names": ["Mid", "Leaf", 7, "Nope"]})"));
  ASSERT_TRUE(some);
  const auto picked = parse_by_hand(bytes_of(*some));
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0].name, "Leaf");
  EXPECT_EQ(picked[1].name, "Mid");
  auto none = s.session.execute("swatch.save", *base::json::parse(R"({"names": ["[Black]", "Leaf 50"]})"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(parse_by_hand(bytes_of(*none)).empty());
  // Saving changes nothing and records nothing.
  EXPECT_TRUE(s.state().history.undo.empty());
}

TEST(SwatchSave, WritesAndReadsFilesByPath) {
  ColorStage s;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / fmt::format("vt_swatch_path_{}", ::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "out.ase").string();
  const auto revision = s.state().revision;
  auto saved = s.session.execute("swatch.save", Value{{"path", file}});
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(saved->at("path"), file);
  EXPECT_EQ(saved->at("bytes").get<std::size_t>(), std::filesystem::file_size(file));
  EXPECT_EQ(s.state().revision, revision);
  auto b64 = s.session.execute("swatch.save", Value::object());
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> on_disk((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(on_disk, bytes_of(*b64));
  // The file loads back: every name is there already, so nothing is added unless replaced.
  const auto ran = s.run(fmt::format(R"(swatch.load {{"path": "{}", "$expect": {{"result": {{"added": 0, "replaced": 0}}}}}}
swatch.load {{"path": "{}", "replace": true, "$expect": {{"result": {{"added": 0, "replaced": 6}}}}}}
swatch.load {{"path": "{}/missing.ase", "$expect": {{"error": "invalid parameters for `swatch.load`: {}/missing.ase: No such file or directory"}}}}
swatch.load {{"$expect": {{"error": "invalid parameters for `swatch.load`: give `path` or `base64`"}}}})",
                                     file, file, dir.string(), dir.string()));
  EXPECT_TRUE(ran) << ran.error();
  // Under automation's policy both ways are confined to the granted folders.
  std::filesystem::create_directories(dir / "granted");
  const auto root = file_access::root_of(dir / "granted");
  ASSERT_TRUE(root);
  {
    file_access::Scope scope(std::make_shared<const file_access::AutomationRoots>(std::vector{*root}, std::vector{*root}));
    auto outside = load_swatches(s.session, Value{{"path", file}});
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().text(),
              fmt::format("invalid parameters for `swatch.load`: automation path rejected: outside the read root {}: {}",
                          root->shown, file));
    auto written = save_swatches(s.session, Value{{"path", file}});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(),
              fmt::format("invalid parameters for `swatch.save`: automation path rejected: outside the write root {}: {}",
                          root->shown, file));
    const std::string inside = (dir / "granted" / "in.ase").string();
    EXPECT_TRUE(save_swatches(s.session, Value{{"path", inside}}));
    EXPECT_TRUE(load_swatches(s.session, Value{{"path", inside}}));
  }
  std::filesystem::remove_all(dir);
}

// The reader's limit and the file-size limit, each met and passed; a file too large by path is
// refused from its size, before any of it is read.
TEST(SwatchSave, RefusesWhatTheLoadWouldRefuse) {
  ColorStage s;
  s.change([](doc::Document& d) {
    auto& list = d.swatches_mut();
    list.clear();
    for (std::size_t i = 0; i < color::ase::k_max_colors; ++i)
      list.push_back(color::Swatch::color(fmt::format("c{}", i), Color::rgb(0, 0, 0)));
  });
  auto full = s.session.execute("swatch.save", Value::object());
  ASSERT_TRUE(full) << full.error().text();
  const std::vector<std::uint8_t> full_bytes = bytes_of(*full);
  auto read = color::ase::read(std::as_bytes(std::span(full_bytes)));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), color::ase::k_max_colors);
  s.change([](doc::Document& d) { d.swatches_mut().push_back(color::Swatch::color("one more", Color::rgb(0, 0, 0))); });
  auto over = s.session.execute("swatch.save", Value::object());
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(), "invalid parameters for `swatch.save`: a swatch exchange file holds at most 100000 colors");

  // Names: the longest the format holds whole comes back whole; one unit more is refused.
  const std::string longest(k_max_exchange_name_units, 'n');
  s.change([&](doc::Document& d) {
    d.swatches_mut() = {color::Swatch::color(longest, Color::rgb(0, 0, 0))};
  });
  auto named = s.session.execute("swatch.save", Value::object());
  ASSERT_TRUE(named);
  const std::vector<std::uint8_t> named_bytes = bytes_of(*named);
  read = color::ase::read(std::as_bytes(std::span(named_bytes)));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(read->front().name, longest);
  s.change([&](doc::Document& d) { d.swatches_mut() = {color::Swatch::color(longest + "é", Color::rgb(0, 0, 0))}; });
  auto too_long = s.session.execute("swatch.save", Value::object());
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().text(),
            "invalid parameters for `swatch.save`: the name of swatch `nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn…` is longer than a "
            "swatch exchange file holds");

  // Bytes: an RGB entry of an n-unit name takes 2n + 28 bytes after the 12 of the head, so names
  // are sized for a file of exactly the limit, then two bytes over it.
  const auto sized = [&](std::size_t total) {
    constexpr std::size_t smallest = 28, largest = 2 * k_max_exchange_name_units + 28;
    std::vector<color::Swatch> list;
    for (std::size_t left = total - 12; left > 0;) {
      std::size_t block = std::min(left, largest);
      if (left > block && left - block < smallest) block = left - smallest;
      list.push_back(color::Swatch::color(std::string((block - smallest) / 2, 'x'), Color::rgb(0, 0, 0)));
      left -= block;
    }
    s.change([&](doc::Document& d) { d.swatches_mut() = list; });
  };
  sized(k_max_swatch_file_bytes);
  auto at_limit = s.session.execute("swatch.save", Value::object());
  ASSERT_TRUE(at_limit) << at_limit.error().text();
  EXPECT_EQ(bytes_of(*at_limit).size(), k_max_swatch_file_bytes);
  sized(k_max_swatch_file_bytes + 2);
  auto past = s.session.execute("swatch.save", Value::object());
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().text(),
            fmt::format("invalid parameters for `swatch.save`: a swatch exchange file holds at most {} bytes",
                        k_max_swatch_file_bytes));
}

TEST(SwatchLoad, BoundsTheFileBeforeDecodingOrReading) {
  ColorStage s;
  const std::string too_large = fmt::format("invalid parameters for `swatch.load`: a swatch exchange file holds at most {} bytes",
                                            k_max_swatch_file_bytes);
  // Base64: symbols for exactly the limit, then one more, with characters outside the alphabet
  // (skipped) around them.
  const std::size_t symbols = (k_max_swatch_file_bytes * 4 + 2) / 3;
  std::string text(symbols, 'A');
  text.insert(0, " \n=*");
  auto at = load_swatches(s.session, Value{{"base64", text}});
  ASSERT_FALSE(at);
  EXPECT_EQ(at.error().text(), "invalid parameters for `swatch.load`: not a swatch exchange file");
  text += 'A';
  auto over = load_swatches(s.session, Value{{"base64", text}});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(), too_large);
  // By path: sparse files of the limit and one byte more.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / fmt::format("vt_swatch_big_{}.ase", ::getpid());
  std::ofstream(file).close();
  std::filesystem::resize_file(file, k_max_swatch_file_bytes);
  auto read = load_swatches(s.session, Value{{"path", file.string()}});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "invalid parameters for `swatch.load`: not a swatch exchange file");
  std::filesystem::resize_file(file, k_max_swatch_file_bytes + 1);
  auto big = load_swatches(s.session, Value{{"path", file.string()}});
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().text(), too_large);
  std::filesystem::remove(file);
}

// [SECTION] swatch.load

TEST(SwatchLoad, ReadsHandMadeFilesAndRefusesBrokenOnes) {
  ColorStage s;
  HandFile f;
  f.group(u"Brand").color(u"Ocean", "RGB ", {0.0f, 0.25f, 1.0f}, 1).color(u"Ink", "CMYK", {0.1f, 0.2f, 0.3f, 0.4f}, 2).end_group();
  f.color(u"Ash", "Gray", {0.75f}, 0).color(u"", "CMYK", {0, 0.5f, 0.25f, 0}, 2);
  const std::vector<std::uint8_t> good = f.bytes();
  const std::size_t before = s.swatch_count();
  ASSERT_TRUE(s.run(load_step(base::base64::encode(good), "", R"({"result": {"added": 4, "replaced": 0}})")));
  ASSERT_EQ(s.swatch_count(), before + 4);
  const auto& list = *s.current().swatches;
  EXPECT_EQ(list[before].name, "Ocean");
  EXPECT_EQ(list[before].value, (color::SwatchValue{color::SwatchColor{Color::rgb(0, 0.25f, 1), color::ColorType::spot}}));
  EXPECT_EQ(list[before + 1].value,
            (color::SwatchValue{color::SwatchColor{Color::cmyk(0.1f, 0.2f, 0.3f, 0.4f), color::ColorType::process}}));
  // Grey in the file is an amount of white; global colours load as process.
  EXPECT_EQ(list[before + 2].value, (color::SwatchValue{color::SwatchColor{Color::gray(0.25f), color::ColorType::process}}));
  // The unnamed colour takes its value's name and follows its value.
  EXPECT_EQ(list[before + 3].name, "C=0 M=50 Y=25 K=0");
  EXPECT_FALSE(list[before + 3].named);
  EXPECT_TRUE(list[before].named);

  // Every cut inside the file ends early; a wrong signature is no swatch file at all.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{11}, std::size_t{13}, std::size_t{20},
                                good.size() - 1}) {
    SCOPED_TRACE(cut);
    const std::vector<std::uint8_t> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    ASSERT_TRUE(s.run(load_step(base::base64::encode(part), "",
                                R"({"error": "invalid parameters for `swatch.load`: the file ends early"})")));
  }
  std::vector<std::uint8_t> wrong = good;
  wrong[3] = 'X';
  ASSERT_TRUE(s.run(load_step(base::base64::encode(wrong), "",
                              R"({"error": "invalid parameters for `swatch.load`: not a swatch exchange file"})")));
  // Text outside the Base64 alphabet is skipped.
  std::string spaced = base::base64::encode(good);
  spaced.insert(8, "\\n  \\t*");
  ASSERT_TRUE(s.run(load_step(spaced, "", R"({"result": {"added": 0, "replaced": 0}})")));
}

TEST(SwatchLoad, NamesRepeatsReplacesAndLeavesLockedSwatchesAlone) {
  ColorStage s;
  s.change([](doc::Document& d) {
    auto& list = d.swatches_mut();
    list.push_back(color::Swatch::color("Red", Color::rgb(0.9f, 0, 0)));
    list.push_back(color::Swatch::color("Red 3", Color::rgb(0.8f, 0, 0)));
    list.push_back(color::Swatch{"Hidden", color::SwatchColor{Color::rgb(0, 0, 0)}, false, true, true});
    color::Gradient g = color::Gradient::default_gradient();
    g.stops[0].swatch = "Red";
    g.stops[0].color = Color::rgb(0.9f, 0, 0);
    list.push_back(color::Swatch{"Fade", color::SwatchGradient{g}, false, true, false});
  });
  HandFile f;
  f.color(u"Red", "RGB ", {1, 0, 0}, 2).color(u"Red", "RGB ", {0, 1, 0}, 2).color(u"Red", "RGB ", {0, 0, 1}, 2);
  f.color(u"[Black]", "RGB ", {1, 1, 1}, 2).color(u"Hidden", "RGB ", {0, 0, 1}, 1).color(u"", "RGB ", {1, 0, 0}, 2);
  const std::string file = f.base64();
  const std::size_t before = s.swatch_count();
  // Kept: Red and Red 3 stay as they are, Red 2 and the unnamed colour are added.
  ASSERT_TRUE(s.run(load_step(file, "", R"({"result": {"added": 2, "replaced": 0}})")));
  EXPECT_EQ(s.swatch_color("Red"), Color::rgb(0.9f, 0, 0));
  EXPECT_EQ(s.swatch_color("Red 2"), Color::rgb(0, 1, 0));
  EXPECT_EQ(s.swatch_color("Red 3"), Color::rgb(0.8f, 0, 0));
  EXPECT_EQ(s.swatch_color("R=255 G=0 B=0"), Color::rgb(1, 0, 0));
  EXPECT_EQ(s.swatch_count(), before + 2);
  // Replaced: the named ones take the file's values (a hidden one is listed), the locked one and
  // the document's names, places and flags stay, and the gradient stop follows its colour.
  ASSERT_TRUE(s.run(load_step(file, R"(, "replace": true)", R"({"result": {"added": 0, "replaced": 5}})")));
  EXPECT_EQ(s.swatch_color("Red"), Color::rgb(1, 0, 0));
  EXPECT_EQ(s.swatch_color("Red 3"), Color::rgb(0, 0, 1));
  EXPECT_EQ(s.swatch("[Black]")->value, color::default_swatches()[3].value);
  const color::Swatch* hidden = s.swatch("Hidden");
  EXPECT_FALSE(hidden->hidden);
  EXPECT_TRUE(hidden->named);
  EXPECT_EQ(std::get<color::SwatchColor>(hidden->value).color_type, color::ColorType::spot);
  const auto& stop = std::get<color::SwatchGradient>(s.swatch("Fade")->value).gradient.stops[0];
  EXPECT_EQ(stop.color, Color::rgb(1, 0, 0));
  EXPECT_EQ(s.swatch_count(), before + 2);
}

TEST(FileNames, CountsPerNameAndSkipsNamesGivenOut) {
  // The document's names neither count as handed out nor hold a name back; the ones the file is
  // given are found in the document wherever they came from (as given or counted).
  const std::vector<color::Swatch> document = {color::Swatch::color("Blue 2", Color::rgb(0, 0, 1)),
                                               color::Swatch::color("Red", Color::rgb(1, 0, 0)),
                                               color::Swatch::color("Red", Color::rgb(0.5f, 0, 0))};
  FileNames names(document);
  struct Case {
    std::string in, want;
    std::optional<std::size_t> document;
  };
  const std::vector<Case> cases = {{"Red", "Red", 1},       {"Red 2", "Red 2", {}},     {"Red", "Red 3", {}},
                                   {"Red", "Red 4", {}},    {"Blue", "Blue", {}},       {"Blue", "Blue 2", 0},
                                   {"Red 2", "Red 2 2", {}}, {"", "", {}},              {"", " 2", {}}};
  // The names stay in place while the table views them.
  std::vector<std::string> given;
  given.reserve(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    given.push_back(cases[i].in);
    EXPECT_EQ(names.unique(given.back()), cases[i].document) << i;
    EXPECT_EQ(given.back(), cases[i].want) << i;
  }
}

// The flat table against a map of the same rules, with far more names than it was given room for,
// so that it grows while names handed out are counted on.
RC_GTEST_PROP(FileNames, AnswersAsAMapOfTheSameRulesWhileItGrows, ()) {
  const auto pool = std::vector<std::string>{"Red", "Red 2", "Red 2 2", "Red 3", "Blue", "", " 2", "Blue 2"};
  const auto pick = [&] { return pool[*rc::gen::inRange<std::size_t>(0, pool.size())]; };
  std::vector<color::Swatch> document;
  for (std::size_t i = 0, n = *rc::gen::inRange<std::size_t>(0, 6); i < n; ++i)
    document.push_back(color::Swatch::color(pick(), Color::rgb(0, 0, 0)));
  struct Model {
    std::optional<std::size_t> document;
    std::size_t counter = 1;
    bool given = false;
  };
  std::map<std::string, Model> model;
  for (std::size_t i = 0; i < document.size(); ++i) model.try_emplace(document[i].name, Model{i});
  FileNames names(document, *rc::gen::inRange<std::size_t>(0, 3));
  const std::size_t count = *rc::gen::inRange<std::size_t>(0, 300);
  std::vector<std::string> given;
  given.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    given.push_back(pick());
    std::string want = given.back();
    std::optional<std::size_t> found;
    if (Model& first = model[want]; !first.given) {
      first.given = true;
      found = first.document;
    } else {
      for (;;) {
        const std::string candidate = fmt::format("{} {}", want, ++model[want].counter);
        if (auto there = model.find(candidate); there != model.end() && there->second.given) continue;
        want = candidate;
        model[want].given = true;
        found = model[want].document;
        break;
      }
    }
    RC_ASSERT(names.unique(given.back()) == found);
    RC_ASSERT(given.back() == want);
  }
}

}  // namespace
}  // namespace vt::engine::cmd::style
