// The export settings: the EPUB and HTML records from version 8, the accessibility attributes no
// record holds, the fixed-layout record from 10 and the publish record from 11. A missing record
// gets the settings a new document of that version has; one that cannot be decoded is warned and
// left out, never replaced by the defaults.
#include "indd/prefs/export_step.h"

#include <algorithm>
#include <array>

#include "indd/prefs/export_prefs.h"
#include "indd/prefs/later_steps.h"
#include "indd/prefs/try.h"
#include "indd/document.h"

namespace vt::indd::model::prefs {

namespace {

constexpr std::uint32_t k_epub_chunk = 0x21A1A;
constexpr std::uint32_t k_html_chunk = 0x21A19;
constexpr std::uint32_t k_fixed_layout_chunk = 0x21A25;
constexpr std::uint32_t k_publish_chunk = 0x21A20;

constexpr std::string_view k_epub = "EPubExportPreference";
constexpr std::string_view k_html = "HTMLExportPreference";
constexpr std::string_view k_fixed_layout = "EPubFixedLayoutExportPreference";
constexpr std::string_view k_publish = "PublishExportPreference";

// Both EPUB elements get this same id when their record is absent.
constexpr std::string_view k_default_id = "urn:uuid:29d919dd-24f5-4384-be78-b447c9dc299b";

constexpr std::array<std::string_view, 9> k_accessibility = {
    "EpubAccessibilityFeature",     "EpubAccessibilityHazard",      "EpubAccessibilityMode",
    "EpubAccessibilityModeSufficient", "EpubAccessibilitySummary",  "EpubAccessibilityConformsTo",
    "EpubAccessibilityCertifiedBy", "EpubAccessibilityCredentials", "EpubAccessibilityReportLink"};

// Compares the major version first and the minor only on a tie: against 9.2, version 9.1 is too
// early, while 10.0 passes although its minor is lower.
bool from(std::uint32_t major, std::uint32_t minor, std::uint32_t at_major, std::uint32_t at_minor) {
  return major > at_major || (major == at_major && minor >= at_minor);
}
bool has_footnote_placement(std::uint32_t major, std::uint32_t minor) { return from(major, minor, 9, 2); }
bool has_metadata(std::uint32_t major) { return major >= 10; }

void push_all(Build& b, std::string_view element, const DefaultPairs& pairs) {
  for (const auto& [name, text] : pairs) b.push(element, name, std::string(text));
}

// Ends in one of three ways: no chunk gives the version's defaults, a decoded chunk gives its own
// pairs, and a chunk that fits no layout gives at most the version and the id. Defaults are not
// mixed into a record that is present.
Result<void> epub(Build& b) {
  VT_PREFS_TRY(c, b.chunk(k_epub_chunk));
  if (!c) {
    push_all(b, k_epub, epub_defaults(b.major, b.minor));
    return {};
  }
  if (auto pairs = epub_export(b.encoding(), c->data)) {
    // The decoder knows nothing of versions and may produce pairs that this one does not have; a
    // 9.1 file, for instance, loses "FootnotePlacement" here.
    for (auto& [name, text] : *pairs)
      if (epub_pair_kept(name, b.major, b.minor)) b.push(k_epub, name, std::move(text));
    return {};
  }
  // No layout fits: the version and the publication id are still found where they stand.
  object::Cursor cur(c->data, b.encoding());
  VT_PREFS_TRY(version, cur.u32());
  // A code above 1 has no name, so the attribute is left out and the id is still looked for.
  if (version <= 1) b.push(k_epub, "Version", version == 0 ? "Epub2" : "Epub3");
  const auto id = strings::find_flagged_string(b.encoding(), c->data, 4,
                                               [](const object::Name& n) { return n.text.starts_with("urn:uuid:"); });
  if (id) b.push(k_epub, "Id", id->second.text);
  return {};
}

Result<void> html(Build& b) {
  VT_PREFS_TRY(c, b.chunk(k_html_chunk));
  if (!c) {
    push_all(b, k_html, {{"ExportOrder", "LayoutOrder"}, {"ViewDocumentAfterExport", "true"}, {"PreserveLayoutAppearence", "false"}, {"PreserveLocalOverride", "true"}});
    return {};
  }
  // This decoder returns no error, so a short record just pushes fewer attributes; the defaults
  // above are for a missing chunk alone.
  for (auto& [name, text] : html_export(b.encoding(), c->data)) b.push(k_html, name, std::move(text));
  return {};
}

/// A record that either decodes whole or is left out with its warning.
Result<void> whole_record(Build& b, std::uint32_t tag, std::string_view element, const DefaultPairs& defaults,
                          Result<ExportPairs> (*decode)(object::Encoding, Data)) {
  VT_PREFS_TRY(c, b.chunk(tag));
  if (!c) {
    push_all(b, element, defaults);
    return {};
  }
  auto pairs = decode(b.encoding(), c->data);
  // The decoder hands over its pairs only on success, so nothing half-read is pushed. Returning
  // success here lets the steps after this one run.
  if (!pairs) {
    b.left_out(element);
    return {};
  }
  for (auto& [name, text] : *pairs) b.push(element, name, std::move(text));
  return {};
}

}  // namespace

// The list grows with the version: 14 pairs before 9.2, 16 from 9.2 and 23 from 10.0. Two values
// also change, the version at 18.1 and the image size option at 21.1. The pairs hold views, so
// whatever is added must outlive the call, as literals and the constants do.
DefaultPairs epub_defaults(std::uint32_t major, std::uint32_t minor) {
  DefaultPairs out = {{"Version", from(major, minor, 18, 1) ? "Epub3" : "Epub2"},
                      {"Id", k_default_id},
                      {"TocStyleName", "$ID/"},
                      {"UseTocStyle", "false"},
                      {"ExportOrder", "LayoutOrder"},
                      {"EpubCover", "FirstPage"},
                      {"CoverImageFile", ""},
                      {"BreakDocument", "false"},
                      {"ParagraphStyleName", "$ID/NormalParagraphStyle"},
                      {"EpubPublisher", ""},
                      {"PreserveLayoutAppearence", "true"},
                      {"ImageExportResolution", "Ppi150"},
                      {"CustomImageSizeOption", from(major, minor, 21, 1) ? "SizeRelativeToTextFlow" : "SizeFixed"},
                      {"EmbedFont", "true"}};
  // The version tests here must stay in step with `epub_pair_kept`, or files with and without the
  // record would end up with different sets of attributes.
  if (has_footnote_placement(major, minor)) out.insert(out.end(), {{"FootnotePlacement", "FootnoteAfterStory"}, {"UseOriginalImageOnExport", "false"}});
  if (has_metadata(major)) {
    for (const std::string_view name : k_epub_metadata) out.emplace_back(name, "");
    out.emplace_back("UseExistingImageOnExport", "false");
  }
  return out;
}

// Only attributes that arrived with a later version are named here; a name not listed is kept, so
// a new version-bound attribute has to be added.
bool epub_pair_kept(std::string_view name, std::uint32_t major, std::uint32_t minor) {
  if (name == "FootnotePlacement" || name == "UseOriginalImageOnExport") return has_footnote_placement(major, minor);
  if (name == "UseExistingImageOnExport" || std::ranges::find(k_epub_metadata, name) != k_epub_metadata.end()) return has_metadata(major);
  return true;
}

// Pushes in a fixed order behind version gates: the EPUB and HTML records, the accessibility
// attributes, then the fixed-layout record. An error from an earlier part returns at once and the
// later parts are not pushed.
Result<void> export_step(Build& b) {
  if (b.major != 7) {
    if (b.major == 8 || b.major == 9) b.push(k_epub, "ViewDocumentAfterExport", "true");
    VT_PREFS_TRY_VOID(epub(b));
    VT_PREFS_TRY_VOID(html(b));
  }
  // No chunk is read for these, so the empty texts are pushed whether or not the EPUB records
  // exist, and to both elements alike.
  if (from(b.major, b.minor, 19, 3))
    for (const std::string_view name : k_accessibility) {
      b.push(k_epub, name, "");
      b.push(k_fixed_layout, name, "");
    }
  if (from(b.major, b.minor, 19, 4)) b.push(k_epub, "EpubCreatePageNavigation", "true");
  // From here on the major version is at least 10, which is why the metadata defaults below need
  // no version test of their own.
  if (b.major <= 9) return {};
  DefaultPairs defaults = {{"EpubCover", "FirstPage"}, {"CoverImageFile", ""}, {"TocStyleName", "$ID/"},
                           {"EpubPublisher", ""},      {"Id", k_default_id},    {"EpubNavigationStyles", "NoNavigation"}};
  for (const std::string_view name : k_epub_metadata) defaults.emplace_back(name, "");
  return whole_record(b, k_fixed_layout_chunk, k_fixed_layout, defaults, fixed_layout_export);
}

// Kept apart from `export_step` because `later_steps` runs `adjust_layout` between the two.
Result<void> publish_export_step(Build& b) {
  if (b.major < 11) return {};
  return whole_record(b, k_publish_chunk, k_publish,
                      {{"PublishFileName", ""}, {"PublishDescription", ""}, {"PublishPageRange", ""}, {"CoverPage", "$ID/"}}, publish_export);
}

}  // namespace vt::indd::model::prefs
