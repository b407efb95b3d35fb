#include <algorithm>
#include <string>

#include "base/fault.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "doc/anchored_items_internal.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/note_starts.h"
#include "doc/notes_internal.h"

namespace vt::doc {

using namespace notes_detail;

std::string EndnoteOptions::label(std::uint32_t number) const { return prefix + format_number(style, number) + suffix; }

// [SECTION] Endnote order and numbers

std::vector<const Story*> Document::endnote_order() const {
  std::vector<const Story*> out;
  for (const auto& [key, s] : ordered_stories(*this, [](const StoryOrderKey&, const Story& s) {
         return !s.endnotes.empty();
       }))
    out.push_back(s);
  return out;
}

std::uint32_t Document::endnote_start(StoryId id) const {
  std::uint32_t n = endnote_options->start_at;
  for (const Story* s : endnote_order()) {
    if (s->id == id) break;
    n = add_count(n, s->endnotes.size());
  }
  return n;
}

NoteStarts endnote_starts(const Document& d) {
  NoteStarts out;
  std::uint32_t n = d.endnote_options->start_at;
  for (const auto& [key, s] :
       ordered_stories(d, [](const StoryOrderKey&, const Story& s) { return !s.endnotes.empty(); })) {
    out.starts.emplace_back(key.story, n);
    n = add_count(n, s->endnotes.size());
  }
  std::sort(out.starts.begin(), out.starts.end());
  return out;
}

// [SECTION] The endnote story

namespace {

// The endnote story lists each note's text on one line. Marks bound to records (tables, notes,
// anchors, references, anchored objects, editorial notes) stay behind: their records cannot come
// along, and copied marks would give the endnote story placeholder notes of its own that then
// join the numbering. Breaks, special characters and variables come along.
std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto d = base::utf8::decode(text, i);
    if (!mark_kind_of(d.code_point)) out.append(text.substr(i, d.length));
    i += d.length;
  }
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

// The parts of the endnote story built by appending, each part as an insertion at the end would
// leave it: new paragraphs take the last paragraph's format and a line feed the last byte's format.
// Built once and handed to the story whole, so the cost is linear in the endnotes' text.
struct EndnoteParts {
  std::string text;
  std::vector<ParaFormat> paras;
  std::vector<CharRun> runs;

  void append(std::string_view bytes, const CharFormat& format) {
    if (bytes.empty()) return;
    const std::string clean = base::utf8::is_valid(bytes) ? std::string(bytes) : base::utf8::sanitize(bytes);
    paras.insert(paras.end(), static_cast<std::size_t>(std::count(clean.begin(), clean.end(), '\n')), paras.back());
    text += clean;
    if (!runs.empty() && runs.back().format == format) runs.back().len += clean.size();
    else runs.push_back(CharRun{clean.size(), format});
  }
};

}  // namespace

Story Document::endnote_text(StoryId id) const {
  const EndnoteOptions& o = *endnote_options;
  // 1. The heading.
  ParaFormat heading;
  heading.style = o.heading_style;
  EndnoteParts out;
  out.paras.push_back(std::move(heading));
  out.append(clean_outside_text(o.heading), no_format());
  ParaFormat para;
  para.style = o.para_style;
  // 2, 3. One paragraph per endnote.
  std::uint32_t n = o.start_at;
  for (const Story* s : endnote_order()) {
    for (const auto& note : s->endnotes) {
      if (!out.text.empty() || !o.heading.empty()) out.append("\n", out.runs.back().format);
      out.paras.back() = para;
      out.append(clean_outside_text(o.label(n) + o.separator), no_format());
      // Each run of the note's text, read through the note's own story, which keeps its runs within
      // its text: nothing here indexes bytes the runs name.
      const Story& text = note->text;
      std::size_t at = 0;
      for (const CharRun& run : text.runs()) {
        const std::size_t end = at + run.len;
        out.append(one_line(text.slice(at, end)), run.format);
        at = end;
      }
      n = add_count(n, 1);
    }
  }
  if (out.runs.empty()) out.runs.push_back(CharRun{0, no_format()});
  auto story = Story::from_parts(id, std::move(out.text), std::move(out.paras), std::move(out.runs));
  VT_CHECK(story.has_value(), "the endnote story's parts disagree");
  return std::move(*story);
}

void Document::sync_endnote_story() {
  // 1, 2.
  if (!endnote_story) return;
  const Story* old = story(*endnote_story);
  if (old == nullptr) {
    endnote_story.reset();
    return;
  }
  // 3, 4. Unchanged content leaves the document as it is, so unrelated edits make no revision.
  Story fresh = endnote_text(*endnote_story);
  if (old->text() == fresh.text() && old->para_formats() == fresh.para_formats() && old->runs() == fresh.runs()) return;
  // 5.
  Story& s = *story_mut(*endnote_story);
  fresh.frames = std::move(s.frames);
  fresh.rev = base::saturating_add(s.rev, std::uint64_t{1});
  anchored_detail::FrameList dropped;
  anchored_detail::anchored_frames(s, dropped);
  s = std::move(fresh);
  // None is listed, so a frame whose story is gone is passed over rather than refused.
  const auto failed = anchored_detail::leave_threads(*this, std::move(dropped), 0);
  VT_CHECK(!failed, "frames of the rebuilt endnote story left their threads");
}

}  // namespace vt::doc
