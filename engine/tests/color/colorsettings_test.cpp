// The colour settings commands on the scenario runner: settings read and changed, profiles loaded
// through the automation check, and conversions through the working spaces against LittleCMS's
// transicc (liblcms2-utils) on the same profiles, intent and compensation.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "cms/builtin.h"
#include "color/lab.h"
#include "color/settings.h"
#include "engine/cmd/colorsettings/colorsettings.h"
#include "engine/file_access.h"
#include "engine/tests/color/color_stage.h"
#include "render/tests/transicc.h"

namespace vt::engine::cmd::colorsettings {
namespace {

namespace fs = std::filesystem;
using base::json::Value;

// Drives the colour settings commands through a session and compares their answers with the active
// settings and with transicc. The settings are shared by the whole process, so the fixture saves
// them when it is built and puts them back when it is destroyed, and tests that depend on a
// starting state set it first. Scripts check fixed answers and refusals, while direct calls serve
// where a test has to look at the value itself. Profiles that a command or transicc must read as
// files are written into the fixture's scratch folder. The profile at this path must be installed
// for the loading tests.
constexpr const char* k_swop = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

/// A program session whose colour settings are put back after the test, and a scratch folder.
class Settings : public ::testing::Test {
 protected:
  // The process id keeps the scratch folders of test processes running side by side apart, since
  // the destructor removes the folder with all its contents.
  Settings() {
    dir_ = fs::path(::testing::TempDir()) / fmt::format("vt-colorsettings-{}", ::getpid());
    fs::create_directories(dir_);
  }
  ~Settings() override {
    // Runs after a failed ASSERT too, so a test may change the settings without restoring them
    // itself.
    EXPECT_TRUE(color::set_active(before_));
    fs::remove_all(dir_);
  }
  fs::path write(const std::string& name, std::span<const std::uint8_t> bytes) {
    const fs::path p = dir_ / name;
    // The temporary stream is destroyed at the end of this statement, so the file is complete when
    // its path is returned. Binary mode keeps the bytes from being translated on platforms that
    // would do so.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  // Writes a profile held in memory to disk, so that a command or an outside program can be given
  // the same profile by path.
  fs::path write_profile(const std::string& name, const cms::Profile& profile) {
    const auto bytes = profile.to_bytes();
    return write(name, std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  }
  // For calls that must succeed. A refusal fails the test with the command, its parameters and the
  // error text, then gives a null value so the caller can go on.
  Value run(std::string_view id, const Value& params) {
    auto r = stage_.session.execute(id, params);
    EXPECT_TRUE(r) << id << " " << params.dump() << ": " << r.error().text();
    return r ? *r : Value();
  }

  // Declared first, so it is initialised before the stage is built and before any test body can
  // change the settings.
  color::ColorSettings before_ = color::active_settings();
  ColorStage stage_;
  fs::path dir_;
};

TEST_F(Settings, ReportsAndChangesTheActiveSettings) {
  // Starts from the defaults, which the first script line then expects by name.
  ASSERT_TRUE(color::set_active(color::ColorSettings{}));
  // Values of the wrong type are ignored in the third line, whereas an unknown name is refused.
  // The fourth line also carries a valid "bpc": true, and the last line still reads false, so a
  // refused command applies none of its parameters. A name of the wrong kind counts as unknown:
  // the Adobe RGB space exists but can't be the CMYK one.
  const auto ran = stage_.run(R"~(color.settings {"$expect": {"at": {"/rgb": "sRGB IEC61966-2.1", "/cmyk": "Coated FOGRA39 (fitted, plait-cms)", "/intent": "relative", "/bpc": true, "/profiles/0": {"name": "sRGB IEC61966-2.1", "kind": "rgb", "builtin": true}, "/profiles/4/kind": "cmyk"}}}
color.settings {"intent": "perceptual", "bpc": false, "rgb": "Adobe RGB (1998) compatible", "$expect": {"at": {"/intent": "perceptual", "/bpc": false, "/rgb": "Adobe RGB (1998) compatible"}}}
color.settings {"bpc": "yes", "intent": 3, "$expect": {"at": {"/bpc": false, "/intent": "perceptual"}}}
color.settings {"intent": "vivid", "bpc": true, "$expect": {"error": "invalid parameters for `color.settings`: unknown intent `vivid`"}}
color.settings {"rgb": "No Such Space", "$expect": {"error": "invalid parameters for `color.settings`: unknown colour profile: No Such Space"}}
color.settings {"cmyk": "Adobe RGB (1998) compatible", "$expect": {"error": "invalid parameters for `color.settings`: unknown colour profile: Adobe RGB (1998) compatible"}}
color.settings {"$expect": {"at": {"/bpc": false, "/intent": "perceptual", "/rgb": "Adobe RGB (1998) compatible"}}})~");
  ASSERT_TRUE(ran) << ran.error();
}

TEST_F(Settings, IntentNames) {
  struct Case {
    const char* text;
    const char* id;  // null: refused
  };
  // Case doesn't matter, and a space, hyphen or underscore may separate the words. The last entry
  // shows that the whole text must match, not just its beginning.
  const Case cases[] = {
      {"perceptual", "perceptual"},       {"relative", "relative"},
      {"Relative Colorimetric", "relative"}, {"absolute-colorimetric", "absolute"},
      {"SATURATION", "saturation"},       {"relative_colorimetric", "relative"},
      {"vivid", nullptr},                 {"", nullptr},
      {"relative colorimetricx", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Set again for each case, so no case depends on the one before it, and a refusal can be seen
    // to leave saturation in place.
    ASSERT_TRUE(color::set_active(color::ColorSettings{.intent = color::Intent::saturation}));
    auto r = stage_.session.execute("color.settings", Value{{"intent", c.text}});
    if (c.id) {
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ((*r)["intent"], c.id);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), fmt::format("invalid parameters for `color.settings`: unknown intent `{}`", c.text));
      // The refusal must leave the active intent alone, besides giving the error text.
      EXPECT_EQ(color::active_settings().intent, color::Intent::saturation);
    }
  }
}

TEST_F(Settings, GenerationMovesOnlyWhenTheSettingsChange) {
  ASSERT_TRUE(color::set_active(color::ColorSettings{}));
  const std::uint64_t start = color::generation();
  run("color.settings", Value::object());
  // These are the default values given explicitly, so naming a setting isn't enough to count as a
  // change.
  run("color.settings", Value{{"intent", "relative"}, {"bpc", true}});
  EXPECT_EQ(color::generation(), start);
  run("color.settings", Value{{"cmyk", "Device CMYK (uncalibrated)"}});
  // Only growth is required, not a step of exactly one.
  EXPECT_GT(color::generation(), start);
  EXPECT_TRUE(color::cmyk_is_device());
  // A second starting point, so the refused command below is measured against the changed
  // settings.
  const std::uint64_t device = color::generation();
  EXPECT_FALSE(stage_.session.execute("color.settings", Value{{"cmyk", "nothing"}}));
  EXPECT_EQ(color::generation(), device);
  EXPECT_TRUE(color::cmyk_is_device());
}

TEST_F(Settings, LoadProfile) {
  const fs::path gray = write_profile("gray.icc", cms::builtin::profile(cms::Builtin::s_gray));
  // 300 bytes of one repeated value, which reach the profile reader but are no ICC profile.
  const std::vector<std::uint8_t> junk(300, 7);
  const fs::path bad = write("junk.icc", junk);
  // The numbered fields stand for the gray profile, the scratch folder and the installed CMYK
  // profile, and the other braces are doubled for fmt. The last line depends on the one before it:
  // once loaded, the profile can be chosen by its own name, and it is listed at index 7, after the
  // seven entries ahead of it.
  const auto ran = stage_.run(fmt::format(R"~(color.loadProfile {{"$expect": {{"error": "invalid parameters for `color.loadProfile`: `path` required"}}}}
color.loadProfile {{"path": 12, "$expect": {{"error": "invalid parameters for `color.loadProfile`: `path` required"}}}}
color.loadProfile {{"path": "{0}", "$expect": {{"error": "invalid parameters for `color.loadProfile`: unsupported: grayscale profiles can't be working spaces yet"}}}}
color.loadProfile {{"path": "{1}/missing.icc", "$expect": {{"error": "invalid parameters for `color.loadProfile`: {1}/missing.icc: No such file or directory"}}}}
color.loadProfile {{"path": "{2}", "$expect": {{"result": {{"name": "Artifex CMYK SWOP Profile", "kind": "cmyk", "builtin": false}}}}}}
color.settings {{"cmyk": "Artifex CMYK SWOP Profile", "$expect": {{"at": {{"/cmyk": "Artifex CMYK SWOP Profile", "/profiles/7": {{"name": "Artifex CMYK SWOP Profile", "kind": "cmyk", "builtin": false}}}}}}}})~",
                                      gray.string(), dir_.string(), k_swop));
  ASSERT_TRUE(ran) << ran.error();
  // An unreadable profile gives the colour model's text.
  auto r = stage_.session.execute("color.loadProfile", Value{{"path", bad.string()}});
  ASSERT_FALSE(r);
  // Only the beginning is fixed here, as the rest of the text comes from the profile reader.
  EXPECT_TRUE(r.error().text().starts_with("invalid parameters for `color.loadProfile`: invalid ICC profile: "))
      << r.error().text();
}

TEST_F(Settings, ProfileFilesAreCappedBeforeReading) {
  // Sparse files: one at the cap is read (and is no profile), one byte more is not read at all.
  const auto sized = [&](const char* name, std::uint64_t size) {
    const fs::path p = dir_ / name;
    std::ofstream(p).close();
    // The file has to exist before it can be resized, hence the empty one created and closed
    // first. Growing it fills it with zeros.
    fs::resize_file(p, size);
    return p;
  };
  // The two sizes differ by one byte, so the pair fixes the limit as inclusive.
  const fs::path at = sized("at.icc", k_max_profile_bytes), over = sized("over.icc", k_max_profile_bytes + 1);
  auto r = stage_.session.execute("color.loadProfile", Value{{"path", over.string()}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), fmt::format("invalid parameters for `color.loadProfile`: {}: the file is too large to open", over.string()));
  r = stage_.session.execute("color.loadProfile", Value{{"path", at.string()}});
  ASSERT_FALSE(r);
  // A complaint about the content, not the size, shows that the file at the limit got as far as
  // the profile reader.
  EXPECT_TRUE(r.error().text().starts_with("invalid parameters for `color.loadProfile`: invalid ICC profile: "))
      << r.error().text();
}

TEST_F(Settings, LoadProfileGoesThroughTheAutomationCheck) {
  const fs::path inside = dir_ / "inside";
  fs::create_directories(inside);
  // The scope lasts until the end of the test, so the command below runs under it. Both lists hold
  // the same folder, and the profile asked for lies outside it.
  const file_access::Scope scope(std::make_shared<const file_access::AutomationRoots>(
      std::vector{*file_access::root_of(inside)}, std::vector{*file_access::root_of(inside)}));
  // LoadProfile loads this same path successfully, so the refusal here comes from the roots and
  // not from the file.
  auto r = stage_.session.execute("color.loadProfile", Value{{"path", k_swop}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("invalid parameters for `color.loadProfile`: automation path rejected: outside the read root"))
      << r.error().text();
}

// [SECTION] Conversions

TEST_F(Settings, ConvertEdgeCases) {
  // The missing colour is reported as null, and a colour lacking a component by the first missing
  // field. Gray to CMYK puts the whole value on black ink, 0.5 staying 0.5, with no other ink
  // added.
  const auto ran = stage_.run(R"~(color.convert {"$expect": {"error": "invalid parameters for `color.convert`: invalid type: null, expected internally tagged enum Color"}}
color.convert {"color": {"model": "rgb", "r": 1}, "$expect": {"error": "invalid parameters for `color.convert`: missing field `g`"}}
color.convert {"color": {"model": "gray", "k": 0.5}, "to": "gray", "$expect": {"result": {"model": "gray", "k": 0.5}}}
color.convert {"color": {"model": "gray", "k": 0.5}, "to": "cmyk", "$expect": {"result": {"model": "cmyk", "c": 0.0, "m": 0.0, "y": 0.0, "k": 0.5}}})~");
  ASSERT_TRUE(ran) << ran.error();
  // Any other target, and none, is RGB.
  const Value cmyk{{"model", "cmyk"}, {"c", 0.1}, {"m", 0.5}, {"y", 0.2}, {"k", 0.0}};
  // Serves as the reference for the three calls after it, which must give an identical value, not
  // merely a close one.
  const Value rgb = run("color.convert", Value{{"color", cmyk}, {"to", "rgb"}});
  EXPECT_EQ(rgb["model"], "rgb");
  EXPECT_EQ(run("color.convert", Value{{"color", cmyk}, {"to", "xyz"}}), rgb);
  EXPECT_EQ(run("color.convert", Value{{"color", cmyk}}), rgb);
  // A target that isn't a string is treated like an unknown one, without an error.
  EXPECT_EQ(run("color.convert", Value{{"color", cmyk}, {"to", 5}}), rgb);
}

TEST_F(Settings, ConvertAnswersEveryComponentWithinItsRange) {
  // Full cyan and rich black lie outside sRGB and Adobe RGB: their red would be below 0. The
  // reader takes components outside the range too, which the same model must not hand back.
  const std::vector<Value> colours = {
      Value{{"model", "cmyk"}, {"c", 1.0}, {"m", 0.0}, {"y", 0.0}, {"k", 0.0}},
      Value{{"model", "cmyk"}, {"c", 0.6}, {"m", 0.4}, {"y", 0.4}, {"k", 1.0}},
      Value{{"model", "cmyk"}, {"c", 1.0}, {"m", 1.0}, {"y", 1.0}, {"k", 1.0}},
      Value{{"model", "rgb"}, {"r", 0.0}, {"g", 1.0}, {"b", 0.0}},
      Value{{"model", "rgb"}, {"r", 1.5}, {"g", -0.5}, {"b", 0.25}},
      Value{{"model", "cmyk"}, {"c", 1.2}, {"m", -0.1}, {"y", 0.0}, {"k", 0.0}},
      Value{{"model", "gray"}, {"k", 1.25}},
  };
  for (const std::string_view rgb : {color::k_srgb_space, color::k_adobe_rgb_space}) {
    SCOPED_TRACE(std::string(rgb));
    // Only the RGB space varies between the rounds. The other settings are the defaults, whatever
    // a previous test left.
    ASSERT_TRUE(color::set_active(color::ColorSettings{.rgb = std::string(rgb)}));
    for (const Value& given : colours) {
      // Includes the model a colour is given in, where an RGB red of 1.5 must come back as no more
      // than 1.
      for (const char* to : {"rgb", "cmyk", "gray"}) {
        SCOPED_TRACE(given.dump() + " to " + to);
        const Value got = run("color.convert", Value{{"color", given}, {"to", to}});
        for (const auto& [key, v] : got.items()) {
          // The model is a string among the numbers, and reading it as a double would throw.
          if (key == "model") continue;
          EXPECT_GE(v.get<double>(), 0.0) << key;
          EXPECT_LE(v.get<double>(), 1.0) << key;
        }
      }
    }
    // Cyan's red is held at the range's end, not dropped or mirrored.
    const Value cyan = run("color.convert", Value{{"color", colours[0]}, {"to", "rgb"}});
    // Compared exactly, because a clamped value is 0 itself and not a number near it.
    EXPECT_EQ(cyan["r"].get<double>(), 0.0);
    // Green and blue must stay high, so an answer of plain black can't pass for a held red.
    EXPECT_GT(cyan["g"].get<double>(), 0.5);
    EXPECT_GT(cyan["b"].get<double>(), 0.5);
  }
}

/// The colours of a stored colour, scaled to transicc's units (0–255 for RGB, 0–100 for CMYK).
std::vector<double> in_units(const Value& c) {
  // Red 0.2 becomes 51 and cyan 0.1 becomes 10. Any model other than RGB and CMYK is read as gray,
  // whose single value stays within 0 to 1.
  const std::string model = c["model"];
  if (model == "rgb") return {c["r"].get<double>() * 255, c["g"].get<double>() * 255, c["b"].get<double>() * 255};
  if (model == "cmyk")
    return {c["c"].get<double>() * 100, c["m"].get<double>() * 100, c["y"].get<double>() * 100, c["k"].get<double>() * 100};
  return {c["k"].get<double>()};
}

TEST_F(Settings, ConversionsAgreeWithTransicc) {
  // Working spaces of ICC profiles written out for transicc; perceptual with compensation, so the
  // intent and the compensation each show.
  ASSERT_TRUE(color::set_active(color::ColorSettings{.rgb = std::string(color::k_adobe_rgb_space),
                                                     .cmyk = std::string(color::k_fogra39_space),
                                                     .bpc = true,
                                                     .intent = color::Intent::perceptual}));
  const auto cms = color::active();
  // Both profiles must be there, as the next lines dereference them to write them out.
  ASSERT_TRUE(cms->rgb() && cms->cmyk().icc);
  // Writes the profiles of the active settings themselves, so both sides work from the same data.
  // The quoted paths are then joined into transicc's options.
  const std::string adobe = test_tools::shell_quote(write_profile("adobe.icc", *cms->rgb()->profile()).string());
  const std::string press = test_tools::shell_quote(write_profile("press.icc", *cms->cmyk().icc->profile()).string());

  const std::vector<std::vector<double>> rgbs = {{0.2, 0.4, 0.6}, {0.8, 0.3, 0.1}, {0.5, 0.5, 0.5}, {0.9, 0.85, 0.3}};
  const std::vector<std::vector<double>> cmyks = {{0.1, 0.2, 0.3, 0}, {0.6, 0.1, 0, 0.2}, {0, 0, 0, 0.5}, {0.3, 0.7, 0.2, 0.1}};
  const std::vector<double> grays = {0, 0.25, 0.8};
  // Works on a copy, so the unscaled rows can still be handed to the command below.
  const auto scaled = [](const std::vector<std::vector<double>>& rows, double by) {
    auto out = rows;
    for (auto& r : out)
      for (double& v : r) v *= by;
    return out;
  };
  std::vector<std::vector<double>> gray_rgb;
  // Gray counts ink, so it runs opposite to light: 0 is white at 255, 0.25 gives 191.25 and 0.8
  // gives 51.
  for (double k : grays) gray_rgb.push_back({(1 - k) * 255, (1 - k) * 255, (1 - k) * 255});
  // Each conversion as the colour model runs it, leg by leg: RGB reaches the press through display
  // sRGB (relative, no compensation), CMYK reaches RGB through display sRGB with compensation.
  const auto srgb_of_rgb = render::transicc("-t1 -i" + adobe + " -o*sRGB", scaled(rgbs, 255));
  // In transicc's options, -t0 is perceptual, -t1 relative colorimetric, and -b turns on black
  // point compensation.
  const auto srgb_of_cmyk = render::transicc("-t1 -b -i" + press + " -o*sRGB", scaled(cmyks, 100));
  // Turns transicc's rows of L, a and b into the type that the colour difference takes.
  const auto lab_of = [](const std::vector<std::vector<double>>& labs) {
    std::vector<color::Lab> out;
    for (const auto& l : labs) out.push_back({float(l[0]), float(l[1]), float(l[2])});
    return out;
  };
  // Gray comes from lightness alone: a and b are set to zero, the neutral is taken to sRGB, and
  // the result is turned into ink. An sRGB value of 51 gives 1 - 51 ÷ 255 = 0.8. Green stands for
  // all three channels, which are alike for a neutral.
  const auto gray_of = [&](const std::vector<color::Lab>& labs) {
    std::vector<std::vector<double>> neutral;
    for (const color::Lab& l : labs) neutral.push_back({l.l, 0, 0});
    std::vector<double> out;
    for (const auto& rgb : render::transicc("-t1 -i*Lab -o*sRGB", neutral)) out.push_back(1 - rgb[1] / 255);
    return out;
  };
  // Rows follow the order of the given colours. RGB and CMYK are in transicc's units, while gray
  // stays within 0 to 1, as the command answers it.
  struct Expected {
    std::vector<std::vector<double>> rgb, cmyk;
    std::vector<double> gray;
    std::vector<color::Lab> lab;
  };
  // A colour asked for in its own model is expected back unchanged, hence the scaled input as the
  // RGB result. The leg from sRGB to the press is the one that uses the active intent, perceptual
  // with compensation.
  const Expected from_rgb{scaled(rgbs, 255), render::transicc("-t0 -b -i*sRGB -o" + press, srgb_of_rgb),
                          gray_of(lab_of(render::transicc("-t1 -i" + adobe + " -o*Lab", scaled(rgbs, 255)))),
                          lab_of(render::transicc("-t1 -i" + adobe + " -o*Lab", scaled(rgbs, 255)))};
  const auto cmyk_lab = lab_of(render::transicc("-t1 -i" + press + " -o*Lab", scaled(cmyks, 100)));
  // The second leg, from display sRGB to Adobe RGB, is relative without compensation, unlike the
  // first leg that made its input.
  const Expected from_cmyk{render::transicc("-t1 -i*sRGB -o" + adobe, srgb_of_cmyk), scaled(cmyks, 100),
                           gray_of(cmyk_lab), cmyk_lab};
  std::vector<std::vector<double>> gray_cmyk;
  // Expected without transicc, as gray goes to black ink alone: 0.8 becomes 0, 0, 0, 80.
  for (double k : grays) gray_cmyk.push_back({0, 0, 0, k * 100});
  const auto gray_lab = lab_of(render::transicc("-t1 -i*sRGB -o*Lab", gray_rgb));
  const Expected from_gray{render::transicc("-t1 -i*sRGB -o" + adobe, gray_rgb), gray_cmyk, grays, gray_lab};

  // A CMYK result is close when each ink is within an 8-bit level, or when both print within ΔE 0.5.
  const auto check = [&](const Value& given, const Expected& want, std::size_t i) {
    SCOPED_TRACE(given.dump());
    Value got = run("color.convert", Value{{"color", given}, {"to", "rgb"}});
    // The values are scaled to 255, so the tolerance of 1.0 is one 8-bit level.
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(in_units(got)[c], want.rgb[i][c], 1.0);
    got = run("color.convert", Value{{"color", given}, {"to", "gray"}});
    // The same one-level tolerance, on gray's scale of 0 to 1.
    EXPECT_NEAR(got["k"].get<double>(), want.gray[i], 1.0 / 255);
    got = run("color.convert", Value{{"color", given}, {"to", "lab"}});
    const color::Lab lab{got["l"].get<float>(), got["a"].get<float>(), got["b"].get<float>()};
    EXPECT_LE(color::delta_e2000(lab, want.lab[i]), 0.5f) << lab.l << " " << lab.a << " " << lab.b;
    got = run("color.convert", Value{{"color", given}, {"to", "cmyk"}});
    const std::vector<double> inks = in_units(got);
    bool within_level = true;
    // Inks run to 100, so an 8-bit level is 100 ÷ 255, about 0.39. A single ink beyond that is
    // enough to need the comparison in print.
    for (std::size_t c = 0; c < 4; ++c) within_level = within_level && std::abs(inks[c] - want.cmyk[i][c]) <= 100.0 / 255;
    if (!within_level) {
      // Different ink mixtures can print as the same colour, so both rows go through the press
      // profile to Lab and are compared there. This runs only after a miss, which spares a
      // transicc call for the other colours.
      const auto printed = lab_of(render::transicc("-t1 -i" + press + " -o*Lab", {inks, want.cmyk[i]}));
      EXPECT_LE(color::delta_e2000(printed[0], printed[1]), 0.5f)
          << fmt::format("{} against {}", fmt::join(inks, " "), fmt::join(want.cmyk[i], " "));
    }
  };
  // The command gets the unscaled components of 0 to 1, while row i of the expected values was
  // made from the same colour in transicc's units.
  for (std::size_t i = 0; i < rgbs.size(); ++i)
    check(Value{{"model", "rgb"}, {"r", rgbs[i][0]}, {"g", rgbs[i][1]}, {"b", rgbs[i][2]}}, from_rgb, i);
  for (std::size_t i = 0; i < cmyks.size(); ++i)
    check(Value{{"model", "cmyk"}, {"c", cmyks[i][0]}, {"m", cmyks[i][1]}, {"y", cmyks[i][2]}, {"k", cmyks[i][3]}}, from_cmyk, i);
  // Includes 0, plain white, as the end of the gray range.
  for (std::size_t i = 0; i < grays.size(); ++i) check(Value{{"model", "gray"}, {"k", grays[i]}}, from_gray, i);
}

}  // namespace
}  // namespace vt::engine::cmd::colorsettings
