// Stories: one walk over a story's element tree, depth first in document order, on a stack of its
// own so that its depth costs no call stack; footnotes are read as stories of their own.
#include "idml/import/stories.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/limits.h"
#include "doc/story_marks.h"
#include "idml/import/importer.h"
#include "idml/import/story_builder.h"
#include "idml/names/enums.h"

namespace vt::idml::import {

namespace {

namespace utf8 = base::utf8;

void append_char(std::string& out, char32_t c) { utf8::encode(c, out); }

std::string char_text(char32_t c) { return utf8::encode(c); }

/// Package text as story text: U+FEFF dropped, line ends forced line breaks, and ill-formed bytes
/// and the story's own marks U+FFFD, so that no text of the package poses as a mark.
std::string content_text(std::string_view raw) {
  // Cleaning comes first, so that the only special characters the loop below can put into the text
  // are the forced line breaks it writes itself.
  const std::string clean = doc::clean_outside_text(raw);
  std::string out;
  out.reserve(clean.size());
  for (std::size_t i = 0; i < clean.size();) {
    const auto d = utf8::decode(clean, i);
    if (d.code_point == 0xFEFF) {
    } else if (d.code_point == U'\n' || d.code_point == U'\r' || d.code_point == 0x2029) {
      append_char(out, doc::k_forced_line_break);
    } else {
      out.append(clean, i, d.length);
    }
    i += d.length;
  }
  return out;
}

// A break kind not listed, NextPage among them, gives a plain page break, so a range that asks for
// a break gets one.
char32_t break_char(std::string_view kind) {
  if (kind == "NextColumn") return doc::k_column_break;
  if (kind == "NextFrame") return doc::k_frame_break;
  if (kind == "NextOddPage") return doc::k_odd_page_break;
  if (kind == "NextEvenPage") return doc::k_even_page_break;
  return doc::k_page_break;
}

// These elements become objects anchored in the text; Walk::element tests for them after tables
// and footnotes.
bool is_anchorable(std::string_view local) {
  return local == "Rectangle" || local == "Oval" || local == "Polygon" || local == "GraphicLine" ||
         local == "TextFrame" || local == "Group";
}

// Elements whose subtree adds nothing to the text. StoryPreference is skipped in the walk because
// assemble reads it straight from the story element.
bool is_skipped(std::string_view local) {
  return local == "Note" || local == "Properties" || local == "StoryPreference" || local == "InCopyExportOption";
}

// Missing, unreadable and infinite numbers all become 0, so offsets built from the result stay
// finite.
double number_of(std::string_view text) {
  const auto v = xml::read_number(xml::trim(text));
  return v && std::isfinite(*v) ? *v : 0.0;
}

// The three ToEndOf types fold into the end of the story, and a missing or unknown type means the
// current page.
doc::IndexRange range_of(const xml::El& e) {
  const std::string_view type = e.get("PageReferenceType").value_or("");
  if (type == "ToEndOfStory" || type == "ToEndOfSection" || type == "ToEndOfDocument") return {doc::IndexRange::ToEndOfStory{}};
  if (type == "ForNextNParagraphs") {
    double n = 1.0;
    if (const auto limit = e.get("PageReferenceLimit"))
      if (const auto v = xml::read_number(xml::trim(*limit)); v && !std::isnan(*v)) n = *v;
    constexpr double most = std::numeric_limits<std::uint32_t>::max();
    // The fraction is cut before the clamp, and the clamp comes before the cast so that the value
    // fits 32 bits: 2.9 gives 2, while 0 and -5 give 1.
    return {doc::IndexRange::NextParagraphs{static_cast<std::uint32_t>(std::clamp(std::trunc(n), 1.0, most))}};
  }
  if (type == "SuppressPageNumbers") return {doc::IndexRange::SuppressPageRange{}};
  return {doc::IndexRange::CurrentPage{}};
}

/// The text with every story mark, break and variable removed; line feeds stay.
std::string plain_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode(text, i);
    if (!doc::is_story_special(d.code_point)) out.append(text.substr(i, d.length));
    i += d.length;
  }
  return out;
}

/// A cross-reference source read in a story: its `Self`, the steps down to the note or cell
/// holding it and its index there.
struct Source {
  std::string self;
  // Outermost step first; empty when the source stands directly in the story.
  std::vector<Importer::XrefStep> path;
  std::size_t index = 0;
};

// What one walk yields: the finished story, and the cross-reference sources for which the caller
// must still find a place.
struct Read {
  doc::Story story;
  std::vector<Source> sources;
};

// The formatting in force at one level of the tree. It is passed down by value, so a change made
// for an element's children ends with that element and its siblings do not see it.
struct Context {
  doc::ParaFormat para;
  // Character attributes set on the paragraph range itself; each character range starts from them
  // and merges its own on top.
  doc::CharAttrs para_chars;
  doc::CharFormat chars;
  // Set while inside a character range that asks for a break; each Br in that range then writes
  // the break character before its line feed.
  std::optional<std::string> break_kind;
};

// Reads one story. The walk fills the builder with text, formats and side lists, adding a mark to
// the text for each list entry, and assemble then moves all of it into a doc::Story. The builder
// is emptied by that, so an object serves a single run; each footnote gets a Walk of its own.
class Walk {
 public:
  Walk(Importer& im, std::string_view label, const doc::ParaFormat& first) : im_(im), label_(label), b_(first) {}

  Read run(doc::StoryId id, const xml::El& element) {
    walk(element, Context{b_.paras.front(), {}, {}, std::nullopt});
    return assemble(id, element);
  }

 private:
  // A place in the tree: the element whose children are being read, the index of the next child
  // and the context those children get.
  struct Frame {
    const xml::El* parent;
    std::size_t next;
    Context context;
  };

  // The root itself is not passed to element, only its children are. Text nodes outside a Content
  // element are ignored, while ACE instructions count at each level walked.
  void walk(const xml::El& root, Context context) {
    std::vector<Frame> stack;
    stack.push_back({&root, 0, std::move(context)});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == top.parent->children.size()) {
        stack.pop_back();
        continue;
      }
      // The index moves on before the child is handled, so the frame needs no further touch once
      // the push below may have moved it.
      const xml::Node& node = top.parent->children[top.next++];
      if (const auto* pi = std::get_if<xml::Pi>(&node.value)) {
        if (pi->target == "ACE") special(pi->data, top.context.chars);
        continue;
      }
      const xml::El* e = node.el();
      if (!e) continue;
      // A spent budget ends the walk but not the import: run still assembles what has been read so
      // far.
      if (!counted()) return;
      if (auto child = element(*e, top.context)) {
        // `top` may move as the stack grows.
        stack.push_back({e, 0, std::move(*child)});
      }
    }
  }

  /// Handles one element; answers the context to walk its children in, none when they are not.
  std::optional<Context> element(const xml::El& e, const Context& at) {
    const std::string_view local = e.local();
    if (local == "ParagraphStyleRange") return paragraph(e, at);
    if (local == "CharacterStyleRange") {
      Context c = at;
      // The change mark is handed over separately because range_format starts from the paragraph's
      // attributes, which lack a mark set by a Change element inside the paragraph.
      c.chars = range_format(e, at.para_chars, at.chars.over.change());
      const std::string_view kind = e.get("ParagraphBreakType").value_or("Anywhere");
      c.break_kind = kind == "Anywhere" ? std::nullopt : std::optional<std::string>(kind);
      // Remembered outside the context so that a story without any text can still take the format
      // of its last character range.
      current_ = c.chars;
      return c;
    }
    if (local == "Content") {
      content(e, at.chars);
      return std::nullopt;
    }
    if (local == "Br") {
      // The break character goes before the line feed, so it belongs to the paragraph being ended.
      if (at.break_kind) b_.push(char_text(break_char(*at.break_kind)), at.chars);
      b_.push("\n", at.chars);
      // The new paragraph starts with the format of the range it was opened in. The flag marks it
      // as not yet begun, which lets a following ParagraphStyleRange replace that format.
      b_.paras.push_back(at.para);
      b_.para_closed = true;
      return std::nullopt;
    }
    if (local == "Table") {
      // The sources its cells hold come back with paths from this story; a table left out takes
      // them with it.
      const std::size_t held = im_.cell_sources.size();
      if (auto t = im_.table(e, label_)) {
        b_.push_table(std::move(*t), at.para, at.chars);
        for (auto it = im_.cell_sources.begin() + static_cast<std::ptrdiff_t>(held); it != im_.cell_sources.end(); ++it)
          nested_.push_back({std::move(it->first), std::move(it->second.path), it->second.index});
      }
      // Cuts the shared list back to its earlier length whether or not the table was kept; the
      // entries of an enclosing table stay.
      im_.cell_sources.resize(held);
      return std::nullopt;
    }
    if (local == "Footnote") {
      footnote(e, at.chars);
      return std::nullopt;
    }
    if (is_anchorable(local)) {
      anchored(e, at.chars);
      return std::nullopt;
    }
    if (local == "HyperlinkTextDestination" || local == "ParagraphDestination") {
      anchor(e, at.chars);
      return std::nullopt;
    }
    if (local == "CrossReferenceSource") {
      // The children are not walked, so the text inside the source is not imported and the mark
      // stands in its place. The first character range directly inside only supplies the mark's
      // format.
      b_.xref_sources.emplace_back(e.get("Self").value_or(""), e.get("AppliedFormat").value_or(""));
      const xml::El* range = e.find("CharacterStyleRange");
      b_.push(doc::mark_bytes(doc::MarkKind::xref),
              range ? range_format(*range, at.para_chars, at.chars.over.change()) : at.chars);
      return std::nullopt;
    }
    if (local == "PageReference") {
      // A topic that is missing or unknown leaves the reference's topics unset, yet both the entry
      // and its mark are still written, which keeps the two in step.
      doc::IndexRef ref;
      if (const auto topic = e.get("ReferencedTopic"))
        if (const auto found = im_.index_topics.find(std::string(*topic)); found != im_.index_topics.end()) {
          ref.topics = found->second.path;
          ref.sort = found->second.sort;
        }
      ref.range = range_of(e);
      b_.index_refs.push_back(std::move(ref));
      b_.push(doc::mark_bytes(doc::MarkKind::index_ref), at.chars);
      return std::nullopt;
    }
    if (local == "TextVariableInstance") {
      b_.push(im_.text_variable_instance(e), at.chars);
      return std::nullopt;
    }
    if (local == "Change") {
      // Only the context changes here and the children are walked as usual. A change type other
      // than these three leaves the mark in force as it was.
      Context c = at;
      const std::string_view type = e.get("ChangeType").value_or("");
      if (type == "InsertedText" || type == "MovedText") c.chars.over.set_change(doc::ChangeMark::inserted);
      else if (type == "DeletedText") c.chars.over.set_change(doc::ChangeMark::deleted);
      return c;
    }
    if (is_skipped(local)) return std::nullopt;
    // An element not known here is transparent: its children are read as if they stood directly in
    // its parent.
    return at;
  }

  // Opens a paragraph range. The style is inherited from the surrounding context when none is
  // named, while paragraph attributes are read afresh and character formatting starts again from
  // [None].
  Context paragraph(const xml::El& e, const Context& at) {
    // 1.–3.
    doc::ParaFormat format;
    format.style = at.para.style;
    if (const auto style = e.get("AppliedParagraphStyle")) format.style = im_.para_style_ref(*style);
    // The number in the label is that of the paragraph the range starts: with three entries it is
    // 3 if the last has not begun, otherwise 4.
    format.para = im_.para_attrs(e, fmt::format("{}, paragraph {}", label_, b_.paras.size() + (b_.para_closed ? 0 : 1)));
    doc::CharAttrs para_chars = im_.char_attrs(e);
    // The character attributes were just read anew, so a mark from a Change element around the
    // paragraph must be copied in or it would be lost.
    if (const doc::ChangeMark* mark = at.chars.over.change()) para_chars.set_change(*mark);
    // 4.
    if (b_.para_closed) b_.paras.back() = format;
    // 5.
    Context c{std::move(format), para_chars, doc::CharFormat{"[None]", para_chars}, std::nullopt};
    return c;
  }

  // Builds up in layers: the paragraph's character attributes, then the range's own, then the
  // change mark in force if neither of them brought one.
  doc::CharFormat range_format(const xml::El& e, const doc::CharAttrs& para_chars, const doc::ChangeMark* in_force) {
    doc::CharFormat f;
    if (const auto style = e.get("AppliedCharacterStyle")) f.style = im_.char_style_ref(*style);
    f.over = para_chars;
    f.over.merge(im_.char_attrs(e));
    if (!f.over.change() && in_force) f.over.set_change(*in_force);
    return f;
  }

  void content(const xml::El& e, const doc::CharFormat& f) {
    for (const xml::Node& n : e.children) {
      const auto* t = std::get_if<xml::Text>(&n.value);
      const auto* cdata = t ? nullptr : std::get_if<xml::CData>(&n.value);
      if (t || cdata) {
        const std::string& raw = t ? t->text : cdata->text;
        // Cleaning the text makes two copies of it for a while.
        base::BudgetHold copies(im_.memory);
        // When the budget cannot cover the two copies, the rest of this element's content is left
        // out.
        if (!copies.take(2 * raw.size())) return;
        b_.push(content_text(raw), f);
      } else if (const auto* pi = std::get_if<xml::Pi>(&n.value); pi && pi->target == "ACE")
        special(pi->data, f);
    }
  }

  // The footnote number ("4") is the note's own, which the document numbers itself.
  void special(std::string_view data, const doc::CharFormat& f) {
    if (const auto c = ace_char(data)) b_.push(char_text(*c), f);
    else if (xml::trim(data) != "4") im_.unread_special(data);
  }

  // The id is drawn from one counter for the whole import as the anchor is met, so that the
  // anchors of notes are told apart too and ids follow the text.
  void anchor(const xml::El& e, const doc::CharFormat& f) {
    const std::string self(e.get("Self").value_or(""));
    // Tested before anything is stored, so an anchor left out has no id, no list entry and no
    // mark.
    if (im_.anchor_counter >= k_anchor_ids) {
      im_.warn("anchor ids", fmt::format("{}: the text anchor {} was left out: the package holds more than {} anchors",
                                         label_, self, k_anchor_ids));
      return;
    }
    const std::uint64_t aid = ++im_.anchor_counter;
    // When a Self occurs twice, the later anchor replaces the earlier as the destination, though
    // both keep their marks.
    im_.text_destinations.insert_or_assign(self, aid);
    b_.anchors.emplace_back(self, e.get("Name").value_or("Anchor"));
    // Grows together with the builder's anchors, as assemble pairs the two lists by index.
    anchor_ids_.push_back(aid);
    b_.push(doc::mark_bytes(doc::MarkKind::anchor), f);
  }

  void footnote(const xml::El& e, const doc::CharFormat& f) {
    // A note deeper than the document holds would refuse the whole document.
    if (im_.note_depth >= doc::limits::k_max_note_depth) {
      im_.warn("deep note", fmt::format("{}: a footnote nested more than {} notes deep was left out", label_,
                                        doc::limits::k_max_note_depth));
      return;
    }
    // The depth lives in the importer because each nested note has its own Walk. It is raised only
    // around the inner run, so notes side by side do not add up, and it bounds the recursion that
    // notes cause.
    ++im_.note_depth;
    Read note = Walk(im_, fmt::format("{}, footnote {}", label_, b_.notes.size() + 1), doc::ParaFormat{})
                    .run(doc::StoryId{0}, e);
    --im_.note_depth;
    const std::string& separator = im_.footnote_options.separator;
    // The separator comes from the document's footnote options, so one copy at the start of the
    // note's text is removed; a note that starts otherwise is left as it is.
    if (!separator.empty() && note.story.text().starts_with(separator)) note.story.delete_range(0, separator.size());
    for (Source& s : note.sources) {
      // The note is not in the list yet, so the list's size is the index it will get. Each level
      // puts its step in front: a source in note 2 of note 0 first gets the path 2, then 0, 2.
      s.path.insert(s.path.begin(), Importer::XrefStep{b_.notes.size(), std::nullopt, 0, 0});
      nested_.push_back(std::move(s));
    }
    b_.notes.push_back(std::move(note.story));
    // The mark takes the format of the surrounding text except for the position attribute, which
    // is cleared.
    doc::CharFormat mark = f;
    mark.over.clear(doc::CharAttr::position);
    b_.push(doc::mark_bytes(doc::MarkKind::footnote), mark);
  }

  // Reads the page item, gathers its anchoring settings and turns them into one of three
  // positions: custom, above the line or inline. An item that cannot be read leaves neither an
  // object nor a mark.
  void anchored(const xml::El& e, const doc::CharFormat& f) {
    // 1.
    auto item = im_.item(e, geom::Affine::identity());
    if (!item) return;
    // 2.
    std::vector<const xml::El*> sources;
    if (const xml::El* own = e.find("AnchoredObjectSetting")) sources.push_back(own);
    for (const xml::El* style : im_.object_style_chain(e))
      if (const xml::El* s = style->find("AnchoredObjectSetting")) sources.push_back(s);
    const auto setting = [&](std::string_view name, std::string_view fallback) -> std::string_view {
      for (const xml::El* s : sources)
        if (const auto v = s->get(name)) return *v;
      return fallback;
    };
    const auto number = [&](std::string_view name) { return number_of(setting(name, "")); };
    // 3.
    doc::AnchorPosition position;
    const std::string_view placed = setting("AnchoredPosition", "InlinePosition");
    if (placed == "Anchored") {
      doc::AnchorPosition::Custom c;
      c.object_point = names::anchor_in(setting("AnchorPoint", "BottomRightAnchor"));
      const std::string_view h = setting("HorizontalAlignment", "LeftAlign");
      const std::string_view v = setting("VerticalAlignment", "BottomAlign");
      const int horizontal = h == "CenterAlign" ? 1 : h == "RightAlign" ? 2 : 0;
      const int vertical = v == "CenterAlign" ? 3 : v == "BottomAlign" ? 6 : 0;
      // The nine points are numbered row by row from the top left: CenterAlign with BottomAlign is
      // 1 + 6 = 7, and the defaults give 0 + 6 = 6.
      c.ref_point = static_cast<std::uint8_t>(horizontal + vertical);
      c.x_relative = names::anchor_rel_in(setting("HorizontalReferencePoint", "TextFrame"));
      c.y_relative = names::anchor_rel_in(setting("VerticalReferencePoint", "LineBaseline"));
      const double x = number("AnchorXoffset");
      // The sign turns for left alignment only: an AnchorXoffset of 10 becomes -10 there and stays
      // 10 when centred or right-aligned.
      c.x_offset = horizontal == 0 ? -x : x;
      c.y_offset = number("AnchorYoffset");
      c.keep_within_column = setting("PinPosition", "true") == "true";
      c.spine_relative = setting("SpineRelative", "") == "true";
      position.kind = c;
    } else if (placed == "AboveLine") {
      doc::AnchorPosition::AboveLine a;
      const std::string_view h = setting("HorizontalAlignment", "LeftAlign");
      a.align = h == "RightAlign" ? doc::AnchorAlign::right : h == "CenterAlign" ? doc::AnchorAlign::center : doc::AnchorAlign::left;
      a.space_before = number("AnchorSpaceAbove");
      // AnchorYoffset changes its role with the position: the space after an object above the
      // line, but the vertical offset of a custom or inline one.
      a.space_after = number("AnchorYoffset");
      position.kind = a;
    } else {
      position.kind = doc::AnchorPosition::Inline{number("AnchorYoffset")};
    }
    // 4.
    b_.anchored.push_back(doc::AnchoredObject::make(std::move(*item), std::move(position)));
    b_.push(doc::mark_bytes(doc::MarkKind::object), f);
  }

  // Turns the builder into a story. Text, paragraphs and runs go first because the table keys are
  // set on the finished paragraphs; the side lists follow in the order their marks were met, and
  // the repairs and the check come last, when all of it is in place.
  Read assemble(doc::StoryId id, const xml::El& element) {
    // 3.
    if (b_.runs.empty()) b_.runs.push_back({0, current_});
    Read out;
    auto parts = doc::Story::from_parts(id, std::move(b_.text), std::move(b_.paras), std::move(b_.runs));
    // Parts that do not fit together give an empty story, and its cross-reference sources go with
    // it, since there would be no entry for them to point to.
    if (!parts) {
      im_.warn("story check", fmt::format("{}: {}; it was left empty", label_, parts.error()));
      out.story = doc::Story::empty(id);
      return out;
    }
    doc::Story& s = *parts;
    // 4.
    for (auto& [para, table] : b_.tables) {
      if (para >= s.para_count()) continue;
      // The key is read before the table is moved away. It goes both into the paragraph's format
      // and into the table map, and the two must agree.
      const std::uint64_t key = table.id;
      doc::ParaFormat format = s.para_format(para);
      format.table = key;
      s.set_para_format(para, std::move(format));
      s.tables.insert_or_assign(key, base::Shared<doc::Table>(std::move(table)));
    }
    // 5.
    std::uint64_t n = 0;
    // Notes are numbered from 1 in the order of the text.
    for (doc::Story& note : b_.notes) s.notes.emplace_back(doc::Footnote{++n, std::move(note)});
    // 6.
    for (std::size_t i = 0; i < b_.anchors.size(); ++i)
      s.anchors.emplace_back(doc::TextAnchor{anchor_ids_[i], std::move(b_.anchors[i].second)});
    // 7.
    for (std::size_t i = 0; i < b_.xref_sources.size(); ++i) {
      auto& [self, applied] = b_.xref_sources[i];
      const auto format = im_.xref_format_refs.find(applied);
      s.xrefs.emplace_back(doc::CrossRef{0, format != im_.xref_format_refs.end() ? format->second
                                                                                 : std::string("Full Paragraph & Page Number")});
      // The index ties the source to the entry just added to the story's xrefs, so it must be i in
      // both.
      out.sources.push_back({std::move(self), {}, i});
    }
    for (Source& nested : nested_) out.sources.push_back(std::move(nested));
    // 8.
    for (doc::IndexRef& ref : b_.index_refs) s.index_refs.emplace_back(std::move(ref));
    for (doc::AnchoredObject& object : b_.anchored) s.objects.emplace_back(std::move(object));
    // 9.
    if (const xml::El* prefs = element.find("StoryPreference")) {
      s.optical_margin.on = prefs->get("OpticalMarginAlignment") == "true";
      if (const auto size = prefs->get("OpticalMarginSize")) {
        const auto v = xml::read_number(xml::trim(*size));
        // An unreadable size, or one that clamp_size refuses, becomes 12.
        s.optical_margin.size = v ? doc::OpticalMargin::clamp_size(*v).value_or(12.0) : 12.0;
      }
      if (prefs->get("StoryDirection") == "RightToLeftDirection") s.direction = doc::TextDirection::right_to_left;
      s.vertical = prefs->get("StoryOrientation") == "Vertical";
    }
    // 10., 11.
    s.fix_notes();
    s.fix_marks();
    out.story = checked_story(std::move(s), label_, im_.warnings);
    return out;
  }

  Importer& im_;
  std::string label_;
  StoryBuilder b_;
  // The bytes charged to the budget so far for this story. It only grows, so just the difference
  // is taken on each call.
  std::uint64_t counted_ = 0;

  /// Takes what the story grew by (or is about to) from the import's memory budget; false once it
  /// is spent. A paragraph's style name past the string's own room is a block of the heap beside it.
  [[nodiscard]] bool counted() {
    if (im_.memory == nullptr) return true;
    // Each paragraph is looked at once, from where the last call stopped, which keeps the cost
    // down in a story of many paragraphs.
    for (; paras_seen_ < b_.paras.size(); ++paras_seen_) {
      const std::string& style = b_.paras[paras_seen_].style;
      if (style.capacity() > std::string().capacity()) para_heap_ += style.capacity() + 1 + k_block_overhead;
    }
    // A full list doubles at its next entry: taken before, so that it never grows past the budget.
    const auto room = [](const auto& list) {
      // A list holding 8 of 8 entries counts as 16, one with 5 of 8 as 8, and an empty list
      // without room as 1.
      return list.size() == list.capacity() ? std::max<std::size_t>(1, 2 * list.capacity()) : list.capacity();
    };
    const std::uint64_t now = b_.text.capacity() + room(b_.paras) * sizeof(doc::ParaFormat) + para_heap_ +
                              room(b_.runs) * sizeof(doc::CharRun);
    if (now > counted_) {
      const bool ok = im_.memory->take(now - counted_);
      counted_ = now;
      if (!ok) return false;
    }
    // While a list doubles, its old entries are still held beside the new ones.
    if (b_.paras.size() == b_.paras.capacity()) {
      base::BudgetHold moving(im_.memory);
      if (!moving.take(b_.paras.capacity() * sizeof(doc::ParaFormat))) return false;
    }
    // Cell stories, notes and text copies draw on the same budget, so it may be spent even when
    // this story did not grow.
    return !im_.memory->spent();
  }
  static constexpr std::uint64_t k_block_overhead = 16;
  std::size_t paras_seen_ = 0;
  std::uint64_t para_heap_ = 0;
  doc::CharFormat current_;
  // Sources found inside notes and table cells, with paths that already start from this story.
  std::vector<Source> nested_;
  std::vector<std::uint64_t> anchor_ids_;
};

}  // namespace

// The whole trimmed text must match, so a value such as 07 is not recognised and the caller
// decides what to do with it.
std::optional<char32_t> ace_char(std::string_view data) {
  const std::string_view d = xml::trim(data);
  if (d == "7") return doc::k_indent_to_here;
  if (d == "8") return doc::k_right_indent_tab;
  if (d == "18") return doc::k_page_number;
  if (d == "19") return doc::k_section_marker;
  return std::nullopt;
}

// Falls back in two steps, each with a report entry: first without tables, then as bare text. A
// story that passes its check is returned unchanged.
doc::Story checked_story(doc::Story story, std::string_view label, Report& report) {
  auto fault = story.check();
  if (!fault) return story;
  report.add("story check", fmt::format("{}: {}; its tables were left out", label, *fault));
  story.tables.clear();
  // Clearing the table map is not enough, as paragraphs would still hold keys to tables that are
  // gone.
  for (std::size_t i = 0; i < story.para_count(); ++i)
    if (story.para_format(i).table) {
      doc::ParaFormat format = story.para_format(i);
      format.table.reset();
      story.set_para_format(i, std::move(format));
    }
  fault = story.check();
  if (!fault) return story;
  report.add("story check", fmt::format("{}: {}; it was kept as plain text", label, *fault));
  // Line feeds survive, so the paragraphs stay apart, but formats, notes, anchors and objects are
  // dropped along with their marks. Only the id and the story-wide settings are carried over.
  doc::Story plain = doc::Story::with_text(story.id, plain_text(story.text()), doc::ParaFormat{});
  plain.direction = story.direction;
  plain.vertical = story.vertical;
  plain.optical_margin = story.optical_margin;
  return plain;
}

// Walks the story and then files its cross-reference sources. Id 0 marks a story inside a cell,
// which has no id by which its sources could be found, so they wait in cell_sources for the walk
// that reads the table.
doc::Story Importer::story_with_para(doc::StoryId id, const xml::El& e, const doc::ParaFormat& first) {
  const std::string label =
      e.get("Self") ? fmt::format("story {}", *e.get("Self")) : fmt::format("story {}", id.value);
  Read read = Walk(*this, label, first).run(id, e);
  report_char_ranges(label);
  for (Source& s : read.sources) {
    // A cell's story (id 0) hands its sources to the table reading it.
    if (id == doc::StoryId{0}) cell_sources.emplace_back(std::move(s.self), XrefSource{id, s.index, std::move(s.path)});
    else xref_sources.insert_or_assign(std::move(s.self), XrefSource{id, s.index, std::move(s.path)});
  }
  return std::move(read.story);
}

// Links a frame to its story and notes its neighbours by their names in the package. The frame
// returned has only its story set.
doc::TextFrame Importer::text_frame_of(const xml::El& e, doc::ItemId id) {
  const std::string parent(e.get("ParentStory").value_or("n"));
  doc::StoryId story;
  if (const auto found = story_refs.find(parent); found != story_refs.end()) story = found->second;
  else {
    // A frame whose parent story is not known gets an empty story of its own, so it still has a
    // valid one to refer to. It is filed under a made-up key, #orphan42 for id 42, and not under
    // the parent's name, so two such frames do not share a story.
    story = doc::StoryId{next_id()};
    stories.insert_or_assign(story, doc::Story::empty(story));
    story_refs.insert_or_assign(fmt::format("#orphan{}", story.value), story);
  }
  frame_threads.push_back({id, parent, std::string(e.get("PreviousTextFrame").value_or("n")),
                           std::string(e.get("NextTextFrame").value_or("n"))});
  frame_stories.insert_or_assign(id, story);
  doc::TextFrame frame;
  frame.story = story;
  return frame;
}

}  // namespace vt::idml::import
