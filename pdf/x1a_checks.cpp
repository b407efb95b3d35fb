/*
 * Judges a finished PDF against PDF/X-1a and returns its findings as text. checks() takes the
 * file's bytes, reads the header's version, opens the file, then gathers the file tests, the first
 * output intent and the page scan. The page scan gives each page a fresh Scan, whose overrides are
 * called during the shared content walk and collect texts without page numbers. Colour questions
 * go through disallowed(), which calls itself on named resources, base spaces and spot alternates
 * until it reaches a verdict or its depth limit. content() then merges the same text from several
 * pages into one line with a page list.
 */
#include "pdf/x1a_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "pdf/file_tests.h"
#include "pdf/limits.h"
#include "pdf/pdfx1a.h"
#include "pdf/pdfx4_bytes.h"

namespace vt::pdf::pdfx1a {

namespace {

// The handle must already be known to be a name, as the callers test. Dropping the first character
// removes the slash, so /Lab gives "Lab".
std::string name_of(QPDFObjectHandle h) { return h.getName().substr(1); }

bool is_one_of(QPDFObjectHandle h, std::initializer_list<std::string_view> names) {
  if (!h.isName()) return false;
  const std::string name = h.getName();
  // The names are listed without a slash, hence the one extra character: "/Lab" has 4 and "Lab" 3.
  // The length test comes first, so substr(1) never runs on an empty string.
  return std::ranges::any_of(names, [&](std::string_view n) { return name.size() == n.size() + 1 && name.substr(1) == n; });
}

bool is_true(QPDFObjectHandle h) { return h.isBool() && h.getBoolValue(); }

std::int64_t int_or_zero(QPDFObjectHandle h) { return h.isInteger() ? h.getIntValue() : 0; }

}  // namespace

// [SECTION] colour spaces

std::optional<std::string> disallowed(QPDFObjectHandle space, const content::Resources& resources, int depth,
                                      bool abbreviations) {
  // 1.
  if (depth >= kColorSpaceDepth) return "a color space nested too deeply";
  // 2.
  if (space.isName()) {
    // The device and family names are settled before any resource lookup, so a resource stored
    // under one of these names is not consulted.
    if (is_one_of(space, {"Indexed", "Pattern", "DeviceGray", "DeviceCMYK"})) return std::nullopt;
    if (is_one_of(space, {"DeviceRGB"})) return "DeviceRGB color";
    // "/I cs" names a resource: taking it for Indexed would let an ICC-based /I through.
    if (abbreviations && is_one_of(space, {"G", "I", "CMYK"})) return std::nullopt;
    if (abbreviations && is_one_of(space, {"RGB"})) return "DeviceRGB color";
    const std::string name = name_of(space);
    QPDFObjectHandle found = resources.find("/ColorSpace", name);
    // A resource that names itself, such as /CS0 defined as /CS0, would go round until the depth
    // limit, so it is reported by name like a missing one. A longer loop, /A to /B to /A, is ended
    // by the depth test at level 5.
    if (found.isNull() || (found.isName() && found.getName() == space.getName()))
      return fmt::format("the color space /{}", name);
    // The abbreviations flag is left at false on purpose: what a resource holds is no longer part
    // of the inline image, so an /I found there is looked up as a name.
    return disallowed(found, resources, depth + 1);
  }
  // 3.
  if (space.isArray()) {
    const int n = space.getArrayNItems();
    // An empty array becomes null here and falls into the unreadable case below, without an access
    // out of range.
    QPDFObjectHandle family = n > 0 ? space.getArrayItem(0) : QPDFObjectHandle::newNull();
    if (!family.isName()) return "an unreadable color space";
    if (is_one_of(family, {"G", "CMYK", "DeviceGray", "DeviceCMYK"})) return std::nullopt;
    if (is_one_of(family, {"RGB", "DeviceRGB"})) return "DeviceRGB color";
    if (is_one_of(family, {"Lab"})) return "Lab color";
    if (is_one_of(family, {"CalRGB", "CalGray"})) return "CIE-based (CalRGB/CalGray) color";
    if (is_one_of(family, {"ICCBased"})) return "ICC-based color";
    if (is_one_of(family, {"I", "Indexed", "Pattern"})) {
      if (n < 2) return std::nullopt;
      // The second element is the base of an indexed space or the underlying space of an
      // uncoloured pattern, and it decides the verdict. [/Indexed /DeviceRGB 255 ...] ends as
      // "DeviceRGB color". A lone [/Pattern] has no second element and passes.
      return disallowed(space.getArrayItem(1), resources, depth + 1, abbreviations);
    }
    if (is_one_of(family, {"Separation", "DeviceN"})) {
      if (n < 3) return std::nullopt;
      // The alternate is element 2, after the family and the colorant names. [/Separation /Gold
      // /DeviceRGB f] gives "a spot color whose alternate space is DeviceRGB color".
      if (auto alternate = disallowed(space.getArrayItem(2), resources, depth + 1, abbreviations))
        return fmt::format("a spot color whose alternate space is {}", *alternate);
      // The attributes are an optional fifth element, read after the alternate has passed. Either
      // the NChannel subtype or a /Process entry is enough to refuse the space.
      QPDFObjectHandle attributes = n > 4 ? space.getArrayItem(4) : QPDFObjectHandle::newNull();
      if (attributes.isDictionary() &&
          (attributes.getKey("/Subtype").isNameAndEquals("/NChannel") || attributes.hasKey("/Process")))
        return "a DeviceN space with NChannel attributes (PDF 1.6)";
      return std::nullopt;
    }
    return fmt::format("the color space /{}", name_of(family));
  }
  // 4.
  return "an unreadable color space";
}

// [SECTION] the page scan

void Scan::add(std::string text) {
  // A linear search keeps the texts in the order they were first met, which is the order they are
  // reported in.
  if (std::ranges::find(errors, text) == errors.end()) errors.push_back(std::move(text));
}

// The same text as disallowed() returns for DeviceRGB, so RGB found by both routes on a page
// becomes one error.
void Scan::rgb_color(content::Place&) { add("DeviceRGB color"); }

void Scan::color_space(const content::Operand& name, content::Place& place) {
  if (auto text = disallowed(QPDFObjectHandle::newName("/" + content::name_value(name)), place.resources, 0))
    add(std::move(*text));
}

void Scan::inline_image(const content::Operation& image, content::Place& place) {
  auto cs = content::image_entry(image, {"CS"});
  if (!cs) cs = content::image_entry(image, {"ColorSpace"});
  if (!cs) return;
  // This is the one call that starts with abbreviations on, so /G, /CMYK and /RGB count as device
  // spaces here.
  if (auto text = disallowed(content::object_of(*cs), place.resources, 0, true)) add(std::move(*text));
}

void Scan::font(QPDFObjectHandle font, const content::Resources& resources, int depth) {
  if (!font.isDictionary()) return;
  // A direct font has no identifier to remember it by, so it is checked at every use.
  if (font.isIndirect() && !visited_fonts.insert(font.getObjGen()).second) return;
  QPDFObjectHandle base = font.getKey("/BaseFont");
  // The "?" stands in the message for a font without a usable /BaseFont.
  const std::string name = base.isName() ? name_of(base) : "?";
  QPDFObjectHandle subtype = font.getKey("/Subtype");
  // A Type 3 font has no font program to embed; its glyphs are content streams, which are scanned
  // for colour and transparency instead.
  if (subtype.isNameAndEquals("/Type3")) {
    type3(font, resources, depth);
    return;
  }
  QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
  if (subtype.isNameAndEquals("/Type0")) {
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    QPDFObjectHandle first = descendants.isArray() && descendants.getArrayNItems() > 0
                                 ? descendants.getArrayItem(0)
                                 : QPDFObjectHandle::newNull();
    // A Type 0 font carries no descriptor of its own; the font program hangs on its descendant.
    // Without a readable descendant the font counts as not embedded.
    descriptor = first.isDictionary() ? first.getKey("/FontDescriptor") : QPDFObjectHandle::newNull();
  }
  const bool embedded = descriptor.isDictionary() && (descriptor.getKey("/FontFile").isStream() ||
                                                      descriptor.getKey("/FontFile2").isStream() ||
                                                      descriptor.getKey("/FontFile3").isStream());
  // Two font dictionaries with the same name add the same text twice here; list_on() drops the
  // repeat.
  if (!embedded) fonts.push_back(fmt::format("the font {} isn't embedded", name));
}

void Scan::type3(QPDFObjectHandle font, const content::Resources& resources, int depth) {
  // The glyphs are walked at depth + 1, so this stops before that would pass kContentDepth.
  if (depth > limits::kContentDepth - 1) return;
  const content::Resources glyphs = resources.inside(font.getKey("/Resources"), font);
  QPDFObjectHandle procs = font.getKey("/CharProcs");
  if (!procs.isDictionary()) return;
  for (const auto& key : procs.getKeys()) {
    QPDFObjectHandle proc = procs.getKey(key);
    // Marking the procedure before walking it stops a glyph that shows text in its own font from
    // recursing without end, even when the font is a direct object.
    if (!proc.isStream() || !visited.insert(content::id_of(proc)).second) continue;
    if (auto data = content::File::stream_data(proc)) content(*data, glyphs, depth + 1);
  }
}

void Scan::group(QPDFObjectHandle g, const content::Resources&) {
  if (g.isDictionary() && g.getKey("/S").isNameAndEquals("/Transparency")) add("a transparency group");
}

void Scan::image(QPDFObjectHandle x, const content::Resources& resources) {
  if (!visited.insert(content::id_of(x)).second) return;
  QPDFObjectHandle dict = x.getDict();
  // The object number goes into the texts, so two faulty images on a page stay separate errors.
  const int number = content::id_of(x).getObj();
  // 1.-2.
  if (dict.hasKey("/SMask")) add(fmt::format("an image with a soft mask (object {}, transparency)", number));
  // JPEG 2000 data can carry its own opacity, and a nonzero value here says to use it, with no
  // /SMask entry present.
  QPDFObjectHandle in_data = dict.getKey("/SMaskInData");
  if (in_data.isInteger() && in_data.getIntValue() != 0)
    add(fmt::format("an image with transparency in its data (object {})", number));
  // 3.-4.
  if (is_true(dict.getKey("/ImageMask"))) return;
  // This has to follow the stencil mask test: a mask is painted in the current colour and rightly
  // has no colour space.
  if (!dict.hasKey("/ColorSpace")) {
    add(fmt::format("an image without a color space (object {})", number));
    return;
  }
  // 5.
  if (auto text = disallowed(dict.getKey("/ColorSpace"), resources, 0))
    add(fmt::format("{} in an image (object {}, {} \u00d7 {} px)", *text, number, int_or_zero(dict.getKey("/Width")),
                    int_or_zero(dict.getKey("/Height"))));
}

void Scan::shading(QPDFObjectHandle sh, const content::Resources& resources) {
  // Mesh shadings are streams and the other types plain dictionaries; the colour space sits in the
  // dictionary either way.
  QPDFObjectHandle dict = sh.isStream() ? sh.getDict() : sh;
  if (!dict.isDictionary() || !dict.hasKey("/ColorSpace")) return;
  if (auto text = disallowed(dict.getKey("/ColorSpace"), resources, 0)) add(std::move(*text));
}

void Scan::graphics_state(QPDFObjectHandle state, const content::Resources& resources, int depth) {
  if (!state.isDictionary()) return;
  // 1.
  QPDFObjectHandle mask = state.getKey("/SMask");
  // /None switches a soft mask off, so it is no transparency.
  if (!mask.isNull() && !mask.isNameAndEquals("/None")) {
    add("a soft mask (transparency)");
    soft_mask(state, resources, depth);
  }
  // 2.
  for (const char* key : {"/CA", "/ca"}) {
    QPDFObjectHandle alpha = state.getKey(key);
    // Exactly 1 is opaque and passes; 0.99 is reported. Stroke and fill opacity share one text, so
    // add() keeps a single error.
    if (alpha.isNumber() && alpha.getNumericValue() < 1) add("constant opacity below 100% (transparency)");
  }
  // 3.
  QPDFObjectHandle blend = state.getKey("/BM");
  if (blend.isName() && !is_one_of(blend, {"Normal", "Compatible"})) {
    add(fmt::format("the blend mode /{} (transparency)", name_of(blend)));
  } else if (blend.isArray()) {
    for (int i = 0; i < blend.getArrayNItems(); ++i) {
      QPDFObjectHandle b = blend.getArrayItem(i);
      if (b.isName() && !is_one_of(b, {"Normal", "Compatible"})) {
        // The text names no mode, so one offending entry is enough and the loop ends.
        add("a blend mode other than Normal (transparency)");
        break;
      }
    }
  }
}

namespace {

using PageLists = std::vector<std::pair<std::string, std::vector<std::uint32_t>>>;

/// The page goes on the text's list once, however often the page met it.
void list_on(PageLists& lists, std::string text, std::uint32_t page) {
  auto listed = std::ranges::find(lists, text, &PageLists::value_type::first);
  if (listed == lists.end()) {
    lists.emplace_back(std::move(text), std::vector<std::uint32_t>{page});
  } else if (listed->second.back() != page) {
    listed->second.push_back(page);
  }
}

std::vector<std::string> texts_of(const PageLists& lists) {
  std::vector<std::string> out;
  for (const auto& [text, pages] : lists) {
    const auto list = pdfx::page_list(pages);
    out.push_back(fmt::format("{} on page{} {}", text, list.plural, list.numbers));
  }
  return out;
}

}  // namespace

Findings content(content::File& file) {
  PageLists errors, fonts;
  std::uint32_t number = 0;
  for (auto& page : file.pages()) {
    ++number;
    // A new Scan for each page forgets the visited streams and fonts, so an image used on pages 1
    // and 3 is listed for both.
    Scan scan;
    const auto resources = content::File::page_resources(page);
    QPDFObjectHandle g = page.getKey("/Group");
    // The page's own group is an entry of the page dictionary, not of its content, so it is handed
    // over here.
    if (g.isDictionary()) scan.group(g, resources);
    if (auto data = content::File::page_content(page)) scan.content(*data, resources, 0);
    for (auto& text : scan.errors) list_on(errors, std::move(text), number);
    for (auto& text : scan.fonts) list_on(fonts, std::move(text), number);
  }
  return Findings{texts_of(errors), texts_of(fonts)};
}

// [SECTION] the checks

std::vector<std::string> file_warnings(content::File& file) {
  const file_tests::Facts facts = file_tests::read(file);
  std::vector<std::string> out;
  // 2-4.
  if (!facts.pdfx_intent) out.emplace_back("no PDF/X output intent");
  if (file_tests::info_string(file, "/GTS_PDFXVersion") != kVersion)
    out.push_back(fmt::format("the document information doesn't name {}", kVersion));
  if (file_tests::info_string(file, "/GTS_PDFXConformance") != kConformance)
    out.push_back(fmt::format("the document information doesn't name the conformance level {}", kConformance));
  // 5.
  const auto trapped = file_tests::info_name(file, "/Trapped");
  // /Trapped /Unknown draws the warning too, as does a missing entry.
  if (trapped != "True" && trapped != "False") out.emplace_back("the document information needs /Trapped True or False");
  // 6-8.
  if (facts.interpolated_image) out.emplace_back("an image asks for interpolation");
  if (facts.encrypted) out.emplace_back("the file is encrypted");
  if (facts.page_without_trim) out.emplace_back("every page needs a trim box");
  return out;
}

Findings checks(std::span<const std::uint8_t> pdf) {
  constexpr std::string_view unreadable = "the file couldn't be read to check its transparency and color spaces";
  Findings out;
  // 1.
  if (auto version = version_warning(pdf)) out.warnings.push_back(std::move(*version));
  std::unique_ptr<content::File> file;
  try {
    file = content::File::open(pdf);
  } catch (const std::exception&) {
  }
  // Both ways of failing, an exception and a null result, meet here.
  if (!file) {
    out.errors.emplace_back(unreadable);
    return out;
  }
  // A fault while reading is the same error; what was found so far is not given.
  try {
    auto tests = file_warnings(*file);
    out.warnings.insert(out.warnings.end(), tests.begin(), tests.end());
    const auto intents = pdfx_intents(*file);
    std::vector<std::string> intent;
    if (!intents.empty()) {
      // Where there are several output intents, the first alone is judged.
      const Intent& first = intents.front();
      if (first.has_profile_key) {
        // This test and the next are independent: an RGB profile of version 4 gives both warnings.
        if (first.components != 4) intent.emplace_back("the output intent has no CMYK destination profile");
        // Byte 8 of an ICC profile holds its major version. The size test must come before it, as
        // a profile of 8 bytes or fewer has no such byte.
        if (!first.profile || first.profile->size() < 9 || (*first.profile)[8] != 2)
          intent.push_back(fmt::format(
              "the output intent's profile is {}, and PDF/X-1a (PDF 1.4) allows only ICC v2 profiles", first.version()));
      } else if (!first.registered) {
        intent.push_back(fmt::format(
            "the output intent has no destination profile and doesn't name a printing condition in the ICC registry "
            "({})",
            pdfx::kIccRegistry));
      }
    }
    auto pages = content(*file);
    out.errors = std::move(pages.errors);
    out.warnings.insert(out.warnings.end(), intent.begin(), intent.end());
    out.warnings.insert(out.warnings.end(), pages.warnings.begin(), pages.warnings.end());
  } catch (const std::exception&) {
    out.errors.assign(1, std::string(unreadable));
  }
  return out;
}

}  // namespace vt::pdf::pdfx1a
