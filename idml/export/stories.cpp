/*
 * Turns a story's text and format runs into paragraph elements holding character ranges, and the
 * gathered index entries into a topic tree. StoryWriter walks the text once, character by
 * character; ordinary characters build up text, while special ones become instructions, breaks or
 * elements taken from the story's record lists. On the way it adds cross-reference links and index
 * topics to the shared export state, so index_topic_els gives a full tree only after the stories
 * have been written. Footnotes go through the same path again with a writer of their own.
 */
#include "idml/export/stories.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <map>
#include <ranges>
#include <string>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/anchored.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "doc/xref.h"
#include "idml/export/char_attrs.h"
#include "idml/export/para_attrs.h"
#include "idml/export/designmap.h"
#include "idml/export/items.h"
#include "idml/export/tables.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"

namespace vt::idml::exporter {

namespace {

namespace utf8 = base::utf8;
using xml::El;
using xml::Node;

// An empty result tells character() to go on to its other tests. The three page number characters
// share one code, so which of them stood in the text is not kept.
std::string_view ace_data(char32_t c) {
  switch (c) {
    case doc::k_page_number:
    case doc::k_next_page_number:
    case doc::k_previous_page_number: return "18";
    case doc::k_section_marker: return "19";
    case doc::k_indent_to_here: return "7";
    case doc::k_right_indent_tab: return "8";
    default: return {};
  }
}

// Any break character not listed falls to "NextPage"; character() asks only after is_break_char
// has accepted the character.
std::string_view break_type(char32_t c) {
  switch (c) {
    case doc::k_column_break: return "NextColumn";
    case doc::k_frame_break: return "NextFrame";
    case doc::k_odd_page_break: return "NextOddPage";
    case doc::k_even_page_break: return "NextEvenPage";
    default: return "NextPage";
  }
}

// Empty means that nothing is to be wrapped: either the format carries no change mark or the mark
// is of another kind.
std::string_view change_type(const doc::CharFormat& f) {
  const doc::ChangeMark* mark = f.over.change();
  if (!mark) return {};
  if (*mark == doc::ChangeMark::inserted) return "InsertedText";
  if (*mark == doc::ChangeMark::deleted) return "DeletedText";
  return {};
}

bool is_csr(const El& e) { return e.name == std::string_view("CharacterStyleRange"); }

// Looks at direct children only, so a range nested inside a CrossReferenceSource is passed over.
// The pointer refers into the paragraph's child list and lasts only until that list changes.
El* first_csr(El& paragraph) {
  for (Node& n : paragraph.children)
    if (El* e = n.el(); e && is_csr(*e)) return e;
  return nullptr;
}

// Built on first use and kept in the export state, so each use of a variable refers to the same
// id. Entry n belongs to text variable n, which requires the document's list to stay unchanged
// during the export. One set of used ids, starting with the fixed ones, serves the whole loop.
const std::vector<std::string>& variable_selfs(Ex& ex) {
  if (!ex.variable_selfs) {
    std::unordered_set<std::string> used = designmap_res::fixed_variable_ids();
    std::vector<std::string> selfs;
    for (const doc::TextVariable& v : *ex.document.text_variables)
      selfs.push_back(designmap_res::text_variable_self(v.name, used));
    ex.variable_selfs = std::move(selfs);
  }
  return *ex.variable_selfs;
}

El anchored_setting(const doc::AnchorPosition& position) {
  El s = El::make("AnchoredObjectSetting");
  std::visit(
      [&]<class K>(const K& k) {
        if constexpr (std::is_same_v<K, doc::AnchorPosition::Inline>) {
          s.set("AnchoredPosition", "InlinePosition");
          s.set("AnchorYoffset", values::num(k.y_offset));
        } else if constexpr (std::is_same_v<K, doc::AnchorPosition::AboveLine>) {
          s.set("AnchoredPosition", "AboveLine");
          s.set("HorizontalAlignment", k.align == doc::AnchorAlign::right    ? "RightAlign"
                                       : k.align == doc::AnchorAlign::center ? "CenterAlign"
                                                                             : "LeftAlign");
          s.set("AnchorSpaceAbove", values::num(k.space_before));
          s.set("AnchorYoffset", values::num(k.space_after));
        } else {
          // The reference point counts a three by three grid row by row: 5 gives column 2 and row
          // 1, hence RightAlign and CenterAlign. Values of 9 and up stay in the bottom row.
          const unsigned column = k.ref_point % 3, row = std::min(k.ref_point / 3, 2);
          s.set("AnchoredPosition", "Anchored");
          s.set("AnchorPoint", names::anchor_out(k.object_point));
          s.set("HorizontalReferencePoint", names::anchor_rel_out(k.x_relative, names::AnchorAxis::horizontal));
          s.set("VerticalReferencePoint", names::anchor_rel_out(k.y_relative, names::AnchorAxis::vertical));
          s.set("HorizontalAlignment", column == 0 ? "LeftAlign" : column == 1 ? "CenterAlign" : "RightAlign");
          s.set("VerticalAlignment", row == 0 ? "TopAlign" : row == 1 ? "CenterAlign" : "BottomAlign");
          // The horizontal offset changes sign for the left column: an offset of 10 at reference
          // point 3 is written as -10, and at 4 or 5 as 10.
          s.set("AnchorXoffset", values::num(column == 0 ? -k.x_offset : k.x_offset));
          s.set("AnchorYoffset", values::num(k.y_offset));
          s.set("PinPosition", k.keep_within_column);
          s.set("SpineRelative", k.spine_relative);
        }
      },
      position.kind);
  return s;
}

/// Counts of each mark kind met so far in one story, and of the variables.
struct Counters {
  // The nth mark of a kind in the text belongs to the nth record in that kind's list, so these
  // counts serve as indexes and must start at zero.
  std::array<std::size_t, doc::k_mark_kinds> marks{};
  std::size_t& operator[](doc::MarkKind k) { return marks[static_cast<std::size_t>(k)]; }
};

// Good for one pass over one story: the run cursor and the mark counts only go forward, so
// paragraphs have to be written in order and run() called once. Output moves through four stages,
// from buf_ to nodes_ to children_ to ranges_, and each stage must be flushed into the next before
// anything later in the text is added there.
class StoryWriter {
 public:
  StoryWriter(Ex& ex, const doc::Story& story) : ex_(ex), s_(story), text_(story.text()), runs_(story.runs()) {}

  void run(const std::function<void(El)>& each) {
    const std::vector<doc::ByteRange> ranges = s_.para_ranges();
    for (std::size_t i = 0; i < ranges.size(); ++i) each(para(i, ranges[i], i + 1 == ranges.size()));
  }

 private:
  // Bytes from start up to but not including end, sharing one format. Equal ends make an empty
  // piece, which still yields a range to hold a Br or to stand for an empty paragraph.
  struct Piece {
    std::size_t start, end;
    const doc::CharFormat* format;
  };

  // The run holding byte `at`, searched forward from the cursor, which only moves forward.
  std::size_t run_at(std::size_t at) {
    // Runs of 5 and 3 bytes put byte 5 in the second run. Runs of zero length are stepped over
    // unless they come last, and a position at or past the end of the text stays in the last run.
    while (run_ + 1 < runs_.size() && run_start_ + runs_[run_].len <= at) {
      run_start_ += runs_[run_].len;
      ++run_;
    }
    return run_;
  }

  // Splits the paragraph at format changes and lets piece() write each part. A paragraph range
  // beyond the story's paragraph count gets a default format.
  El para(std::size_t i, doc::ByteRange r, bool last) {
    para_ = i;
    const doc::ParaFormat format = i < s_.para_count() ? s_.para_format(i) : doc::ParaFormat{};
    El element = psr_el(ex_, format);
    bool break_ended = false;
    if (r.end > r.start) {
      // Steps back over UTF-8 continuation bytes to the start of the last character, so that a
      // multi-byte break character is decoded whole.
      std::size_t at = r.end - 1;
      while (at > r.start && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80) --at;
      break_ended = doc::is_break_char(utf8::decode(text_, at).code_point);
    }
    // A paragraph ending in a break character already has that break's Br, and a second one would
    // add an empty paragraph. The last paragraph has no line feed to stand for.
    const bool br_due = !last && !break_ended;
    std::vector<Piece> pieces;
    run_at(r.start);
    // The loop walks copies of the cursor, because run_at cannot go back. The length is added
    // before k moves on, so it is still that of the current run.
    for (std::size_t k = run_, start = run_start_; k < runs_.size() && start < r.end; start += runs_[k].len, ++k) {
      const std::size_t a = std::max(start, r.start), b = std::min<std::size_t>(start + runs_[k].len, r.end);
      if (a < b) pieces.push_back({a, b, &runs_[k].format});
    }
    // The line feed keeps its own format: the reader gives it that of the range holding the `Br`.
    // An empty paragraph's line feed is all it holds.
    const doc::CharFormat* line_feed = br_due ? &runs_[run_at(r.end)].format : nullptr;
    // Say a plain "ab" ends in a bold line feed: the pieces are bytes 0 to 2 in plain and an empty
    // one at 2 in bold, so the Br gets a bold range of its own. With equal formats the last piece
    // holds it.
    if (pieces.empty()) pieces.push_back({r.start, r.start, line_feed ? line_feed : &s_.char_format_at(r.start)});
    else if (line_feed && !(*line_feed == *pieces.back().format)) pieces.push_back({r.end, r.end, line_feed});
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const bool closing = br_due && k + 1 == pieces.size();
      for (El& range : piece(pieces[k], closing, r.end)) element.push(std::move(range));
    }
    return element;
  }

  std::vector<El> piece(const Piece& piece, bool closing, std::size_t para_end) {
    f_ = piece.format;
    // The previous call moved its result out of this list, so it is reset before use.
    ranges_.clear();
    for (std::size_t i = piece.start; i < piece.end;) {
      const auto d = utf8::decode(text_, i);
      character(d.code_point, std::string_view(text_).substr(i, d.length));
      i += d.length;
    }
    flush_content();
    // Leftover children need a range, and a piece that produced nothing still yields an empty one.
    // A closing piece gets a fresh range even without children, because the last entry may be a
    // footnote's range, a break or a cross-reference source, none of which should take the
    // paragraph's Br.
    if (!children_.empty() || ranges_.empty() || closing) {
      El range = csr_el(ex_, *f_);
      for (El& child : children_) range.push(std::move(child));
      children_.clear();
      ranges_.push_back(std::move(range));
    }
    // Wrapping comes before the Br is added, since the line feed's own mark decides how the Br is
    // wrapped. Cross-reference sources are not character ranges and stay as they are.
    if (const std::string_view type = change_type(*f_); !type.empty())
      for (El& range : ranges_)
        if (is_csr(range) && !range.elements().empty()) wrap_in_change(range, type);
    if (closing) close_paragraph(para_end);
    return std::move(ranges_);
  }

  // Properties remain direct children of the range, ahead of the new Change; everything else moves
  // inside it in its old order.
  void wrap_in_change(El& range, std::string_view type) {
    El change = El::make("Change").attr("Self", ex_.fresh()).attr("ChangeType", type);
    std::vector<Node> kept;
    for (Node& n : range.children) {
      if (const El* e = n.el(); e && e->name == std::string_view("Properties")) kept.push_back(std::move(n));
      else change.children.push_back(std::move(n));
    }
    kept.push_back(Node{std::move(change)});
    range.children = std::move(kept);
  }

  // Needs at least one entry in ranges_, which piece() ensures when closing. The Br joins a Change
  // of the same type at the end of the range, so inserted text and its inserted line feed form one
  // change; otherwise it gets a Change of its own.
  void close_paragraph(std::size_t para_end) {
    const std::string_view type = para_end < text_.size() ? change_type(runs_[run_at(para_end)].format) : "";
    El& last = ranges_.back();
    if (type.empty()) return last.push(El::make("Br"));
    if (!last.children.empty())
      if (El* change = last.children.back().el();
          change && change->name == std::string_view("Change") && change->get("ChangeType") == type)
        return change->push(El::make("Br"));
    last.push(El::make("Change").attr("Self", ex_.fresh()).attr("ChangeType", type).child(El::make("Br")));
  }

  void character(char32_t c, std::string_view bytes) {
    using K = doc::MarkKind;
    // The instruction goes into the same Content as the text around it, so the text gathered so
    // far must be flushed first to keep its place before it.
    if (const std::string_view data = ace_data(c); !data.empty()) {
      flush_text();
      nodes_.push_back(Node{xml::Pi{"ACE", std::string(data)}});
      return;
    }
    if (doc::is_break_char(c)) {
      close_range();
      ranges_.push_back(csr_el(ex_, *f_).attr("ParagraphBreakType", break_type(c)).child(El::make("Br")));
      return;
    }
    // The offset within this block of code points is the index into the document's text variables.
    if (c >= doc::k_first_variable && c <= doc::k_last_variable) {
      flush_content();
      return variable(c - doc::k_first_variable);
    }
    const auto kind = doc::mark_kind_of(c);
    if (!kind) {
      buf_.append(bytes);
      return;
    }
    // Counted before any test of the record lists, so a mark without a record, or of a kind that
    // writes nothing, still uses up its number and later marks keep their own records.
    const std::size_t n = count_[*kind]++;
    // Kinds that become children of the current range need only their text flushed. Footnotes and
    // cross-references add whole entries to ranges_, so the open range has to be closed first or
    // the text before them would come out after them.
    switch (*kind) {
      case K::table:
        flush_content();
        return table();
      case K::footnote:
        close_range();
        return footnote(n);
      case K::anchor:
        flush_content();
        return anchor(n);
      case K::xref:
        close_range();
        return xref(n);
      case K::index_ref:
        flush_content();
        return index_ref(n);
      case K::object:
        flush_content();
        return object(n);
      case K::endnote:
      case K::editorial: return;
    }
  }

  void flush_text() {
    if (buf_.empty()) return;
    nodes_.push_back(Node{xml::Text{std::move(buf_)}});
    // A moved-from string has no specified content, hence the explicit clear.
    buf_.clear();
  }
  void flush_content() {
    flush_text();
    if (nodes_.empty()) return;
    El content = El::make("Content");
    content.children = std::move(nodes_);
    nodes_.clear();
    children_.push_back(std::move(content));
  }
  void close_range() {
    flush_content();
    // Two closing marks in a row leave no children, and no empty range is written between them.
    if (children_.empty()) return;
    El range = csr_el(ex_, *f_);
    for (El& child : children_) range.push(std::move(child));
    children_.clear();
    ranges_.push_back(std::move(range));
  }

  void footnote(std::size_t n) {
    if (n >= s_.notes.size()) return;
    const doc::FootnoteOptions& options = *ex_.document.footnote_options;
    El range = csr_el(ex_, *f_);
    if (options.ref_position != doc::Position::normal) range.set("Position", names::position_out(options.ref_position));
    El note = El::make("Footnote");
    // The note's text runs through a separate writer, so the cursor, counts and buffers of this
    // one are untouched.
    std::vector<El> paras = story_paras(ex_, s_.notes[n]->text);
    // The number and the separator open the note's first text.
    if (El* first = paras.empty() ? nullptr : first_csr(paras.front())) {
      std::vector<Node> lead{Node{xml::Pi{"ACE", "4"}}, Node{xml::Text{options.separator}}};
      const auto named = [](std::string_view name) {
        return [name](const Node& x) { return x.el() && x.el()->name == name; };
      };
      // Only direct children are searched. If the note is empty, or a Change wraps its text, there
      // is no direct Content, and the number and separator get one of their own ahead of the rest.
      auto content = std::ranges::find_if(first->children, named("Content"));
      if (content != first->children.end()) {
        auto& nodes = content->el()->children;
        nodes.insert(nodes.begin(), std::make_move_iterator(lead.begin()), std::make_move_iterator(lead.end()));
      } else {
        El fresh = El::make("Content");
        fresh.children = std::move(lead);
        // After the range's properties, before everything else.
        auto after = std::ranges::find_if_not(first->children, named("Properties"));
        first->children.insert(after, Node{std::move(fresh)});
      }
    }
    for (El& p : paras) note.push(std::move(p));
    range.push(std::move(note));
    ranges_.push_back(std::move(range));
  }

  void anchor(std::size_t n) {
    if (n >= s_.anchors.size()) return;
    const doc::TextAnchor& a = *s_.anchors[n];
    // The key in full, as the hyperlink naming this destination writes it: anchor numbers pass
    // 32 bits as soon as a story id does 8.
    children_.push_back(El::make("HyperlinkTextDestination")
                            .attr("Self", anchor_self(a.id))
                            .attr("Name", a.name)
                            .attr("Hidden", "false")
                            .attr("DestinationUniqueKey", std::to_string(a.id)));
  }

  void xref(std::size_t n) {
    if (n >= s_.xrefs.size()) return;
    const doc::CrossRef& x = *s_.xrefs[n];
    const std::string source = ex_.fresh();
    const auto& formats = *ex_.document.xref_formats;
    const auto found = std::ranges::find(formats, x.format, &doc::XrefFormat::name);
    // Shown when the target yields no values. Otherwise the format's definition is expanded with
    // "?" as the page number, and a format name not found falls back to the full paragraph text.
    std::string shown = "??";
    if (auto values = ex_.document.xref_values(x.target)) {
      values->page_num = "?";
      shown = doc::xref::expand(found != formats.end() ? std::string_view(found->definition) : "<fullPara />", *values);
    }
    El range = csr_el(ex_, *f_).child(El::make("Content").text(std::move(shown)));
    ranges_.push_back(El::make("CrossReferenceSource")
                          .attr("Self", source)
                          .attr("AppliedFormat", found != formats.end()
                                                     ? xref_format_self(static_cast<std::size_t>(found - formats.begin()))
                                                     : std::string("n"))
                          .attr("Name", fmt::format("Cross-Reference {}", ex_.xref_links.size() + 1))
                          .attr("Hidden", "false")
                          .child(std::move(range)));
    ex_.xref_links.push_back({source, x.target});
  }

  void index_ref(std::size_t n) {
    if (n >= s_.index_refs.size()) return;
    const doc::IndexRef& ref = *s_.index_refs[n];
    if (ref.topics.empty()) return;
    TopicPath path;
    // Registers every level of the path, so topics A and B give entries for A and for A, B, and no
    // subtopic lacks its parent. The first reference to a path sets its sort key; later ones leave
    // it as it is.
    for (std::size_t level = 0; level < ref.topics.size(); ++level) {
      path.push_back(ref.topics[level]);
      ex_.index_topics.try_emplace(path, level < ref.sort.size() ? ref.sort[level] : std::string());
    }
    std::string_view type = "CurrentPage";
    std::optional<std::uint32_t> limit;
    std::visit(
        [&]<class K>(const K& k) {
          using R = doc::IndexRange;
          if constexpr (std::is_same_v<K, R::ToEndOfStory>) type = "ToEndOfStory";
          else if constexpr (std::is_same_v<K, R::NextParagraphs>) {
            type = "ForNextNParagraphs";
            limit = k.count;
          } else if constexpr (std::is_same_v<K, R::SuppressPageRange>) type = "SuppressPageNumbers";
          else if constexpr (std::is_same_v<K, R::See>) {
            // A See entry records its link and clears the type, so no page reference follows.
            // SeeAlso records a link and still writes one for the current page.
            ex_.index_xrefs.push_back({path, "See", k.text});
            type = {};
          } else if constexpr (std::is_same_v<K, R::SeeAlso>) ex_.index_xrefs.push_back({path, "SeeAlso", k.text});
        },
        ref.range.kind);
    if (type.empty()) return;
    El page = El::make("PageReference")
                  .attr("Self", ex_.fresh())
                  .attr("PageReferenceType", type)
                  .attr("ReferencedTopic", topic_self(path))
                  .attr("Id", std::to_string(n + 1));
    if (limit) page.set("PageReferenceLimit", *limit);
    children_.push_back(std::move(page));
  }

  void object(std::size_t n) {
    if (n >= s_.objects.size()) return;
    const doc::AnchoredObject& o = *s_.objects[n];
    // The item keeps its own transform, with no shift to a spread origin, and the anchor setting
    // is added as its last child.
    El element = item_el(ex_, o.item, o.item.xf);
    element.push(anchored_setting(o.position));
    children_.push_back(std::move(element));
  }

  void table() {
    // A table is found by the key in the paragraph's format and not by counting marks. Without a
    // key, or with one the story does not hold, nothing is written.
    if (para_ >= s_.para_count()) return;
    const std::optional<std::uint64_t> key = s_.para_format(para_).table;
    if (!key) return;
    if (const auto found = s_.tables.find(*key); found != s_.tables.end()) children_.push_back(table_el(ex_, *found->second));
  }

  void variable(std::size_t n) {
    const doc::TextVariableList& list = *ex_.document.text_variables;
    if (n >= list.size()) return;
    const doc::TextVariable& v = list[n];
    // If the document gives no value, the text before and after the variable is joined and shown.
    std::string result = ex_.document.variable_value(n, std::nullopt).value_or(v.before + v.after);
    children_.push_back(El::make("TextVariableInstance")
                            .attr("Self", ex_.fresh())
                            .attr("Name", v.name)
                            .attr("ResultText", std::move(result))
                            .attr("AssociatedTextVariable", variable_selfs(ex_)[n]));
  }

  Ex& ex_;
  const doc::Story& s_;
  const std::string text_;
  // Pieces and f_ point at formats in here, so the list is const and stays put for the writer's
  // lifetime.
  const std::vector<doc::CharRun> runs_;
  std::size_t run_ = 0, run_start_ = 0;
  std::size_t para_ = 0;
  Counters count_;
  const doc::CharFormat* f_ = nullptr;
  std::string buf_;
  std::vector<Node> nodes_;
  std::vector<El> children_;
  std::vector<El> ranges_;
};

}  // namespace

El csr_el(Ex& ex, const doc::CharFormat& format) {
  El range = El::make("CharacterStyleRange").attr("AppliedCharacterStyle", character_self(format.style));
  std::vector<El> props;
  char_attrs(ex, range, props, format.over);
  return with_props(std::move(range), std::move(props));
}

// Gives the position of a tab stop that the list settings imply but the tabs lack. A list tab of
// 18 with stops at 18 and 36 gives nothing; with a stop at 36 alone it gives 18. Missing, negative
// or non-finite positions count as none.
std::optional<double> list_tab_stop(const doc::ParaProps& p) {
  if (p.list_type == doc::ListType::none || !p.list_tab || !std::isfinite(*p.list_tab) || *p.list_tab < 0.0)
    return std::nullopt;
  for (const doc::TabStop& t : p.tabs)
    if (std::abs(t.position - *p.list_tab) <= 1e-6) return std::nullopt;
  return *p.list_tab;
}

bool touches_list_tab(const doc::ParaAttrs& record) {
  using doc::ParaAttr;
  return record.has(ParaAttr::list_type) || record.has(ParaAttr::list_tab) || record.has(ParaAttr::tabs);
}

// Here self is the fully resolved paragraph and base its resolved style. An implied stop is merged
// into the complete resolved tabs, since setting the record's tabs replaces the list. If only the
// base implies one, self's tabs are written out in full, so the record states its own list even
// where it did not set tabs.
doc::ParaAttrs with_list_tab(doc::ParaAttrs record, const doc::ParaProps& self, const doc::ParaProps& base) {
  if (!touches_list_tab(record)) return record;
  if (const std::optional<double> at = list_tab_stop(self)) {
    doc::TabStops tabs = self.tabs;
    doc::TabStop stop;
    stop.position = *at;
    tabs.push_back(std::move(stop));
    std::ranges::stable_sort(tabs, {}, &doc::TabStop::position);
    record.set_tabs(std::move(tabs));
  } else if (list_tab_stop(base)) {
    record.set_tabs(self.tabs);
  }
  return record;
}

El psr_el(Ex& ex, const doc::ParaFormat& format) {
  El range = El::make("ParagraphStyleRange").attr("AppliedParagraphStyle", paragraph_self(format.style));
  std::vector<El> props;
  // Styles are resolved only if the paragraph itself sets its list type, list tab or tabs;
  // otherwise its overrides go out as they are.
  if (touches_list_tab(format.para)) {
    const doc::Styles& styles = *ex.document.styles;
    para_attrs(ex, range, props,
               with_list_tab(format.para, styles.resolve_para(format).first, styles.resolve_para_style(format.style).first),
               format.style);
  } else {
    para_attrs(ex, range, props, format.para, format.style);
  }
  char_attrs(ex, range, props, format.chars);
  return with_props(std::move(range), std::move(props));
}

std::vector<El> story_paras(Ex& ex, const doc::Story& story) {
  std::vector<El> out;
  each_story_para(ex, story, [&](El para) { out.push_back(std::move(para)); });
  return out;
}

// Hands over each paragraph as soon as it is built, so a caller can write it out without holding
// the whole story; story_paras collects them instead.
void each_story_para(Ex& ex, const doc::Story& story, const std::function<void(El)>& each) {
  StoryWriter(ex, story).run(each);
}

namespace {

using XrefsByPath = std::map<TopicPath, std::vector<const IndexXref*>>;

std::vector<El> topic_els(Ex& ex, const TopicPath& parent, const XrefsByPath& xrefs) {
  std::vector<El> out;
  // Paths beginning with `parent` follow it in the map's order.
  for (auto it = ex.index_topics.upper_bound(parent); it != ex.index_topics.end(); ++it) {
    const TopicPath& path = it->first;
    if (path.size() <= parent.size() || !std::equal(parent.begin(), parent.end(), path.begin())) break;
    // Deeper paths are left to the recursion. With entries A, then A, B, then C and an empty
    // parent, this level writes A and C, and the call for A writes B inside it.
    if (path.size() != parent.size() + 1) continue;
    El topic = El::make("Topic").attr("Self", topic_self(path)).attr("SortOrder", it->second).attr("Name", path.back());
    if (const auto found = xrefs.find(path); found != xrefs.end())
      for (const IndexXref* x : found->second)
        topic.push(El::make("CrossReference")
                       .attr("Self", ex.fresh())
                       .attr("ReferencedTopic", topic_self({x->topic}))
                       .attr("CrossReferenceType", x->kind)
                       .attr("CustomTypeString", ""));
    for (El& sub : topic_els(ex, path, xrefs)) topic.push(std::move(sub));
    out.push_back(std::move(topic));
  }
  return out;
}

}  // namespace

std::vector<El> index_topic_els(Ex& ex, const TopicPath& parent) {
  XrefsByPath xrefs;
  // Groups the links by topic in the order they were gathered. The pointers lead into the export
  // state, so its list must not grow until the tree is built.
  for (const IndexXref& x : ex.index_xrefs) xrefs[x.path].push_back(&x);
  return topic_els(ex, parent, xrefs);
}

}  // namespace vt::idml::exporter
