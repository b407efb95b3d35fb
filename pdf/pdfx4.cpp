/*
 * Chooses the print settings for a PDF export and tests the written file against PDF/X-4.
 * `print_settings` takes the active output intent and falls back to the built-in FOGRA39 profile
 * where it must. After writing, `complete` adds the metadata date and runs `check_pdfx4`, which
 * joins the version, file, colour space and font tests into one list. The colour space test gives
 * each page its own `RgbScan` and merges equal findings across pages. Findings become warnings, so
 * they don't hold the file back.
 */
#include "pdf/pdfx4.h"

#include <fmt/format.h>

#include <map>

#include "cms/builtin.h"
#include "cms/profile.h"
#include "pdf/file_tests.h"
#include "pdf/font_scan.h"
#include "pdf/limits.h"

namespace vt::pdf::pdfx {

// [SECTION] print settings

namespace {

std::vector<std::uint8_t> builtin_fogra39() {
  const auto bytes = cms::builtin::profile(cms::Builtin::coated_fogra39).to_bytes();
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes->data());
  return {p, p + bytes->size()};
}

std::expected<write::Settings, write::WriteError> make(const write::PrintSettings& print, bool is_pdfx) {
  // Outside PDF/X only the profile is used; the identifier, condition, registry and info of
  // `print` are dropped.
  return is_pdfx ? write::print::settings(print) : write::print::cmyk_blending(print.profile);
}

write::PrintSettings fallback() {
  return write::PrintSettings{builtin_fogra39(), "FOGRA39", std::string(kFogra39Condition), std::string(kIccRegistry),
                              std::string(kFogra39Condition)};
}

}  // namespace

// The second part of the result is a warning for the user, set only when an intent was given but
// its profile had to be replaced.
std::expected<PrintChoice, PdfError> print_settings_for(const std::optional<color::OutputIntent>& intent,
                                                        bool is_pdfx) {
  // 1. No intent: the built-in fallback, silently.
  if (!intent) {
    auto settings = make(fallback(), is_pdfx);
    // The built-in profile is the last resort, so an error with it is final, here as in the second
    // attempt below.
    if (!settings) return std::unexpected(PdfError(settings.error()));
    return PrintChoice{std::move(*settings), std::nullopt};
  }
  // 2.
  write::PrintSettings print;
  // An intent without ICC data goes on with an empty profile, and `make` decides whether that will
  // do.
  if (intent->icc) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(intent->icc->data());
    print.profile.assign(p, p + intent->icc->size());
  }
  // The names cross over: the intent's `condition` becomes the identifier, and its `name` serves
  // as both condition and info.
  print.identifier = intent->condition;
  print.condition = intent->name;
  // A custom condition is not in the ICC registry, so no registry is named for it. `pdfx_intents`
  // makes the same distinction when it reads an intent back.
  if (print.identifier != "Custom") print.registry = std::string(kIccRegistry);
  print.info = intent->name;
  // 3.
  auto settings = make(print, is_pdfx);
  if (settings) return PrintChoice{std::move(*settings), std::nullopt};
  // Only a fault in the profile leads to the fallback; any other error is passed on as it is.
  if (settings.error().kind != write::WriteErrorKind::print_profile) return std::unexpected(PdfError(settings.error()));
  // 4.
  auto again = make(fallback(), is_pdfx);
  if (!again) return std::unexpected(PdfError(again.error()));
  return PrintChoice{std::move(*again),
                     fmt::format("the CMYK working space `{}` couldn't be written to the PDF; Coated FOGRA39 was used",
                                 intent->name)};
}

std::expected<PrintChoice, PdfError> print_settings(bool is_pdfx) {
  auto intent = color::active()->output_intent();
  return print_settings_for(intent ? std::optional(std::move(*intent)) : std::nullopt, is_pdfx);
}

// [SECTION] the device-RGB scan

bool is_device_rgb(QPDFObjectHandle space) {
  auto rgb = [](QPDFObjectHandle h) { return h.isNameAndEquals("/RGB") || h.isNameAndEquals("/DeviceRGB"); };
  if (rgb(space)) return true;
  // An indexed space is judged by its base: `[/Indexed /DeviceRGB 255 …]` is device RGB, but
  // `[/ICCBased 8 0 R]` is not, even with three components, because its profile defines the
  // colours.
  if (!space.isArray() || space.getArrayNItems() < 2) return false;
  QPDFObjectHandle family = space.getArrayItem(0);
  if (!family.isNameAndEquals("/I") && !family.isNameAndEquals("/Indexed")) return false;
  return rgb(space.getArrayItem(1));
}

namespace {

/// Default colour spaces come from the resources of the content being drawn: a form with
/// resources of its own does not see its page's (ISO 32000-1, 8.6.5.6).
bool default_rgb(const content::Resources& resources) {
  return !resources.find_own("/ColorSpace", "DefaultRGB").isNull();
}

bool default_rgb(content::Place& place) { return default_rgb(place.resources); }

std::int64_t int_or_zero(QPDFObjectHandle h) { return h.isInteger() ? h.getIntValue() : 0; }

}  // namespace

void RgbScan::add(std::string text) {
  // The text is the finding's identity. Repeated RGB fills on a page collapse into one entry,
  // while two images stay apart because their texts carry object numbers.
  if (std::find(findings.begin(), findings.end(), text) == findings.end()) findings.push_back(std::move(text));
}

void RgbScan::rgb_color(content::Place& place) {
  // Where the resources define DefaultRGB, device RGB is read through that space and is no longer
  // device dependent, so there is nothing to report. The other scan methods begin with the same
  // test.
  if (!default_rgb(place)) add("RGB fills or strokes");
}

void RgbScan::color_space(const content::Operand& name, content::Place& place) {
  if (default_rgb(place)) return;
  // DeviceRGB needs no entry in the resources, so the name itself is tested before the lookup.
  if (content::name_is(name, "DeviceRGB") || is_device_rgb(place.find("/ColorSpace", name)))
    add("RGB fills or strokes");
}

void RgbScan::inline_image(const content::Operation& image, content::Place& place) {
  if (default_rgb(place)) return;
  auto cs = content::image_entry(image, {"CS"});
  // Inline images may use the short key or the full one; the short one is tried first.
  if (!cs) cs = content::image_entry(image, {"ColorSpace"});
  if (!cs) return;
  // The device names stand for themselves; other names are the resources' colour spaces.
  QPDFObjectHandle space;
  // Anything but a name, such as an indexed array written in the image itself, is judged directly
  // with no lookup in the resources.
  if (cs->kind != content::Kind::name) {
    space = content::object_of(*cs);
  } else if (content::name_is(*cs, "RGB") || content::name_is(*cs, "DeviceRGB")) {
    add("an RGB inline image");
    return;
  } else {
    for (std::string_view own : {"G", "CMYK", "DeviceGray", "DeviceCMYK"})
      if (content::name_is(*cs, own)) return;
    space = place.find("/ColorSpace", *cs);
  }
  if (is_device_rgb(space)) add("an RGB inline image");
}

void RgbScan::group(QPDFObjectHandle g, const content::Resources& resources) {
  // A group without /CS names no blending space of its own, so there is nothing to judge.
  if (default_rgb(resources) || !g.isDictionary() || !g.hasKey("/CS")) return;
  if (is_device_rgb(g.getKey("/CS"))) add("a transparency group blending in RGB");
}

void RgbScan::image(QPDFObjectHandle x, const content::Resources& resources) {
  if (default_rgb(resources)) return;
  // Marked as visited only after the DefaultRGB test. An image first drawn where DefaultRGB covers
  // it can therefore still be reported when it is drawn again without it.
  if (!visited.insert(content::id_of(x)).second) return;
  QPDFObjectHandle dict = x.getDict();
  // A mask has no colours of its own; it is painted in the current fill colour, which is scanned
  // where it is set.
  if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue()) return;
  if (!dict.hasKey("/ColorSpace")) return;
  if (is_device_rgb(dict.getKey("/ColorSpace")))
    add(fmt::format("an RGB image (object {}, {} \u00d7 {} px)", content::id_of(x).getObj(),
                    int_or_zero(dict.getKey("/Width")), int_or_zero(dict.getKey("/Height"))));
}

void RgbScan::shading(QPDFObjectHandle sh, const content::Resources& resources) {
  if (default_rgb(resources)) return;
  // A shading is a plain dictionary or, for the mesh types, a stream whose dictionary holds the
  // same entries.
  QPDFObjectHandle dict = sh.isStream() ? sh.getDict() : sh;
  if (dict.isDictionary() && is_device_rgb(dict.getKey("/ColorSpace"))) add("RGB gradients");
}

std::vector<std::string> device_rgb(content::File& file) {
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> lists;
  std::uint32_t number = 0;
  for (auto& page : file.pages()) {
    ++number;
    // 1.
    RgbScan scan;
    const auto resources = content::File::page_resources(page);
    QPDFObjectHandle g = page.getKey("/Group");
    // The page's group is an entry of the page, not part of its content, so it is handed to the
    // scan separately.
    if (g.isDictionary()) scan.group(g, resources);
    if (auto data = content::File::page_content(page)) scan.content(*data, resources, 0);
    // 2.
    for (auto& text : scan.findings) {
      // A vector searched by text keeps the findings in the order they first appear. "RGB
      // gradients" on pages 1 and 3 becomes one entry with both numbers. A scan's findings are
      // distinct, so a page is not listed twice for one text.
      auto listed = std::find_if(lists.begin(), lists.end(), [&](const auto& e) { return e.first == text; });
      if (listed != lists.end()) {
        listed->second.push_back(number);
      } else {
        lists.emplace_back(std::move(text), std::vector<std::uint32_t>{number});
      }
    }
  }
  // 3.
  std::vector<std::string> out;
  for (const auto& [text, pages] : lists) {
    const auto list = page_list(pages);
    out.push_back(fmt::format("{} on page{} {}: under a CMYK output intent RGB needs an ICC profile", text,
                              list.plural, list.numbers));
  }
  return out;
}

bool cmyk_output_intent(content::File& file) {
  QPDFObjectHandle intents = file.qpdf().getRoot().getKey("/OutputIntents");
  if (!intents.isArray()) return false;
  for (int i = 0; i < intents.getArrayNItems(); ++i) {
    QPDFObjectHandle intent = intents.getArrayItem(i);
    if (!intent.isDictionary() || !intent.getKey("/S").isNameAndEquals("/GTS_PDFX")) continue;
    QPDFObjectHandle profile = intent.getKey("/DestOutputProfile");
    if (!profile.isStream()) continue;
    QPDFObjectHandle n = profile.getDict().getKey("/N");
    // The first PDF/X intent with a profile stream decides, and later ones are not looked at. Four
    // components mean CMYK.
    return n.isInteger() && n.getIntValue() == 4;
  }
  return false;
}

// [SECTION] the checks

std::vector<std::string> file_findings(content::File& file) {
  const file_tests::Facts facts = file_tests::read(file);
  std::vector<std::string> out;
  // 2-7. User text in the XMP has its "<" escaped, so it can't make these elements.
  auto in_xmp = [&](std::string_view needle) { return facts.xmp.find(needle) != std::string::npos; };
  if (!facts.pdfx_intent) out.emplace_back("no PDF/X output intent");
  if (!facts.intent_profile) out.emplace_back("the output intent has no destination profile");
  if (file_tests::info_string(file, "/GTS_PDFXVersion") != "PDF/X-4")
    out.emplace_back("the document information doesn't name PDF/X-4");
  // The needle runs on to the "<" after the value, so a longer value such as "PDF/X-4p" doesn't
  // match.
  if (!in_xmp("pdfxid:GTS_PDFXVersion>PDF/X-4<")) out.emplace_back("the XMP metadata doesn't name PDF/X-4");
  if (!in_xmp("<xmp:MetadataDate>")) out.emplace_back("the XMP metadata has no xmp:MetadataDate");
  if (!in_xmp("<xmpMM:VersionID>")) out.emplace_back("the XMP metadata has no xmpMM:VersionID");
  // 8-11.
  if (facts.interpolated_image) out.emplace_back("an image asks for interpolation");
  if (facts.encrypted) out.emplace_back("the file is encrypted");
  if (facts.page_without_trim) out.emplace_back("every page needs a trim box");
  if (facts.type3_font) out.emplace_back("Type 3 fonts aren't allowed");
  return out;
}

std::vector<std::string> check_pdfx4(std::span<const std::uint8_t> pdf) {
  constexpr std::string_view unreadable = "the file couldn't be read to check its colour spaces";
  std::vector<std::string> out;
  // 1.
  if (auto version = version_finding(pdf)) out.push_back(std::move(*version));
  // Declared outside the `try` because the later steps share it. An exception while opening leaves
  // it null, so both kinds of failure end in the one test below.
  std::unique_ptr<content::File> file;
  try {
    file = content::File::open(pdf);
  } catch (const std::exception&) {
  }
  // 12. Without the parsed objects, none of the tests from the output intent on can answer.
  if (!file) {
    out.emplace_back(unreadable);
    return out;
  }
  // 2-11, 13. A fault while reading is the same finding: the scan's results so far are not given.
  try {
    auto tests = file_findings(*file);
    // Added to `out` before the colour scan starts, so a fault in the scan loses only the scan's
    // own findings.
    out.insert(out.end(), tests.begin(), tests.end());
    // The scan is limited to CMYK intents, the only case its finding text speaks of.
    if (cmyk_output_intent(*file)) {
      auto found = device_rgb(*file);
      out.insert(out.end(), found.begin(), found.end());
    }
  } catch (const std::exception&) {
    out.emplace_back(unreadable);
    // Leaving here skips the font test as well, so the unreadable finding isn't given twice.
    return out;
  }
  // 14.
  try {
    // In a `try` of its own, so that a fault while reading fonts leaves the earlier findings in
    // place.
    auto fonts = fonts::unembedded_fonts(*file);
    out.insert(out.end(), fonts.begin(), fonts.end());
  } catch (const std::exception&) {
    out.emplace_back(unreadable);
  }
  return out;
}

// `pdf` is replaced only on success. On failure the bytes stay as they were and are still checked,
// so the warning about the date may be followed by a finding that it is absent.
void complete(std::vector<std::uint8_t>& pdf, std::optional<std::int64_t> created, pipeline::Warnings& warnings) {
  if (auto done = make_pdfx4(pdf, created)) {
    pdf = std::move(*done);
  } else {
    warnings.append("PDF/X-4: the XMP metadata date couldn't be added");
  }
  for (auto& finding : check_pdfx4(pdf)) warnings.append("PDF/X-4: " + finding);
}

}  // namespace vt::pdf::pdfx
