#pragma once
// The state of one IDML export and the small value writers every part writer shares. `Ex` holds
// the document, the options, the swatch and thread tables (complete before the first part is
// written), the id counter that hands out every invented id in writing order, and the tables the
// story writer fills for the parts written after it (fonts, cross-reference links, the index).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "color/color.h"
#include "doc/document.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

struct ExportOptions {
  /// False writes placed graphics as links only (the packaging command's copy).
  bool embed_images = true;
};

/// A text frame's neighbours in its story's thread.
struct Thread {
  std::optional<doc::ItemId> previous, next;
  friend bool operator==(const Thread&, const Thread&) = default;
};

struct XrefLink {
  std::string source;
  std::uint64_t anchor = 0;
};

using TopicPath = std::vector<std::string>;

struct IndexXref {
  TopicPath path;
  /// "See" or "SeeAlso".
  std::string kind;
  std::string topic;
};

/// The four swatches every package names by fixed ids.
inline constexpr std::string_view k_no_swatch = "Swatch/None";

class Ex {
 public:
  Ex(const doc::Document& document, const ExportOptions& options);
  // Both are held by reference for the whole export: a temporary would be gone before the parts.
  Ex(const doc::Document&, ExportOptions&&) = delete;
  Ex(doc::Document&&, const ExportOptions&) = delete;

  const doc::Document& document;
  const ExportOptions& options;
  /// Swatch name → `Self`; the first swatch of a name wins, and no two names share an id.
  std::unordered_map<std::string, std::string> swatches;
  /// Stroke style name → `Self` of the styles the graphic part writes (dash, dot and stripe
  /// patterns); the first style of a name wins, and no two share an id.
  std::unordered_map<std::string, std::string> stroke_styles;
  std::unordered_map<doc::ItemId, Thread> threads;
  /// Family → styles, in name order, as the font references were written.
  std::map<std::string, std::set<std::string>> fonts;
  std::vector<XrefLink> xref_links;
  std::vector<IndexXref> index_xrefs;
  std::map<TopicPath, std::string> index_topics;
  /// The variables' ids as the designmap writes them, made when a story first needs them.
  std::optional<std::vector<std::string>> variable_selfs;
  /// Each embedded asset's Base64 text, made once and copied into every frame showing it.
  std::unordered_map<doc::AssetId, std::string> encoded;

  /// A new id: the counter raised by one (saturating), written with `uid`.
  [[nodiscard]] std::string fresh();
  /// The counter's value: the last id handed out, or 256 above the document's `next_id`.
  [[nodiscard]] std::uint64_t counter() const noexcept { return counter_; }
  /// Raises the counter by one without writing an id (an id used up as a number).
  void skip() noexcept;
  /// The swatch's `Self`; "Swatch/None" for a name with no row.
  [[nodiscard]] std::string sw(std::string_view name) const;
  /// The `StrokeType` reference: a written stroke style by its `Self`, any other style by the
  /// built-in kind it draws as.
  [[nodiscard]] std::string stroke_ref(const doc::StrokeType& type) const;

 private:
  std::uint64_t counter_;
};

/// "u" and the number in lower-case hexadecimal.
[[nodiscard]] std::string uid(std::uint64_t id);
/// A fraction written as the IDML number of its percentage.
[[nodiscard]] std::string pct(double fraction);
[[nodiscard]] std::string_view bool_s(bool flag);
/// The six values separated by single spaces.
[[nodiscard]] std::string affine_s(double a, double b, double c, double d, double e, double f);
/// (colour space, value): RGB times 255, CMYK times 100, grey as CMYK with only black.
[[nodiscard]] std::pair<std::string_view, std::string> color_value(const color::Color& color);
/// "ix", then "Topicn" and the escaped text of each level.
[[nodiscard]] std::string topic_self(const TopicPath& path);
[[nodiscard]] std::string anchor_self(std::uint64_t anchor);
/// "Condition/" and the escaped name with spaces as "%20": references to conditions are listed
/// separated by spaces.
[[nodiscard]] std::string condition_self(std::string_view name);
[[nodiscard]] std::string xref_format_self(std::size_t index);

/// The `Self` of each of a list of named objects, by position: `prefix` and the escaped name for
/// the first object of a name (the one references name), numbered " 2", " 3", … for a repeated
/// name, past every id a first object holds.
[[nodiscard]] std::vector<std::string> first_named_selfs(std::string_view prefix, const std::vector<std::string_view>& names);

/// The element with a `Properties` child, holding `props` in order, put first; none when empty.
[[nodiscard]] xml::El with_props(xml::El element, std::vector<xml::El> props);
/// "idPkg:" + `name`, with the packaging namespace and the DOM version.
[[nodiscard]] xml::El pkg_root(std::string_view name);
/// A property element: `name`, its `type`, and the value as its only text.
[[nodiscard]] xml::El p(std::string_view name, std::string_view type, std::string value);

inline constexpr std::string_view k_packaging_namespace = "http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging";
inline constexpr std::string_view k_dom_version = "16.0";

}  // namespace vt::idml::exporter
