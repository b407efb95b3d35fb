#include "engine/cmd/preflight/preflight.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/enum_names.h"
#include "base/json.h"
#include "base/utf8.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/table.h"
#include "compose/vars.h"
#include "color/swatch.h"
#include "doc/anchored_items.h"
#include "doc/assets.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/mojikumi.h"
#include "doc/styles.h"
#include "doc/story_assets.h"
#include "doc/table_grid.h"
#include "engine/cmd/fonts/fonts.h"
#include "engine/cmd/links/links.h"
#include "engine/cmd/links/verdicts.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/compose_seams.h"
#include "engine/session.h"
#include "fonts/db.h"
#include "fonts/face.h"
#include "fonts/features.h"
#include "images/images.h"

namespace vt::engine::cmd::preflight {
namespace json = base::json;

namespace {

constexpr std::string_view k_run = "preflight.run";
constexpr std::string_view k_error = "error", k_warning = "warning";
constexpr std::string_view k_layers_text =
    "Placed graphic layer visibility overrides are preserved but are not applied to rendering or PDF output";

using Issues = std::vector<Issue>;
using OptId = std::optional<std::uint64_t>;

struct Context {
  const doc::Document& doc;
  compose::cache::Cache& cache;
  /// The document's file, which relative links resolve against.
  const links::DocPath& path;
  Issues out;
  /// Each linked asset looked at, and whether its file was missing then: a later check that finds
  /// one otherwise works the list out again, so that a file deleted or restored is never missed.
  std::unordered_map<const doc::Asset*, bool> looked;
  /// Anchored items (group members included) by id with the story anchoring them, listed once the
  /// first overset frame off the spreads asks.
  std::optional<std::map<std::uint64_t, doc::StoryId>> anchoring;
};

/// The document page under the item's horizontal centre; none on parent spreads.
OptId page_of(const doc::Document& d, const doc::ItemLoc& loc) {
  if (loc.spread.is_parent()) return std::nullopt;
  const doc::Spread* spread = d.spread(loc.spread);
  const doc::Item* item = d.item_at(loc);
  if (spread == nullptr || item == nullptr) return std::nullopt;
  const geom::Rect b = d.parent_xf(loc).transform_rect_bbox(item->bounds());
  const std::size_t on = spread->page_at_x((b.x0 + b.x1) * 0.5).value_or(0);
  return d.first_page_of_spread(loc.spread.index) + on;
}

OptId page_of(const doc::Document& d, doc::ItemId id) {
  const auto loc = d.find(id);
  return loc ? page_of(d, *loc) : std::nullopt;
}

bool holds(const doc::Item& item, doc::ItemId id) {
  bool found = false;
  item.walk([&](const doc::Item& i) { found = found || i.id == id; });
  return found;
}

/// The frame of `story`'s composition (its tables and notes searched too) that places an object
/// holding `id`.
std::optional<doc::ItemId> host_frame(const compose::ComposedStory& c, doc::ItemId id, std::uint32_t depth) {
  for (const compose::FrameText& f : c.frames) {
    for (const compose::PlacedObject& o : f.objects)
      if (holds(*o.item, id)) return f.frame;
    if (depth >= k_max_nesting) continue;
    const auto inside = [&](const compose::ComposedStory* nested) {
      return nested != nullptr && host_frame(*nested, id, depth + 1).has_value();
    };
    for (const compose::TableFrag& t : f.tables)
      for (const auto& cell : t.cells)
        if (inside(cell.composition.get())) return f.frame;
    for (const compose::PlacedNote& n : f.notes)
      if (inside(n.composition.get())) return f.frame;
  }
  return std::nullopt;
}

/// Where an overset story is shown: its last frame, climbing out of anchoring stories to a frame on
/// a spread; the last frame without a page when the climb finds none.
std::pair<OptId, OptId> overset_place(Context& cx, doc::ItemId last) {
  std::set<std::uint64_t> seen;
  doc::ItemId at = last;
  while (seen.insert(at.value).second) {
    if (const auto loc = cx.doc.find(at)) return {at.value, page_of(cx.doc, *loc)};
    if (!cx.anchoring) {
      cx.anchoring.emplace();
      for (const doc::AnchoredItem& a : doc::anchored_items(cx.doc))
        a.item->walk([&](const doc::Item& i) { cx.anchoring->emplace(i.id.value, a.story); });
    }
    const auto story = cx.anchoring->find(at.value);
    if (story == cx.anchoring->end()) break;
    const auto host = host_frame(*cx.cache.get(cx.doc, story->second, {}), at, 0);
    if (!host) break;
    at = *host;
  }
  return {last.value, std::nullopt};
}

bool ignored_char(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680) return true;
  if ((c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000)
    return true;
  return c >= 0xE000 && c <= 0xE1FF;
}

/// Missing glyphs by (face, frame) in first-seen order, each with its distinct characters.
struct GlyphGroups {
  struct Group {
    const vt::fonts::FontFace* face;
    doc::ItemId frame;
    std::vector<char32_t> chars;
    std::set<char32_t> seen;
  };
  std::vector<Group> groups;

  void add(const vt::fonts::FontFace* face, doc::ItemId frame, char32_t c) {
    Group* g = nullptr;
    for (Group& e : groups)
      if (e.face == face && e.frame == frame) g = &e;
    if (g == nullptr) g = &groups.emplace_back(Group{face, frame, {}, {}});
    if (g->seen.insert(c).second) g->chars.push_back(c);
  }

  /// Another list's groups added as their characters were.
  void merge(const std::vector<Group>& from) {
    for (const Group& g : from)
      for (char32_t c : g.chars) add(g.face, g.frame, c);
  }

  void collect(const compose::ComposedStory& c, std::optional<doc::ItemId> outer, std::uint32_t depth) {
    for (const compose::FrameText& f : c.frames) {
      const doc::ItemId frame = outer.value_or(f.frame);
      for (const compose::Line& line : f.lines)
        for (const compose::PlacedGlyph& g : line.glyphs) {
          if (!g.spans_rules() || !(g.glyph == 0 || g.face->is_placeholder())) continue;
          if (ignored_char(g.ch)) continue;
          add(&*g.face, frame, g.ch);
        }
      if (depth >= k_max_nesting) continue;
      for (const compose::TableFrag& t : f.tables)
        for (const auto& cell : t.cells)
          if (cell.composition) collect(*cell.composition, frame, depth + 1);
      for (const compose::PlacedNote& n : f.notes)
        if (n.composition) collect(*n.composition, frame, depth + 1);
    }
  }
};

/// Steps 2 and 3.
void font_findings(Context& cx, const fonts::UsedFonts& used) {
  std::vector<std::string> missing;
  for (const fonts::UsedFont& f : used) {
    if (f.style_missing)
      cx.out.push_back({k_error, "missingFontStyle",
                        fmt::format("Missing font style: {} {} (using {} {})", f.family, f.style, f.resolved_family,
                                    f.resolved_style),
                        std::nullopt, std::nullopt});
    if (f.missing && std::find(missing.begin(), missing.end(), f.family) == missing.end()) missing.push_back(f.family);
  }
  for (const std::string& family : missing)
    cx.out.push_back({k_error, "missingFont", fmt::format("Missing font: {}", family), std::nullopt, std::nullopt});
}

bool holds_rtl(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto d = base::utf8::decode(text, i);
    if (vt::fonts::is_rtl(d.code_point)) return true;
    i += d.length;
  }
  return false;
}

constexpr std::array<std::string_view, 4> k_known_kinsoku{"KinsokuPushInFirst", "KinsokuPushOutOnly",
                                                          "KinsokuPushOutFirst", "KinsokuPrioritizeAdjustmentAmount"};
constexpr std::array<std::string_view, 6> k_known_forms{"None", "Initial", "Medial", "Final", "Isolated", "Calculate"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view v) {
  return std::find(names.begin(), names.end(), v) != names.end();
}

/// Step 4: the typography messages of one text.
void typography_of(const doc::Document& d, const doc::Story& s, std::set<std::string>& found) {
  const auto paras = s.para_ranges();
  const auto runs = s.runs();
  const std::string text = s.text();
  std::size_t run = 0, run_start = 0;
  for (std::size_t p = 0; p < paras.size(); ++p) {
    const auto [pp, base] = d.styles->resolve_para(s.para_format(p));
    const std::string_view para_text = std::string_view(text).substr(paras[p].start, paras[p].end - paras[p].start);
    const bool rtl = holds_rtl(para_text);
    if (rtl) {
      if (!pp.arabic_justification.empty() && pp.arabic_justification != "DefaultJustification")
        found.insert(fmt::format(
            "Arabic justification policy `{}` is preserved; its Naskh justification algorithm is not implemented",
            pp.arabic_justification));
      if (pp.paragraph_kashida_width && pp.arabic_justification != "DefaultJustification")
        found.insert(
            "Paragraph Kashida width preset is preserved; automatic elongation uses the engine's bounded allocation");
    }
    if (auto rules = doc::mojikumi::Rules::resolve(d.styles->mojikumi_tables, pp.mojikumi); !rules)
      found.insert(fmt::format("Mojikumi `{}` is not applied: {}", pp.mojikumi, rules.error().message()));
    else if (*rules && (*rules)->assumed_base())
      found.insert(fmt::format("Mojikumi `{}` names no base set; its rules apply on the default half-em set",
                               pp.mojikumi));
    if (!pp.kinsoku_type.empty() && !among(k_known_kinsoku, pp.kinsoku_type))
      found.insert(fmt::format("Kinsoku priority `{}` is preserved, but push-in/push-out priority is not applied",
                               pp.kinsoku_type));
    // The runs overlapping this paragraph; a run may go on into the next one.
    while (run < runs.size() && run_start + runs[run].len <= paras[p].start && runs[run].len > 0) {
      run_start += runs[run].len;
      ++run;
    }
    for (std::size_t r = run, start = run_start; r < runs.size() && start <= paras[p].end; start += runs[r].len, ++r) {
      const std::size_t lo = std::max(start, paras[p].start);
      const std::size_t hi = std::min<std::size_t>(start + runs[r].len, paras[p].end);
      if (lo > hi || (lo == hi && runs[r].len > 0)) continue;
      const doc::CharProps c = d.styles->resolve_char(base, runs[r].format);
      using O = doc::AdornmentOverprint;
      if ((!c.ruby.empty() && (c.ruby_overprint_fill == O::on || c.ruby_overprint_stroke == O::on)) ||
          (c.kenten && (c.kenten_overprint_fill == O::on || c.kenten_overprint_stroke == O::on)))
        found.insert("Ruby and kenten overprint show in Overprint Preview, but PDF export doesn't write overprint");
      if (!rtl || !holds_rtl(std::string_view(text).substr(lo, hi - lo))) continue;
      if (c.diacritic_position != doc::DiacriticPosition::default_position &&
          c.diacritic_position != doc::DiacriticPosition::open_type) {
        std::string name(base::name_of(c.diacritic_position));
        if (!name.empty()) name[0] = base::ascii_upper(name[0]);
        found.insert(fmt::format("Diacritic preset `{}` is preserved; font OpenType anchors and explicit offsets are used",
                                 name));
      }
      if (!c.positional_form.empty() && !among(k_known_forms, c.positional_form))
        found.insert(fmt::format("Unknown positional form `{}` is preserved but not applied", c.positional_form));
    }
  }
}

void glyph_findings(Context& cx, const GlyphGroups& glyphs) {
  for (const GlyphGroups::Group& g : glyphs.groups) {
    std::string listed;
    for (std::size_t i = 0; i < g.chars.size() && i < k_listed_glyphs; ++i) {
      if (i > 0) listed += ' ';
      base::utf8::encode(g.chars[i], listed);
    }
    const std::string more =
        g.chars.size() > k_listed_glyphs ? fmt::format(" and {} more", g.chars.size() - k_listed_glyphs) : "";
    cx.out.push_back({k_error, "missingGlyphs",
                      fmt::format("Missing glyphs in {} {}: {}{}", g.face->family(), g.face->style(), listed, more),
                      g.frame.value, page_of(cx.doc, g.frame)});
  }
}

/// The effective resolution of a raster placed through `m`, its pixels `px` over `size` points.
double effective_ppi(const geom::Affine& m, std::array<std::uint32_t, 2> px, std::array<double, 2> size) {
  const double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
  return std::fmin(px[0] / std::fmax(sx * size[0] / 72, 0.000001), px[1] / std::fmax(sy * size[1] / 72, 0.000001));
}

void item_findings(Context& cx, const doc::Item& item, const geom::Affine& xf, OptId page, double min_ppi) {
  const doc::Document& d = cx.doc;
  const auto add = [&](std::string_view severity, std::string_view kind, std::string message) {
    cx.out.push_back({severity, kind, std::move(message), item.id.value, page});
  };
  if (const doc::TextFrame* t = item.text_frame()) {
    const auto s = d.stories->find(t->story);
    if (s != d.stories->end() && s->second->is_empty()) add(k_warning, "emptyText", "Empty text frame");
    return;
  }
  const doc::Graphic* g = item.graphic();
  if (g == nullptr) return;
  if (g->layer_options && g->layer_options->has_visibility_overrides())
    add(k_warning, "unsupportedGraphicLayers", std::string(k_layers_text));
  const auto found = d.assets->find(g->asset);
  if (found == d.assets->end()) {
    add(k_error, "missingLink", "Missing graphic");
    return;
  }
  const doc::Asset& asset = *found->second;
  // One stat call per link: the contents are the Links panel's to compare.
  const bool missing = !asset.has_bytes() || cx.looked.try_emplace(&asset, links::link_missing(asset, cx.path)).first->second;
  if (missing) {
    const std::optional<std::string_view> why = asset.link ? links::refused(*asset.link, cx.path) : std::nullopt;
    add(k_error, "missingLink",
        why ? fmt::format("Missing link: {} ({})", *asset.link, *why)
            : fmt::format("Missing link: {}", asset.link.value_or(asset.name)));
    return;
  }
  if (!links::decodes(asset)) {
    add(k_error, "unreadableLink",
        fmt::format("Unreadable link: {} (the file is cut short or corrupt)", asset.link.value_or(asset.name)));
    return;
  }
  if (d.settings.intent != doc::Intent::print || !asset.pixels) return;
  const images::Bytes bytes(asset.bytes->data(), asset.bytes->size());
  if (images::is_pdf(bytes) || images::is_svg(bytes)) return;
  const double ppi = effective_ppi(xf * g->xf, *asset.pixels, g->size);
  if (ppi < min_ppi)
    add(k_warning, "lowResolution",
        fmt::format("{}: effective {:.0f} ppi (< {:.0f})", asset.name, ppi, min_ppi));
}

void swatches(Context& cx) {
  if (cx.doc.settings.intent != doc::Intent::print) return;
  for (const color::Swatch& s : *cx.doc.swatches) {
    const auto* c = std::get_if<color::SwatchColor>(&s.value);
    if (c != nullptr && std::holds_alternative<color::Color::Rgb>(c->color.value))
      cx.out.push_back({k_warning, "rgbColor", fmt::format("RGB swatch in a print document: {}", s.name), std::nullopt,
                        std::nullopt});
  }
}

/// What one story gave the last list, kept while its value, the spreads its frames stand on and
/// the stories sharing those spreads stay as they were.
struct StoryKept {
  base::Shared<doc::Story> story;
  compose::SharedComposition composition;
  /// The document spreads its frames stood on, ascending.
  std::vector<std::size_t> spreads;
  /// Looked at on every pass: its composition reads more of the document than its spreads (frames
  /// elsewhere, text variables, notes, cross-references, list counters).
  bool always = false;
  std::vector<GlyphGroups::Group> glyphs;
  /// The characters past its frames.
  std::optional<std::size_t> overset;
  std::vector<std::string> typography;
  /// Its text places a graphic whose layers' visibility is overridden.
  bool layer_overrides = false;
};

/// What one document spread's items gave the last list.
struct SpreadKept {
  std::optional<base::Shared<doc::Spread>> spread;
  std::size_t first_page = 0;
  /// The stories its text frames show, whose emptiness its findings read.
  std::vector<doc::StoryId> stories;
  Issues issues;
};

/// The last list worked out, with what it was worked out for and what each story and spread gave.
struct Kept {
  std::mutex lock;
  std::optional<base::Shared<doc::Document>> doc;
  const compose::cache::Cache* cache = nullptr;
  std::uint64_t fonts = 0;
  std::uint64_t min_ppi = 0;
  links::DocPath path;
  /// The link verdicts' generation: a file found gone or changed is looked at again.
  std::uint64_t links = 0;
  /// Of `doc`'s assets, which the list holds alive.
  std::unordered_map<const doc::Asset*, bool> looked;
  Issues issues;
  std::map<doc::StoryId, StoryKept> stories;
  std::vector<SpreadKept> spreads;
  /// Each typography message with the number of stories giving it.
  std::map<std::string, std::size_t> typography;
  /// Stories whose `layer_overrides` is set.
  std::size_t layered = 0;
  Checked checked;
};

Kept& kept() {
  static Kept k;
  return k;
}

/// Drops what each story and spread gave, with the counts derived from them.
void forget_parts(Kept& k) {
  k.looked.clear();
  k.stories.clear();
  k.spreads.clear();
  k.typography.clear();
  k.layered = 0;
}

/// Whether everything but the spreads and the stories that a story's composition or a finding
/// reads is the same in both values.
bool same_rest(const doc::Document& a, const doc::Document& b) {
  return a.styles.same_object(b.styles) && a.parents.same_object(b.parents) && a.layers == b.layers &&
         a.assets.same_object(b.assets) && a.swatches.same_object(b.swatches) && a.settings == b.settings &&
         a.font_scope == b.font_scope && a.conditions == b.conditions &&
         compose::cache::sections_hash(a.sections) == compose::cache::sections_hash(b.sections) &&
         a.text_variables.same_object(b.text_variables) && a.xref_formats.same_object(b.xref_formats) &&
         a.footnote_options.same_object(b.footnote_options) && a.endnote_options.same_object(b.endnote_options) &&
         a.endnote_story == b.endnote_story && a.hyphenation_exceptions == b.hyphenation_exceptions;
}

/// The document spreads holding the story's frames, and whether any frame stands elsewhere.
std::pair<std::vector<std::size_t>, bool> spreads_of(const doc::Document& d, const doc::Story& story) {
  std::vector<std::size_t> on;
  bool elsewhere = false;
  for (doc::ItemId frame : story.frames) {
    const std::optional<doc::ItemLoc> loc = d.find(frame);
    if (!loc || loc->spread.is_parent() || loc->spread.index >= d.spreads->size() ||
        loc->top() >= (*d.spreads)[loc->spread.index]->items.size()) {
      elsewhere = true;
      continue;
    }
    on.push_back(loc->spread.index);
  }
  std::ranges::sort(on);
  on.erase(std::unique(on.begin(), on.end()), on.end());
  return {std::move(on), elsewhere};
}

/// Text whose composition reads other stories or pages: marks (variables, section markers,
/// anchors), notes numbered across the document, cross-references.
bool reads_beyond_its_spreads(const doc::Story& story) {
  for (const doc::MarkKind kind : {doc::MarkKind::footnote, doc::MarkKind::endnote, doc::MarkKind::xref})
    if (story.record_count(kind) > 0) return true;
  return compose::vars::any_mark_char(story, [](char32_t) { return true; });
}

/// Adds or takes away what a story counts towards the document-wide findings.
void count(Kept& k, const StoryKept& e, bool add) {
  for (const std::string& m : e.typography) {
    if (add) {
      ++k.typography[m];
    } else if (const auto it = k.typography.find(m); it != k.typography.end() && --it->second == 0) {
      k.typography.erase(it);
    }
  }
  if (e.layer_overrides) add ? ++k.layered : --k.layered;
}

/// Step 1 and step 5's collection for one story, and step 4 when its value is new.
void check_story(Context& cx, Kept& k, doc::StoryId id, const base::Shared<doc::Story>& story, StoryKept* was) {
  ++k.checked.stories;
  StoryKept now{story, cx.cache.get(cx.doc, id, {}), {}, false, {}, std::nullopt, {}, false};
  auto [on, elsewhere] = spreads_of(cx.doc, *story);
  now.spreads = std::move(on);
  now.always = elsewhere || !cx.doc.settings.lists.empty() || reads_beyond_its_spreads(*story);
  GlyphGroups glyphs;
  glyphs.collect(*now.composition, std::nullopt, 0);
  now.glyphs = std::move(glyphs.groups);
  if (now.composition->is_overset()) {
    const std::string text = story->text();
    const std::size_t from = std::min<std::size_t>(now.composition->overset.value_or(0), text.size());
    now.overset = base::utf8::count_chars(std::string_view(text).substr(from));
  }
  if (was != nullptr && was->story.same_object(story)) {
    now.typography = std::move(was->typography);
    now.layer_overrides = was->layer_overrides;
  } else {
    std::set<std::string> found;
    fonts::for_each_text(*story, [&](const doc::Story& s) { typography_of(cx.doc, s, found); });
    now.typography.assign(found.begin(), found.end());
    now.layer_overrides = doc::story_layer_options(*story, true);
    if (was != nullptr) count(k, *was, false);
    count(k, now, true);
  }
  if (was != nullptr) {
    *was = std::move(now);
  } else {
    k.stories.emplace(id, std::move(now));
  }
}

/// Step 6 for one spread: its items from the top of the stacking order down, members after their
/// group.
void check_spread(Context& cx, Kept& k, std::size_t s, std::size_t first, double min_ppi, SpreadKept& out) {
  ++k.checked.spreads;
  const doc::Document& d = cx.doc;
  const doc::Spread& spread = *(*d.spreads)[s];
  out.spread = (*d.spreads)[s];
  out.first_page = first;
  out.stories.clear();
  Issues found;
  std::swap(found, cx.out);
  std::vector<std::pair<const doc::Item*, geom::Affine>> stack;
  for (const auto& item : spread.items) stack.emplace_back(&*item, geom::Affine{});
  while (!stack.empty()) {
    const auto [item, parent] = stack.back();
    stack.pop_back();
    const geom::Affine xf = parent * item->xf;
    const geom::Rect b = parent.transform_rect_bbox(item->bounds());
    const OptId page = first + spread.page_at_x((b.x0 + b.x1) * 0.5).value_or(0);
    if (const doc::TextFrame* t = item->text_frame()) out.stories.push_back(t->story);
    item_findings(cx, *item, xf, page, min_ppi);
    for (const auto& child : item->children()) stack.emplace_back(&*child, xf);
  }
  std::swap(found, cx.out);
  out.issues = std::move(found);
}

/// Brings what each story and spread gave up to `held`, looking again only at what may have
/// changed since the value kept, and lists the findings in step order.
Issues update(Kept& k, const base::Shared<doc::Document>& held, const links::DocPath& path,
              compose::cache::Cache& cache, double min_ppi) {
  const doc::Document& d = *held;
  Context cx{d, cache, path, {}, std::move(k.looked), std::nullopt};
  const std::size_t n = d.spreads->size();
  // Spreads whose value changed, and those where a story changed: the stories with frames there
  // compose among each other.
  std::vector<bool> changed(n, false);
  for (std::size_t s = 0; s < n; ++s)
    changed[s] = s >= k.spreads.size() || !k.spreads[s].spread || !k.spreads[s].spread->same_object((*d.spreads)[s]);
  const auto mark = [&](const std::vector<std::size_t>& on) {
    for (std::size_t s : on)
      if (s < n) changed[s] = true;
  };
  std::set<doc::StoryId> edited;
  auto was = k.stories.begin();
  const auto drop_to = [&](doc::StoryId id) {
    while (was != k.stories.end() && was->first < id) {
      edited.insert(was->first);
      mark(was->second.spreads);
      count(k, was->second, false);
      was = k.stories.erase(was);
    }
  };
  // The same story map holds the same stories: none was added, changed or taken away.
  const bool same_stories = k.doc && (*k.doc)->stories.same_object(d.stories);
  if (!same_stories) {
    for (const auto& [id, story] : *d.stories) {
      drop_to(id);
      const bool known = was != k.stories.end() && was->first == id;
      if (known && was->second.story.same_object(story)) {
        ++was;
        continue;
      }
      edited.insert(id);
      if (known) {
        mark(was->second.spreads);
        ++was;
      }
      mark(spreads_of(d, *story).first);
    }
    while (was != k.stories.end()) {
      edited.insert(was->first);
      mark(was->second.spreads);
      count(k, was->second, false);
      was = k.stories.erase(was);
    }
  }
  // Step 1, with step 5's collection.
  GlyphGroups glyphs;
  was = k.stories.begin();
  for (const auto& [id, story] : *d.stories) {
    while (was != k.stories.end() && was->first < id) ++was;
    StoryKept* e = was != k.stories.end() && was->first == id ? &was->second : nullptr;
    const bool stale = e == nullptr || e->always || !e->story.same_object(story) ||
                       std::ranges::any_of(e->spreads, [&](std::size_t s) { return s >= n || changed[s]; });
    if (stale) {
      check_story(cx, k, id, story, e);
      if (e == nullptr) was = k.stories.find(id);
      e = &was->second;
    }
    glyphs.merge(e->glyphs);
    if (!e->overset) continue;
    if (story->frames.empty()) {
      cx.out.push_back({k_warning, "unplacedStory",
                        fmt::format("Unplaced story {}: {} characters have no text frame", doc::id_text(id), *e->overset),
                        std::nullopt, std::nullopt});
      continue;
    }
    const auto [item, page] = overset_place(cx, story->frames.back());
    cx.out.push_back({k_error, "overset", fmt::format("Overset text: {} characters", *e->overset), item, page});
  }
  // Steps 2 to 5.
  font_findings(cx, *fonts::used_fonts(held));
  for (const auto& [m, count] : k.typography)
    cx.out.push_back({k_warning, "unsupportedTypography", m, std::nullopt, std::nullopt});
  glyph_findings(cx, glyphs);
  // Step 6.
  k.spreads.resize(n);
  std::size_t first = 0;
  for (std::size_t s = 0; s < n; ++s) {
    SpreadKept& e = k.spreads[s];
    const bool shows_edited = !edited.empty() && std::ranges::any_of(e.stories, [&](doc::StoryId id) {
      return edited.contains(id);
    });
    if (changed[s] || e.first_page != first || shows_edited) check_spread(cx, k, s, first, min_ppi, e);
    cx.out.insert(cx.out.end(), e.issues.begin(), e.issues.end());
    first += (*d.spreads)[s]->pages.size();
  }
  swatches(cx);
  // Graphics no item walk reaches: on parent spreads and in text.
  const bool on_parents = std::ranges::any_of(*d.parents, [](const base::Shared<doc::Spread>& p) {
    return std::ranges::any_of(p->items, [](const auto& i) { return doc::item_layer_options(*i, true); });
  });
  if (on_parents || k.layered > 0)
    cx.out.push_back({k_warning, "unsupportedGraphicLayers", std::string(k_layers_text), std::nullopt, std::nullopt});
  k.looked = std::move(cx.looked);
  return std::move(cx.out);
}

}  // namespace

json::Value Issue::to_json() const {
  json::Value v = json::Value::object();
  if (item) v["item"] = *item;
  v["kind"] = std::string(kind);
  v["message"] = message;
  if (page) v["page"] = *page;
  v["severity"] = std::string(severity);
  return v;
}

std::vector<Issue> check(Session& session, double min_ppi) {
  const DocState* state = session.active();
  if (state == nullptr || !session.cache) return {};
  compose::cache::Cache* cache = composer_cache(*session.cache);
  if (cache == nullptr) return {};
  const std::uint64_t fonts = vt::fonts::FontDb::global().generation();
  const std::uint64_t ppi = std::bit_cast<std::uint64_t>(min_ppi);
  const std::uint64_t verdicts = links::caches_of(session).generation.load(std::memory_order_relaxed);
  Kept& k = kept();
  const std::lock_guard guard(k.lock);
  const bool same_for = k.doc && k.cache == cache && k.fonts == fonts && k.min_ppi == ppi && k.path == state->path &&
                        k.links == verdicts &&
                        std::ranges::all_of(k.looked, [&](const auto& a) {
                          return links::link_missing(*a.first, k.path) == a.second;
                        });
  if (same_for && k.doc->same_object(state->doc)) return k.issues;
  // What each story and spread gave stands only for the same rest of the document.
  if (!same_for || !same_rest(**k.doc, *state->doc)) {
    forget_parts(k);
  }
  k.issues = update(k, state->doc, state->path, *cache, min_ppi);
  k.doc = state->doc;
  k.cache = cache;
  k.fonts = fonts;
  k.min_ppi = ppi;
  k.path = state->path;
  k.links = verdicts;
  return k.issues;
}

std::vector<Issue> check_afresh(Session& session, double min_ppi) {
  const DocState* state = session.active();
  if (state == nullptr || !session.cache) return {};
  compose::cache::Cache* cache = composer_cache(*session.cache);
  if (cache == nullptr) return {};
  Kept fresh;
  return update(fresh, state->doc, state->path, *cache, min_ppi);
}

Checked checked() noexcept {
  Kept& k = kept();
  const std::lock_guard guard(k.lock);
  return k.checked;
}

CmdResult run(Session& session, const json::Value& params) {
  const json::Value* given = member(params, "minPpi");
  const double min_ppi = given != nullptr && given->is_number() ? given->get<double>() : k_default_min_ppi;
  std::uint64_t errors = 0, warnings = 0;
  json::Value list = json::Value::array();
  for (const Issue& i : check(session, min_ppi)) {
    (i.severity == k_error ? errors : warnings) += 1;
    list.push_back(i.to_json());
  }
  return json::Value{{"errors", errors}, {"issues", std::move(list)}, {"warnings", warnings}};
}

std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_run, "Preflight Document", {"Window", "Output", "Preflight"},
          R"~({minPpi?: 150} → issues [{severity, kind, message, item?, page?}])~", has_doc, run, false, false),
  };
}

}  // namespace vt::engine::cmd::preflight
