/*
 * Edits UTF-8 text as an array of code points, with the stb_textedit library doing the caret,
 * selection and key work. sync() loads the stored text, handle() turns input events into edits,
 * and text() and edited() let the owner fetch the result. Changes to the array bump a version
 * counter, and the wrapped rows are a cache rebuilt when that counter has moved on. stb reaches
 * the buffer through macros, which must be defined before its header is included. Positions inside
 * the editor count code points; byte_of_char and char_of_byte convert them to and from byte
 * offsets.
 */
#include "ui/text_edit.h"

// No ImGui header here: its own copy of the stb editor would shadow the upstream one.

#include <algorithm>
#include <cstring>

#include "base/utf8.h"

namespace vt::ui {
namespace {

// Keys sit above the last scalar value, so a character is its own key.
constexpr int k_key = 0x200000;
// One bit above the key range, so that it can be added to a key: 0x200001 with shift is 0x600001.
// It must equal STB_TEXTEDIT_K_SHIFT.
constexpr int k_shift = 0x400000;

// A code point takes at least one byte, so the byte count is enough room for the result.
std::u32string decode_all(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, pos);
    out.push_back(d.code_point);
    pos += d.length;
  }
  return out;
}

std::string encode_all(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (const char32_t c : chars) base::utf8::encode(c, out);
  return out;
}

// Places where a row may wrap. The no-break space U+00A0 is not among them and is laid out like a
// letter.
bool is_break_space(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A); }

}  // namespace

// In "é!" character 1 starts at byte 2. An index past the last character gives the end of the
// text.
std::size_t byte_of_char(std::string_view text, std::size_t index) noexcept {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < index && pos < text.size(); ++i) pos = base::utf8::next_boundary(text, pos);
  return pos;
}

// An offset inside a character counts as its start: in "é!" bytes 0 and 1 both give 0, and byte 2
// gives 1. Offsets past the end are cut to the end.
std::size_t char_of_byte(std::string_view text, std::size_t offset) noexcept {
  return base::utf8::count_chars(text.substr(0, base::utf8::floor_boundary(text, std::min(offset, text.size()))));
}

// Finds the one replaced stretch by trimming the common start and the common end. "abc" to "abXc"
// has p = 2 and s = 1, which gives {2, 2, "X"}: nothing removed, X put in at 2.
TextChange byte_diff(std::string_view old, std::string_view now) {
  const std::size_t limit = std::min(old.size(), now.size());
  // The match is by bytes and may stop inside a character: é (C3 A9) and è (C3 A8) share their
  // first byte. Stepping back to a boundary in both texts replaces the whole character.
  std::size_t p = std::size_t(std::mismatch(old.begin(), old.begin() + std::ptrdiff_t(limit), now.begin()).first - old.begin());
  while (p > 0 && !(base::utf8::is_boundary(old, p) && base::utf8::is_boundary(now, p))) --p;
  // The end may use only what the start has left of the shorter text. For "aa" to "aaa" the start
  // takes both letters, so s stays 0; without that bound the two would overlap and the lengths
  // below would go wrong.
  std::size_t s = 0;
  while (s < limit - p && old[old.size() - 1 - s] == now[now.size() - 1 - s]) ++s;
  while (s > 0 && !(base::utf8::is_boundary(old, old.size() - s) && base::utf8::is_boundary(now, now.size() - s))) --s;
  return {p, old.size() - s, std::string(now.substr(p, now.size() - s - p))};
}

// [SECTION] The buffer stb edits
struct TextEdit::Impl {
  std::u32string chars;
  // Text still being composed. It is held apart from `chars`, so it counts neither as an edit nor
  // as part of text().
  std::u32string preedit;
  // Set when the stored text is not valid UTF-8: decoding and encoding it again need not give the
  // same bytes, so edits are refused.
  bool read_only = false;
  // False until the first sync, which therefore loads the text even when its revision equals the
  // initial 0.
  bool synced = false;
  std::uint64_t revision = 0;
  // Bumped on every change of `chars`; the layout and `edited` compare against it.
  std::uint64_t version = 0;
  // The version as of the last sync; a different `version` means there are edits of our own.
  std::uint64_t synced_version = 0;

  float width = 1e9f;
  float line_height = 16;
  std::uint64_t font_key = 0;
  Advance advance = [](char32_t) { return 8.0f; };

  // Mutable because const readers such as rows() fill the cache. Both vectors have one entry per
  // row, at the same index.
  mutable std::vector<TextRow> rows;
  mutable std::vector<float> row_widths;
  // The largest value, which no version reaches, stands for "not laid out".
  mutable std::uint64_t laid_out = ~std::uint64_t{0};

  void lay_out() const;
  void erase(std::size_t at, std::size_t n) {
    chars.erase(at, n);
    ++version;
  }
  void insert(std::size_t at, const char32_t* text, std::size_t n) {
    chars.insert(at, text, n);
    ++version;
  }
  // The stb state follows; it is declared below, after the stb header.
  struct State;
  // Held by pointer because the type it wraps is not declared until the stb header has been
  // included.
  std::unique_ptr<State> state;
};

namespace {
using Buffer = TextEdit::Impl;
int te_len(const Buffer* b) { return int(b->chars.size()); }
char32_t te_char(const Buffer* b, int i) { return b->chars[std::size_t(i)]; }
// `n` is the first character of a row and `i` the offset within it.
float te_width(const Buffer* b, int n, int i) {
  const char32_t c = b->chars[std::size_t(n + i)];
  return c == U'\n' ? 0.0f : b->advance(c);
}
void te_delete(Buffer* b, int at, int n) { b->erase(std::size_t(at), std::size_t(n)); }
int te_insert(Buffer* b, int at, const char32_t* text, int n) {
  b->insert(std::size_t(at), text, std::size_t(n));
  // Tells stb that the insertion worked; on 0 it would not move the caret past the new text.
  return 1;
}
bool te_space(char32_t c) { return is_break_space(c) || c == U'\n' || c == 0x2028; }
}  // namespace
}  // namespace vt::ui

#define STB_TEXTEDIT_CHARTYPE char32_t
#define STB_TEXTEDIT_POSITIONTYPE int
// forget() empties the history after each edit, so the arrays need next to no room.
#define STB_TEXTEDIT_UNDOSTATECOUNT 2
#define STB_TEXTEDIT_UNDOCHARCOUNT 2
#define STB_TEXTEDIT_STRING ::vt::ui::TextEdit::Impl
#define STB_TEXTEDIT_STRINGLEN(obj) ::vt::ui::te_len(obj)
#define STB_TEXTEDIT_LAYOUTROW(r, obj, n) ::vt::ui::te_layout_row(r, obj, n)
#define STB_TEXTEDIT_GETWIDTH(obj, n, i) ::vt::ui::te_width(obj, n, i)
// Values past the last Unicode code point are commands and give -1, for which stb inserts no text.
#define STB_TEXTEDIT_KEYTOTEXT(k) ((k) < 0x110000 ? int(k) : -1)
#define STB_TEXTEDIT_GETCHAR(obj, i) ::vt::ui::te_char(obj, i)
#define STB_TEXTEDIT_NEWLINE U'\n'
#define STB_TEXTEDIT_IS_SPACE(c) ::vt::ui::te_space(c)
#define STB_TEXTEDIT_DELETECHARS(obj, i, n) ::vt::ui::te_delete(obj, i, n)
#define STB_TEXTEDIT_INSERTCHARS(obj, i, c, n) ::vt::ui::te_insert(obj, i, c, n)
#define STB_TEXTEDIT_memmove std::memmove
#define STB_TEXTEDIT_K_SHIFT 0x400000
// The command keys must differ from each other, lie above 0x10FFFF and leave the shift bit clear.
#define STB_TEXTEDIT_K_LEFT 0x200001
#define STB_TEXTEDIT_K_RIGHT 0x200002
#define STB_TEXTEDIT_K_UP 0x200003
#define STB_TEXTEDIT_K_DOWN 0x200004
#define STB_TEXTEDIT_K_LINESTART 0x200005
#define STB_TEXTEDIT_K_LINEEND 0x200006
#define STB_TEXTEDIT_K_TEXTSTART 0x200007
#define STB_TEXTEDIT_K_TEXTEND 0x200008
#define STB_TEXTEDIT_K_DELETE 0x200009
#define STB_TEXTEDIT_K_BACKSPACE 0x20000A
#define STB_TEXTEDIT_K_UNDO 0x20000B
#define STB_TEXTEDIT_K_REDO 0x20000C
#define STB_TEXTEDIT_K_WORDLEFT 0x20000D
#define STB_TEXTEDIT_K_WORDRIGHT 0x20000E
#define STB_TEXTEDIT_K_PGUP 0x20000F
#define STB_TEXTEDIT_K_PGDOWN 0x200010

namespace vt::ui {
// A template, so it may be declared before the row type exists.
template <class Row>
void te_layout_row(Row* r, TextEdit::Impl* b, int n);
}  // namespace vt::ui

namespace vt::ui {
// The upstream header, kept in our namespace so it meets no other copy of it.
#define STB_TEXTEDIT_IMPLEMENTATION
#include <stb/stb_textedit.h>

struct TextEdit::Impl::State {
  STB_TexteditState stb{};
};

template <class Row>
void te_layout_row(Row* r, TextEdit::Impl* b, int n) {
  b->lay_out();
  // stb asks for the row that begins at character `n`. Rows are sorted by their start and no two
  // share one, so a binary search finds it.
  const auto it = std::lower_bound(b->rows.begin(), b->rows.end(), std::size_t(n),
                                   [](const TextRow& row, std::size_t at) { return row.start < at; });
  r->x0 = 0;
  r->baseline_y_delta = b->line_height;
  r->ymin = 0;
  r->ymax = b->line_height;
  // No row begins here. A row of zero characters ends stb's search through the rows.
  if (it == b->rows.end() || it->start != std::size_t(n)) {
    r->x1 = 0;
    r->num_chars = 0;
    return;
  }
  r->x1 = b->row_widths[std::size_t(it - b->rows.begin())];
  r->num_chars = int(it->chars);
}

// Fills rows greedily. With 8 per character and a width of 40, "ab cd efg" reaches 48 after its
// second space and overflows at `e`, so the first row is the six characters "ab cd " and the
// second is "efg".
void TextEdit::Impl::lay_out() const {
  if (laid_out == version) return;
  rows.clear();
  row_widths.clear();
  const std::size_t n = chars.size();
  std::size_t i = 0;
  float y = 0;
  auto push = [&](std::size_t start, std::size_t end, bool lf, float w) {
    rows.push_back({start, end - start, lf, y, y + line_height});
    row_widths.push_back(w);
    y += line_height;
  };
  bool ends_open = true;  // the text ends with a row that takes the caret after a break
  while (i < n) {
    const std::size_t start = i;
    float x = 0;
    float x_at_break = 0;
    std::size_t after_break = 0;
    bool lf = false;
    ends_open = false;
    while (i < n) {
      const char32_t c = chars[i];
      if (c == U'\n' || c == 0x2028) {
        // U+2028 ends the row too, but only a real newline is marked as one.
        lf = c == U'\n';
        ++i;
        ends_open = true;
        break;
      }
      // A row's first character is taken even when it is wider than the row, which is what `i >
      // start` below is for. Without it the row would stay empty and the loop would never advance.
      const float w = advance(c);
      // Spaces hang past the edge; anything else that does not fit starts a row, after the last
      // space when the row has one, else where it overflows.
      if (!is_break_space(c) && x + w > width && i > start) {
        if (after_break > 0) {
          // Goes back to just after the last space, so that the cut word is measured again on the
          // next row. The width goes back with it.
          i = after_break;
          x = x_at_break;
        }
        break;
      }
      x += w;
      ++i;
      if (is_break_space(c)) {
        after_break = i;
        x_at_break = x;
      }
    }
    push(start, i, lf, x);
  }
  // Empty text gets its only row here, and "a\n" gets an empty second row that starts at 2.
  if (ends_open) push(n, n, false, 0);
  laid_out = version;
}

// [SECTION] The editor
namespace {
using Stb = STB_TexteditState;

// Needed whenever the text may have become shorter: a caret past the end would make te_char read
// outside the buffer.
void clamp(Stb& s, std::size_t n) {
  const int len = int(n);
  s.cursor = std::clamp(s.cursor, 0, len);
  s.select_start = std::clamp(s.select_start, 0, len);
  s.select_end = std::clamp(s.select_end, 0, len);
}

// The widget keeps no history: undo belongs to the document.
void forget(Stb& s) {
  // stb stores undo records from the front of its arrays and redo records from the back, so 0 and
  // the full counts mean that both are empty.
  s.undostate.undo_point = 0;
  s.undostate.undo_char_point = 0;
  s.undostate.redo_point = STB_TEXTEDIT_UNDOSTATECOUNT;
  s.undostate.redo_char_point = STB_TEXTEDIT_UNDOCHARCOUNT;
}

int stb_key(EditKey key) {
  switch (key) {
    case EditKey::left: return STB_TEXTEDIT_K_LEFT;
    case EditKey::right: return STB_TEXTEDIT_K_RIGHT;
    case EditKey::up: return STB_TEXTEDIT_K_UP;
    case EditKey::down: return STB_TEXTEDIT_K_DOWN;
    case EditKey::home: return STB_TEXTEDIT_K_LINESTART;
    case EditKey::end: return STB_TEXTEDIT_K_LINEEND;
    case EditKey::text_start: return STB_TEXTEDIT_K_TEXTSTART;
    case EditKey::text_end: return STB_TEXTEDIT_K_TEXTEND;
    case EditKey::word_left: return STB_TEXTEDIT_K_WORDLEFT;
    case EditKey::word_right: return STB_TEXTEDIT_K_WORDRIGHT;
    case EditKey::page_up: return STB_TEXTEDIT_K_PGUP;
    case EditKey::page_down: return STB_TEXTEDIT_K_PGDOWN;
    case EditKey::backspace: return STB_TEXTEDIT_K_BACKSPACE;
    case EditKey::del: return STB_TEXTEDIT_K_DELETE;
    // Enter and tab are ordinary characters to stb and are inserted like typed text.
    case EditKey::enter: return '\n';
    case EditKey::tab: return '\t';
    // key() deals with this one before it gets here.
    case EditKey::select_all: break;
  }
  return 0;
}

// The keys that a read-only text ignores. A new key that changes the text must be added here.
bool edits(EditKey key) {
  return key == EditKey::backspace || key == EditKey::del || key == EditKey::enter || key == EditKey::tab;
}
}  // namespace

TextEdit::TextEdit() : impl_(std::make_unique<Impl>()) {
  impl_->state = std::make_unique<Impl::State>();
  // 0 selects multi-line editing, in which up and down move between rows.
  stb_textedit_initialize_state(&impl_->state->stb, 0);
}
// Defined here, where Impl is complete, as the unique_ptr needs it to be for deletion.
TextEdit::~TextEdit() = default;

// `advance` is not compared, so new character widths are taken over only if the width, the line
// height or `font_key` changes with them.
void TextEdit::set_layout(float width, float line_height, std::uint64_t font_key, Advance advance) {
  Impl& m = *impl_;
  if (m.width == width && m.line_height == line_height && m.font_key == font_key) return;
  m.width = width;
  m.line_height = line_height;
  m.font_key = font_key;
  m.advance = std::move(advance);
  // Drops the rows without touching `version`, so a new layout does not look like an edit.
  m.laid_out = ~std::uint64_t{0};
}

// Loads the stored text if its revision is new or if there are edits since the last sync, which
// are then replaced. Edits to be kept must therefore be stored before the next call.
bool TextEdit::sync(std::uint64_t revision, std::string_view stored) {
  Impl& m = *impl_;
  if (m.synced && m.revision == revision && m.version == m.synced_version) return false;
  m.synced = true;
  m.revision = revision;
  m.read_only = !base::utf8::is_valid(stored);
  std::u32string fresh = decode_all(stored);
  // Once an edit has been stored, the same text comes back under a new revision. It then counts as
  // unchanged, and the rows stay valid.
  const bool changed = fresh != m.chars;
  if (changed) {
    m.chars = std::move(fresh);
    ++m.version;
  }
  clamp(m.state->stb, m.chars.size());
  // Done even when the text was equal, so that edited() turns false again.
  m.synced_version = m.version;
  return changed;
}

bool TextEdit::read_only() const noexcept { return impl_->read_only; }
std::string TextEdit::text() const { return encode_all(impl_->chars); }
const std::u32string& TextEdit::chars() const noexcept { return impl_->chars; }
bool TextEdit::edited() const noexcept { return impl_->version != impl_->synced_version; }

void TextEdit::key(EditKey key, bool shift) {
  Impl& m = *impl_;
  Stb& s = m.state->stb;
  if (m.read_only && edits(key)) return;
  if (key == EditKey::select_all) {
    s.select_start = 0;
    // The caret goes to the end and the start of the text becomes the anchor.
    s.cursor = s.select_end = int(m.chars.size());
    return;
  }
  const int k = stb_key(key);
  // Shift is added to command keys only. On '\n' it would give 0x40000A, which is neither a
  // character nor a command.
  stb_textedit_key(&m, &s, k >= k_key && shift ? (k | k_shift) : k);
  forget(s);
}

void TextEdit::type(std::string_view utf8) {
  Impl& m = *impl_;
  if (m.read_only || utf8.empty()) return;
  std::u32string text = decode_all(base::utf8::sanitize(utf8));
  // Pasting replaces the selection, if there is one, and puts the whole text in as a single step.
  stb_textedit_paste(&m, &m.state->stb, text.data(), int(text.size()));
  forget(m.state->stb);
}

std::string TextEdit::copy() const {
  const auto [a, b] = selection();
  return encode_all(std::u32string_view(impl_->chars).substr(a, b - a));
}

std::string TextEdit::cut() {
  if (impl_->read_only) return {};
  // Copied first, because the cut removes the selected characters.
  std::string out = copy();
  stb_textedit_cut(impl_.get(), &impl_->state->stb);
  forget(impl_->state->stb);
  return out;
}

// Positions are measured from the top left of the first row, without any scrolling or padding of
// the widget.
void TextEdit::click(Vec2 at) { stb_textedit_click(impl_.get(), &impl_->state->stb, at.x, at.y); }
void TextEdit::drag(Vec2 at) { stb_textedit_drag(impl_.get(), &impl_->state->stb, at.x, at.y); }

void TextEdit::set_preedit(std::string_view utf8) { impl_->preedit = decode_all(base::utf8::sanitize(utf8)); }
const std::u32string& TextEdit::preedit() const noexcept { return impl_->preedit; }

std::size_t TextEdit::caret() const noexcept { return std::size_t(impl_->state->stb.cursor); }

// stb keeps the anchor in select_start, which is the larger one after selecting backwards, so the
// two are put in order here.
std::pair<std::size_t, std::size_t> TextEdit::selection() const noexcept {
  const Stb& s = impl_->state->stb;
  return {std::size_t(std::min(s.select_start, s.select_end)), std::size_t(std::max(s.select_start, s.select_end))};
}

void TextEdit::select(std::size_t anchor, std::size_t caret) {
  Stb& s = impl_->state->stb;
  s.select_start = int(anchor);
  s.select_end = s.cursor = int(caret);
  clamp(s, impl_->chars.size());
}

const std::vector<TextRow>& TextEdit::rows() const {
  impl_->lay_out();
  return impl_->rows;
}

// The last row that starts at or before the index. With rows starting at 0 and 6, index 5 is in
// row 0, and index 6, right at the wrap, is in row 1.
std::size_t TextEdit::row_of(std::size_t index) const {
  const std::vector<TextRow>& r = rows();
  if (r.empty()) return 0;
  const auto it = std::upper_bound(r.begin(), r.end(), index, [](std::size_t at, const TextRow& row) { return at < row.start; });
  return it == r.begin() ? 0 : std::size_t(it - r.begin()) - 1;
}

// [SECTION] Events
namespace {
struct Named {
  std::string_view name;
  EditKey key;
};
constexpr Named k_keys[] = {
    {"ArrowLeft", EditKey::left},   {"ArrowRight", EditKey::right},  {"ArrowUp", EditKey::up},
    {"ArrowDown", EditKey::down},   {"Home", EditKey::home},         {"End", EditKey::end},
    {"PageUp", EditKey::page_up},   {"PageDown", EditKey::page_down}, {"Backspace", EditKey::backspace},
    {"Delete", EditKey::del},       {"Enter", EditKey::enter},       {"Tab", EditKey::tab},
};

// The order of the tests matters: the modified forms come before the plain key, which would
// otherwise win.
std::optional<EditKey> edit_key(const event::Key& k) {
  if (k.modifiers.command && k.key == "A") return EditKey::select_all;
  for (const Named& n : k_keys) {
    if (n.name != k.key) continue;
    const bool word = k.modifiers.alt || k.modifiers.ctrl;
    if (k.modifiers.command && n.key == EditKey::home) return EditKey::text_start;
    if (k.modifiers.command && n.key == EditKey::end) return EditKey::text_end;
    if (word && n.key == EditKey::left) return EditKey::word_left;
    if (word && n.key == EditKey::right) return EditKey::word_right;
    // Other combinations with command, such as command and Enter, are not the editor's; handle()
    // leaves them in the list.
    if (k.modifiers.command && n.key != EditKey::left && n.key != EditKey::right) return std::nullopt;
    return n.key;
  }
  return std::nullopt;
}

bool printable(std::string_view text) {
  // Unsigned, so that the bytes of multi-byte characters are 0x80 and up and pass; as signed
  // values they would be negative and be refused.
  for (const unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return false;
  return !text.empty();
}
}  // namespace

// Removes the events it takes and keeps the rest in order for others. The result tells whether the
// text changed, so moving the caret or copying gives false.
bool TextEdit::handle(std::vector<InputEvent>& events, std::vector<OutputCommand>& out) {
  const std::uint64_t before = impl_->version;
  std::erase_if(events, [&](InputEvent& e) {
    if (auto* k = std::get_if<event::Key>(&e)) {
      const std::optional<EditKey> key = edit_key(*k);
      if (!key) return false;
      // A release is taken as well but does nothing, so a key's press and release do not end up
      // with different receivers.
      if (k->pressed) this->key(*key, k->modifiers.shift);
      return true;
    }
    if (auto* t = std::get_if<event::Text>(&e)) {
      if (printable(t->text)) type(t->text);
      return true;
    }
    if (std::holds_alternative<event::Copy>(e)) {
      if (const std::string c = copy(); !c.empty()) out.push_back(output::CopyText{c});
      return true;
    }
    if (std::holds_alternative<event::Cut>(e)) {
      if (const std::string c = cut(); !c.empty()) out.push_back(output::CopyText{c});
      return true;
    }
    if (auto* p = std::get_if<event::Paste>(&e)) {
      type(p->text);
      return true;
    }
    if (auto* ime = std::get_if<event::Ime>(&e)) {
      using P = event::Ime::Phase;
      switch (ime->phase) {
        case P::preedit: set_preedit(ime->text); break;
        case P::commit:
          // The committed text takes the place of the composition, so the two must not be shown
          // together.
          impl_->preedit.clear();
          type(ime->text);
          break;
        case P::disabled: impl_->preedit.clear(); break;
        case P::delete_chars:
          if (!impl_->read_only) {
            const std::size_t at = caret();
            // The range is cut to the text. With the caret at 5 of 8 characters, 9 before and 2
            // after give 0 to 7. `after` is first limited to the text's length, so that adding it
            // to the caret cannot overflow.
            const std::size_t from = at - std::min<std::size_t>(at, ime->before);
            const std::size_t to = std::min(impl_->chars.size(), at + std::size_t(std::min<std::uint64_t>(ime->after, impl_->chars.size())));
            if (to > from) {
              impl_->erase(from, to - from);
              // The erase went past stb, whose caret and selection still hold the old positions.
              select(from, from);
            }
          }
          break;
        case P::enabled:
        case P::delete_bytes: break;
      }
      return true;
    }
    return false;
  });
  return impl_->version != before;
}

}  // namespace vt::ui
