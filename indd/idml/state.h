#pragma once
// The state one INDD-to-IDML write carries from part to part, and the small lookups every part
// writer shares: the DOM version, the language edition that saved the document, style names with
// their group paths, the root of a package part and the memoised default attributes of elements.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_set>
#include <vector>

#include "indd/idml/defaults.h"
#include "indd/idml/package.h"
#include "indd/idml/pages.h"
#include "indd/idml/story/marks.h"

namespace vt::indd::model::document {
struct Document;
}
namespace vt::indd::model::font {
struct FontFamily;
}

namespace vt::idml::xml {
class Xml;
}
namespace vt::indd::idml::items {
struct StyleValues;
}

namespace vt::indd::idml {

/// The namespace of the packaging prefix "idPkg" on every part's root.
inline constexpr std::string_view k_packaging_namespace = "http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging";

/// The DOM version a package of the document announces: the header's major, the last-save record's
/// minor when that record has the same major (else the header's), with the minors no package of
/// that major announces corrected ("20.5" gives "20.4", "16.3" gives "16.2").
[[nodiscard]] std::string dom_version(const model::document::Document& document);
/// The DOM version's major and minor; a part that is not a decimal number (one leading "+" allowed)
/// gives 0, a missing minor 0.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> parse_dom_version(std::string_view text);

/// Language editions of the application that saved a document.
enum class Edition : std::uint8_t {
  english = 0,
  french = 1,
  german = 2,
  dutch = 3,
  italian = 4,
  korean = 5,
  japanese = 6,
  chinese = 7,
  czech = 8,
  portuguese = 9,
  russian = 10,
  unknown = 11,  ///< a name is stored but matches no known translation
  none = 255,    ///< the document stores no such name
};
/// The edition whose translation of "Black" `name` is, byte for byte.
[[nodiscard]] Edition edition_of_black(const std::optional<std::string>& name);
/// The edition whose name for the assignment of unassigned InCopy content `name` is.
[[nodiscard]] Edition edition_of_assignment(const std::optional<std::string>& name);

/// Shared so that a caller may keep one while other entries are added.
using SharedAttrs = std::shared_ptr<const values::Attrs>;

struct Writer {
  Writer(const model::document::Document& document, std::string file_name);

  std::string dom_version;
  std::string file_name;
  const model::document::Document& document;
  /// The names of the style groups holding a style or group, outermost first, by uid.
  std::map<std::uint32_t, std::vector<std::string>> group_paths;
  /// Every part writer may add to it through `warn`, though it holds the state read-only.
  mutable std::vector<std::string> warnings;
  /// When set, the embedded contents of placed graphics stay out of the part being written and are
  /// noted in `deferred` by their place in it, for the packer to encode straight into the package.
  bool defer_contents = false;
  mutable std::vector<Embedded> deferred;
  /// The sections by their page ranges, and per document page its section entry and the position
  /// of the range whose section is its alternate layout (none before the first section).
  std::vector<pages::Range> section_ranges;
  std::vector<std::optional<pages::PageSection>> page_sections;
  std::vector<std::uint32_t> layout_lengths;
  std::vector<std::optional<std::size_t>> layout_pages;
  /// The uids of the layers the package holds: a reference to any other would name nothing.
  std::unordered_set<std::uint32_t> written_layers;
  /// The endnote stories, whose frames are "EndnoteTextFrame"s.
  std::unordered_set<std::uint32_t> endnote_stories;
  mutable std::map<std::string, SharedAttrs, std::less<>> observed_cache;
  /// The values each object style gives its items, by style uid, resolved when an item first asks
  /// (`items::style_values`).
  mutable std::map<std::uint32_t, std::shared_ptr<const items::StyleValues>> object_style_values;
  /// The writers of the objects at mark characters; an empty entry is not built yet.
  story::MarkWriters marks;
  /// The marks (kind, position) whose texts are being written, outermost first.
  mutable std::vector<std::pair<story::MarkKind, std::size_t>> mark_stack;
  /// Per kind, the marks of the story being written that were left out for want of a writer.
  mutable std::array<std::size_t, story::k_mark_kinds> marks_left_out{};
  /// Filled on first use (`animation::written_media`, `animation::timing_targets`).
  mutable std::optional<std::unordered_set<std::uint32_t>> written_media, timing_targets;
  /// The Self of the index topic each page reference belongs to, by the reference's uid.
  std::map<std::uint32_t, std::string> topic_refs;
  /// The hyperlink sources of the story being written, by start.
  mutable story::SourceStarts source_starts;
  /// The change runs, source and endnote ranges the story writer has looked at: counted so that a
  /// test can see the lookups grow with the text, not with the text times the ranges.
  mutable std::uint64_t range_lookups = 0;
  /// The stories written before the designmap, and the sources and destinations they hold.
  mutable story::WrittenAhead written_ahead;
  /// The uids of the endnote text ranges the stories hold, which endnote references may name.
  std::unordered_set<std::uint32_t> endnote_ranges;

  [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> dom_numbers() const { return parse_dom_version(dom_version); }
  /// From the name the XMP swatch list gives the Black colour.
  [[nodiscard]] Edition saving_edition() const;
  /// From the name of the document's first InCopy assignment.
  [[nodiscard]] Edition edition() const;
  /// The name after its group path, joined as a style path; "$ID/" in front of a built-in one.
  [[nodiscard]] std::string grouped_name(std::uint32_t uid, std::string_view name, bool built_in) const;
  /// The family's name as IDML writes it ("$ID/" before a built-in one) and its plain name: the name
  /// in the users' script when the document records one (not 0) that the family's alternate name is in.
  [[nodiscard]] std::pair<std::string, std::string> family_names(const model::font::FontFamily& family) const;
  /// The Self reference of the paragraph or character style `uid`, or the built-in default when the
  /// model has no such style.
  [[nodiscard]] std::string style_ref(std::optional<std::uint32_t> uid, bool paragraph) const;
  /// Starts "idPkg:<kind>" with the packaging namespace and the DOM version; the caller ends it.
  void package_root(vt::idml::xml::Xml& x, std::string_view kind) const;
  /// The default attributes of `key` ("Rectangle" or "Rectangle/InCopyExportOption") in the
  /// document's DOM version, computed once per key.
  [[nodiscard]] SharedAttrs observed(std::string_view key) const;
};

}  // namespace vt::indd::idml
