#include "textimport/word/body.h"

#include <limits>
#include <utility>

#include <fmt/format.h>

#include "base/fault.h"
#include "doc/lists.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "doc/table_grid.h"
#include "textimport/marks.h"

namespace vt::textimport::word {

namespace {

using ooxml::Ctx;
using ooxml::El;

constexpr std::string_view k_images =
    "Images and drawings in the Word file were not imported (place them separately).";

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

void append(StoryBuilder& story, std::string_view text, const doc::CharFormat& format) {
  story.append(text, format);
}

void footnote(Ctx& ctx, El ref, StoryBuilder& story) {
  const std::string id(ref.attr("id").value_or(""));
  const bool used = !id.empty() && ctx.used_notes.contains(id);
  const bool with_text = !used && ctx.notes_size < k_notes_budget;
  if (with_text && (id.empty() || !ctx.footnotes.contains(id))) return;
  if (ctx.notes_made >= k_max_notes) {
    ctx.warn(fmt::format("The Word file has more than {} footnotes: the rest were left out.", k_max_notes));
    return;
  }
  if (!with_text && ctx.empty_notes >= k_max_empty_notes) {
    ctx.warn(fmt::format("The Word file refers more than {} times to footnotes already imported or past {} MB of "
                         "footnote text: the rest of those references were left out.",
                         k_max_empty_notes, k_notes_budget >> 20));
    return;
  }
  ++ctx.notes_made;
  if (with_text) {
    const auto found = ctx.footnotes.find(id);
    // The program counts a footnote's lists afresh; Word's own counters run on.
    doc::ListCounter body_counter = std::move(ctx.list_counter);
    ctx.list_counter = {};
    StoryBuilder text;
    blocks(ctx, found->second, text, false);
    doc::Story note = std::move(text).finish();
    ctx.list_counter = std::move(body_counter);
    ctx.notes_size = saturating_add(ctx.notes_size, note_bytes(note, k_note_depth));
    ctx.used_notes.insert(id);
    story.add_note(std::move(note));
    return;
  }
  ++ctx.empty_notes;
  story.add_note(doc::Story::empty(doc::StoryId{0}));
  if (used)
    ctx.warn(fmt::format(
        "Footnote {} is referenced more than once in the Word file: the text is kept at its first reference.",
        id));
  else
    ctx.warn(fmt::format("The Word file's footnotes are longer than {} MB: the rest were imported empty.",
                         k_notes_budget >> 20));
}

void run(Ctx& ctx, El r, StoryBuilder& story, bool notes) {
  const std::optional<El> rpr = r.child("rPr");
  doc::CharFormat format;
  if (rpr)
    if (const auto id = rpr->val("rStyle"))
      if (const auto named = ctx.char_style_names.find(*id); named != ctx.char_style_names.end())
        format.style = named->second;
  format.over = ooxml::run_attrs(rpr);
  std::string text;
  r.els([&](El child) {
    const std::string_view name = child.name();
    if (name == "t") {
      text.clear();
      child.text(text);
      append(story, strip_story_marks(text), format);
    } else if (name == "br") {
      const std::string_view type = child.attr("type").value_or("");
      append(story, type == "page" ? "\uE004" : type == "column" ? "\uE002" : "\u2028", format);
    } else if (name == "cr") {
      append(story, "\u2028", format);
    } else if (name == "tab") {
      append(story, "\t", format);
    } else if (name == "softHyphen") {
      append(story, "\u00AD", format);
    } else if (name == "noBreakHyphen") {
      append(story, "\u2011", format);
    } else if (name == "drawing" || name == "object" || name == "pict") {
      ctx.warn(std::string(k_images));
    } else if (name == "footnoteReference") {
      if (notes) footnote(ctx, child, story);
    } else if (name == "endnoteReference") {
      ctx.warn("Endnotes were not imported.");
    }
  });
}

/// The table's cell texts, cut to what a table holds with a warning for each cut.
std::vector<std::vector<std::string>> cut_to_limits(Ctx& ctx, std::vector<std::vector<std::string>> rows) {
  std::size_t widest = 1;
  for (const auto& row : rows) widest = std::max(widest, row.size());
  const std::size_t columns = std::min(widest, doc::k_max_table_columns);
  const std::size_t kept = std::min({rows.size(), doc::k_max_table_rows, doc::k_max_table_cells / columns});
  if (widest > columns) {
    ctx.warn(fmt::format("Only the first {} columns of a table were placed.", columns));
    for (auto& row : rows)
      if (row.size() > columns) row.resize(columns);
  }
  if (rows.size() > kept) {
    ctx.warn(fmt::format("Only the first {} rows of a table were placed.", kept));
    rows.resize(kept);
  }
  return rows;
}

void table(Ctx& ctx, El tbl, StoryBuilder& story, bool& separated) {
  std::vector<std::vector<std::string>> rows;
  tbl.els([&](El tr) {
    if (tr.name() != "tr") return;
    std::vector<std::string>& row = rows.emplace_back();
    tr.els([&](El tc) {
      if (tc.name() != "tc") return;
      std::vector<std::string> texts;
      cell_paras(ctx, tc, texts);
      std::string joined;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += texts[i];
      }
      row.push_back(std::move(joined));
    });
  });
  if (!rows.empty()) {
    ++ctx.table_count;
    doc::ParaFormat mark;
    mark.style = ctx.default_style;
    story.add_table(ctx.table_count, cut_to_limits(ctx, std::move(rows)), std::move(mark));
  }
  separated = story.ends_with_line_feed();
}

void paragraph(Ctx& ctx, El p, StoryBuilder& story, bool notes, bool& separated) {
  // 1.
  if (!separated) story.end_paragraph();
  separated = false;
  const std::size_t index = story.para_count() - 1;
  // 2.
  const std::optional<El> ppr = p.child("pPr");
  const std::optional<std::string_view> style_id = ppr ? ppr->val("pStyle") : std::nullopt;
  std::string style = ctx.default_style;
  if (style_id)
    if (const auto named = ctx.para_style_names.find(*style_id); named != ctx.para_style_names.end())
      style = named->second;
  // 3.
  doc::ParaAttrs attrs = ooxml::para_attrs(ppr);
  // 4.
  std::optional<ooxml::ListPara> list;
  if (ppr) {
    const std::optional<El> numpr = ppr->child("numPr");
    const ooxml::StyleList* by_style = nullptr;
    if (style_id)
      if (const auto found = ctx.lists_by_style.find(*style_id); found != ctx.lists_by_style.end())
        by_style = &found->second;
    std::optional<std::string> num;
    if (numpr)
      if (const auto v = numpr->val("numId")) num = std::string(*v);
    if (!num && by_style) num = by_style->num_id;
    std::optional<std::string> level_text;
    if (numpr)
      if (const auto v = numpr->val("ilvl")) level_text = std::string(*v);
    if (!level_text && by_style) level_text = by_style->level;
    const std::optional<std::uint32_t> level =
        level_text ? ooxml::parse_unsigned(*level_text) : std::optional<std::uint32_t>(0);
    if (num && level) list = ctx.numbering.next(ooxml::trimmed(*num), *level);
    if (list) {
      doc::ParaAttrs merged = list->list_attrs;
      merged.merge(attrs);
      attrs = std::move(merged);
    }
  }
  // 5.
  doc::ParaFormat& format = story.para(index);
  format.style = std::move(style);
  format.para = std::move(attrs);
  // 6.
  const std::size_t before = story.len();
  inline_content(ctx, p, story, notes);
  // 7.
  const StartAt at = start_at(ctx, list, story.len() == before);
  doc::ParaFormat& after = story.para(index);
  if (at.restart) after.para.set_start_at(at.start);
  if (at.label) after.para.set_number_expression(*at.label);
}

void blocks_with(Ctx& ctx, El el, StoryBuilder& story, bool notes, bool& separated) {
  el.els([&](El child) {
    const std::string_view name = child.name();
    if (name == "p") {
      paragraph(ctx, child, story, notes, separated);
    } else if (name == "tbl") {
      table(ctx, child, story, separated);
    } else if (name == "sdt") {
      if (const auto content = child.child("sdtContent")) blocks_with(ctx, *content, story, notes, separated);
    }
  });
}

}  // namespace

StoryBuilder::StoryBuilder() : runs_{doc::CharRun{0, doc::CharFormat{}}}, paras_(1) {}

void StoryBuilder::append(std::string_view text, const doc::CharFormat& format) {
  if (text.empty()) return;
  if (text_.empty()) runs_.clear();
  text_.append(text);
  if (!runs_.empty() && runs_.back().format == format)
    runs_.back().len += text.size();
  else
    runs_.push_back(doc::CharRun{text.size(), format});
}

void StoryBuilder::append_in_last_format(std::string_view bytes) {
  text_.append(bytes);
  runs_.back().len += bytes.size();
}

void StoryBuilder::end_paragraph() {
  append_in_last_format("\n");
  paras_.push_back(paras_.back());
}

void StoryBuilder::add_note(doc::Story text) {
  append_in_last_format(doc::mark_bytes(doc::MarkKind::footnote));
  notes_.push_back(std::move(text));
}

void StoryBuilder::add_table(std::uint64_t id, std::vector<std::vector<std::string>> rows, doc::ParaFormat mark) {
  if (!text_.empty() && text_.back() != '\n') end_paragraph();
  // The paragraph after the mark takes the format the mark's paragraph had before the table; the
  // mark's own is the table's, never a list item's it happened to follow.
  doc::ParaFormat before = std::exchange(paras_.back(), std::move(mark));
  append_in_last_format(doc::mark_bytes(doc::MarkKind::table));
  end_paragraph();
  paras_.back() = std::move(before);
  paras_[paras_.size() - 2].table = id;
  tables_.push_back({id, std::move(rows)});
}

doc::Story StoryBuilder::finish() && {
  auto made = doc::Story::from_parts(doc::StoryId{0}, std::move(text_), std::move(paras_), std::move(runs_));
  VT_CHECK(made.has_value(), "the Word reader builds a consistent story");
  doc::Story story = std::move(*made);
  std::uint64_t id = 0;
  for (doc::Story& note : notes_) story.notes.emplace_back(doc::Footnote{++id, std::move(note)});
  for (TableTexts& t : tables_) {
    story.tables.insert_or_assign(
        t.id, base::Shared<doc::Table>(doc::Table::from_strings(t.id, t.rows, doc::ParaFormat{}, doc::CharFormat{},
                                                                k_table_width)));
    t.rows = {};
  }
  return story;
}

void blocks(Ctx& ctx, El el, StoryBuilder& story, bool notes) {
  bool separated = story.is_empty();
  blocks_with(ctx, el, story, notes, separated);
}

void inline_content(Ctx& ctx, El el, StoryBuilder& story, bool notes) {
  el.els([&](El child) {
    const std::string_view name = child.name();
    if (name == "r") {
      run(ctx, child, story, notes);
    } else if (name == "ins" || name == "moveTo" || name == "smartTag" || name == "hyperlink" ||
               name == "fldSimple" || name == "customXml") {
      inline_content(ctx, child, story, notes);
    } else if (name == "sdt") {
      if (const auto content = child.child("sdtContent")) inline_content(ctx, *content, story, notes);
    }
  });
}

void cell_paras(Ctx& ctx, El cell, std::vector<std::string>& texts) {
  // Iterative, so tables in cells in footnotes cost no stack of their own.
  struct Open {
    El el;
    std::size_t next = 0;
  };
  std::vector<Open> stack{{cell}};
  while (!stack.empty()) {
    Open& top = stack.back();
    if (top.next >= top.el.child_count()) {
      stack.pop_back();
      continue;
    }
    const ooxml::Node node = top.el.child_at(top.next++);
    if (!node.is_element()) continue;
    const El child = node.element();
    const std::string_view name = child.name();
    if (name == "p") {
      StoryBuilder scratch;
      inline_content(ctx, child, scratch, false);
      std::string text = scratch.text();
      for (const std::string_view brk : {std::string_view("\uE002"), std::string_view("\uE004")})
        for (std::size_t at = text.find(brk); at != std::string::npos; at = text.find(brk, at + 1))
          text.replace(at, brk.size(), "\n");
      texts.push_back(std::move(text));
    } else if (name == "sdt") {
      if (const auto content = child.child("sdtContent")) stack.push_back({*content});
    } else if (name == "tbl") {
      ctx.warn("A table inside a table cell was imported as its text only.");
      stack.push_back({child});
    } else if (name == "tr" || name == "tc") {
      // Rows and cells of a table met inside a cell: their paragraphs in order.
      stack.push_back({child});
    }
  }
}

StartAt start_at(Ctx& ctx, const std::optional<ooxml::ListPara>& list, bool empty) {
  // 1.
  if (!list) {
    ctx.list_counter = {};
    return {};
  }
  // 3.
  const doc::ListType* type = list->list_attrs.get<doc::ParaAttr::list_type>();
  if (!type || *type != doc::ListType::numbers || empty) return {};
  // 2.
  const std::uint32_t target = list->value == 0 ? 1 : list->value;
  doc::ParaProps props;
  props.apply(list->list_attrs);
  doc::ListCounter advanced = ctx.list_counter;
  StartAt out;
  if (advanced.advance(props) != target) {
    advanced = ctx.list_counter;
    props.start_at = target;
    (void)advanced.advance(props);
    out.restart = true;
    out.start = target;
  }
  for (const auto& [level, shown] : list->refs) {
    doc::ParaProps probe;
    probe.number_expression = "^" + std::to_string(level);
    if (probe.number_label_in(advanced.labels) != shown) {
      out.label = list->label;
      break;
    }
  }
  ctx.list_counter = std::move(advanced);
  return out;
}

std::uint64_t note_bytes(const doc::Story& story, std::size_t depth) {
  std::uint64_t total = story.len();
  if (depth == 0) return total;
  for (const auto& [key, t] : story.tables)
    for (std::size_t i = 0; i < t->cells.size(); ++i)
      total = saturating_add(total, note_bytes(t->cells[i].text, depth - 1));
  return total;
}

}  // namespace vt::textimport::word
