// The OpenType feature commands. A run that crosses a paragraph's end is taken paragraph by
// paragraph: the list in effect in each part is the one its own paragraph's styles give, so a run
// reaching into a paragraph of another style never takes the first paragraph's features there.

#include "engine/cmd/text/opentype.h"

#include "base/json.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "doc/document.h"
#include "doc/otf.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/format.h"
#include "engine/cmd/text/story.h"
#include "engine/session.h"
#include "fonts/db.h"
#include "fonts/features.h"

namespace vt::engine::cmd::text {
namespace json = base::json;
using json::Value;

namespace {

// Both ids go into the refusals built with `bad`. The query command has none here, as the one
// error it returns is passed on from `session.doc()`.
constexpr std::string_view k_open_type = "type.openType";
constexpr std::string_view k_feature = "type.feature";

EngineError bad_tag(std::string_view id, std::string_view tag) {
  return bad(id, fmt::format("bad feature tag `{}`", tag));
}

/// The texts of the "otfFeatures" array of the selection attributes' "chars", others skipped;
/// empty when there is none.
std::vector<std::string> starting_list(const Value& attrs) {
  // Every step down checks the JSON type before it goes on, so attributes of another shape give an
  // empty list instead of an error and `open_type` starts from no features.
  std::vector<std::string> out;
  if (!attrs.is_object()) return out;
  const auto chars = attrs.find("chars");
  if (chars == attrs.end() || !chars->is_object()) return out;
  const auto features = chars->find("otfFeatures");
  if (features == chars->end() || !features->is_array()) return out;
  for (const Value& e : *features)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

/// A part of a target lying in one run and one paragraph: bytes [start, end) of paragraph `para`.
struct Slice {
  // `para` is the paragraph's index in the story, while `start` and `end` are offsets in the
  // story's whole text, not in the paragraph. A line feed belongs to the slice of the paragraph it
  // ends.
  std::size_t para = 0;
  std::size_t start = 0;
  std::size_t end = 0;
  // Points at the format inside the story's own run, so a slice must not outlive the walk or a
  // change to the story.
  const doc::CharFormat* format = nullptr;
};

std::size_t line_feeds(std::string_view text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

/// Calls `f` with the slices of [start, end) in text order. Only the pieces the range touches are
/// read, beyond one step over each piece before it.
template <class F>
void for_each_slice(const doc::Story& story, std::size_t start, std::size_t end, F&& f) {
  // `at` is the story offset where the current piece begins and `para_at_piece` the number of line
  // feeds before it, which is also the index of the paragraph at that offset. The two must advance
  // together, on the skipping path and at the end of the loop alike.
  std::size_t at = 0;
  std::size_t para_at_piece = 0;
  for (const auto& shared : story.pieces()) {
    const doc::StoryPiece& piece = *shared;
    const std::string_view text = piece.text;
    const std::size_t piece_end = at + text.size();
    // A piece that ends exactly at `start` holds nothing of the range. Its stored line feed count
    // stands in for a scan of its text.
    if (piece_end <= start) {
      at = piece_end;
      para_at_piece += piece.line_feeds;
      continue;
    }
    if (at >= end) break;
    std::size_t para = para_at_piece;
    std::size_t counted = at;  // line feeds before here are in `para`
    std::size_t run_at = at;
    for (const doc::CharRun& run : piece.runs) {
      const std::size_t run_end = run_at + run.len;
      std::size_t from = std::max(run_at, start);
      const std::size_t to = std::min(run_end, end);
      // One run over "ab\ncd" with the range [1, 5) gives two slices: [1, 3) in paragraph 0, line
      // feed included, then [3, 5) in paragraph 1.
      while (from < to) {
        // Adds the line feeds between the last counted offset and `from`, which matter when the
        // range begins inside the piece. After a slice `counted` equals `from`, so this text is
        // empty and no line feed is counted twice.
        para += line_feeds(text.substr(counted - at, from - counted));
        const std::size_t lf = text.substr(from - at, to - from).find('\n');
        const bool ends_para = lf != std::string_view::npos;
        const std::size_t stop = ends_para ? from + lf + 1 : to;
        f(Slice{para, from, stop, &run.format});
        // The line feed that ended this slice is counted here, and `counted` moves past it below.
        if (ends_para) ++para;
        counted = stop;
        from = stop;
      }
      run_at = run_end;
      if (run_at >= end) break;
    }
    at = piece_end;
    para_at_piece += piece.line_feeds;
  }
}

/// The switched lists of the run formats met in paragraphs of one format. A list depends on the
/// paragraph's format and the run's alone (the style sheets do not change meanwhile), and runs
/// repeat a few formats, so each is resolved once while the paragraph format stays the same.
class ListMemo {
 public:
  // Must run before `list`, which resolves against the base set here. A new paragraph format drops
  // the kept lists, because the same run format may resolve to other features under it; an equal
  // one keeps them, even from one target to the next.
  void enter(const doc::Styles& styles, const doc::ParaFormat& para) {
    if (para_ && *para_ == para) return;
    para_ = para;
    base_ = styles.resolve_para(para).second;
    lists_.clear();
  }
  template <class Switch>
  std::vector<std::string> list(const doc::Styles& styles, const doc::CharFormat& run, Switch&& switch_tags) {
    // A stored list already has the tags switched, so a memo serves one set of changes.
    // `set_features` makes a new one for each call.
    for (const auto& [format, list] : lists_)
      if (format == run) return list;
    // Resolving takes in the features the styles bring as well as the run's own, so the list
    // written back loses neither.
    std::vector<std::string> list = styles.resolve_char(base_, run).otf_features;
    switch_tags(list);
    if (lists_.size() < k_kept) lists_.emplace_back(run, list);
    return list;
  }

 private:
  // Bounds the linear search in `list`. Once 16 formats are kept, a further one is resolved again
  // each time it is met, which costs time but gives the same list.
  static constexpr std::size_t k_kept = 16;
  std::optional<doc::ParaFormat> para_;
  doc::CharProps base_;
  std::vector<std::pair<doc::CharFormat, std::vector<std::string>>> lists_;
};

/// The resolved parts of one segment that the query weighs.
struct SegmentKey {
  std::string family;
  std::string style;
  std::vector<std::string> features;
  // Part of the key because "liga" counts as applied only where this is true too. Text that
  // differs in this alone must not be weighed together.
  bool ligatures = true;
  friend auto operator<=>(const SegmentKey&, const SegmentKey&) = default;
};

std::string_view state_name(std::uint64_t sum, std::uint64_t whole) {
  // With a whole of 10 bytes, the sums 0, 4 and 10 give "none", "some" and "all".
  if (sum == 0) return "none";
  return sum < whole ? "some" : "all";
}

}  // namespace

bool is_feature_tag(std::string_view tag) noexcept {
  return !tag.empty() && tag.size() <= 4 && std::ranges::all_of(tag, base::ascii_alnum);
}

bool is_stylistic_set_tag(std::string_view tag) noexcept {
  if (tag.size() != 4 || !tag.starts_with("ss")) return false;
  return (base::ascii_digit(tag[2]) || tag[2] == '+') && base::ascii_digit(tag[3]);
}

CmdResult open_type(Session& session, const Value& params) {
  // 1.
  const CmdResult attrs = selection_attrs(session, Value::object());
  if (!attrs) return attrs;
  // The optional parts below change this one list in turn, so `figures` works on the result of
  // `feature`, and `stylisticSets` on the result of both. Nothing is written before step 5, so a
  // refusal on the way leaves the text as it was.
  std::vector<std::string> list = starting_list(*attrs);
  // 2.
  if (const Value* feature = member(params, "feature"); feature && feature->is_string()) {
    const std::string& tag = feature->get_ref<const std::string&>();
    if (!is_feature_tag(tag)) return std::unexpected(bad_tag(k_open_type, tag));
    const Value* on = member(params, "on");
    // Without a boolean `on` the tag flips against the starting list, and the outcome then goes to
    // the whole selection, whatever single runs had.
    doc::otf::set(list, tag, on && on->is_boolean() ? on->get<bool>() : !doc::otf::is_on(list, tag));
  }
  // 3.
  if (const Value* figures = member(params, "figures"); figures && figures->is_string()) {
    const std::string& name = figures->get_ref<const std::string&>();
    if (!doc::otf::set_figures(list, name))
      return std::unexpected(bad(k_open_type, fmt::format("unknown figure style `{}`", name)));
  }
  // 4.
  if (const Value* sets = member(params, "stylisticSets"); sets && sets->is_array()) {
    // Bit n - 1 stands for set n, so [1, 3] gives binary 101. The range check has to come before
    // the shift, since n = 0 would wrap round to a huge shift count.
    std::uint32_t chosen = 0;
    for (const Value& e : *sets) {
      if (!is_index(e)) continue;
      const std::uint64_t n = e.is_number_unsigned() ? e.get<std::uint64_t>() : std::uint64_t(e.get<std::int64_t>());
      if (n >= 1 && n <= doc::otf::k_stylistic_set_count) chosen |= 1u << (n - 1);
    }
    doc::otf::set_stylistic_sets(list, chosen);
  }
  // 5.
  Value set = Value::object();
  set["otfFeatures"] = list;
  if (CmdResult formatted = format_chars(session, set); !formatted) return formatted;
  // 6.
  Value out = Value::object();
  out["features"] = list;
  out["figures"] = std::string(doc::otf::figures(list));
  return out;
}

CmdResult set_features(Session& session, const Value& params) {
  // 1.
  const Value* features = member(params, "features");
  if (!features || !features->is_object())
    return std::unexpected(bad(k_feature, "missing features: a map of tags to true or false"));
  // 2.
  std::vector<std::pair<std::string, bool>> changes;
  // All entries are checked before the edit begins, so one bad tag or value refuses the command
  // with no run changed.
  for (const auto& [tag, on] : features->items()) {
    if (!is_feature_tag(tag)) return std::unexpected(bad_tag(k_feature, tag));
    if (!on.is_boolean()) return std::unexpected(bad(k_feature, fmt::format("`{}` needs true or false", tag)));
    changes.emplace_back(tag, on.get<bool>());
  }
  // 3.
  std::vector<Target> targets = format_targets(session);
  // A caret is a target whose start equals its end. When carets and ranges come together, the
  // ranges are still formatted.
  std::erase_if(targets, [](const Target& t) { return t.start >= t.end; });
  if (targets.empty()) return std::unexpected(bad(k_feature, "select text"));
  // 4. The style sheets stay as they are while only stories change.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const doc::Styles& styles = *d.styles;
    ListMemo memo;
    for (const Target& t : targets) {
      doc::Story* text = d.text_story_mut(t.story, t.cell);
      if (!text) continue;
      for (const doc::ParaSpan& para : text->paras_touching(t.start, t.end)) {
        // The paragraph's span stops before its line feed, so one byte is added except at the end
        // of the story. With "ab\ncd" fully selected, paragraph 0 formats [0, 3) and paragraph 1
        // formats [3, 5); without the extra byte the line feed would keep its old features.
        const std::size_t with_return = para.end < text->len() ? para.end + 1 : para.end;
        const std::size_t from = std::max(para.start, t.start), to = std::min(with_return, t.end);
        // A paragraph that the range merely touches leaves no bytes to format.
        if (from >= to || para.index >= text->para_count()) continue;
        memo.enter(styles, text->para_format(para.index));
        text->format_chars(from, to, [&](doc::CharFormat& f) {
          // Writes the complete resolved list as the run's override, so features that came from a
          // style are held by the run itself from now on. The memo reads `f` before the override
          // replaces its list.
          f.over.set_otf_features(memo.list(styles, f, [&](std::vector<std::string>& list) {
            for (const auto& [tag, on] : changes) doc::otf::set(list, tag, on);
          }));
        });
      }
    }
    // 5.
    return ok();
  });
}

CmdResult open_type_features(Session& session, const Value&) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  const doc::Styles& styles = *d.styles;
  // 2. Segments that resolve alike are weighed together.
  std::map<SegmentKey, std::uint64_t> segments;
  const auto add = [&](const doc::CharProps& base, const doc::CharFormat& format, std::uint64_t weight) {
    doc::CharProps p = styles.resolve_char(base, format);
    segments[SegmentKey{std::move(p.font_family), std::move(p.font_style), std::move(p.otf_features), p.ligatures}] +=
        weight;
  };
  for (const Target& t : format_targets(session)) {
    const doc::Story* text = d.text_story(t.story, t.cell);
    if (!text) continue;
    // A caret has no bytes to weigh, so the format found there counts with weight 1. A weight of
    // zero would leave it out of both states.
    if (t.start >= t.end) {
      const std::size_t para = text->para_at(t.start);
      if (para < text->para_count())
        add(styles.resolve_para(text->para_format(para)).second, text->format_after(t.start), 1);
      continue;
    }
    // Empty at first, so it differs from the first slice's index and `base` gets resolved there.
    // Later slices of the same paragraph reuse that base.
    std::optional<std::size_t> base_para;
    doc::CharProps base;
    for_each_slice(*text, t.start, t.end, [&](const Slice& s) {
      if (s.para >= text->para_count()) return;
      if (base_para != s.para) {
        base = styles.resolve_para(text->para_format(s.para)).second;
        base_para = s.para;
      }
      add(base, *s.format, s.end - s.start);
    });
  }
  // 3.
  if (segments.empty()) add(styles.resolve_para_style("[Basic Paragraph]").second, doc::CharFormat{}, 1);
  // 4. Each pair looked up once; pairs that fall back to one face read it once.
  fonts::FontDb& db = fonts::FontDb::global();
  // The nodes of a std::map keep their address while others are added. That matters here, as
  // `by_pair` points into `by_face`, and `Weighed` points into `segments` and `by_face`.
  std::map<std::pair<std::string, std::string>, const fonts::FontFeatures*> by_pair;
  std::map<const fonts::FontFace*, fonts::FontFeatures> by_face;
  // Holds the faces while `by_face` is keyed by their raw addresses. A face released early could
  // leave its address to another one, which would then be taken for the first.
  std::vector<fonts::SharedFace> held;
  static const fonts::FontFeatures k_none;
  for (const auto& [key, weight] : segments) {
    // The slot starts at the empty feature set and stays there when no face is found. Such text
    // offers nothing, yet its family and style are still listed in step 8.
    auto [slot, fresh] = by_pair.try_emplace(std::pair{key.family, key.style}, &k_none);
    if (!fresh) continue;
    fonts::SharedFace face = db.face(key.family, key.style);
    if (!face) continue;
    auto [features, first] = by_face.try_emplace(face.get());
    if (first) features->second = fonts::features::font_features(*face);
    slot->second = &features->second;
    held.push_back(std::move(face));
  }
  // 5.
  struct Weighed {
    const SegmentKey* key;
    const fonts::FontFeatures* offered;
    std::uint64_t weight;
  };
  std::vector<Weighed> weighed;
  std::uint64_t total = 0;
  for (const auto& [key, weight] : segments) {
    weighed.push_back({&key, by_pair.at(std::pair{key.family, key.style}), weight});
    total += weight;
  }
  const std::uint64_t whole = total == 0 ? 1 : total;
  const auto states = [&](const std::string& tag, Value& entry) {
    std::uint64_t applied = 0, available = 0;
    for (const Weighed& w : weighed) {
      // "liga" needs the ligatures setting as well: a segment that has the tag on but ligatures
      // off is not counted as applied.
      if (doc::otf::is_on(w.key->features, tag) && (tag != "liga" || w.key->ligatures)) applied += w.weight;
      if (w.offered->tags.contains(tag)) available += w.weight;
    }
    entry["applied"] = std::string(state_name(applied, whole));
    entry["available"] = std::string(state_name(available, whole));
  };
  // 6.
  std::set<std::string> offered;
  // The union over all faces, sorted by tag. A feature that just one font has is listed too, and
  // its "available" state tells how much of the text can use it.
  for (const auto& [face, features] : by_face) offered.insert(features.tags.begin(), features.tags.end());
  Value features = Value::array();
  for (const std::string& tag : offered) {
    if (is_stylistic_set_tag(tag)) continue;
    Value entry = Value::object();
    entry["tag"] = tag;
    states(tag, entry);
    features.push_back(std::move(entry));
  }
  // 7. A name only when every face that names the set agrees.
  Value stylistic_sets = Value::array();
  for (int n = 1; n <= static_cast<int>(doc::otf::k_stylistic_set_count); ++n) {
    const std::string tag = fmt::format("ss{:02}", n);
    if (!offered.contains(tag)) continue;
    std::optional<std::string> name;
    bool agreed = true;
    for (const auto& [face, features] : by_face) {
      const auto it = features.stylistic_set_names.find(n);
      if (it == features.stylistic_set_names.end()) continue;
      // Once false this stays false: the names A, B, B leave `name` at B, but the entry's name is
      // null. A face without a name for the set was skipped above and does not count against
      // agreement.
      if (name && *name != it->second) agreed = false;
      name = it->second;
    }
    Value entry = Value::object();
    entry["set"] = n;
    entry["tag"] = tag;
    entry["name"] = name && agreed ? Value(*name) : Value(nullptr);
    states(tag, entry);
    stylistic_sets.push_back(std::move(entry));
  }
  // 8.
  Value fonts = Value::array();
  // These are the families and styles the text asks for, not the faces that were found for them.
  for (const auto& [pair, features] : by_pair) {
    Value font = Value::object();
    font["family"] = pair.first;
    font["style"] = pair.second;
    fonts.push_back(std::move(font));
  }
  Value out = Value::object();
  out["fonts"] = std::move(fonts);
  out["features"] = std::move(features);
  out["stylisticSets"] = std::move(stylistic_sets);
  return out;
}

}  // namespace vt::engine::cmd::text
