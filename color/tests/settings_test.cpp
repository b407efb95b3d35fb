/*
 * Tests the colour settings and the state built from them: their stored form, how profile names
 * resolve, and what a Cms made from them converts and embeds. set_active, register_icc and
 * generation work on state shared by the whole process, so tests read the generation first and
 * compare against that start instead of fixed numbers. Cms::create builds a separate engine from
 * given settings, which lets many tests leave the active one alone. The last test has threads read
 * the active state while the settings keep changing.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/json.h"
#include "cms/builtin.h"
#include "cms/write.h"
#include "color/icc_out.h"
#include "color/settings.h"
#include "color/settings_internal.h"
#include "color/tests/read_errors.h"

namespace vt::color {
namespace {

// The defaults are black point compensation on and the relative colorimetric intent, so a test
// spells out just what it varies.
ColorSettings settings(std::string_view rgb, std::string_view cmyk, bool bpc = true,
                       Intent intent = Intent::relative_colorimetric) {
  return {std::string(rgb), std::string(cmyk), bpc, intent};
}

// ICC bytes of a built-in under another description.
std::vector<std::byte> builtin_bytes(cms::Builtin member, std::string description) {
  // Works on a copy, so the new description does not reach the built-in itself. That description
  // is the name register_icc uses when it is given none.
  cms::Profile p = cms::builtin::profile(member);
  p.description = std::move(description);
  return cms::write::encode(p);
}

TEST(ColorSettingsStoredForm, WritesInOrderAndRequiresEveryKey) {
  // The raw strings need the extra j delimiter because the names end in a parenthesis followed by
  // a quote, which would close a plain raw string early.
  EXPECT_EQ(base::json::to_text(ColorSettings{}, base::json::Style::compact),
            R"j({"rgb":"sRGB IEC61966-2.1","cmyk":"Coated FOGRA39 (fitted, plait-cms)",)j"
            R"j("intent":"relativeColorimetric","bpc":true})j");
  // Keys in another order and an unknown key are accepted, but the errors below show that a
  // missing or repeated key is not.
  const auto read = base::json::read_text<ColorSettings>(
      R"j({"bpc":false,"intent":"perceptual","cmyk":"Device CMYK (uncalibrated)","rgb":"Display P3","x":1})j");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, settings("Display P3", "Device CMYK (uncalibrated)", false, Intent::perceptual));
  const test_support::ReadError errors[] = {
      {R"({"rgb":"a","cmyk":"b","intent":"perceptual"})", "missing field `bpc`"},
      {R"({"rgb":"a","rgb":"a","cmyk":"b","intent":"perceptual","bpc":true})", "duplicate field `rgb`"},
  };
  test_support::expect_read_errors<ColorSettings>(errors);
}

TEST(ColorState, GenerationChangesExactlyWhenSettingsDiffer) {
  // Sets a known state first, because an earlier test may have left other settings active. The
  // generation is read after this call, whether or not the call changed it.
  ASSERT_TRUE(set_active(settings(k_srgb_space, k_generic_cmyk_space)));
  const std::uint64_t start = generation();
  ASSERT_TRUE(set_active(settings(k_srgb_space, k_generic_cmyk_space)));
  EXPECT_EQ(generation(), start);
  // Black point compensation alone is enough to count as a change.
  ASSERT_TRUE(set_active(settings(k_srgb_space, k_generic_cmyk_space, false)));
  EXPECT_EQ(generation(), start + 1);
  // A refused change must leave no trace: the generation and the active settings both stay as they
  // were.
  const auto bad = set_active(settings("No Such RGB", k_generic_cmyk_space));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "unknown colour profile: No Such RGB");
  EXPECT_EQ(generation(), start + 1);
  EXPECT_EQ(active_settings(), settings(k_srgb_space, k_generic_cmyk_space, false));
  // RGB and CMYK change together here, yet the generation rises by one, since it counts changes of
  // state and not of fields.
  ASSERT_TRUE(set_active(settings(k_display_p3_space, k_device_cmyk_space)));
  EXPECT_FALSE(rgb_is_srgb());
  EXPECT_TRUE(cmyk_is_device());
  EXPECT_EQ(generation(), start + 2);
}

TEST(ColorState, FograNamesResolveToTheFograSpace) {
  const auto direct = cmyk_space(k_fogra39_space);
  ASSERT_TRUE(direct);
  // Both other names must lead to the same kind and an equal profile as the space's own name.
  for (const char* name : {"Coated FOGRA39", "ISO Coated v2 (ECI)"}) {
    const auto space = cmyk_space(name);
    ASSERT_TRUE(space) << name;
    EXPECT_EQ(space->kind, direct->kind) << name;
    EXPECT_EQ(space->icc, direct->icc) << name;
  }
  EXPECT_EQ(cmyk_space(k_device_cmyk_space)->kind, CmykSpaceKind::device);
  EXPECT_EQ(cmyk_space(k_generic_cmyk_space)->kind, CmykSpaceKind::generic);
  EXPECT_EQ(cmyk_space("Nothing").error(), CmsError::unknown_profile("Nothing"));
  // Unknown names are replaced here, where set_active would refuse them. RGB falls back to sRGB
  // and CMYK to the FOGRA39 space, not the generic press, while the flag and intent are kept.
  EXPECT_EQ(ColorSettings::with_known_profiles(settings("Nothing", "Unregistered CMYK", false, Intent::saturation)),
            settings(k_srgb_space, k_fogra39_space, false, Intent::saturation));
}

TEST(ColorState, RegisteringProfiles) {
  const std::uint64_t start = generation();
  EXPECT_EQ(register_icc(builtin_bytes(cms::Builtin::s_gray, "Some Gray"), std::nullopt).error(),
            CmsError::unsupported("grayscale profiles can't be working spaces yet"));
  // The bytes hold another colour space under this description, so the clash is judged by name and
  // not by content.
  EXPECT_EQ(register_icc(builtin_bytes(cms::Builtin::adobe_rgb, "Display P3"), std::nullopt).error(),
            CmsError::unsupported("Display P3 clashes with a built-in profile name"));
  EXPECT_EQ(generation(), start);
  // Registered twice: one entry, at the end; each registration counts.
  const auto bytes = builtin_bytes(cms::Builtin::adobe_rgb, "Studio RGB");
  ASSERT_TRUE(register_icc(bytes, std::nullopt));
  ASSERT_TRUE(register_icc(builtin_bytes(cms::Builtin::display_p3, "Other RGB"), std::nullopt));
  // The second registration of the same bytes moves "Studio RGB" behind "Other RGB" without
  // listing it twice. It still raises the generation, which makes three steps since the start.
  const auto info = register_icc(bytes, std::nullopt);
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, (ProfileInfo{"Studio RGB", ProfileKind::rgb, false}));
  EXPECT_EQ(generation(), start + 3);
  const auto list = profiles();
  EXPECT_EQ(list.back(), *info);
  EXPECT_EQ(std::count(list.begin(), list.end(), *info), 1);
  EXPECT_EQ(list.front(), (ProfileInfo{"sRGB IEC61966-2.1", ProfileKind::rgb, true}));
  // The built-in profiles come first in a fixed order, so this index breaks if one is added or
  // moved ahead of device CMYK.
  EXPECT_EQ(list[6], (ProfileInfo{"Device CMYK (uncalibrated)", ProfileKind::cmyk, true}));
  base::json::TextOut out(base::json::Style::compact);
  write_json(out, list.back());
  // text() is called on a moved writer, so out must not be used after this.
  EXPECT_EQ(std::move(out).text(), R"({"name":"Studio RGB","kind":"rgb","builtin":false})");
  // Found by exact name, of the right kind only.
  ASSERT_TRUE(rgb_space("Studio RGB"));
  EXPECT_EQ(*rgb_space("Studio RGB"), user_profile("Studio RGB"));
  // A name that exists but is of the wrong kind gets its own error, distinct from the one for an
  // unknown name.
  EXPECT_EQ(cmyk_space("Studio RGB").error(), CmsError::unsupported("Studio RGB is not a CMYK profile"));
}

TEST(ColorState, PlainFormulasAndTheirEdges) {
  // Full black is the edge case: all of it goes to K, and C, M and Y are 0 instead of the result
  // of dividing by 1 - K = 0.
  EXPECT_EQ(naive_rgb_to_cmyk({0, 0, 0}), (generic::Cmyk{0, 0, 0, 1}));
  EXPECT_EQ(naive_rgb_to_cmyk({1, 1, 1}), (generic::Cmyk{0, 0, 0, 0}));
  EXPECT_EQ(naive_rgb_to_cmyk({1, 0, 0}), (generic::Cmyk{0, 1, 1, 0}));
  EXPECT_EQ(naive_rgb_to_cmyk({NAN, 0.5f, 0})[3], 0.5f);  // the NaN channel is passed over
  // Each channel is (1 - ink) * (1 - k): red is 0.5 * 0.5 = 0.25, green and blue are 1 * 0.5 =
  // 0.5.
  EXPECT_EQ(naive_cmyk_to_rgb(0.5f, 0, 0, 0.5f), (Float3{0.25f, 0.5f, 0.5f}));
  const Cms cms = *Cms::create(settings(k_srgb_space, k_device_cmyk_space));
  // Gray counts ink, not light, so 0.25 shows as 1 - 0.25 = 0.75, and 1.5 is held to full ink,
  // which is black.
  EXPECT_EQ(cms.display_rgb(Color::gray(0.25f)), (Float3{0.75f, 0.75f, 0.75f}));
  EXPECT_EQ(cms.display_rgb(Color::gray(1.5f)), (Float3{0, 0, 0}));
  // display_rgb passes an RGB colour through unclamped, unlike gray above and unlike convert
  // below.
  EXPECT_EQ(cms.display_rgb(Color::rgb(1.2f, -0.1f, 0.5f)), (Float3{1.2f, -0.1f, 0.5f}));
  // Into its own model too, a colour comes back within 0 to 1.
  EXPECT_EQ(cms.convert(Color::cmyk(2, 0, -1, 0), ColorModel::cmyk, Intent::perceptual), Color::cmyk(1, 0, 0, 0));
  // With device CMYK, gray goes straight into the black channel, without any ink in the other
  // three.
  EXPECT_EQ(cms.convert(Color::gray(0.4f), ColorModel::cmyk, Intent::perceptual), Color::cmyk(0, 0, 0, 0.4f));
  EXPECT_FALSE(cms.out_of_gamut(Color::rgb(0, 0, 1)));  // device CMYK judges nothing
  // Device CMYK has no profile of its own, as the null at the end shows, so the output intent
  // borrows the generic press profile and calls its condition custom.
  const auto intent = cms.output_intent();
  ASSERT_TRUE(intent);
  EXPECT_EQ(intent->name, "Pellam Layout Generic CMYK (SWOP-like)");
  EXPECT_EQ(intent->condition, "Custom");
  EXPECT_EQ(intent->icc, *icc_out::generic_cmyk_icc());
  EXPECT_EQ(cms.cmyk_icc_profile(), nullptr);
}

TEST(ColorState, GenericSpaceJudgesGamutAndConverts) {
  const Cms cms = *Cms::create(settings(k_srgb_space, k_generic_cmyk_space));
  // Pure screen blue lies beyond the press. A muted colour, any ink mix given as CMYK and a gray
  // do not count as out of gamut.
  EXPECT_TRUE(cms.out_of_gamut(Color::rgb(0, 0, 1)));
  EXPECT_FALSE(cms.out_of_gamut(Color::rgb(0.6f, 0.55f, 0.5f)));
  EXPECT_FALSE(cms.out_of_gamut(Color::cmyk(1, 1, 1, 1)));
  EXPECT_FALSE(cms.out_of_gamut(Color::gray(0.5f)));
  EXPECT_EQ(cms.to_cmyk(Color::rgb(1, 1, 1), Intent::perceptual), (generic::Cmyk{0, 0, 0, 0}));
  // Lab values are relative to the paper, so no ink reads as L = 100 and not as the tint of the
  // stock.
  const Lab paper = cms.lab(Color::cmyk(0, 0, 0, 0));
  EXPECT_NEAR(paper.l, 100.0f, 1e-3f);
  // CMYK to grey goes through lightness: paper is no ink, the press's black is not full ink.
  EXPECT_NEAR(std::get<Color::Gray>(cms.convert(Color::cmyk(0, 0, 0, 0), ColorModel::gray, Intent::perceptual).value).k,
              0.0f, 1e-4f);
  EXPECT_EQ(cms.cmyk_icc_profile(), icc_out::settings_profile());
}

TEST(ColorState, OutputIntentEmbedsTheResolvedProfileAndClaimsFograOnlyWhenFitted) {
  const Cms cms = *Cms::create(settings(k_srgb_space, k_fogra39_space));
  const auto intent = cms.output_intent();
  ASSERT_TRUE(intent);
  // Must hold before the next check, which dereferences the ICC profile pointer.
  ASSERT_EQ(cms.cmyk().kind, CmykSpaceKind::icc);
  EXPECT_EQ(intent->icc, cms.cmyk_icc_profile()->to_bytes());  // the bytes of what converts, not copied
  const auto parsed = cms::Profile::parse(*intent->icc);
  ASSERT_TRUE(parsed);
  // The "FOGRA39" condition expected below depends on the fitted data being present, so the test
  // stops here without it.
  ASSERT_TRUE(cms::builtin::fogra39_is_fitted()) << "this build ships the fitted data";
  EXPECT_EQ(intent->condition, "FOGRA39");
  EXPECT_EQ(intent->name, k_fogra39_space);
  // Without the fitted data the space is the synthetic coated stand-in: a custom condition under
  // the stand-in's own description, never presented as FOGRA39.
  auto stand_in_profile = std::make_shared<const cms::Profile>(cms::builtin::shipped_cmyk(cms::Builtin::coated_fogra39, {}));
  // The profile is given the FOGRA39 space name on purpose: the output intent has to take its name
  // from the profile's description when the data is not fitted.
  const auto stand_in = icc::IccProfile::from_profile(std::string(k_fogra39_space), stand_in_profile);
  ASSERT_TRUE(stand_in);
  const OutputIntent unfitted = detail::icc_output_intent(*stand_in, false);
  EXPECT_EQ(unfitted.condition, "Custom");
  EXPECT_EQ(unfitted.name, stand_in_profile->description);
  EXPECT_EQ(unfitted.name.find("FOGRA39"), std::string::npos);
  EXPECT_EQ(unfitted.icc, stand_in_profile->to_bytes());
  // The same profile with the flag turned on gives the other condition, so the flag decides and
  // not the profile's content.
  EXPECT_EQ(detail::icc_output_intent(*stand_in, true).condition, "FOGRA39");
  // A registered CMYK profile is a custom condition under its own name.
  ASSERT_TRUE(register_icc(*icc_out::generic_cmyk_icc().value(), std::string("Press Proof")));
  const Cms custom = *Cms::create(settings(k_srgb_space, "Press Proof"));
  EXPECT_EQ(custom.output_intent()->condition, "Custom");
  EXPECT_EQ(custom.output_intent()->name, "Press Proof");
}

TEST(ColorState, ProfileFilesAreCheckedBeforeReading) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("vt_color_files_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto small = dir / "small.icc", huge = dir / "huge.icc";
  std::ofstream(small, std::ios::binary) << "abc";
  std::ofstream(huge, std::ios::binary).close();
  // 64 << 20 is 67,108,864 bytes, so the file is a single byte over the limit.
  std::filesystem::resize_file(huge, (std::uintmax_t{64} << 20) + 1);  // sparse
  // Three bytes of plain text are returned as they are: reading checks the kind and size of the
  // file, not whether it holds a profile.
  EXPECT_EQ(read_profile_file(small.string())->size(), 3u);
  EXPECT_EQ(read_profile_file(dir.string()).error(), CmsError::unreadable(dir.string() + ": not a regular file"));
  EXPECT_EQ(read_profile_file(huge.string()).error(), CmsError::unreadable(huge.string() + ": larger than 64 MiB"));
  // Compares just the error kind, leaving the message open.
  EXPECT_EQ(read_profile_file((dir / "missing").string()).error().kind, CmsErrorKind::unreadable);
  std::filesystem::remove_all(dir);
}

TEST(ColorState, ConvertersSeeWholeStatesWhileSettingsChange) {
  const ColorSettings a = settings(k_srgb_space, k_device_cmyk_space);
  const ColorSettings b = settings(k_srgb_space, k_generic_cmyk_space);
  const Color probe = Color::cmyk(0.2f, 0.3f, 0.4f, 0.1f);
  const Float3 via_a = Cms::create(a)->display_rgb(probe), via_b = Cms::create(b)->display_rgb(probe);
  // If both settings gave the same colour, the readers could not tell a mixed state from a whole
  // one.
  ASSERT_NE(via_a, via_b);
  // Readers recognise just a and b, so one of them has to be active before the first thread
  // starts.
  ASSERT_TRUE(set_active(b));
  std::atomic<bool> stop{false};
  std::atomic<int> mismatches{0}, backwards{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      std::uint64_t last = generation();
      while (!stop.load()) {
        // Colour and settings are both taken from this one state. Asking for the active settings
        // separately could catch the next change and report a false mismatch.
        const auto state = active();
        const Float3 got = state->display_rgb(probe);
        const bool device = state->settings().cmyk == k_device_cmyk_space;
        if (got != (device ? via_a : via_b)) mismatches.fetch_add(1);
        const std::uint64_t now = generation();
        // Each reader compares with its own last value, as the generation may stand still between
        // two reads but must not fall.
        if (now < last) backwards.fetch_add(1);
        last = now;
      }
    });
  const std::uint64_t start = generation();
  // Even steps set b and odd steps set a. b is already active at step 0, so the first call changes
  // nothing and 200 calls make 199 changes, the number expected at the end.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(set_active(i % 2 ? a : b));
  // The readers loop until they see this flag, so it has to be set before join or the test would
  // never finish.
  stop.store(true);
  for (auto& r : readers) r.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(backwards.load(), 0);
  EXPECT_GE(generation(), start + 199);
}

}  // namespace
}  // namespace vt::color
