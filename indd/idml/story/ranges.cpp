#include "indd/idml/story/ranges.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <variant>

#include "base/utf8.h"
#include "idml/xml/write.h"
#include "indd/idml/attrs/mapping.h"
#include "indd/idml/format.h"
#include "indd/idml/properties.h"
#include "indd/idml/state.h"
#include "indd/idml/story/changes.h"
#include "indd/idml/story/markers.h"
#include "indd/idml/story/part.h"
#include "indd/idml/story/xml.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::story {

using model::story::Story;
using model::story::TextRun;
using Position = std::size_t;

std::string_view mark_kind_name(MarkKind kind) {
  switch (kind) {
    case MarkKind::footnote: return "footnotes";
    case MarkKind::endnote: return "endnote references";
    case MarkKind::table: return "tables";
    case MarkKind::variable: return "text variables";
    case MarkKind::anchored: return "anchored items";
    case MarkKind::index_marker: return "index markers";
    case MarkKind::note: return "notes";
    case MarkKind::destinations: return "hyperlink destinations";
    case MarkKind::xml_marker: return "XML markers";
    case MarkKind::deletions: return "deleted texts";
  }
  return "marks";
}

namespace {

const model::attrs::Attrs& or_empty(const std::shared_ptr<const model::attrs::Attrs>& a) {
  static const model::attrs::Attrs empty;
  return a ? *a : empty;
}

bool same_attrs(const std::shared_ptr<const model::attrs::Attrs>& a, const std::shared_ptr<const model::attrs::Attrs>& b) {
  return a == b || or_empty(a) == or_empty(b);
}

std::u16string utf16_of(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto d = base::utf8::decode(text, i);
    const auto u = base::utf8::to_utf16(d.code_point);
    out.append(u.units, u.count);
    i += d.length;
  }
  return out;
}

/// UTF-16 back to UTF-8; a surrogate without its other half becomes U+FFFD.
std::string utf8_of(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    char32_t cp = u;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      cp = 0xFFFD;
    }
    base::utf8::encode(cp, out);
  }
  return out;
}

/// The kind of object the mark character `c` stands for at `p`, when the story has one there.
std::optional<MarkKind> mark_of(char32_t c, Position p, const Story& s) {
  switch (c) {
    case 0x0004:
      if (s.endnotes.contains(p)) return MarkKind::endnote;
      if (s.footnotes.contains(p)) return MarkKind::footnote;
      return std::nullopt;
    case 0x0016:
      if (s.tables.contains(p)) return MarkKind::table;
      return std::nullopt;
    case 0x0018:
      if (s.variables.contains(p)) return MarkKind::variable;
      return std::nullopt;
    case 0xFFFC:
      if (const auto it = s.anchored.find(p); it != s.anchored.end() && !it->second.empty()) return MarkKind::anchored;
      return std::nullopt;
    case 0xFEFF: {
      const bool xml = s.xml_markers.contains(p);
      if (!xml && s.index_markers.contains(p)) return MarkKind::index_marker;
      if (s.notes.contains(p)) return MarkKind::note;
      if (const auto it = s.destinations.find(p); it != s.destinations.end() && !it->second.empty())
        return MarkKind::destinations;
      if (xml) return MarkKind::xml_marker;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

/// The ranges of `list` (by start) that start at `start`, the latest end first.
template <class Range>
std::vector<const Range*> starting_at(const std::vector<const Range*>& list, std::size_t start) {
  const auto from = std::ranges::lower_bound(list, start, {}, [](const Range* r) { return r->start; });
  auto to = from;
  while (to != list.end() && (*to)->start == start) ++to;
  std::vector<const Range*> out(from, to);
  std::ranges::stable_sort(out, std::greater{}, [](const Range* r) { return r->start + r->length; });
  return out;
}

/// Pops the mark it pushed, however its writer leaves.
class MarkScope {
 public:
  MarkScope(const Writer& w, MarkKind kind, Position at) : w_(w) { w_.mark_stack.emplace_back(kind, at); }
  MarkScope(const MarkScope&) = delete;
  MarkScope& operator=(const MarkScope&) = delete;
  ~MarkScope() { w_.mark_stack.pop_back(); }

 private:
  const Writer& w_;
};

}  // namespace

void Text::flush() { run_content(x_, pending_); }

void Text::open_csr() {
  if (csr_open_ || run_ == nullptr) return;
  csr_start(w_, x_, *run_);
  csr_open_ = true;
}

void Text::close_csr() {
  if (!csr_open_) return;
  for (; !inline_elements_.empty(); inline_elements_.pop_back()) x_.end();
  x_.end();
  csr_open_ = false;
}

/// The character loop of one paragraph range's runs.
class RunLoop {
 public:
  RunLoop(const Writer& w, vt::idml::xml::Xml& x, const Story& s, std::string_view base_id, Text& t,
          const XmlPlan& plan, const std::vector<std::size_t>& lifted)
      : w_(w), x_(x), s_(s), base_id_(base_id), t_(t), plan_(plan), lifted_(lifted) {}

  /// `run_sources` and `run_changes` are the run-level sources and in-paragraph lifted changes that
  /// start at the run.
  void run(const TextRun& run, std::string_view text, std::span<const model::hyperlink::SourceRange* const> run_sources,
           std::span<const model::story::ChangeRun* const> run_changes) {
    t_.run_ = &run;
    open_run_level(run.start, run_sources, run_changes);
    const auto marker = s_.xml_markers.find(run.start);
    if (!text.starts_with("\xEF\xBB\xBF") || marker == s_.xml_markers.end() ||
        marker->second.kind != model::story::XmlMarker::Kind::end)
      t_.open_csr();
    Position p = run.start;
    for (std::size_t i = 0; i < text.size();) {
      const auto d = base::utf8::decode(text, i);
      const std::string_view bytes = text.substr(i, d.length);
      if (source_end_ == p) close_source(p);
      if (!s_.endnote_ranges.empty()) endnote_range(p);
      if (!s_.deletions.empty() && deletions_done_ != p && s_.deletions.contains(p)) {
        close_change();
        t_.flush();
        t_.open_csr();
        dispatch(MarkKind::deletions, p, {}, false);
        deletions_done_ = p;
      }
      const std::optional<MarkKind> mark = d.code_point == 0x000D || d.code_point == 0x0017
                                               ? std::nullopt
                                               : mark_of(d.code_point, p, s_);
      const bool at_paragraph_destination = mark == MarkKind::destinations && paragraph_destination(p);
      if (!at_paragraph_destination) open_source(p, text.substr(i), true);
      if (!s_.changes.empty()) inline_change(p, d.code_point);
      if (d.code_point != 0xFEFF || !mark) t_.open_csr();
      if (d.code_point == 0x000D) {
        t_.flush();
        x_.start("Br").end();
      } else if (mark == MarkKind::xml_marker) {
        xml_marker(p);
      } else if (mark) {
        dispatch(*mark, p, bytes, d.code_point != 0xFEFF);
        if (mark == MarkKind::destinations && s_.xml_markers.contains(p)) xml_marker(p);
      } else if (d.code_point != 0x0017) {
        t_.pending_.append(bytes);
      }
      if (at_paragraph_destination) open_source(p, text.substr(i), false);
      p += d.code_point >= 0x10000 ? 2 : 1;
      i += d.length;
    }
    t_.flush();
    close_change();
    if (source_end_) close_source();
    if (endnote_end_) close_endnote_range();
    t_.close_csr();
    close_run_level(run.start + run.units());
  }

  /// Ends the run-level sources ending at or before `end`, innermost first, up to the first ending
  /// later; with no `end`, all of them.
  void close_run_level(std::optional<Position> end = std::nullopt) {
    while (!run_level_.empty() && (!end || run_level_.back().end <= *end)) {
      // An element opened between character ranges inside the source ends with it, so that the
      // source's end tag is its own.
      for (; t_.between_elements_.size() > run_level_.back().between; t_.between_elements_.pop_back()) x_.end();
      x_.end();
      run_level_.pop_back();
    }
  }

 private:
  struct RunLevel {
    Position end;
    std::size_t between;
  };

  /// Latest end first; of an equal end, the source outside the change.
  void open_run_level(Position start, std::span<const model::hyperlink::SourceRange* const> sources,
                      std::span<const model::story::ChangeRun* const> changes) {
    std::vector<std::pair<Position, const model::hyperlink::TextSource*>> opened;
    for (const model::hyperlink::SourceRange* range : sources)
      if (const model::hyperlink::TextSource* source = writable_source(w_, starts_of(w_, s_), *range))
        opened.emplace_back(range->start + range->length, source);
    std::size_t next = 0;
    const auto open_change = [&](const model::story::ChangeRun& c) {
      x_.start("Change");
      change_attrs(w_, x_, *insertion_of(c), "InsertedText");
      run_level_.push_back({c.start + c.length, t_.between_elements_.size()});
    };
    for (const auto& [end, source] : opened) {
      for (; next < changes.size() && changes[next]->start + changes[next]->length > end; ++next) open_change(*changes[next]);
      if (!s_.changes.empty()) insertion_before_source(start, end - start);
      source_start(w_, x_, *source);
      run_level_.push_back({end, t_.between_elements_.size()});
    }
    for (; next < changes.size(); ++next) open_change(*changes[next]);
  }

  /// An insertion starting with a run-level source and shorter than it is marked by an empty Change
  /// in a character range of its own ahead of the source, after the deletions at the run's start.
  void insertion_before_source(Position start, std::size_t length) {
    const model::story::ChangeEntry* insertion = insertion_at_source(w_, s_, start, length);
    if (!insertion) return;
    t_.open_csr();
    if (!s_.deletions.empty() && deletions_done_ != start && s_.deletions.contains(start))
      dispatch(MarkKind::deletions, start, {}, false);
    x_.start("Change");
    change_attrs(w_, x_, *insertion, "InsertedText");
    x_.end();
    t_.close_csr();
    deletions_done_ = start;
  }

  /// The XML marker at `p`: it ends the open change and source, then opens or ends its element.
  void xml_marker(Position p) {
    t_.flush();
    close_change();
    if (source_end_) close_source();
    const model::story::XmlMarker& m = s_.xml_markers.at(p);
    const auto element = w_.document.xml.elements.find(m.node);
    const model::story::XmlElement* e = element == w_.document.xml.elements.end() ? nullptr : &element->second;
    const auto around = plan_.around.find(m.node);
    switch (m.kind) {
      case model::story::XmlMarker::Kind::start:
        if (around != plan_.around.end()) {
          t_.open_csr();
          if (around->second == Around::characters) {
            t_.close_csr();
            if (e) {
              xml_element_start(x_, *e);
              t_.between_elements_.push_back(m.node);
            }
          }
        } else if (e) {
          t_.open_csr();
          xml_element_start(x_, *e);
          t_.inline_elements_.push_back(m.node);
        }
        break;
      case model::story::XmlMarker::Kind::end:
        if (!t_.inline_elements_.empty() && t_.inline_elements_.back() == m.node) {
          t_.inline_elements_.pop_back();
          x_.end();
        } else if (!t_.between_elements_.empty() && t_.between_elements_.back() == m.node &&
                   (run_level_.empty() || run_level_.back().between < t_.between_elements_.size())) {
          t_.close_csr();
          t_.between_elements_.pop_back();
          x_.end();
        }
        break;
      case model::story::XmlMarker::Kind::lone:
        if (!e) break;
        t_.open_csr();
        xml_element_start(x_, *e);
        x_.end();
        // Files before version 11 end the character range after an empty element.
        if (e->story && w_.document.major <= 10) t_.close_csr();
        break;
      case model::story::XmlMarker::Kind::plain: break;
    }
  }

  /// The mark's writer (after the pending text unless the mark places itself), unless it has none yet (left out, counted) or the mark is already being
  /// written further out or too deep (its character written as text, with a warning).
  void dispatch(MarkKind kind, Position p, std::string_view character, bool flush) {
    const MarkWriter& writer = w_.marks[static_cast<std::size_t>(kind)];
    if (!writer) {
      ++w_.marks_left_out[static_cast<std::size_t>(kind)];
      return;
    }
    const bool again = std::ranges::find(w_.mark_stack, std::pair{kind, p}) != w_.mark_stack.end();
    if (again || w_.mark_stack.size() >= k_max_mark_depth) {
      warn(w_, again ? fmt::format("story {}: a note or cell contains its own anchor; written as text", s_.uid)
                     : fmt::format("story {}: texts nested deeper than {}; the mark at {} written as text", s_.uid,
                                   k_max_mark_depth, p));
      t_.open_csr();
      t_.pending_.append(character);
      return;
    }
    if (flush) t_.flush();
    const MarkScope scope(w_, kind, p);
    writer(w_, x_, Mark{kind, p, s_, base_id_, t_});
  }

  bool paragraph_destination(Position p) const {
    return std::ranges::any_of(s_.destinations.at(p), [](const model::hyperlink::Destination& d) {
      return std::holds_alternative<model::hyperlink::ParagraphDestination>(d.kind);
    });
  }

  /// Closes the endnote range ending at `p` and opens the first one starting there, one at a time.
  void endnote_range(Position p) {
    if (endnote_end_ == p) close_endnote_range();
    if (endnote_end_) return;
    const std::vector<std::size_t>& order = starts_of(w_, s_).endnotes;
    const auto first = std::ranges::lower_bound(order, p, {}, [&](std::size_t i) {
      ++w_.range_lookups;
      return s_.endnote_ranges[i].start;
    });
    if (first == order.end() || s_.endnote_ranges[*first].start != p) return;
    const model::story::EndnoteRange& range = s_.endnote_ranges[*first];
    close_change();
    t_.flush();
    if (source_end_) close_source();
    t_.open_csr();
    x_.start("EndnoteRange").attr("Self", format::uref(range.uid)).attr("SourceEndnote", format::uref(range.endnote));
    endnote_end_ = p + range.length;
  }

  void close_endnote_range() {
    close_change();
    t_.flush();
    x_.end();
    endnote_end_.reset();
  }

  /// Opens the character-level source starting at `p` (`rest` is the run's text from there on),
  /// unless one is open: sources do not nest. An insertion holding the whole source stays open
  /// around it, or opens there; one starting with it and shorter is marked by an empty Change.
  void open_source(Position p, std::string_view rest, bool with_changes) {
    if (source_end_ || endnote_end_ || s_.source_ranges.empty() || s_.xml_markers.contains(p)) return;
    const auto source = source_at(w_, s_, p, source_cursor_);
    if (!source) return;
    const std::size_t length = source->second - p;
    const model::story::ChangeEntry* insertion =
        with_changes && !s_.changes.empty() ? insertion_at_source(w_, s_, p, length) : nullptr;
    std::optional<std::size_t> holder;
    if (with_changes && !insertion && !s_.changes.empty()) {
      holder = holding_change(w_, s_, p, length, rest);
      if (holder && std::ranges::binary_search(lifted_, *holder)) holder.reset();
    }
    t_.flush();
    if (holder && open_change_ == holder) {
      holding_ = holder;
      open_change_.reset();
    } else {
      close_change();
    }
    t_.open_csr();
    if (insertion) {
      x_.start("Change");
      change_attrs(w_, x_, *insertion, "InsertedText");
      x_.end();
      deletions_done_ = p;
    } else if (holder && !holding_) {
      x_.start("Change");
      change_attrs(w_, x_, *insertion_of(s_.changes[*holder]), "InsertedText");
      holding_ = holder;
    }
    source_start(w_, x_, *source->first);
    source_end_ = source->second;
  }

  /// Ends the source, and the change holding it unless `at` is inside that change, which then goes
  /// on as the open inline change.
  void close_source(std::optional<Position> at = std::nullopt) {
    close_change();
    t_.flush();
    x_.end();
    source_end_.reset();
    if (!holding_) return;
    if (const model::story::ChangeRun& c = s_.changes[*holding_]; at && *at < c.start + c.length) open_change_ = holding_;
    else x_.end();
    holding_.reset();
  }

  /// The character at `p` joins the inline Change of the insertion it lies in, opened when the
  /// previous character was outside it; anything else closes the open one. The change run holding
  /// `p` is found by a cursor that only moves forward, from a binary search on first use.
  void inline_change(Position p, char32_t c) {
    const auto& changes = s_.changes;
    if (!change_cursor_)
      change_cursor_ = static_cast<std::size_t>(
          std::ranges::upper_bound(changes, p, {}, [&](const model::story::ChangeRun& r) {
            ++w_.range_lookups;
            return r.start + r.length;
          }) -
          changes.begin());
    while (*change_cursor_ < changes.size() && changes[*change_cursor_].start + changes[*change_cursor_].length <= p) {
      ++w_.range_lookups;
      ++*change_cursor_;
    }
    const std::size_t at = *change_cursor_;
    const model::story::ChangeEntry* insertion = nullptr;
    // The character the deletions at `p` were written before is still inserted: it stays in its
    // change.
    if (at < changes.size() && changes[at].start <= p && c != 0x0016 && c != 0xFFFC && !s_.xml_markers.contains(p) &&
        holding_ != at && !std::ranges::binary_search(lifted_, at))
      insertion = insertion_of(changes[at]);
    if (!insertion) {
      close_change();
      return;
    }
    if (open_change_ == at) return;
    close_change();
    t_.flush();
    t_.open_csr();
    x_.start("Change");
    change_attrs(w_, x_, *insertion, "InsertedText");
    open_change_ = at;
  }

  void close_change() {
    if (!open_change_) return;
    t_.flush();
    x_.end();
    open_change_.reset();
  }

  const Writer& w_;
  vt::idml::xml::Xml& x_;
  const Story& s_;
  std::string_view base_id_;
  Text& t_;
  const XmlPlan& plan_;
  /// The change runs whose Change encloses ranges, by index.
  const std::vector<std::size_t>& lifted_;
  std::vector<RunLevel> run_level_;
  std::optional<Position> deletions_done_;
  std::optional<std::size_t> change_cursor_, source_cursor_;
  std::optional<std::size_t> open_change_;
  /// The insertion whose Change holds the open character-level source.
  std::optional<std::size_t> holding_;
  std::optional<Position> source_end_;
  std::optional<Position> endnote_end_;
};

bool same_paragraph(const TextRun& a, const TextRun& b) {
  return a.para_style == b.para_style && a.paragraph == b.paragraph && same_attrs(a.para_attrs, b.para_attrs);
}

std::vector<TextRun> split_runs_at(std::span<const TextRun> runs, std::vector<std::size_t> points) {
  std::ranges::sort(points);
  points.erase(std::ranges::unique(points).begin(), points.end());
  std::vector<TextRun> out;
  out.reserve(runs.size());
  for (const TextRun& r : runs) {
    auto at = std::ranges::upper_bound(points, r.start);
    if (at == points.end()) {
      out.push_back(r);
      continue;
    }
    const std::u16string units = utf16_of(r.text);
    const Position end = r.start + units.size();
    if (*at >= end) {
      out.push_back(r);
      continue;
    }
    Position from = r.start;
    for (; at != points.end() && *at < end; ++at) {
      TextRun piece = r;
      piece.text = utf8_of(std::u16string_view(units).substr(from - r.start, *at - from));
      piece.start = from;
      out.push_back(std::move(piece));
      from = *at;
    }
    TextRun last = r;
    last.text = utf8_of(std::u16string_view(units).substr(from - r.start));
    last.start = from;
    out.push_back(std::move(last));
  }
  return out;
}

void ranges(const Writer& w, vt::idml::xml::Xml& x, std::span<const TextRun> runs, const Story& story,
            std::string_view base_id, bool top_level) {
  // 1.
  if (runs.empty()) return;
  // 2. The run-level sources starting inside one of the runs, by start, the latest end first.
  const std::size_t first_start = runs.front().start;
  const std::size_t bound_end = runs.back().start + runs.back().units();
  std::vector<const model::hyperlink::SourceRange*> run_level;
  if (!story.source_ranges.empty()) {
    const std::vector<std::size_t>& order = starts_of(w, story).run_level;
    auto i = std::ranges::lower_bound(order, first_start, {}, [&](std::size_t k) {
      ++w.range_lookups;
      return story.source_ranges[k].start;
    });
    for (; i != order.end() && story.source_ranges[*i].start < bound_end; ++i) {
      ++w.range_lookups;
      const model::hyperlink::SourceRange& r = story.source_ranges[*i];
      const auto holder = std::ranges::upper_bound(runs, r.start, {}, &TextRun::start);
      if (holder != runs.begin() && r.start < std::prev(holder)->start + std::prev(holder)->units()) run_level.push_back(&r);
    }
  }
  // 3.
  XmlPlan plan = top_level ? xml_plan(w, story, runs) : XmlPlan{};
  const std::vector<std::size_t> lifted = top_level ? lifted_changes(w, story, runs, run_level) : std::vector<std::size_t>{};
  // 4.
  std::vector<std::size_t> points = plan.split_points;
  for (const std::size_t i : lifted) {
    points.push_back(story.changes[i].start);
    points.push_back(story.changes[i].start + story.changes[i].length);
  }
  for (const model::hyperlink::SourceRange* r : run_level) {
    points.push_back(r->start);
    points.push_back(r->start + r->length);
  }
  std::vector<TextRun> cut;
  if (!points.empty()) {
    cut = split_runs_at(runs, points);
    runs = cut;
  }
  if (top_level) add_character_level(w, story, runs, plan);
  std::vector<std::size_t> breaks = plan.split_points;
  // A lifted change over runs of more than one paragraph group encloses paragraph ranges, any other
  // the character ranges of its runs.
  std::vector<const model::story::ChangeRun*> cross, in_paragraph;
  if (!lifted.empty()) {
    std::vector<std::size_t> group(runs.size());
    for (std::size_t i = 1; i < runs.size(); ++i) group[i] = group[i - 1] + (same_paragraph(runs[i - 1], runs[i]) ? 0 : 1);
    for (const std::size_t i : lifted) {
      const model::story::ChangeRun& c = story.changes[i];
      const auto from = static_cast<std::size_t>(std::ranges::lower_bound(runs, c.start, {}, &TextRun::start) - runs.begin());
      const auto to = static_cast<std::size_t>(std::ranges::lower_bound(runs, c.start + c.length, {}, &TextRun::start) - runs.begin());
      if (from < to && group[from] != group[to - 1]) {
        cross.push_back(&c);
        breaks.push_back(c.start);
        breaks.push_back(c.start + c.length);
      } else {
        in_paragraph.push_back(&c);
      }
    }
  }
  std::ranges::sort(breaks);
  const auto is_break = [&](std::size_t at) { return std::ranges::binary_search(breaks, at); };
  // 5. The story's last carriage return ends its last paragraph and is not written.
  std::size_t count = runs.size();
  std::string_view last_text = runs.back().text;
  if (last_text.ends_with('\r')) {
    if (last_text.size() == 1 && count > 1) {
      --count;
      last_text = runs[count - 1].text;
    } else {
      last_text.remove_suffix(1);
    }
  }
  const auto text_of = [&](std::size_t i) { return i + 1 == count ? last_text : std::string_view(runs[i].text); };
  // 6.
  std::vector<XmlSpan> paragraph_open;
  std::vector<Position> lifted_open;
  for (std::size_t pos = 0; pos < count;) {
    const Position start = runs[pos].start;
    // 6.1–6.2.
    if (!paragraph_open.empty() && paragraph_open.back().end == start) {
      x.end();
      paragraph_open.pop_back();
    }
    if (start > 0)
      if (const auto span = std::ranges::lower_bound(plan.paragraph_level, start - 1, {}, &XmlSpan::start);
          span != plan.paragraph_level.end() && span->start == start - 1) {
        xml_element_start(x, w.document.xml.elements.at(span->key));
        paragraph_open.push_back(*span);
      }
    // 6.3. A run that is only the end marker of a paragraph-level element needs no range of its own.
    if (const auto m = story.xml_markers.find(start); text_of(pos) == "\xEF\xBB\xBF" && m != story.xml_markers.end() &&
                                                      m->second.kind == model::story::XmlMarker::Kind::end) {
      const auto around = plan.around.find(m->second.node);
      if (around != plan.around.end() && around->second == Around::paragraphs &&
          (pos + 1 == count || is_break(runs[pos + 1].start))) {
        ++pos;
        continue;
      }
    }
    // 6.4.
    for (const model::story::ChangeRun* c : starting_at(cross, start)) {
      x.start("Change");
      change_attrs(w, x, *insertion_of(*c), "InsertedText");
      lifted_open.push_back(c->start + c->length);
    }
    // 6.5.
    const TextRun& first = runs[pos];
    x.start("ParagraphStyleRange").attr("AppliedParagraphStyle", w.style_ref(first.para_style, true));
    const model::attrs::Attrs& list = or_empty(first.para_attrs);
    mapping::TextAttrs mapped = mapping::text_attrs_of(w, list, false);
    mapping::manual_kerning(list, mapped.attributes);
    for (const auto& [name, value] : mapped.attributes) x.attr(name, value);
    format::properties_with(x, mapped.properties);
    // 6.6.–6.7.
    Text text(w, x);
    RunLoop loop(w, x, story, base_id, text, plan, lifted);
    do {
      loop.run(runs[pos], text_of(pos), starting_at(run_level, runs[pos].start), starting_at(in_paragraph, runs[pos].start));
      ++pos;
    } while (pos < count && same_paragraph(first, runs[pos]) && !is_break(runs[pos].start));
    // 6.8.
    loop.close_run_level();
    for (; !text.between_elements_.empty(); text.between_elements_.pop_back()) x.end();
    x.end();
    // 6.9.
    for (const Position end = runs[pos - 1].start + runs[pos - 1].units(); !lifted_open.empty() && lifted_open.back() <= end;
         lifted_open.pop_back())
      x.end();
  }
  for (; !lifted_open.empty(); lifted_open.pop_back()) x.end();
  for (; !paragraph_open.empty(); paragraph_open.pop_back()) x.end();
}

void warn_marks_left_out(const Writer& w, std::uint32_t story_uid) {
  for (std::size_t k = 0; k < k_mark_kinds; ++k) {
    if (w.marks_left_out[k] == 0) continue;
    warn(w, fmt::format("story {}: {} left out, not built yet: {}", story_uid, mark_kind_name(static_cast<MarkKind>(k)),
                        w.marks_left_out[k]));
    w.marks_left_out[k] = 0;
  }
}

}  // namespace vt::indd::idml::story
