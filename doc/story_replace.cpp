// Many replacements at once. Made one by one, each replacement copies and recounts the piece list
// and walks the paragraphs for tables, so a case change over a long selection cost the story's
// size once per run. Changes that leave line feeds and marks alone change no paragraph format and
// no record: only bytes and the runs over them, which one pass per touched piece rewrites.

#include <algorithm>
#include <optional>

#include "base/fault.h"
#include "base/utf8.h"
#include "doc/story.h"
#include "doc/story_internal.h"
#include "doc/story_tables_internal.h"

namespace vt::doc {

using namespace story_detail;

namespace {

struct Snapped {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string_view text;  // the given text, or `cleaned`
  std::string cleaned;
  const CharFormat* format = nullptr;
};

/// Whether outside text passes `clean_outside_text` unchanged: well-formed UTF-8 with no lead byte
/// 0xEE, the one every story special character starts with (a few ordinary characters too, which
/// only send the text through the cleaning).
bool clean_already(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {
      if (end - p < 2 || !cont(p[1])) return false;
      p += 2;
    } else if (b >= 0xE0 && b <= 0xEF && b != 0xEE) {
      if (end - p < 3 || !cont(p[1]) || !cont(p[2])) return false;
      if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F)) return false;
      p += 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      if (end - p < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3])) return false;
      if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F)) return false;
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

/// Whether the bytes hold a line feed or a mark (U+E009 to U+E010).
bool holds_structure(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') return true;
    if (bytes[i] == '\xEE' && i + 2 < bytes.size() && bytes[i + 1] == '\x80' &&
        mark_kind_of(0xE000 + (static_cast<unsigned char>(bytes[i + 2]) & 0x3F)))
      return true;
  }
  return false;
}

/// Runs appended in normal form (no empty run, no equal neighbours); a format taken from the
/// same place as the last one is known equal without comparing.
class RunBuilder {
 public:
  explicit RunBuilder(std::vector<CharRun>& runs) : runs_(runs) {}
  void add(std::size_t len, const CharFormat& format) {
    if (len == 0) return;
    if (!runs_.empty() && (last_ == &format || runs_.back().format == format)) {
      runs_.back().len += len;
    } else {
      runs_.push_back(CharRun{len, format});
    }
    last_ = &format;
  }

 private:
  std::vector<CharRun>& runs_;
  const CharFormat* last_ = nullptr;
};

/// Joins `tail` onto the end of `head`.
void join(StoryPiece& head, const StoryPiece& tail) {
  head.text += tail.text;
  head.paras.insert(head.paras.end(), tail.paras.begin(), tail.paras.end());
  head.runs.insert(head.runs.end(), tail.runs.begin(), tail.runs.end());
  normalize_runs(head.runs);
}

}  // namespace

void Story::replace_all(std::span<const TextChange> changes) {
  if (changes.empty()) return;
  std::vector<Snapped> c(changes.size());
  // Offsets mostly ascend, so the piece holding each is found by walking on from the last one.
  std::size_t piece = 0;
  const auto snap = [&](std::size_t offset) {
    const std::size_t o = std::min(offset, len_);
    if (o < pieces_.start(piece).byte) piece = locate(o).piece;
    while (piece + 1 < pieces_.size() && pieces_.start(piece + 1).byte <= o) ++piece;
    const std::string& t = pieces_[piece]->text;
    const std::size_t base = pieces_.start(piece).byte;
    std::size_t local = o - base;
    while (local > 0 && local < t.size() && (static_cast<unsigned char>(t[local]) & 0xC0) == 0x80) --local;
    return base + local;
  };
  std::size_t removed = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const TextChange& change = changes[i];
    Snapped& x = c[i];
    x.start = snap(change.start);
    x.end = std::max(x.start, snap(change.end));
    VT_CHECK(i == 0 || c[i - 1].end <= x.start, "replacements out of order or overlapping");
    if (clean_already(change.text)) {
      x.text = change.text;
    } else {
      x.cleaned = clean_outside_text(change.text);
      x.text = x.cleaned;
    }
    removed += x.end - x.start;
  }
  const auto one_by_one = [&] {
    for (auto it = c.rbegin(); it != c.rend(); ++it) replace(it->start, it->end, MarkedText{it->text});
  };
  // 1. Any change putting in a line feed goes change by change (as does one removing a line feed
  // or a mark, found below), and so does a batch removing every byte or any change to the empty
  // story, since an empty story keeps a format of its own.
  if (removed == len_ || std::ranges::any_of(c, [](const Snapped& x) { return x.text.find('\n') != std::string_view::npos; })) {
    one_by_one();
    return;
  }
  // 2. Formats of insertions, last to first, as the story stands when `replace` reaches each: the
  // text before a change is still the original, the text from its start on is what the later
  // changes made of it. A change with a range takes the format of its first byte, found below.
  struct Current {
    char byte;
    const CharFormat* format;
  };
  const auto format_of = [&](const Snapped& x) { return x.start < x.end ? &format_after(x.start) : x.format; };
  // The character at the start of change i once the changes after it are made.
  const auto current_at = [&](std::size_t i) -> std::optional<Current> {
    std::size_t pos = c[i].start;
    for (std::size_t j = i + 1; j < c.size() && c[j].start == pos; ++j) {
      if (!c[j].text.empty()) return Current{c[j].text[0], format_of(c[j])};
      pos = c[j].end;
    }
    if (pos >= len_) return std::nullopt;
    return Current{byte_at(pos), &format_after(pos)};
  };
  for (std::size_t i = c.size(); i-- > 0;) {
    Snapped& x = c[i];
    if (x.start < x.end) continue;
    // `insert_format_at`: an empty paragraph gives the line feed's format, the start of the story
    // its first character's, elsewhere the character before.
    const std::optional<Current> here = current_at(i);
    if (here && x.start >= 1 && here->byte == '\n' && byte_at(x.start - 1) == '\n') {
      x.format = here->format;
    } else if (x.start == 0) {
      // Some byte survives every change, so the story is not empty here.
      VT_CHECK(here.has_value(), "an emptied story takes the plain path");
      x.format = here->format;
    } else {
      x.format = &char_format_at(x.start);
    }
  }
  // 3. Each touched piece rewritten once, from its old bytes and runs and the new texts.
  std::vector<base::Shared<StoryPiece>> out;
  out.reserve(pieces_.size() + 1);
  std::optional<StoryPiece> carried;  // a rewritten piece too short to stand alone
  const auto emit = [&](StoryPiece w) {
    for (StoryPiece& p : cut_pieces(std::move(w))) out.emplace_back(std::move(p));
  };
  std::size_t next = 0;  // the first change not yet placed
  std::size_t base = 0;
  for (std::size_t k = 0; k < pieces_.size(); base += pieces_[k]->text.size(), ++k) {
    const StoryPiece& old = *pieces_[k];
    const std::size_t piece_end = base + old.text.size();
    const bool last = k + 1 == pieces_.size();
    // A change belongs to the piece its start lies in; one at the very end, to the last piece.
    std::size_t upto = next;
    while (upto < c.size() && (c[upto].start < piece_end || last)) ++upto;
    if (upto == next && !carried) {
      out.push_back(pieces_[k]);
      continue;
    }
    StoryPiece w;
    if (upto == next) {
      w = old;
    } else {
      w.paras = old.paras;
      w.text.reserve(old.text.size());
      RunBuilder runs(w.runs);
      std::size_t run = 0;  // the old run holding `at`
      std::size_t run_end = base + (old.runs.empty() ? 0 : old.runs[0].len);
      std::size_t at = base;  // the first old byte not yet copied or skipped
      const auto to_run_of = [&](std::size_t offset) {
        while (run_end <= offset) run_end += old.runs[++run].len;
      };
      const auto keep = [&](std::size_t to) {
        while (at < to) {
          to_run_of(at);
          const std::size_t stop = std::min(to, run_end);
          w.text.append(old.text, at - base, stop - at);
          runs.add(stop - at, old.runs[run].format);
          at = stop;
        }
      };
      for (; next < upto; ++next) {
        Snapped& x = c[next];
        keep(x.start);
        if (x.start < x.end) {
          const std::string_view gone = std::string_view(old.text).substr(x.start - base, x.end - x.start);
          if (holds_structure(gone)) {
            one_by_one();
            return;
          }
          to_run_of(x.start);
          x.format = &old.runs[run].format;
          at = x.end;
        }
        w.text += x.text;
        runs.add(x.text.size(), *x.format);
      }
      keep(piece_end);
      if (w.runs.empty()) w.runs.push_back(CharRun{0, old.runs.empty() ? no_format() : old.runs.back().format});
    }
    if (carried) {
      StoryPiece head = std::move(*carried);
      carried.reset();
      join(head, w);
      w = std::move(head);
    }
    // Short pieces join a neighbour, the next one when there is one, as single edits do.
    if (w.text.size() < k_piece_min && pieces_.size() > 1) {
      if (!last) {
        carried = std::move(w);
        continue;
      }
      if (!out.empty()) {
        StoryPiece head = *out.back();
        out.pop_back();
        join(head, w);
        w = std::move(head);
      }
    }
    emit(std::move(w));
  }
  VT_CHECK(next == c.size() && !carried, "every replacement placed");
  pieces_ = PieceList(std::move(out));
  recount();
  for (const Snapped& x : c) rev += (x.start < x.end ? 1 : 0) + (x.text.empty() ? 0 : 1);
  reconcile_tables(*this);
}

}  // namespace vt::doc
