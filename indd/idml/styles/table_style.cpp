/*
 * Writes one cell or table style as an XML element and keeps its based-on link free of loops. The
 * set for one kind has to be built first: it refers to the document's maps, so it must not outlive
 * them, and building it follows the links and records where a loop is cut. Writing a style then
 * asks the set which base may be named. Attributes go out by precedence: identity, converted
 * stored values, then version defaults for names still missing, with the BasedOn property last.
 */
#include "indd/idml/styles/table_style.h"

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/attrs/kind.h"
#include "indd/idml/attrs/mapping.h"
#include "indd/idml/defaults.h"
#include "indd/idml/properties.h"
#include "indd/idml/state.h"
#include "indd/idml/styles/styles_part.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::styles {

namespace {

using model::table::StyleValues;
using model::table::TableStyle;
namespace v = model::attrs::v;

constexpr std::uint32_t k_caption_position = 0x1047D;
constexpr std::uint32_t k_cell_paragraph_style = 0x10463;

const StyleValues* values_of(const TableStyleSet& set, std::uint32_t uid) {
  const auto it = set.values.find(uid);
  // Null means that nothing is stored for this uid, which callers treat as a style without
  // attributes or base.
  return it == set.values.end() ? nullptr : &it->second;
}

/// The edge texts of a cell style, per edge row the slots left, right, top, bottom.
std::vector<std::array<std::optional<std::string>, 4>> edge_texts(const Writer& w, const model::attrs::Attrs& attrs) {
  const auto rows = mapping::edge_rows();
  std::vector<std::array<std::optional<std::string>, 4>> out(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // A style keeps a tint as stored: -1 there means the style leaves the tint open.
    const kind::Kind k = rows[r].kind.which == kind::Case::hundred_for_minus_one ? kind::Kind::of(kind::Case::number)
                                                                                  : rows[r].kind;
    for (std::size_t slot = 0; slot < 4; ++slot) {
      const model::attrs::Value* value = attrs.get(rows[r].codes[slot]);
      if (value == nullptr) continue;
      const auto converted = kind::value(w, k, *value);
      const auto* text = converted ? std::get_if<std::string>(&converted->second) : nullptr;
      // A slot stays empty when the style lacks the code or the value gives no text; in the second
      // case an enumeration-like value is also reported as unknown.
      if (text != nullptr) out[r][slot] = *text;
      else if (k.enumeration_like()) attrs.unknown_code(rows[r].codes[slot], *value);
    }
  }
  return out;
}

// Accepts the three integer forms a uid may be stored in; a negative I32 wraps to its unsigned bit
// pattern, and any other form gives nothing.
std::optional<std::uint32_t> whole(const model::attrs::Value& value) {
  if (const auto* u = std::get_if<v::U32>(&value.v)) return u->value;
  if (const auto* i = std::get_if<v::I32>(&value.v)) return static_cast<std::uint32_t>(i->value);
  if (const auto* u = std::get_if<v::U16>(&value.v)) return u->value;
  return std::nullopt;
}

}  // namespace

TableStyleSet table_style_set(const Writer& w, bool cell) {
  const auto& d = w.document;
  TableStyleSet set{.element = cell ? "CellStyle" : "TableStyle",
                    .styles = cell ? d.cell_styles : d.table_styles,
                    .values = cell ? d.cell_style_values : d.table_style_values,
                    .looping = {}};
  enum class State : std::uint8_t { on_path, done };
  std::unordered_map<std::uint32_t, State> state;
  std::vector<std::uint32_t> path;
  for (const auto& [start, s] : set.styles) {
    path.clear();
    for (std::uint32_t uid = start;;) {
      // With links 1 to 2, 2 to 3 and 3 to 2, the walk from 1 has path 1, 2, 3 when it meets 2
      // again, so style 3 loses its link. Meeting a style marked done only means that the rest of
      // the chain was walked earlier.
      if (const auto it = state.find(uid); it != state.end()) {
        if (it->second == State::on_path) {
          set.looping.insert(path.back());
          warn(w, fmt::format("{} style {}: based on {}, which leads back to it; the link is left out", cell ? "cell" : "table",
                              path.back(), uid));
        }
        break;
      }
      state.emplace(uid, State::on_path);
      path.push_back(uid);
      const StyleValues* values = values_of(set, uid);
      // A link to a uid outside the set ends the chain here, so the path holds only styles of the
      // set.
      if (values == nullptr || !values->based_on || !set.styles.contains(*values->based_on)) break;
      uid = *values->based_on;
    }
    // Without this step a later chain that merely joins this one would look like a loop: with 1
    // and 2 both based on 3, the walk from 2 would find 3 still on the path.
    for (const std::uint32_t uid : path) state[uid] = State::done;
  }
  return set;
}

const TableStyle* written_base(const TableStyleSet& set, std::uint32_t uid) {
  // This test comes before the lookup because a cut link still names an existing style and would
  // otherwise be found.
  if (set.looping.contains(uid)) return nullptr;
  const StyleValues* values = values_of(set, uid);
  if (values == nullptr || !values->based_on) return nullptr;
  const auto it = set.styles.find(*values->based_on);
  return it == set.styles.end() ? nullptr : &it->second;
}

void table_style_element(const Writer& w, vt::idml::xml::Xml& x, const TableStyleSet& set, const TableStyle& style) {
  const auto& d = w.document;
  const bool cell = set.element == "CellStyle";
  const StyleValues* values = values_of(set, style.uid);
  // Stands in when no values are stored, so that the steps below run unchanged and the defaults
  // still apply.
  const model::attrs::Attrs no_attrs;
  const model::attrs::Attrs& attrs = values ? values->attrs : no_attrs;
  // 1.
  x.start(set.element)
      .attr("Self", table_style_ref(w, set.element, style))
      .attr("Name", w.grouped_name(style.uid, style.name, style.builtin));
  // 2.
  mapping::Pairs pairs;
  if (cell) {
    pairs = mapping::cell_attrs(w, attrs);
    std::erase_if(pairs, [](const auto& p) { return p.first == "WritingDirection"; });
    auto edges = edge_texts(w, attrs);
    for (auto& p : mapping::edge_list(edges)) pairs.push_back(std::move(p));
  } else {
    pairs = mapping::table_attrs(w, attrs, true);
  }
  // The first writer of a name wins, since an XML element may not carry the same attribute twice.
  for (const auto& [n, value] : pairs)
    if (!x.has_attr(n)) x.attr(n, value);
  // 3.
  if (!cell) caption_position(w, x, attrs);
  // 4.
  if (const std::optional<values::Node> defaults = values::element(set.element, d.major)) {
    // The views borrow their strings from the defaults, which live until the end of this block.
    std::vector<std::pair<std::string_view, std::string_view>> views(defaults->attributes.begin(), defaults->attributes.end());
    x.attrs_missing(views);
  }
  // 5. A uid naming a character style would name no paragraph style element.
  if (cell) {
    const model::attrs::Value* applied = attrs.get(k_cell_paragraph_style);
    const std::optional<std::uint32_t> uid = applied ? whole(*applied) : std::nullopt;
    // An absent value, or one that is not an integer, counts as no paragraph style. A uid that
    // names no paragraph style of the document writes nothing here.
    if (!uid) {
      x.attr("AppliedParagraphStyle", "ParagraphStyle/$ID/[No paragraph style]");
    } else if (const auto it = d.styles.find(*uid); it != d.styles.end() && it->second.paragraph) {
      x.attr("AppliedParagraphStyle", w.style_ref(*uid, true));
    }
  }
  // 6.
  if (const TableStyle* base = written_base(set, style.uid)) {
    const StyleValues* base_values = values_of(set, base->uid);
    // A built-in base without a base of its own is named by a plain string; every other base, even
    // a built-in one that has a link, is given as an object reference.
    const bool root = base->builtin && !(base_values && base_values->based_on);
    const attrs::Property based = root ? attrs::Property{.name = "BasedOn", .type = "string",
                                                         .value = w.grouped_name(base->uid, base->name, true)}
                                       : attrs::Property{.name = "BasedOn", .type = "object",
                                                         .value = table_style_ref(w, set.element, *base)};
    format::properties_with(x, std::span(&based, 1));
  }
  // 7.
  x.end();
}

void caption_position(const Writer& w, vt::idml::xml::Xml& x, const model::attrs::Attrs& attrs) {
  const auto [major, minor] = w.dom_numbers();
  // Version 21.4 stops here, while 21.5 and 22.0 go on.
  if (major < 21 || (major == 21 && minor < 5)) return;
  const model::attrs::Value* value = attrs.get(k_caption_position);
  // The stored value wins over a default written before it.
  x.remove_attr("CaptionPosition");
  if (value == nullptr) {
    x.attr("CaptionPosition", "AfterTable");
  } else if (const auto* u = std::get_if<v::U16>(&value->v); u && u->value == 1) {
    x.attr("CaptionPosition", "BeforeTable");
  }
}

}  // namespace vt::indd::idml::styles
