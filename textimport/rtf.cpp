/*
 * Turns RTF bytes into a story with footnotes and warnings in one forward pass. `import` checks
 * the signature and hands the bytes to `Reader`, whose `step` sends each byte to the group, escape
 * or text handling. Decoded characters gather in `pending_`, which is text in the format
 * `current_` for the builder that `target()` picks, so a change of format or builder needs a
 * `flush` first. A stack of `State` holds the open groups' formatting, and `current_` is made from
 * its top. At the end `run` closes an open note, trims the last line feed and gives page and
 * column breaks their paragraph ends.
 */
#include "textimport/rtf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/cp1252.h"
#include "base/fault.h"
#include "base/utf8.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "doc/tab_stops.h"
#include "textimport/import.h"
#include "textimport/marks.h"

namespace vt::textimport::rtf {

namespace {

using base::cp1252;

// A word found here marks its group as skipped, nested groups included, since they copy the state.
// A field's instruction is listed but its result is not, so the text a field shows is still read.
constexpr std::array<std::string_view, 18> k_skipped = {
    "fonttbl",   "colortbl",          "stylesheet", "info",     "pict",       "header",
    "footer",    "listtable",         "listoverridetable",      "rsidtbl",    "generator",
    "themedata", "colorschememapping", "latentstyles",          "datastore",  "xmlnstbl",
    "fldinst",   "object"};

// A list label is drawn in a symbol font, which files name by the font's own code (a byte, or
// U+F000 plus it). Outside the font those are a middle dot or private characters; the label means
// the bullet the font draws there.
char32_t label_char(char32_t c) {
  struct Glyph {
    char32_t code;
    char32_t unicode;
  };
  static constexpr std::array<Glyph, 6> k_bullets = {
      Glyph{0x00B7, 0x2022},  // Symbol's bullet, read as Windows-1252
      Glyph{0xF0B7, 0x2022},  // Symbol's bullet
      Glyph{0xF0A7, 0x25AA},  // Wingdings' small square
      Glyph{0xF0D8, 0x27A2},  // Wingdings' arrowhead
      Glyph{0xF076, 0x2756},  // Wingdings' diamond of diamonds
      Glyph{0xF06E, 0x25A0},  // Wingdings' square
  };
  for (const Glyph& g : k_bullets)
    if (g.code == c) return g.unicode;
  // Any other symbol-font character stands for some bullet.
  if (c >= 0xF020 && c <= 0xF0FF) return 0x2022;
  // The digits and punctuation of a numbered label come through unchanged: "1." stays "1.".
  return c;
}

using base::ascii_digit;
using base::ascii_hex_value;
using base::ascii_letter;
bool is_space(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The story's text and runs, appended to at the end only.
struct Builder {
  std::string text;
  // The lengths count bytes and add up to `text.size()`. `append` merges neighbours of equal
  // format, and no run is empty until `finish` has to add one to a story without text.
  std::vector<doc::CharRun> runs;

  void append(std::string_view s, const doc::CharFormat& format) {
    if (s.empty()) return;
    if (!runs.empty() && runs.back().format == format)
      runs.back().len += s.size();
    else
      runs.push_back(doc::CharRun{s.size(), format});
    text.append(s);
  }

  // A "\par" ends a paragraph, while line feeds in a story separate them, so the last one would
  // leave an extra empty paragraph: "A\nB\n" makes three, "A\nB" two.
  void drop_final_line_feed() {
    if (text.empty() || text.back() != '\n') return;
    text.pop_back();
    if (--runs.back().len == 0) runs.pop_back();
  }

  // A line feed after each break no line feed follows, in the break's run; the breaks are the ones
  // the reader inserted, the file's own having been dropped.
  void end_paragraphs_at_breaks() {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (doc::CharRun& run : runs) {
      // `at` and `end` index the old text, so the end is fixed before `run.len` grows with the
      // inserted line feeds.
      const std::size_t end = at + run.len;
      for (; at < end; ++at) {
        out.push_back(text[at]);
        // 0xEE leads the UTF-8 forms of U+E000 to U+EFFF, three bytes each, so only those are
        // decoded; the bound keeps the whole sequence inside the run.
        if (at + 3 <= end && static_cast<unsigned char>(text[at]) == 0xEE) {
          const auto d = base::utf8::decode(text, at);
          if (doc::is_break_char(d.code_point)) {
            out.append(text, at + 1, 2);
            at += 2;
            if (at + 1 >= text.size() || text[at + 1] != '\n') {
              out.push_back('\n');
              ++run.len;
            }
          }
        }
      }
    }
    text = std::move(out);
  }

  [[nodiscard]] doc::Story finish() && {
    if (runs.empty()) runs.push_back(doc::CharRun{0, doc::CharFormat{}});
    const auto paras = static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1;
    auto story = doc::Story::from_parts(doc::StoryId{0}, std::move(text), std::vector<doc::ParaFormat>(paras),
                                        std::move(runs));
    VT_CHECK(story.has_value(), "the RTF reader builds a consistent story");
    return std::move(*story);
  }
};

// The footnote being read: its text, the depth of its group and the format its mark takes.
struct Note {
  Builder text;
  std::size_t depth = 0;
  doc::CharFormat format;
  bool endnote = false;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}

  Imported run() && {
    while (pos_ < in_.size()) step();
    flush();
    // A file that ends inside a note still has the note.
    if (note_) end_note();
    // The final line feed goes before the breaks get theirs. The other way round, a break at the
    // very end would lose the line feed it has to be followed by.
    out_.drop_final_line_feed();
    out_.end_paragraphs_at_breaks();
    Imported imported;
    imported.story = std::move(out_).finish();
    std::uint64_t id = 0;
    // Notes were stored in the order their marks entered the text, so the ids count from 1 in that
    // order too.
    for (doc::Story& note : notes_) imported.story.notes.emplace_back(doc::Footnote{++id, std::move(note)});
    imported.warnings = std::move(warnings_);
    return imported;
  }

 private:
  [[nodiscard]] bool skipped() const { return excess_ > 0 || stack_.back().skip; }

  Builder& target() { return note_ ? note_->text : out_; }

  // Moves the pending text to its builder in the format it was read under. It has to run before
  // `current_` or `note_` changes, or the text would land in the wrong format or the wrong story.
  void flush() {
    // A note's text starts after the space that follows the file's own note number.
    if (note_ && note_->text.text.empty()) pending_.erase(0, pending_.find_first_not_of(' '));
    target().append(pending_, current_);
    pending_.clear();
  }

  void restyle() { current_ = stack_.back().format(); }

  void add(char32_t c) {
    if (is_story_mark(c)) return;
    if (cell_ended_) {
      // Cells of a row are one paragraph, a tab between two cells.
      cell_ended_ = false;
      pending_.push_back('\t');
    }
    base::utf8::encode(label_ > 0 ? label_char(c) : c, pending_);
  }

  void new_paragraph() {
    flush();
    cell_ended_ = false;
    target().append("\n", current_);
  }

  void add_break(char32_t c) {
    // A note's text is kept on one page: its breaks are dropped.
    if (!note_) base::utf8::encode(c, pending_);
  }

  // The text before the note is flushed while `note_` is still empty, so it reaches the main
  // story. The depth is that of the group holding "\footnote", whose closing brace ends the note.
  // The format is saved because the mark is written only then, after formatting inside the note
  // may have changed `current_`.
  void start_note() {
    flush();
    note_.emplace();
    note_->depth = stack_.size();
    note_->format = current_;
  }

  // The last text goes into the note before `note_` is emptied; from then on appends reach the
  // main story, which gets the mark. An endnote returns before that, so it leaves no mark and does
  // not count towards `k_max_notes`.
  void end_note() {
    flush();
    Note note = std::move(*note_);
    note_.reset();
    if (note.endnote) {
      warn_once(warnings_, "Endnotes were not imported.");
      return;
    }
    out_.append(doc::mark_bytes(doc::MarkKind::footnote), note.format);
    note.text.drop_final_line_feed();
    notes_.push_back(std::move(note.text).finish());
  }

  void step() {
    const std::uint8_t c = in_[pos_++];
    switch (c) {
      case '{': open_group(); return;
      case '}': close_group(); return;
      case '\r':
      case '\n': return;
      case '\\': escape(); return;
      default: break;
    }
    if (fallback_ > 0) {
      --fallback_;
    } else if (!skipped()) {
      units_.reset();
      add(cp1252(c));
    }
  }

  void open_group() {
    flush();
    fallback_ = 0;
    if (label_ > 0) ++label_;
    // The first brace adds no level, since the stack starts out with the base state.
    if (!opened_) {
      opened_ = true;
      return;
    }
    // Groups past the limit are counted so that their closing braces are matched with them and do
    // not pop the groups outside.
    if (excess_ > 0 || stack_.size() >= k_max_depth) {
      ++excess_;
      warn_once(warnings_, std::string(k_depth_warning));
      return;
    }
    stack_.push_back(stack_.back());
    if (pos_ + 1 < in_.size() && in_[pos_] == '\\' && in_[pos_ + 1] == '*') stack_.back().skip = true;
  }

  // Excess groups are the innermost, so they are counted off first. The base state is never
  // popped, which keeps `stack_.back()` valid when a file has more closing braces than opening
  // ones.
  void close_group() {
    flush();
    fallback_ = 0;
    if (label_ > 0) --label_;
    if (excess_ > 0) {
      --excess_;
    } else if (stack_.size() > 1) {
      if (note_ && stack_.size() == note_->depth) end_note();
      stack_.pop_back();
    }
    restyle();
  }

  void escape() {
    if (pos_ >= in_.size()) return;
    const std::uint8_t c = in_[pos_];
    if (c == '\'') {
      ++pos_;
      int value = 0;
      int digits = 0;
      // "\'e9" gives 14 * 16 + 9 = 233, an "é" in Windows-1252. With fewer than two digits nothing
      // is added, but the escape still counts as one fallback character.
      while (digits < 2 && pos_ < in_.size() && ascii_hex_value(in_[pos_]) >= 0) {
        value = value * 16 + ascii_hex_value(in_[pos_++]);
        ++digits;
      }
      if (fallback_ > 0) {
        --fallback_;
      } else if (digits == 2 && !skipped()) {
        units_.reset();
        add(cp1252(static_cast<std::uint8_t>(value)));
      }
      return;
    }
    if (ascii_letter(c)) {
      control_word();
      return;
    }
    ++pos_;
    if (fallback_ > 0) {
      --fallback_;
      return;
    }
    if (skipped()) return;
    switch (c) {
      case '\r':
      case '\n': new_paragraph(); return;
      case '-': add(0x00AD); return;
      case '_': add(0x2011); return;
      case '~': add(0x00A0); return;
      case '\\':
      case '{':
      case '}': add(c); return;
      default: return;
    }
  }

  // Reads the letters, an optional number and one delimiting space, then acts on the word. The
  // order of the tests matters: "\bin" has to pass its data even in skipped or fallback content,
  // destinations come next, and only what follows the `skipped()` test can change formatting or
  // add text.
  void control_word() {
    const std::size_t start = pos_;
    while (pos_ < in_.size() && ascii_letter(in_[pos_])) ++pos_;
    const std::string_view word(reinterpret_cast<const char*>(in_.data()) + start, pos_ - start);
    std::optional<std::int64_t> param;
    // A minus belongs to the number only when a digit follows it; otherwise it is left for `step`
    // to read as text.
    const bool negative = pos_ + 1 < in_.size() && in_[pos_] == '-' && ascii_digit(in_[pos_ + 1]);
    if (negative || (pos_ < in_.size() && ascii_digit(in_[pos_]))) {
      const std::size_t digits = pos_;
      if (negative) ++pos_;
      while (pos_ < in_.size() && ascii_digit(in_[pos_])) ++pos_;
      const char* first = reinterpret_cast<const char*>(in_.data()) + digits;
      const char* last = reinterpret_cast<const char*>(in_.data()) + pos_;
      std::int64_t value = 0;
      // An overflowing parameter counts as absent, its digits consumed all the same.
      if (const auto got = std::from_chars(first, last, value); got.ec == std::errc{} && got.ptr == last) param = value;
    }
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;

    // Binary data may hold any byte, braces included: it is never read as RTF.
    if (word == "bin") {
      if (param && *param > 0)
        pos_ += static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(*param), in_.size() - pos_));
      if (fallback_ > 0) --fallback_;
      return;
    }
    if (fallback_ > 0 && word != "u") {
      --fallback_;
      return;
    }
    if (word == "footnote") {
      if (skipped() || note_ || notes_.size() >= k_max_notes) {
        if (!skipped() && !note_)
          warn_once(warnings_, fmt::format("The RTF file has more than {} footnotes: the rest were left out.", k_max_notes));
        flush();
        if (excess_ == 0) stack_.back().skip = true;
      } else {
        start_note();
      }
      return;
    }
    if (std::ranges::find(k_skipped, word) != k_skipped.end()) {
      flush();
      if (excess_ == 0) stack_.back().skip = true;
      // This comes before the `skipped()` test, so a picture inside a group already skipped still
      // gives the warning.
      if (word == "pict" && std::ranges::none_of(warnings_, [](const std::string& w) { return w.starts_with("Pictures"); }))
        warnings_.emplace_back(k_picture_warning);
      return;
    }
    if (skipped()) return;
    State& top = stack_.back();
    // "\b" and "\b1" turn bold on, "\b0" turns it off.
    const bool on = !param || *param != 0;
    const auto change = [&](auto&& edit) {
      flush();
      edit();
      restyle();
    };
    if (word == "b") return change([&] { top.bold = on; });
    if (word == "i") return change([&] { top.italic = on; });
    if (word == "ul") return change([&] { top.underline = on; });
    if (word == "ulnone") return change([&] { top.underline = false; });
    if (word == "strike") return change([&] { top.strike = on; });
    if (word == "fs")
      return change([&] {
        // The parameter is in half points: "\fs21" is 10.5. Without one, or with a size that is
        // not accepted, the group has no size of its own.
        const double size = param ? static_cast<double>(*param) / 2 : 0;
        top.size = param && doc::imported_type_size(size) ? std::optional<double>(size) : std::nullopt;
      });
    if (word == "plain")
      return change([&] {
        top.size.reset();
        top.bold = top.italic = top.underline = top.strike = false;
      });
    if (word == "uc") {
      if (param) top.uc = static_cast<std::uint64_t>(std::max<std::int64_t>(*param, 0));
      return;
    }
    if (word == "u") {
      if (!param) return;
      // Units above 32767 may be written as negative numbers: -10179 + 65536 = 55357, or 0xD83D.
      // The first half of a pair adds nothing until the second arrives. A number out of range adds
      // nothing either, though its fallback is still passed over.
      if (*param >= -32768 && *param <= 65535)
        if (const auto ch = units_.push(static_cast<std::uint32_t>(*param < 0 ? *param + 65536 : *param))) add(*ch);
      fallback_ = top.uc;
      return;
    }
    if (word == "par" || word == "sect" || word == "row" || word == "nestrow") return new_paragraph();
    if (word == "cell" || word == "nestcell") {
      flush();
      // The tab waits for the next character, so the last cell before "\row" leaves none behind.
      cell_ended_ = true;
      return;
    }
    if (word == "listtext" || word == "pntext") {
      label_ = 1;
      return;
    }
    if (word == "ftnalt" && note_ && stack_.size() == note_->depth) {
      note_->endnote = true;
      return;
    }
    if (word == "page") return add_break(doc::k_page_break);
    if (word == "column") return add_break(doc::k_column_break);
    struct Symbol {
      std::string_view word;
      char32_t c;
    };
    static constexpr std::array<Symbol, 9> k_symbols = {
        Symbol{"tab", U'\t'},       Symbol{"line", 0x2028},      Symbol{"emdash", 0x2014},
        Symbol{"endash", 0x2013},   Symbol{"bullet", 0x2022},    Symbol{"lquote", 0x2018},
        Symbol{"rquote", 0x2019},   Symbol{"ldblquote", 0x201C}, Symbol{"rdblquote", 0x201D}};
    for (const Symbol& s : k_symbols)
      if (word == s.word) return add(s.c);
  }

  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  bool opened_ = false;
  std::vector<State> stack_{State{}};
  // Groups opened past the depth limit and not yet closed.
  std::size_t excess_ = 0;
  std::string pending_;
  doc::CharFormat current_;
  std::uint64_t fallback_ = 0;
  Utf16Units units_;
  Builder out_;
  std::optional<Note> note_;
  std::vector<doc::Story> notes_;
  // A cell ended and the row goes on: the next character is after a tab.
  bool cell_ended_ = false;
  // Above 0 inside a list label's group (its depth there, from 1).
  std::size_t label_ = 0;
  std::vector<std::string> warnings_;
};

}  // namespace

doc::CharFormat State::format() const {
  doc::CharFormat f;
  if (size) f.over.set_size(*size);
  // Bold and italic share one attribute, the name of the font style, so the two together need a
  // name of their own.
  if (bold && italic)
    f.over.set_font_style("Bold Italic");
  else if (bold)
    f.over.set_font_style("Bold");
  else if (italic)
    f.over.set_font_style("Italic");
  if (underline) f.over.set_underline(true);
  if (strike) f.over.set_strikethrough(true);
  return f;
}

ImportResult import(std::span<const std::uint8_t> bytes) {
  std::size_t lead = 0;
  while (lead < bytes.size() && is_space(bytes[lead])) ++lead;
  constexpr std::string_view k_signature = "{\\rtf";
  const auto rest = bytes.subspan(lead);
  if (rest.size() < k_signature.size() ||
      !std::equal(k_signature.begin(), k_signature.end(), rest.begin(),
                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
    return std::unexpected(ImportError{ImportError::Kind::unreadable, "not an RTF file"});
  return Reader(bytes).run();
}

}  // namespace vt::textimport::rtf
