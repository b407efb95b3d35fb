/*
 * Reads Word's list definitions into maps and numbers list paragraphs from them.
 * `Numbering::parse` fills the abstract definitions and the instances; `Numbering::next` then
 * finds a paragraph's level, advances the counters and writes the list attributes, using `Para` to
 * expand the level text. The counters live in the `Numbering` object and every successful `next`
 * changes them, so it must be called once for each list paragraph, in document order. Values that
 * don't parse become none or a default.
 */
#include "textimport/ooxml/numbering.h"

#include <charconv>
#include <limits>

#include "base/ascii.h"
#include "base/utf8.h"
#include "textimport/ooxml/styles.h"

namespace vt::textimport::ooxml {

// The result is a view into `s` and lives no longer than it. The early return is needed because
// `substr` throws when given `npos` as its start.
std::string_view trimmed(std::string_view s) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const std::size_t first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// " +12 " gives 12. "-5", "12a" and an empty text give none, and so does 4294967296, which
// `parse_u32` would clamp instead.
std::optional<std::uint32_t> parse_unsigned(std::string_view text) {
  std::string_view s = trimmed(text);
  if (s.starts_with('+')) s.remove_prefix(1);
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

namespace {

/// An unsigned decimal number with an optional "+", at most 8.
std::optional<std::uint32_t> small_index(std::optional<std::string_view> text) {
  // A result is below `k_word_levels`, so callers index the level arrays with it unchecked.
  const std::optional<std::uint32_t> v = text ? parse_unsigned(*text) : std::nullopt;
  if (!v || *v >= k_word_levels) return std::nullopt;
  return v;
}

// Sets `style` on every path, so a caller never sees a stale one. A format not listed here still
// numbers, in arabic figures.
Level::Kind kind_of(std::optional<std::string_view> fmt, doc::NumberStyle& style) {
  style = doc::NumberStyle::arabic;
  if (!fmt) return Level::Kind::numbered;
  if (*fmt == "bullet") return Level::Kind::bullet;
  if (*fmt == "none") return Level::Kind::none;
  if (*fmt == "upperRoman")
    style = doc::NumberStyle::upper_roman;
  else if (*fmt == "lowerRoman")
    style = doc::NumberStyle::lower_roman;
  else if (*fmt == "upperLetter")
    style = doc::NumberStyle::upper_letters;
  else if (*fmt == "lowerLetter")
    style = doc::NumberStyle::lower_letters;
  else if (*fmt == "decimalZero")
    style = doc::NumberStyle::arabic_leading_zero;
  else if (*fmt == "chicago")
    style = doc::NumberStyle::symbols;
  return Level::Kind::numbered;
}

// Counts characters, not bytes, so the cut never falls inside a UTF-8 sequence.
std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < n && at < text.size(); ++i) at = base::utf8::next_boundary(text, at);
  return std::string(text.substr(0, at));
}

// How `expand` writes a level text: `format` uses the program's own codes for the levels, `label`
// writes the other levels' numbers out but keeps the code for its own, and `literal` uses no codes
// and leaves its own number out.
enum class Expansion : std::uint8_t { format, label, literal };

/// One paragraph's view of its instance: the level definitions and counters it reads.
struct Para {
  // The references point into the maps of `Numbering`, so a `Para` must not outlive the call to
  // `next` that makes it.
  const Num& num;
  const Levels& abstract;
  const std::array<std::optional<std::uint32_t>, k_word_levels>& counter;
  std::uint32_t own;
  bool has_overrides;

  // An overriding level replaces the abstract one whole; fields it leaves unset are not filled in
  // from the abstract level.
  [[nodiscard]] const Level* definition(std::uint32_t level) const {
    if (num.levels[level]) return &*num.levels[level];
    return abstract[level] ? &*abstract[level] : nullptr;
  }
  [[nodiscard]] std::uint32_t start_of(std::uint32_t level) const {
    // The instance's own start number wins, then the start in the level's definition, then 1.
    if (has_overrides && num.start_overrides[level]) return *num.start_overrides[level];
    const Level* d = definition(level);
    return d ? d->start : 1;
  }
  /// The text Word shows for another level now.
  [[nodiscard]] std::string current_text(std::uint32_t level) const {
    const Level* d = definition(level);
    if (!d || d->kind != Level::Kind::numbered) return {};
    // A level that has not been counted yet shows its start number; its counter is left unset.
    const std::uint32_t n = counter[level] ? *counter[level] : start_of(level);
    const Level* mine = definition(own);
    // When this paragraph's level is legal, other levels show in decimal whatever their own style,
    // so an upper-roman II reads 2.
    if (mine && mine->legal) return std::to_string(n);
    return doc::format_number(d->style, n);
  }

  // For own level index 1, text "%1.%2." and the first level standing at 3 in decimal, `format`
  // gives "^1.^#." and records the pair (1, "3") in `refs`, `label` gives "3.^#." and `literal`
  // gives "3..".
  std::string expand(std::string_view text, Expansion how,
                     std::vector<std::pair<std::uint32_t, std::string>>* refs) const {
    const Level* mine = definition(own);
    const bool legal = mine && mine->legal;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // Only %1 to %9 are placeholders; "%0" or a "%" at the end is copied as it stands.
      if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
        const auto digit = static_cast<std::uint32_t>(text[i + 1] - '0');
        ++i;
        const std::uint32_t level = digit - 1;
        if (level == own) {
          if (how != Expansion::literal) out += "^#";
          continue;
        }
        const Level* d = definition(level);
        // Levels that are undefined, not numbered or under a legal level are written out below
        // instead. For the first two, `current_text` is empty and the placeholder vanishes.
        if (how == Expansion::format && d && d->kind == Level::Kind::numbered && !legal) {
          out += '^';
          out += text[i];
          if (refs) refs->emplace_back(digit, current_text(level));
          continue;
        }
        const std::string shown = current_text(level);
        for (const char s : shown) {
          out += s;
          if (s == '^' && how != Expansion::literal) out += '^';
        }
        continue;
      }
      if (c == '\r' || c == '\n') continue;
      // "^" starts a code in the number expression, so a literal one is doubled.
      if (c == '^' && how != Expansion::literal) {
        out += "^^";
        continue;
      }
      out += c;
    }
    return out;
  }
};

}  // namespace

// "-3" gives 0, "5000000000" gives 4294967295, and "--3", "+" or "7x" give none. The sign is taken
// off by hand because `from_chars` accepts no sign for an unsigned type.
std::optional<std::uint32_t> parse_u32(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  std::string_view s = trimmed(*value);
  bool negative = false;
  if (s.starts_with('+') || s.starts_with('-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  // The 64-bit range of a signed number: -2^63 reads, 2^63 does not.
  constexpr std::uint64_t top = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (v > top + (negative ? 1 : 0)) return std::nullopt;
  if (negative) return 0U;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<std::uint32_t> level_index(El el) {
  return small_index(el.attr("ilvl"));
}

Level parse_level(El lvl) {
  Level l;
  l.kind = kind_of(lvl.val("numFmt"), l.style);
  if (const auto t = lvl.child("lvlText"))
    l.text = first_chars(t->attr("val").value_or(""), k_max_level_text);
  l.start = parse_u32(lvl.val("start")).value_or(1);
  // Without a "suff" element the default tab stays, and an unknown value gives a tab too.
  if (const auto suff = lvl.val("suff"))
    l.suffix = *suff == "nothing" ? Suffix::nothing : *suff == "space" ? Suffix::space : Suffix::tab;
  if (const auto ppr = lvl.child("pPr")) {
    if (const auto ind = ppr->child("ind")) {
      const auto read = [](std::optional<std::string_view> v) {
        return v ? twips(trimmed(*v)) : std::nullopt;
      };
      // "left" wins over "start" by being present: if it doesn't read, the indent stays unset and
      // "start" is not tried.
      if (const auto left = ind->attr("left"))
        l.left_indent = read(left);
      else if (const auto start = ind->attr("start"))
        l.left_indent = read(start);
      if (const auto first = ind->attr("firstLine")) {
        l.first_line_indent = read(first);
      } else if (const auto hanging = ind->attr("hanging")) {
        // A hanging indent is stored as a negative first-line indent.
        if (const auto h = read(hanging)) l.first_line_indent = -*h;
      }
    }
  }
  // Absent and 0 must stay apart: none means the usual restart after any higher level, 0 means
  // never restart.
  l.restart = parse_u32(lvl.val("lvlRestart"));
  l.legal = lvl.on("isLgl").value_or(false);
  if (const auto rpr = lvl.child("rPr"))
    if (const auto fonts = rpr->child("rFonts")) {
      if (const auto a = fonts->attr("ascii"))
        l.font = std::string(*a);
      else if (const auto h = fonts->attr("hAnsi"))
        l.font = std::string(*h);
    }
  l.picture_bullet = lvl.child("lvlPicBulletId").has_value();
  return l;
}

// An instance refers to its abstract definition by id, and `next` resolves it, so the two may come
// in either order in the part.
Numbering Numbering::parse(El numbering) {
  Numbering n;
  numbering.els([&](El el) {
    if (el.name() == "abstractNum") {
      // Once the map is full, every further definition is skipped, even one that repeats a known
      // id.
      if (n.abstracts.size() >= k_max_definitions) return;
      const auto id = el.attr("abstractNumId");
      if (!id) return;
      Levels levels;
      el.els([&](El lvl) {
        if (lvl.name() != "lvl") return;
        if (const auto at = small_index(lvl.attr("ilvl"))) levels[*at] = parse_level(lvl);
      });
      // A later definition with the same id replaces the earlier one.
      n.abstracts.insert_or_assign(std::string(*id), std::move(levels));
    } else if (el.name() == "num") {
      if (n.nums.size() >= k_max_definitions) return;
      const auto id = el.attr("numId");
      const auto abstract = el.val("abstractNumId");
      if (!id || !abstract) return;
      Num num;
      num.abstract_id = std::string(*abstract);
      el.els([&](El over) {
        if (over.name() != "lvlOverride") return;
        const auto at = level_index(over);
        if (!at) return;
        num.start_overrides[*at] = parse_u32(over.val("startOverride"));
        if (const auto lvl = over.child("lvl")) num.levels[*at] = parse_level(*lvl);
      });
      n.nums.insert_or_assign(std::string(*id), std::move(num));
    }
  });
  return n;
}

std::optional<ListPara> Numbering::next(std::string_view num_id, std::uint32_t level) {
  // 1.
  if (level >= k_word_levels) return std::nullopt;
  // All lookups come before any counter is touched, so a paragraph that gives none leaves the
  // numbering as it was.
  const auto num_at = nums.find(num_id);
  if (num_at == nums.end()) return std::nullopt;
  const Num& num = num_at->second;
  const auto abstract_at = abstracts.find(num.abstract_id);
  if (abstract_at == abstracts.end()) return std::nullopt;
  const Levels& abstract = abstract_at->second;
  const Level* own = num.levels[level] ? &*num.levels[level] : abstract[level] ? &*abstract[level] : nullptr;
  if (!own) return std::nullopt;
  // 2. An instance that sets its own start numbers counts on its own.
  bool has_overrides = false;
  for (const auto& o : num.start_overrides) has_overrides = has_overrides || o.has_value();
  // Instances without start numbers of their own share the counters of their abstract definition,
  // so numbering runs on from one to the next. The prefixes keep an instance "1" apart from an
  // abstract definition "1".
  const std::string key =
      (has_overrides ? "n:" : "a:") + std::string(has_overrides ? num_id : num.abstract_id);
  auto& counter = counters.try_emplace(key).first->second;
  const Para p{num, abstract, counter, level, has_overrides};
  // 3.
  std::uint32_t value = 0;
  // The first paragraph of a level takes the start number and later ones add 1. At the 32-bit
  // maximum the count stays put, where adding would wrap to 0.
  if (counter[level])
    value =
        *counter[level] == std::numeric_limits<std::uint32_t>::max() ? *counter[level] : *counter[level] + 1;
  else
    value = p.start_of(level);
  counter[level] = value;
  // 4.
  for (std::uint32_t d = level + 1; d < k_word_levels; ++d) {
    const Level* def = p.definition(d);
    // A deeper level normally starts over after this paragraph. With `restart` set to 1, a
    // paragraph at index 0 clears it (0 >= 1 fails) but one at index 1 keeps it; with 0 the test
    // always holds and the count is never cleared.
    const bool kept = def && def->restart && level >= *def->restart;
    if (!kept) counter[d].reset();
  }
  // 5.
  ListPara out;
  out.value = value;
  doc::ParaAttrs& a = out.list_attrs;
  // The same suffix in two spellings: the number expression takes a tab as the code "^t", the list
  // separator takes the character itself.
  const std::string_view code = own->suffix == Suffix::tab ? "^t" : own->suffix == Suffix::space ? " " : "";
  const std::string_view separator = own->suffix == Suffix::tab     ? "\t"
                                     : own->suffix == Suffix::space ? " "
                                                                    : "";
  switch (own->kind) {
    case Level::Kind::numbered:
      a.set_list_type(doc::ListType::numbers);
      a.set_number_style(own->style);
      a.set_number_expression(p.expand(own->text, Expansion::format, &out.refs) + std::string(code));
      out.label = p.expand(own->text, Expansion::label, nullptr) + std::string(code);
      break;
    case Level::Kind::bullet:
      a.set_list_type(doc::ListType::bullets);
      a.set_bullet_char(own->picture_bullet ? std::string("\u2022") : bullet_char(own->text, own->font));
      a.set_list_separator(std::string(separator));
      break;
    case Level::Kind::none:
      // A level without a number is expressed as a bullet whose text is the level text. Its
      // counter has still advanced above.
      a.set_list_type(doc::ListType::bullets);
      a.set_bullet_char(p.expand(own->text, Expansion::literal, nullptr));
      a.set_list_separator(std::string(separator));
      break;
  }
  if (own->left_indent) a.set_left_indent(*own->left_indent);
  if (own->first_line_indent) a.set_first_line_indent(*own->first_line_indent);
  // Levels count from 0 here and from 1 in the list attributes. `restart` already counts from 1,
  // so it is passed on as it is.
  a.set_list_level(level + 1);
  if (own->restart) {
    if (*own->restart > 0)
      a.set_restart_after_level(*own->restart);
    else
      a.set_restart_numbers(false);
  }
  return out;
}

std::string bullet_char(std::string_view text, std::optional<std::string_view> font) {
  const std::string lowered = base::ascii_lowered(font.value_or(""));
  // Matches part of the name, so "Wingdings 2" is mapped by the same table.
  const bool wingdings = font && lowered.find("wingdings") != std::string::npos;
  const bool symbol = font && !wingdings && lowered.find("symbol") != std::string::npos;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    i += d.length;
    char32_t c = d.code_point;
    char32_t b = c;
    if (wingdings || symbol) {
      // Symbol fonts may have their characters written at U+F000 plus the byte code; this brings
      // them down to it, so U+F0A7 is looked up as 0xA7 and gives U+25AA.
      if (c >= 0xF000 && c <= 0xF0FF) c &= 0xFF;
      if (wingdings) {
        switch (c) {
          case U'l':
            b = 0x25CF;
            break;
          case U'n':
            b = 0x25A0;
            break;
          case U'q':
            b = 0x2751;
            break;
          case U'v':
            b = 0x2756;
            break;
          case 0xA7:
            b = 0x25AA;
            break;
          case 0xD8:
            b = 0x27A2;
            break;
          case 0xFC:
            b = 0x2713;
            break;
          default:
            b = 0x2022;
            break;
        }
      } else {
        b = c == U'-' ? 0x2013 : c == U'o' ? 0x25E6 : 0x2022;
      }
    } else if (c == U'o') {
      b = 0x25E6;
    } else if (c >= 0xE000 && c <= 0xF8FF) {
      // Private-use characters have no agreed shape in an ordinary font. Replacing them also keeps
      // story marks, U+E000 to U+E1FF, out of the bullet.
      b = 0x2022;
    }
    if (b == U'\r' || b == U'\n') continue;
    base::utf8::encode(b, out);
  }
  return out;
}

}  // namespace vt::textimport::ooxml
