/*
 * Turns a document's stories into XHTML. story() sets the note numbers and hands over to
 * paragraphs(), which writes the blocks and calls runs_of() for the text in them; runs_of() calls
 * footnote(), endnote() and anchored() where it meets their marks. Table cells and note texts go
 * back through paragraphs() one depth deeper, with k_max_depth as the bound. BlockState remembers
 * which lists and preformatted block are open, and Sweep counts marks to pair them with the
 * story's notes and objects. Assets, warnings, endnotes and link ids build up in the writer over
 * the calls, so endnotes_section() belongs after the last story.
 */
#include "epub/story_writer.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/anchored.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "doc/item_options.h"
#include "doc/lists.h"
#include "doc/number_style.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "doc/table_cells.h"
#include "doc/table_grid.h"
#include "doc/text_variable.h"
#include "doc/white_space.h"
#include "epub/assets.h"
#include "epub/chapters.h"
#include "epub/markup.h"

namespace vt::epub {
namespace {

// These private-use characters stand in the text where something else belongs. Note and object
// marks are matched by position, the third footnote mark with the third footnote, while a table is
// found through the paragraph format's key.
constexpr char32_t k_table_mark = 0xE009;
constexpr char32_t k_footnote_mark = 0xE00A;
constexpr char32_t k_anchored_mark = 0xE00E;
constexpr char32_t k_endnote_mark = 0xE00F;

// Steps first and returns the new value, whereas take() returns the old one. At the largest value
// it stays put rather than wrapping to 0.
std::uint32_t saturating_next(std::uint32_t& counter) {
  if (counter < std::numeric_limits<std::uint32_t>::max()) ++counter;
  return counter;
}

/// Takes the display number and moves it on, saturating.
std::uint32_t take(std::uint32_t& number) {
  const std::uint32_t n = number;
  if (number < std::numeric_limits<std::uint32_t>::max()) ++number;
  return n;
}

// Control characters count as white too, so text made up of them is blank.
bool white(char32_t c) { return c <= 0x20 || doc::is_white_space(c); }

// Decodes whole characters because white space beyond ASCII takes several bytes. Empty text is
// blank.
bool blank_text(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    if (!white(d.code_point)) return false;
    at += d.length;
  }
  return true;
}

/// Whether the paragraph holds nothing but its table mark and white space.
bool table_only(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    if (d.code_point != k_table_mark && !white(d.code_point)) return false;
    at += d.length;
  }
  return true;
}

// A plain byte search is enough: in valid UTF-8 one character's encoding never begins inside
// another's.
bool holds(std::string_view text, char32_t mark) { return text.find(base::utf8::encode(mark)) != std::string_view::npos; }

/// Closes the innermost open list and the item it stands in.
void close_one(BlockState& state, std::string& out) {
  const BlockState::List& l = state.lists.back();
  if (l.item_open) out += "</li>\n";
  // The wrapper carries attributes as well, so the end tag takes it up to the first blank: `ul
  // style="list-style:none"` closes as `</ul>`. The pop comes last because `l` refers into the
  // vector.
  out += fmt::format("</{}>\n", std::string_view(l.wrapper).substr(0, l.wrapper.find(' ')));
  state.lists.pop_back();
}

void close_list(BlockState& state, std::string& out) {
  while (!state.lists.empty()) close_one(state, out);
}

// The wrapper for bullet items whose label is written as text, and for items without a label; the
// browser's own bullet is switched off.
constexpr std::string_view k_unmarked_list = "ul style=\"list-style:none\"";

/// The type attribute of an ordered list numbered in the style; none for a style it has no marker for.
std::optional<std::string_view> ol_type(doc::NumberStyle style) {
  // An empty string and no value differ: arabic needs no attribute because decimal is HTML's
  // default, while no value makes list_item() keep the label as text.
  switch (style) {
    case doc::NumberStyle::arabic: return "";
    case doc::NumberStyle::lower_roman: return " type=\"i\"";
    case doc::NumberStyle::upper_roman: return " type=\"I\"";
    case doc::NumberStyle::lower_letters: return " type=\"a\"";
    case doc::NumberStyle::upper_letters: return " type=\"A\"";
    default: return std::nullopt;
  }
}

/// Whether the text after a marker is only the blank that separates it from the item's text.
bool separator_only(std::string_view rest) { return rest.empty() || rest == "\t" || rest == " "; }

}  // namespace

/// A paragraph as a list item: the list it belongs in, its level, the number it shows, its label,
/// and whether the list's own marker shows that label.
struct ListItem {
  // The start tag's content without the angle brackets. open_item() also compares it to tell
  // whether two items can share a list.
  std::string wrapper;
  std::size_t level = 0;
  std::optional<std::uint32_t> number;
  std::string label;
  // Also true for an item without a label, where there is nothing to write.
  bool marked = false;
};

/// The lists' running numbers over one story, as the composer numbers them: a story's own list
/// runs on until a paragraph outside any list, a named list from where the document starts it.
struct StoryWriter::Numbering {
  // Both live as long as one paragraphs() call, so a cell or a note numbers its lists apart from
  // the text around it.
  doc::ListCounter own;
  std::map<std::string, doc::ListCounter, std::less<>> named;
};

// Moves the counters on as a side effect, so it must run once per paragraph and in order, even for
// headings and preformatted text whose item is then discarded.
std::optional<ListItem> StoryWriter::list_item(const doc::Story& story, const doc::ParaProps& props, std::string_view tag,
                                               std::string_view text, Numbering& numbering) const {
  const std::size_t level = doc::list_level_index(props.list_level);
  // A paragraph without text shows no label and moves no number on.
  const bool labelled = !text.empty() && props.list_type != doc::ListType::none;
  // An empty paragraph that still has a list type does not end the story's own list; a paragraph
  // outside any list does. Named lists run on in both cases.
  if (props.list_type == doc::ListType::none) numbering.own = {};
  if (!labelled) {
    if (tag != "li") return std::nullopt;
    // A style mapped to `li` still needs a list around it to be valid, so it gets one without a
    // marker.
    return ListItem{std::string(k_unmarked_list), props.list_type == doc::ListType::none ? 0 : level, {}, {}, true};
  }
  if (props.list_type == doc::ListType::bullets) {
    // The round bullet takes three bytes in UTF-8, and the test looks at what follows them: a
    // bullet and a tab leave the tab, so the list's marker serves; a bullet and ")" leave ")", so
    // the label stays text.
    const std::string label = props.bullet_label();
    // The marker of an unordered list is the round bullet.
    const bool marked = label.starts_with("\u2022") && separator_only(std::string_view(label).substr(3));
    return ListItem{marked ? "ul" : std::string(k_unmarked_list), level, {}, label, marked};
  }
  doc::ListCounter* counter = &numbering.own;
  if (!props.list_name.empty()) {
    auto it = numbering.named.find(props.list_name);
    // The document's start is looked up at the list's first use in this call; later items go on
    // from the stored counter.
    if (it == numbering.named.end()) it = numbering.named.emplace(props.list_name, doc_.list_start(story.id, props.list_name)).first;
    counter = &it->second;
  }
  // The counter advances before its labels are read, so that they belong to this item.
  const std::uint32_t n = counter->advance(props);
  const std::string label = props.number_label_in(counter->labels);
  const std::string& own = counter->labels[level];
  // With lower roman numbers and own number "iv", the label "iv." plus a tab is marked and gives
  // `ol type="i"`. The label "(iv)" does not start with "iv.", so it is written as text in a list
  // without markers.
  const std::optional<std::string_view> type = ol_type(props.number_style);
  // The marker of an ordered list is its number and a full stop.
  const bool marked = type && label.starts_with(own + ".") && separator_only(std::string_view(label).substr(own.size() + 1));
  return ListItem{marked ? fmt::format("ol{}", *type) : std::string("ol style=\"list-style:none\""), level, n, label, marked};
}

/// The running state of one story's sweep: the runs, the run under the cursor, and how many note
/// marks lie before it, so that a note is found without counting again from the story's start.
struct StoryWriter::Sweep {
  std::vector<doc::CharRun> runs;
  // `run_start` is the byte offset in the story at which `run` begins; the two move together.
  std::size_t run = 0, run_start = 0;
  // Each count is also the index of the next note or object in the story's own vector.
  std::size_t footnotes = 0, endnotes = 0, objects = 0;

  /// Counts the note and object marks of text that is not written.
  void count(std::string_view text) {
    // Has to count the same three marks that runs_of() counts while writing, or the two would
    // drift apart.
    for (std::size_t at = 0; at < text.size();) {
      const base::utf8::Decoded d = base::utf8::decode(text, at);
      footnotes += d.code_point == k_footnote_mark;
      endnotes += d.code_point == k_endnote_mark;
      objects += d.code_point == k_anchored_mark;
      at += d.length;
    }
  }
};

// At most one of the two is open: paragraphs() closes the lists before it starts a preformatted
// block, and that block before it opens an item.
void close_blocks(BlockState& state, std::string& out) {
  if (state.pre) {
    out += "</pre>\n";
    state.pre.reset();
  }
  close_list(state, out);
}

StoryWriter::StoryWriter(const doc::Document& doc, bool epub_mode, UrlMaker url_maker, PngConverter to_png)
    : doc_(doc),
      epub_mode_(epub_mode),
      split_(doc.settings.epub_split),
      para_classes_(epub::para_classes(*doc.styles)),
      char_classes_(epub::char_classes(*doc.styles)),
      footnote_starts_(doc::footnote_starts(doc)),
      endnote_starts_(doc::endnote_starts(doc)),
      url_maker_(std::move(url_maker)),
      to_png_(std::move(to_png)) {}

// An unknown id gives an empty string and leaves the writer's state alone. Without a prefix the
// headings get no ids and no chapter markers are written.
std::string StoryWriter::story(doc::StoryId id, std::optional<std::string> prefix) {
  const doc::Story* s = doc_.story(id);
  if (!s) return {};
  prefix_ = std::move(prefix);
  // Display numbers start anew with each story, from its own start or else the document's. The
  // link ids are not reset here, so they stay distinct when stories share a page.
  footnote_number_ = footnote_starts_.of(id).value_or(doc_.footnote_options->start_at);
  endnote_number_ = endnote_starts_.of(id).value_or(doc_.endnote_options->start_at);
  std::string out;
  paragraphs(*s, 0, std::nullopt, out);
  return out;
}

// Leaves the item open and its `li` start tag to the caller. For levels 0, 1, 0 the second item
// opens a list inside the first item; the third closes that list, ends the first item and goes on
// in the outer list.
void StoryWriter::open_item(BlockState& state, const ListItem& item, std::string& out) {
  // Deeper lists close; a list of another kind at the item's level closes too.
  while (!state.lists.empty() && state.lists.back().level > item.level) close_one(state, out);
  // Levels grow strictly from the outermost list to the innermost, so one close is enough to
  // uncover a shallower list or none.
  if (!state.lists.empty() && state.lists.back().level == item.level && state.lists.back().wrapper != item.wrapper)
    close_one(state, out);
  if (!state.lists.empty() && state.lists.back().level == item.level) {
    if (state.lists.back().item_open) out += "</li>\n";
  } else {
    // A deeper list stands inside the item before it.
    if (!state.lists.empty() && state.lists.back().item_open) out += '\n';
    // A list that opens at number 5 gets `start="5"` and expects 5 next, so its first item needs
    // no `value`.
    const std::uint32_t first = item.number.value_or(1);
    out += fmt::format("<{}{}>\n", item.wrapper, item.number && first != 1 ? fmt::format(" start=\"{}\"", first) : "");
    state.lists.push_back({item.wrapper, item.level, first, false});
  }
  state.lists.back().item_open = true;
}

// `lead_in` is finished markup for the start of the first paragraph, used for a note's link back.
// Depth 0 is the story's own text, the only level with heading ids and chapter markers. The call
// closes whatever blocks it opens, so its result can stand inside a cell or a note.
void StoryWriter::paragraphs(const doc::Story& story, std::size_t depth, std::optional<std::string_view> lead_in,
                             std::string& out) {
  const doc::Styles& styles = *doc_.styles;
  BlockState state;
  Sweep sweep;
  Numbering numbering;
  sweep.runs = story.runs();
  const std::vector<doc::ByteRange> ranges = story.para_ranges();
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const doc::ParaFormat& format = story.para_format(k);
    const std::string_view text = story.para_text(k);
    // A flag and a view rather than an optional view, which GCC 12 at -O3 takes as maybe unset.
    const bool lead = k == 0 && lead_in.has_value();
    const std::string_view lead_text = lead ? *lead_in : std::string_view{};
    // 1.
    const bool has_table = format.table && story.tables.contains(*format.table) && holds(text, k_table_mark);
    // A paragraph that exists just to carry a table gets no element of its own, unless a lead-in
    // needs one to stand in.
    if (has_table && table_only(text) && !lead) {
      sweep.count(text);
      // Leaving the table out at the limit bounds the recursion through nested cells.
      if (depth < k_max_depth) table(story, *format.table, depth, state, out);
      // Skipping list_item() here keeps the numbering: after items 1 and 2 and a table, the next
      // item opens a new list with `start="3"`.
      continue;
    }
    // 2.
    const Mapping mapping = export_mapping(styles, format.style, false, para_classes_, InFigure::no);
    const doc::ParaProps props = styles.resolve_para(format).first;
    const bool rtl = props.direction == doc::TextDirection::right_to_left;
    // 3.
    if (depth == 0 && prefix_ && starts_chapter(split_, styles, format.style)) {
      // The marker must not land inside an open list or preformatted block, or the text could not
      // be divided there into well-formed chapters.
      close_blocks(state, out);
      out += k_chapter_marker;
    }
    // 4.
    const bool continues_pre =
        mapping.tag == "pre" && state.pre && state.pre->class_name == mapping.class_name && state.pre->rtl == rtl;
    // Neighbouring preformatted paragraphs of the same class and direction share one `pre` and are
    // joined by a line break in step 6; anything else ends the block.
    if (!continues_pre && state.pre) {
      out += "</pre>\n";
      state.pre.reset();
    }
    // 5. A paragraph with a list label is a list item whatever its tag, but for headings and
    // preformatted text, which keep their label as text.
    std::optional<ListItem> item = list_item(story, props, mapping.tag, text, numbering);
    std::string label;
    if (item && (mapping.tag == "pre" || heading_level(mapping.tag))) {
      label = std::move(item->label);
      item.reset();
    }
    std::string_view tag = mapping.tag;
    if (item) {
      tag = "li";
      // A marked item's label is dropped, since the list's marker would show it a second time.
      if (!item->marked) label = item->label;
      open_item(state, *item, out);
    } else {
      close_list(state, out);
    }
    // 6.
    if (continues_pre) {
      out += '\n';
    } else {
      std::string id;
      if (depth == 0 && prefix_ && heading_level(tag)) id = fmt::format(" id=\"{}-p{}\"", *prefix_, k);
      std::string value;
      // When the list expects 4 and the item is number 7, the item gets `value="7"` and the list
      // then expects 8. The comparison must come before `next` is updated.
      if (item && item->number && !state.lists.empty() && state.lists.back().next != *item->number)
        value = fmt::format(" value=\"{}\"", *item->number);
      if (item && item->number && !state.lists.empty()) state.lists.back().next = *item->number + 1;
      out += fmt::format("<{}{}{} class=\"{}\"{}>", tag, id, value, xml_attr(mapping.class_name), rtl ? " dir=\"rtl\"" : "");
    }
    // The label is content where no list marker shows it; its tab separates like a blank.
    if (!label.empty()) {
      std::ranges::replace(label, '\t', ' ');
      out += story_markup(label);
    }
    // 7.
    out += lead_text;
    // 8.
    if (!lead && blank_text(text)) out += "&#160;";
    // 9.
    std::vector<std::string> asides;
    if (has_table && lead) sweep.count(text);
    else runs_of(story, text, ranges[k].start, depth, sweep, out, asides);
    // 10.
    if (tag == "pre") {
      state.pre = BlockState::Pre{mapping.class_name, rtl};
    } else if (tag != "li") {
      // `li` and `pre` stay open on purpose: a deeper list may still go inside the item, and the
      // next paragraph may continue the block.
      out += fmt::format("</{}>\n", tag);
    }
    // An `aside` cannot stand inside a paragraph, so footnotes wait until theirs is closed. This
    // also ends an open list, which the next item reopens at its own number.
    if (!asides.empty()) {
      close_blocks(state, out);
      for (const std::string& aside : asides) out += aside;
    }
    // 11.
    if (has_table && depth < k_max_depth) table(story, *format.table, depth, state, out);
  }
  close_blocks(state, out);
}

// Writes the part of the runs that lies within the paragraph. `start` is the paragraph's byte
// offset in the story, the same scale as the run offsets.
void StoryWriter::runs_of(const doc::Story& story, std::string_view para, std::size_t start, std::size_t depth,
                          Sweep& sweep, std::string& out, std::vector<std::string>& asides) {
  const std::size_t end = start + para.size();
  // The cursor only moves forward: paragraphs come in order.
  while (sweep.run < sweep.runs.size() && sweep.run_start + sweep.runs[sweep.run].len <= start) {
    // Passes over runs that end at or before the paragraph's start. One that reaches across a
    // paragraph border stays under the cursor, as the loop below walks on copies.
    sweep.run_start += sweep.runs[sweep.run].len;
    ++sweep.run;
  }
  for (std::size_t r = sweep.run, r_start = sweep.run_start; r < sweep.runs.size() && r_start < end;
       r_start += sweep.runs[r].len, ++r) {
    const doc::CharRun& run = sweep.runs[r];
    // For a paragraph at bytes 10 to 20 and a run at 5 to 12, this gives 10 to 12, the paragraph's
    // first two bytes.
    const std::size_t from = std::max(r_start, start), to = std::min<std::size_t>(r_start + run.len, end);
    if (from >= to) continue;
    const std::string_view text = para.substr(from - start, to - from);
    const doc::Texts* conditions = run.format.over.conditions();
    const doc::ChangeMark* change = run.format.over.change();
    if ((conditions && !conditions->empty() && doc_.conditions_hide(*conditions)) ||
        (change && *change == doc::ChangeMark::deleted)) {
      // Hidden and deleted text still counts its marks, or the next visible mark would fetch the
      // wrong note. It takes no display number, so the visible notes are numbered without a gap.
      sweep.count(text);
      continue;
    }
    std::string collected, piece;
    // Plain text gathers in `piece` and is turned into markup here, while note and object markup
    // goes straight to `collected`. Flushing before each mark keeps the two in order.
    const auto flush = [&] {
      collected += story_markup(piece);
      piece.clear();
    };
    for (std::size_t at = 0; at < text.size();) {
      const base::utf8::Decoded d = base::utf8::decode(text, at);
      at += d.length;
      if (d.code_point == k_footnote_mark) {
        flush();
        if (depth < k_max_depth) footnote(story, depth, sweep, collected, asides);
        // Comes after the call, which uses the count as its index, and also runs when the depth
        // limit left the note out.
        ++sweep.footnotes;
      } else if (d.code_point == k_endnote_mark) {
        flush();
        if (depth < k_max_depth) endnote(story, depth, sweep, collected);
        ++sweep.endnotes;
      } else if (d.code_point == k_anchored_mark) {
        flush();
        anchored(story, sweep, collected);
        ++sweep.objects;
      } else if (const std::optional<std::size_t> var = doc::vars::var_index(d.code_point)) {
        // The value joins the plain text, so it goes through the same markup step; a variable
        // without a value writes nothing.
        piece += doc_.variable_value(*var, std::nullopt).value_or("");
      } else {
        base::utf8::encode(d.code_point, piece);
      }
    }
    flush();
    std::string tag = "span", class_attr;
    // A run with neither a character style nor overrides is written without an element around it.
    if (run.format.style != "[None]") {
      const Mapping m = export_mapping(*doc_.styles, run.format.style, true, char_classes_, InFigure::no);
      tag = m.tag;
      class_attr = fmt::format(" class=\"{}\"", xml_attr(m.class_name));
    }
    const std::string css = override_css(doc_, run.format.over);
    const std::string style_attr = css.empty() ? std::string() : fmt::format(" style=\"{}\"", xml_attr(css));
    if (class_attr.empty() && style_attr.empty()) out += collected;
    else out += fmt::format("<{}{}{}>{}</{}>", tag, class_attr, style_attr, collected, tag);
  }
}

// Writes the reference to `out` and the note itself to `asides`. A footnote within the note ends
// up inside this note's own `aside`, since the nested paragraphs() call places it there.
void StoryWriter::footnote(const doc::Story& story, std::size_t depth, Sweep& sweep, std::string& out,
                           std::vector<std::string>& asides) {
  // A mark without a matching note writes nothing and uses up no number.
  if (sweep.footnotes >= story.notes.size()) return;
  const doc::FootnoteOptions& options = *doc_.footnote_options;
  // `n` is the number the reader sees, `i` only ties the two links together. Both are taken before
  // the note's text is written, so a note nested in it gets the later ones.
  const std::uint32_t n = take(footnote_number_);
  const std::uint32_t i = saturating_next(footnote_id_);
  const std::string_view type = epub_mode_ ? " epub:type=\"noteref\"" : "";
  out += fmt::format("<sup><a{} role=\"doc-noteref\" id=\"fnref-{}\" href=\"#fn-{}\">{}</a></sup>", type, i, i,
                     xml_text(options.label(n, false)));
  std::string aside = fmt::format("<aside{} role=\"doc-footnote\" id=\"fn-{}\">\n",
                                  epub_mode_ ? " epub:type=\"footnote\"" : "", i);
  const std::string back = fmt::format("<a href=\"#fnref-{}\">{}</a> ", i, xml_text(options.label(n, true)));
  paragraphs(story.notes[sweep.footnotes]->text, depth + 1, back, aside);
  aside += "</aside>\n";
  asides.push_back(std::move(aside));
}

// Writes just the reference; the text is kept with its number for endnotes_section(). The label is
// already escaped and serves both links.
void StoryWriter::endnote(const doc::Story& story, std::size_t depth, Sweep& sweep, std::string& out) {
  if (sweep.endnotes >= story.endnotes.size()) return;
  const std::uint32_t n = take(endnote_number_);
  const std::uint32_t i = saturating_next(endnote_id_);
  const std::string label = xml_text(doc_.endnote_options->label(n));
  out += fmt::format("<sup><a{} role=\"doc-noteref\" id=\"enref-{}\" href=\"#en-{}\">{}</a></sup>",
                     epub_mode_ ? " epub:type=\"noteref\"" : "", i, i, label);
  std::string item = fmt::format("<li{} id=\"en-{}\">\n", epub_mode_ ? " epub:type=\"endnote\"" : "", i);
  paragraphs(story.endnotes[sweep.endnotes]->text, depth + 1, fmt::format("<a href=\"#enref-{}\">{}</a> ", i, label),
             item);
  item += "</li>\n";
  endnotes_.emplace_back(n, std::move(item));
}

void StoryWriter::table(const doc::Story& story, std::uint64_t key, std::size_t depth, BlockState& state,
                        std::string& out) {
  const doc::Table& t = *story.tables.at(key);
  const std::size_t rows = t.nrows(), cols = t.ncols();
  // A grid that does not match its cell count is left out, before any open block is closed.
  if (rows * cols != t.cells.size()) return;
  close_blocks(state, out);
  out += "<table>\n";
  const std::size_t header = std::min(t.header_rows(), rows);
  // Header rows win over footer rows: with 3 rows, 2 header and 2 footer rows, `header` and
  // `body_end` are both 2, so there is no body and the footer gets the last row.
  const std::size_t body_end = std::max(header, rows - std::min(t.footer_rows(), rows));
  // Marks the places taken by a spanning cell, row by row; HTML wants no cell written there.
  std::vector<bool> covered(rows * cols, false);
  const auto section = [&](std::string_view name, std::string_view cell_tag, std::size_t from, std::size_t to) {
    if (from >= to) return;
    out += fmt::format("<{}>\n", name);
    for (std::size_t r = from; r < to; ++r) {
      out += "<tr>";
      for (std::size_t c = 0; c < cols; ++c) {
        if (covered[r * cols + c]) continue;
        const doc::Cell* cell = t.cell(r, c);
        if (!cell) continue;
        // A span of 0 counts as 1, and a span is cut at the end of its section, because an HTML
        // cell cannot reach from `thead` into `tbody`.
        const std::size_t row_span = std::min<std::size_t>(std::max<std::uint32_t>(cell->row_span, 1), to - r);
        const std::size_t col_span = std::min<std::size_t>(std::max<std::uint32_t>(cell->col_span, 1), cols - c);
        for (std::size_t rr = r; rr < r + row_span; ++rr)
          for (std::size_t cc = c; cc < c + col_span; ++cc) covered[rr * cols + cc] = true;
        out += fmt::format("<{}", cell_tag);
        if (row_span > 1) out += fmt::format(" rowspan=\"{}\"", row_span);
        if (col_span > 1) out += fmt::format(" colspan=\"{}\"", col_span);
        out += '>';
        paragraphs(cell->text, depth + 1, std::nullopt, out);
        out += fmt::format("</{}>\n", cell_tag);
      }
      out += "</tr>\n";
    }
    out += fmt::format("</{}>\n", name);
  };
  section("thead", "th", 0, header);
  section("tbody", "td", header, body_end);
  section("tfoot", "td", body_end, rows);
  out += "</table>\n";
}

void StoryWriter::anchored(const doc::Story& story, Sweep& sweep, std::string& out) {
  if (sweep.objects >= story.objects.size()) return;
  const doc::AnchoredObject& object = *story.objects[sweep.objects];
  std::string written;
  // Walks the whole item, so the graphics inside a group are written one after another.
  object.item.walk([&](const doc::Item& item) {
    if (const std::optional<Graphic> g = graphic(item)) written += g->markup;
  });
  const auto* above = std::get_if<doc::AnchorPosition::AboveLine>(&object.position.kind);
  if (!above || written.empty()) {
    out += written;
    return;
  }
  const std::string_view align = above->align == doc::AnchorAlign::center  ? "center"
                                 : above->align == doc::AnchorAlign::right ? "right"
                                                                           : "left";
  // A `span` shown as a block, because this markup stands inside a paragraph, where a `div` would
  // not be valid.
  out += fmt::format("<span class=\"anchored\" style=\"display:block;text-align:{}\">{}</span>", align, written);
}

// Without a URL maker the path inside the package is itself the reference.
std::string StoryWriter::url(const std::string& path, const PackagedAsset& file) const {
  return url_maker_ ? url_maker_(path, file.media_type, *file.bytes) : path;
}

// Records the file in `assets_` and returns its reference, or returns nothing and leaves a warning
// when the image cannot be shown.
std::optional<std::string> StoryWriter::image_url(const doc::Asset& asset) {
  const std::string type = safe_mime(asset.mime);
  PackagedAsset file{type, asset.bytes};
  // Reading systems need show only these; anything else goes in as PNG or not at all. A stored
  // type is believed only when the bytes agree, so a TIFF filed as PNG is converted too.
  const doc::Bytes& b = *asset.bytes;
  // Compares as unsigned bytes: where `char` is signed, 0x89 would be negative and never match.
  const auto starts = [&](std::string_view magic) {
    return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin(),
                                                  [](char m, std::uint8_t c) { return static_cast<std::uint8_t>(m) == c; });
  };
  // SVG is text without a fixed signature, so its type alone decides. "GIF8" covers both GIF
  // versions.
  const bool core = (type == "image/png" && starts("\x89PNG")) || (type == "image/jpeg" && starts("\xFF\xD8\xFF")) ||
                    (type == "image/gif" && starts("GIF8")) || type == "image/svg+xml";
  if (!core) {
    std::optional<doc::Bytes> png = to_png_ ? to_png_(asset) : std::nullopt;
    if (!png || png->empty()) {
      std::string warning = fmt::format("image {} could not be converted and was left out", asset.name);
      // An image used many times is reported once.
      if (warned_.insert(warning).second) warnings_.push_back(std::move(warning));
      return std::nullopt;
    }
    file = {"image/png", base::Shared<doc::Bytes>(std::move(*png))};
  }
  // The path is made after the conversion, from the type the file now has.
  const std::string path = asset_path("images", asset, file.media_type);
  // The URL has to be made before the next line moves `file` away. An asset used twice has the
  // same path and overwrites its own entry.
  std::string u = url(path, file);
  assets_.insert_or_assign(path, std::move(file));
  return u;
}

// Gives nothing for an item without a graphic, or whose asset is not in the document or has no
// bytes.
std::optional<StoryWriter::Graphic> StoryWriter::graphic(const doc::Item& item) {
  const doc::Graphic* g = item.graphic();
  if (!g || !doc_.assets->contains(g->asset)) return std::nullopt;
  const doc::Asset& asset = *doc_.assets->at(g->asset);
  if (!asset.has_bytes()) return std::nullopt;
  const std::string type = safe_mime(asset.mime);
  // Sound and video are sorted out first, or they would reach image_url() and be sent to the PNG
  // converter.
  if (const std::optional<std::string_view> kind = doc::media_kind(type)) {
    const std::string path = asset_path("media", asset, type);
    PackagedAsset file{type, asset.bytes};
    const std::string src = url(path, file);
    assets_.insert_or_assign(path, std::move(file));
    std::string attrs;
    if (const doc::MediaOptions* media = item.extras->media ? &*item.extras->media : nullptr) {
      if (media->controls) attrs += " controls=\"controls\"";
      if (media->play_on_page_load) attrs += " autoplay=\"autoplay\"";
      if (media->looping) attrs += " loop=\"loop\"";
      if (media->poster && doc_.assets->contains(*media->poster)) {
        const doc::Asset& poster = *doc_.assets->at(*media->poster);
        const std::optional<std::string> poster_url = poster.has_bytes() ? image_url(poster) : std::nullopt;
        if (poster_url && *kind == "video") attrs += fmt::format(" poster=\"{}\"", xml_attr(*poster_url));
      }
    }
    // The asset's name inside the element is what a reader without media support shows.
    return Graphic{fmt::format("<{} src=\"{}\"{}>{}</{}>", *kind, xml_attr(src), attrs, xml_text(asset.name), *kind),
                   true};
  }
  const std::optional<std::string> src = image_url(asset);
  if (!src) return std::nullopt;
  const std::string& alt = item.extras->alt_text;
  // The image is still written, with its blank `alt`. The name is added at every use, so it can
  // appear more than once.
  if (blank_text(alt)) without_alt_.push_back(asset.name);
  return Graphic{fmt::format("<img src=\"{}\" alt=\"{}\"/>", xml_attr(*src), xml_attr(alt)), false};
}

// Leaves the collected notes in place, and gives an empty string when there are none.
std::string StoryWriter::endnotes_section() const {
  if (endnotes_.empty()) return {};
  std::vector<const std::pair<std::uint32_t, std::string>*> sorted;
  for (const auto& e : endnotes_) sorted.push_back(&e);
  // Notes are stored when their text is finished, so an endnote 2 inside endnote 1 comes first and
  // must be sorted back. Equal numbers, as from two stories that both start at 1, keep their
  // stored order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  std::string out = fmt::format("<section{} role=\"doc-endnotes\" id=\"endnotes\">\n",
                                epub_mode_ ? " epub:type=\"endnotes\"" : "");
  const doc::EndnoteOptions& options = *doc_.endnote_options;
  if (!blank_text(options.heading)) {
    const Mapping m = export_mapping(*doc_.styles, options.heading_style, false, para_classes_, InFigure::no);
    out += fmt::format("<{} class=\"{}\">{}</{}>\n", m.tag, xml_attr(m.class_name), xml_text(options.heading), m.tag);
  }
  // The list shows no numbers of its own because the notes begin with their label as a link back.
  out += "<ol style=\"list-style: none; padding-left: 0\">\n";
  for (const auto* e : sorted) out += e->second;
  out += "</ol>\n</section>\n";
  return out;
}

}  // namespace vt::epub
