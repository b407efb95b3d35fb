/*
 * Answers questions about font families and their styles by merging the document's own faces, when
 * there are any, with the database's loaded faces and its catalogue of installed files. One sorted
 * style list per family name is the base: the lookups of style names, traits, linked styles and a
 * family's kind are built on it, after widening the search to canonical and alternate names.
 * Sources are visited in the order document, loaded, catalogue, and the order decides which
 * spelling or record survives among duplicates. A family known from the catalogue alone has its
 * kind found by reading a font file from disk.
 */
#include <hb-ot.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "fonts/db.h"
#include "fonts/limits.h"
#include "fonts/names.h"
#include "fonts/system_internal.h"

namespace vt::fonts {

namespace {

using names::equal_ascii_ci;

constexpr std::string_view k_width_words[] = {"condensed", "compressed", "narrow", "extended", "expanded", "wide"};

// Counts how many different width words occur in the normalised style, so a repeated word counts
// once. A style with none gives 0 and one that contains "condensed" gives 1. linked_style compares
// two such counts to prefer a style of like width.
int width_count(std::string_view style) {
  const std::string n = names::norm(style);
  return int(std::count_if(std::begin(k_width_words), std::end(k_width_words),
                           [&](std::string_view w) { return n.find(w) != std::string::npos; }));
}

// A face's or an entry's (family, style), or their weight-width-slope names with `by_wws`.
bool known_in(std::string_view family, std::string_view style,
              const std::optional<std::pair<std::string, std::string>>& wws, bool by_wws, std::string_view wanted,
              std::string& out_style) {
  // `out_style` is written on a match alone, and it receives the style that belongs to the chosen
  // naming, which may differ from the `style` passed in.
  auto names = names::known_as(family, style, wws, by_wws);
  if (!names || !equal_ascii_ci(names->first, wanted)) return false;
  out_style = std::move(names->second);
  return true;
}

// The first element of the family whose normalised style is `wanted`, else the family's first.
template <class List>
const typename List::value_type* best_of_family(const List& list, std::string_view family, const std::string& wanted) {
  // The result points into `list`, so it must not outlive the list or the handle that keeps it. It
  // is null when no element has the family.
  const typename List::value_type* first = nullptr;
  for (const auto& e : list) {
    if (!equal_ascii_ci(e.family, family)) continue;
    if (names::norm(e.style) == wanted) return &e;
    if (!first) first = &e;
  }
  return first;
}

}  // namespace

// Collects the styles known under exactly this family name, ASCII case ignored, and tries no other
// names; the callers below do that. The result is ordered upright before italic, then by weight,
// then by name, and is empty for an unknown family.
std::vector<StyleRecord> ScopedFonts::named_style_traits(std::string_view family, bool by_wws) const {
  std::vector<StyleRecord> out;
  // 1.
  auto from_faces = [&](const FaceList& faces) {
    for (const auto& f : faces) {
      // The test is on the face's own style, before any weight-width-slope name is considered, so
      // such a face is left out with either value of `by_wws`.
      if (f->style().find('{') != std::string::npos) continue;
      std::string style;
      if (known_in(f->family(), f->style(), f->wws_names(), by_wws, family, style)) {
        out.push_back({f->italic(), f->weight(), std::move(style)});
      }
    }
  };
  if (document_) from_faces(*document_);
  from_faces(*db_->read_faces());
  // 2.
  {
    auto catalog = db_->read_catalog();
    for (const auto& e : *catalog) {
      std::string style;
      if (!known_in(e.family, e.style, e.wws_names, by_wws, family, style)) continue;
      // A face's record carries its real weight and slope, while a catalogue record has them
      // derived from the style's name. Hence faces are added first and a catalogue style they
      // already cover is skipped: with a face "Bold" in the list, an entry "bold" adds nothing.
      if (std::any_of(out.begin(), out.end(), [&](const StyleRecord& r) { return equal_ascii_ci(r.style, style); })) {
        continue;
      }
      out.push_back({names::style_italic(style), names::style_weight(style), style});
    }
  }
  // 3. Weights are finite, so < is the total order here.
  std::stable_sort(out.begin(), out.end(), [](const StyleRecord& a, const StyleRecord& b) {
    return std::tie(a.italic, a.weight, a.style) < std::tie(b.italic, b.weight, b.style);
  });
  // unique compares neighbours alone, so it depends on the sort above: records alike in slope,
  // weight and style have been brought together by then. The comparison here is case-sensitive,
  // unlike the one for catalogue entries.
  out.erase(std::unique(out.begin(), out.end(), [](const StyleRecord& a, const StyleRecord& b) { return a.style == b.style; }),
            out.end());
  return out;
}

// Weight-width-slope names are a second choice: they are consulted when the ordinary names give no
// style at all, and the two lists are never mixed.
std::vector<StyleRecord> ScopedFonts::exact_style_traits(std::string_view family) const {
  const std::string c = canonical_family(family).value_or(std::string(family));
  auto out = named_style_traits(c, false);
  if (out.empty()) out = named_style_traits(c, true);
  return out;
}

// The name as given wins over its alternates, and the first alternate over the second. The first
// non-empty list is returned whole, so styles found under different names are not merged.
std::vector<StyleRecord> ScopedFonts::style_traits(std::string_view family) const {
  auto out = exact_style_traits(family);
  if (!out.empty()) return out;
  const auto [first, second] = names::alternate_names(family);
  for (const auto& alt : {first, second}) {
    if (!alt) continue;
    out = exact_style_traits(*alt);
    if (!out.empty()) return out;
  }
  return {};
}

std::vector<std::string> ScopedFonts::styles(std::string_view family) const {
  std::vector<std::string> out;
  for (auto& r : style_traits(family)) out.push_back(std::move(r.style));
  return out;
}

// Gives (weight, italic) for any style, known or not: the record from the family's list if one
// matches the base style, else values read from the style's name. Callers therefore get no sign
// that the style was missing.
std::pair<float, bool> ScopedFonts::traits_of(std::string_view family, std::string_view style) const {
  const std::string_view b = names::base_style(style);
  for (const auto& r : style_traits(family)) {
    if (equal_ascii_ci(r.style, b)) return {r.weight, r.italic};
  }
  return {names::style_weight(b), names::style_italic(b)};
}

// The face returned for a request may have another style than the one asked for, so its names are
// compared with the request again instead of taking the lookup as proof.
bool ScopedFonts::has_style(std::string_view family, std::string_view style) const {
  // 1.
  if (!has_family(family)) return false;
  // 2, 3.
  const SharedFace f = face(family, style);
  const std::string wanted = names::norm(style);
  if (names::norm(f->style()) == wanted) return true;
  // Aliases count for faces without variations only; a variable face must match by its own style
  // or by its weight-width-slope name.
  if (f->variations().empty()) {
    const auto& aliases = f->style_aliases();
    if (std::any_of(aliases.begin(), aliases.end(), [&](const std::string& a) { return names::norm(a) == wanted; })) {
      return true;
    }
  }
  // The order matters: the weight-width-slope names are dereferenced only after has_wws_family has
  // said yes.
  return names::has_wws_family(*f, family) && names::norm(f->wws_names()->second) == wanted;
}

// An unset `bold` or `italic` means "keep what `current` has". With `bold` unset no weight is
// excluded, and the nearest to the current weight wins. None is returned when no style has the
// wanted slope and boldness.
std::optional<std::string> ScopedFonts::linked_style(std::string_view family, std::string_view current,
                                                     std::optional<bool> bold, std::optional<bool> italic) const {
  // 1–3.
  const auto [w0, i0] = traits_of(family, current);
  const bool want_italic = italic.value_or(i0);
  const float target = bold ? (*bold ? 700.0f : 400.0f) : w0;
  const int c0 = width_count(current);
  // 4, 5.
  std::optional<std::string> best;
  std::tuple<float, bool, std::size_t> best_key;
  for (const auto& r : style_traits(family)) {
    if (r.italic != want_italic) continue;
    // 600 is where bold begins, so a 500 weight is a candidate for not bold, at distance 100 from
    // the target 400, and a 600 weight for bold, at distance 100 from 700.
    if (bold && (r.weight >= 600) != *bold) continue;
    // Compared left to right: weight distance, then a differing width count, then the shorter
    // name. Going bold from "Regular" (count 0), "Bold" gives (0, false, 4) and beats "Condensed
    // Bold" with (0, true, 14); from "Condensed" (count 1) the middle values swap and "Condensed
    // Bold" wins. On a full tie the earlier record stays.
    const auto key = std::tuple(std::fabs(r.weight - target), width_count(r.style) != c0, r.style.size());
    if (!best || key < best_key) {
      best = r.style;
      best_key = key;
    }
  }
  return best;
}

std::vector<std::string> ScopedFonts::families() const {
  std::vector<std::pair<std::string, std::string>> all;  // (lower-cased, as spelt)
  auto add = [&](const std::string& f) { all.emplace_back(names::lower(f), f); };
  if (document_) {
    for (const auto& f : *document_) add(f->family());
  }
  for (const auto& f : db_->read_faces()) add(f->family());
  for (const auto& e : db_->read_catalog()) add(e.family);
  // Stability keeps the order of adding among equal names, so the spelling that survives below is
  // the document's, then a loaded face's, then the catalogue's.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [lower, name] : all) {
    if (out.empty() || !equal_ascii_ci(out.back(), name)) out.push_back(std::move(name));
  }
  return out;
}

// Unlike families(), the result keeps the order of discovery. The first source to name a family
// also supplies its group and localized name; later ones are skipped by the lower-cased key in
// `seen`.
std::vector<FamilyInfo> ScopedFonts::family_infos() const {
  std::set<std::string> seen;
  std::vector<FamilyInfo> out;
  auto from_faces = [&](const FaceList& faces) {
    for (const auto& f : faces) {
      if (!seen.insert(names::lower(f->family())).second) continue;
      const auto& [group, localized] = f->menu_group();
      out.push_back({f->family(), localized, group});
    }
  };
  if (document_) from_faces(*document_);
  from_faces(*db_->read_faces());
  for (const auto& e : db_->read_catalog()) {
    if (seen.insert(names::lower(e.family)).second) out.push_back({e.family, e.localized, e.group});
  }
  return out;
}

std::optional<std::pair<FaceKind, std::optional<std::chrono::system_clock::time_point>>> ScopedFonts::family_kind(
    std::string_view family) const {
  // 1.
  const auto names = styles(family);
  if (names.empty()) return std::nullopt;
  // Without a style spelt exactly "Regular" the front of the sorted list stands for the family:
  // the lightest upright style, or the lightest italic if there is no upright one.
  auto regular = std::find(names.begin(), names.end(), "Regular");
  const std::string representative = regular != names.end() ? *regular : names.front();
  // 2.
  auto has = [&](const FaceList& faces) {
    return std::any_of(faces.begin(), faces.end(), [&](const SharedFace& f) { return equal_ascii_ci(f->family(), family); });
  };
  // The handle from read_faces ends with this condition, so it is no longer held when find runs.
  if ((document_ && has(*document_)) || has(*db_->read_faces())) {
    const SharedFace f = find(family, representative);
    if (!f) return std::nullopt;
    return std::pair(f->kind(), f->added());
  }
  // 3.
  const std::string wanted = names::norm(representative);
  std::optional<std::filesystem::path> path;
  {
    auto catalog = db_->read_catalog();
    const CatalogEntry* hit = best_of_family(*catalog, family, wanted);
    if (!hit) return std::nullopt;
    // `hit` points into the catalogue, so the path is copied out before the handle goes at the end
    // of this block.
    path = hit->path;
  }
  // 4. Read without the database's locks: the font menu asks for many families on its worker.
  const auto stamp = file_stamp(*path);
  // The size is checked before anything is read, and the same limit goes to the read itself, since
  // the file may change in between.
  if (!stamp || stamp->size > k_max_document_font_bytes) return std::nullopt;
  auto bytes = read_file_bytes(*path, k_max_document_font_bytes);
  if (!bytes) return std::nullopt;
  const FontData data = FontData::shared(std::make_shared<const std::vector<std::byte>>(std::move(*bytes)));
  // 5.
  const auto entries = enumerate_faces(data.bytes());
  // The file may have changed since it was catalogued, so the family is looked up again among the
  // faces it holds now; none is returned if it is gone.
  const FaceEntry* pick = best_of_family(entries, family, wanted);
  if (!pick) return std::nullopt;
  const SharedFace f = make_face(data, FontSource{FontSourceKind::installed, *path}, pick->index, pick->family,
                                 pick->style, pick->variations);
  if (!f) return std::nullopt;
  // 6.
  return std::pair(f->kind(), f->added());
}

std::vector<AxisRecord> ScopedFonts::axes(std::string_view family, std::string_view style) const {
  const SharedFace f = face(family, names::base_style(style));
  hb_face_t* hb = f->font_tables().hb_face();
  const unsigned count = hb_ot_var_get_axis_count(hb);
  std::vector<hb_ot_var_axis_info_t> infos(count);
  // `n` goes in as the room in `infos` and comes back as the number written. For a font without
  // axes both are 0 and the result is empty.
  unsigned n = count;
  hb_ot_var_get_axis_infos(hb, 0, &n, infos.data());
  std::vector<AxisRecord> out;
  for (unsigned i = 0; i < n; ++i) {
    char tag[4];
    hb_tag_to_string(infos[i].tag, tag);
    const std::uint16_t ids[] = {std::uint16_t(infos[i].name_id)};
    // hb_tag_to_string writes four characters and no terminator, so the length is given here. The
    // text, such as "wght", also serves as the name when the font has none for the axis, which is
    // why it is moved from only afterwards.
    std::string text(tag, 4);
    std::string name = names::name(f->font_tables(), ids).value_or(text);
    out.push_back({std::move(text), std::move(name), infos[i].min_value, infos[i].default_value, infos[i].max_value});
  }
  return out;
}

// Returns the (family, style) of the first face with this PostScript name, ASCII case ignored,
// searching the document, then loaded faces, then the catalogue. Faces without a PostScript name
// can't match.
std::optional<std::pair<std::string, std::string>> ScopedFonts::postscript_face(std::string_view name) const {
  auto in_faces = [&](const FaceList& faces) -> std::optional<std::pair<std::string, std::string>> {
    for (const auto& f : faces) {
      const auto& ps = f->postscript_name();
      if (ps && equal_ascii_ci(*ps, name)) return std::pair(f->family(), f->style());
    }
    return std::nullopt;
  };
  if (document_) {
    if (auto hit = in_faces(*document_)) return hit;
  }
  if (auto hit = in_faces(*db_->read_faces())) return hit;
  for (const auto& e : db_->read_catalog()) {
    if (e.postscript_name && equal_ascii_ci(*e.postscript_name, name)) return std::pair(e.family, e.style);
  }
  return std::nullopt;
}

}  // namespace vt::fonts
