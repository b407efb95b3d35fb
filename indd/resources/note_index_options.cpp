// Footnote, endnote and index options, each one chunk of the preference object read in its stored
// order, and the index sort groups. Counted texts are bounded by the bytes left, so every count a
// record holds costs at most what the chunk holds.
#include "indd/resources/note_index_options.h"

#include <fmt/format.h>

#include "indd/resources/document_settings.h"

namespace vt::indd::model {

namespace prefs {

namespace note_options {

#define VT_NOTES_TRY(out, expr)                          \
  auto out##_r = (expr);                                 \
  if (!out##_r) return std::unexpected(out##_r.error()); \
  auto out = std::move(*out##_r)
#define VT_NOTES_TRY_VOID(expr) \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())

// The function rule reads 70 of these 78 bytes; the last 8 are left unread.
constexpr std::size_t k_rule_bytes = 78;
// Two rules after a 16-byte head: 16 + 2 * 78 = 172. The long form has an 18-byte head, which
// gives 174.
constexpr std::size_t k_short_block = 172;
constexpr std::size_t k_long_block = 174;

// Moves the value into an existing field and leaves the field untouched on failure, so a record
// can be filled one read after another in stored order.
template <class T>
Result<void> read_into(T& out, Result<T> r) {
  if (!r) return std::unexpected(r.error());
  out = std::move(*r);
  return {};
}

// The skips are part of the layout: without one of them, the fields after it would be read from
// the wrong bytes.
Result<NoteRule> rule(std::span<const std::uint8_t> data, object::Encoding e) {
  object::Cursor c(data, e);
  NoteRule r;
  VT_NOTES_TRY(on, c.u16());
  r.on = on != 0;
  VT_NOTES_TRY_VOID(read_into(r.stroke_type, c.u32()));
  VT_NOTES_TRY_VOID(c.skip(4));
  VT_NOTES_TRY_VOID(read_into(r.color, c.u32()));
  VT_NOTES_TRY_VOID(read_into(r.line_weight, c.f64()));
  VT_NOTES_TRY_VOID(read_into(r.tint, c.f64()));
  VT_NOTES_TRY_VOID(c.skip(2));
  VT_NOTES_TRY_VOID(read_into(r.gap_color, c.u32()));
  VT_NOTES_TRY_VOID(read_into(r.gap_tint, c.f64()));
  VT_NOTES_TRY_VOID(c.skip(2));
  VT_NOTES_TRY_VOID(read_into(r.left_indent, c.f64()));
  VT_NOTES_TRY_VOID(read_into(r.width, c.f64()));
  VT_NOTES_TRY_VOID(read_into(r.offset, c.f64()));
  return r;
}

/// The rule block; its length is one of the two known ones.
Result<FootnoteRules> rules(std::span<const std::uint8_t> block, object::Encoding e) {
  // Relies on the caller to pass 172 or 174 bytes; another length would be taken for the short
  // form.
  const bool long_form = block.size() == k_long_block;
  FootnoteRules out;
  object::Cursor c(block, e);
  VT_NOTES_TRY(no_splitting, c.u16());
  out.no_splitting = no_splitting != 0;
  VT_NOTES_TRY_VOID(c.skip(2));
  VT_NOTES_TRY_VOID(read_into(out.min_first_baseline, c.f64()));
  if (long_form) {
    VT_NOTES_TRY(straddling, c.u16());
    out.straddling = straddling != 0;
  }
  // The cursor stands at 12 or 14 by now, 4 bytes short of the first rule, so the rules are placed
  // by offset and not by the cursor.
  const std::size_t first = long_form ? 18 : 16;
  VT_NOTES_TRY_VOID(read_into(out.rule, rule(block.subspan(first, k_rule_bytes), e)));
  // Starts at 16 + 78 = 94, or at 18 + 78 = 96. Cutting each rule out of the block keeps the bytes
  // that rule leaves unread from shifting this one.
  VT_NOTES_TRY_VOID(read_into(out.continuing_rule, rule(block.subspan(first + k_rule_bytes, k_rule_bytes), e)));
  return out;
}

Result<void> read_flagged(Flagged& out, object::Cursor& c) { return read_into(out, flagged(c)); }

}  // namespace note_options

Result<FootnoteOptions> FootnoteOptions::read(object::Encoding encoding, std::span<const std::uint8_t> data) {
  using note_options::read_into;
  object::Cursor c(data, encoding);
  FootnoteOptions f;
  // The order of the pointers is the stored order, so it decides which field gets which word.
  for (std::uint32_t* v : {&f.marker_style, &f.text_style, &f.numbering_style, &f.start_at})
    VT_NOTES_TRY_VOID(read_into(*v, c.u32()));
  VT_NOTES_TRY_VOID(read_into(f.restart, c.u16()));
  VT_NOTES_TRY_VOID(read_into(f.marker_positioning, c.u16()));
  VT_NOTES_TRY_VOID(c.skip(2));
  VT_NOTES_TRY_VOID(read_into(f.marker_positioning_b, c.u16()));
  VT_NOTES_TRY_VOID(read_into(f.space_between, c.f64()));
  VT_NOTES_TRY_VOID(read_into(f.spacer, c.f64()));
  VT_NOTES_TRY(eos, c.u16());
  // A value of 0 or 1 sets the field; a larger one leaves it at its initial value without an
  // error.
  if (eos <= 1) f.eos_placement = eos == 1;
  VT_NOTES_TRY_VOID(read_into(f.show_prefix_suffix, c.u16()));
  for (std::string* s : {&f.prefix, &f.suffix, &f.separator_text}) VT_NOTES_TRY_VOID(read_into(*s, counted_string(c)));
  // The rule block is recognised by its size alone: exactly 172 or 174 bytes must be left. Any
  // other remainder leaves rules unset and is not an error.
  const std::size_t left = c.remaining();
  if (left == note_options::k_short_block || left == note_options::k_long_block) {
    VT_NOTES_TRY(block, c.bytes(left));
    VT_NOTES_TRY(r, note_options::rules(block, encoding));
    f.rules = std::move(r);
  }
  return f;
}

Result<EndnoteOptions> EndnoteOptions::read(object::Encoding encoding, std::span<const std::uint8_t> data) {
  using note_options::read_into;
  object::Cursor c(data, encoding);
  EndnoteOptions n;
  // The counted texts vary in length, so what follows them has no fixed offset and the reads must
  // keep this order.
  VT_NOTES_TRY_VOID(read_into(n.title, counted_string(c)));
  for (std::uint32_t* v : {&n.title_style, &n.numbering_style, &n.start_at, &n.restart, &n.marker_positioning, &n.marker_style,
                           &n.text_style})
    VT_NOTES_TRY_VOID(read_into(*v, c.u32()));
  VT_NOTES_TRY_VOID(read_into(n.separator_text, counted_string(c)));
  VT_NOTES_TRY_VOID(read_into(n.value_a, c.u32()));
  VT_NOTES_TRY_VOID(read_into(n.value_b, c.u32()));
  VT_NOTES_TRY_VOID(read_into(n.text_a, counted_string(c)));
  VT_NOTES_TRY_VOID(read_into(n.text_b, counted_string(c)));
  VT_NOTES_TRY_VOID(read_into(n.value_c, c.u32()));
  return n;
}

Result<IndexOptions> IndexOptions::read(object::Encoding encoding, std::span<const std::uint8_t> data) {
  using note_options::read_flagged;
  using note_options::read_into;
  object::Cursor c(data, encoding);
  IndexOptions x;
  VT_NOTES_TRY_VOID(read_into(x.title, counted_string(c)));
  VT_NOTES_TRY_VOID(read_flagged(x.title_style, c));
  VT_NOTES_TRY(replace, c.u8());
  // Just the value 1 counts as true; 2 would read as false, unlike the non-zero tests in the
  // footnote rules.
  x.replace_existing = replace == 1;
  VT_NOTES_TRY(hidden, c.u8());
  x.include_hidden = hidden == 1;
  VT_NOTES_TRY_VOID(read_flagged(x.second_style, c));
  // Taken as one block of 14 bytes, of which byte 10 alone is used.
  VT_NOTES_TRY(headings, c.bytes(14));
  x.include_section_headings = headings[10] == 1;
  // How many separators and styles are read depends on the members of x; no count is read for
  // them.
  for (std::string& s : x.separators) VT_NOTES_TRY_VOID(read_into(s, counted_string(c)));
  for (Flagged& s : x.styles) VT_NOTES_TRY_VOID(read_flagged(s, c));
  return x;
}

Result<std::vector<document::IndexGroup>> index_groups(object::Cursor& c) {
  std::vector<document::IndexGroup> out;
  VT_NOTES_TRY(groups, c.u32());
  // Each group and item reads bytes, so a count past the data fails at its end.
  for (std::uint32_t g = 0; g < groups; ++g) {
    document::IndexGroup group;
    VT_NOTES_TRY(name, flagged(c));
    group.name = std::move(name.second);
    VT_NOTES_TRY(include, c.u8());
    group.include = include != 0;
    VT_NOTES_TRY_VOID(c.skip(1));
    VT_NOTES_TRY(selected, c.u16());
    VT_NOTES_TRY_VOID(c.skip(2));
    VT_NOTES_TRY(items, c.u32());
    for (std::uint32_t i = 0; i < items; ++i) {
      VT_NOTES_TRY(item, flagged(c));
      // Items are numbered from 0: with selected at 1, the second item gives the header type. If
      // selected is not below items, header_type keeps its initial value. The other items are read
      // merely to advance the cursor.
      if (i == selected) group.header_type = std::move(item.second);
      VT_NOTES_TRY_VOID(flagged(c));
      VT_NOTES_TRY_VOID(counted_string(c));
      VT_NOTES_TRY_VOID(c.skip(2));
      VT_NOTES_TRY(subs, c.u32());
      // Nothing of these entries is kept, but their texts vary in length, so they must be read to
      // reach the next item.
      for (std::uint32_t s = 0; s < subs; ++s) {
        VT_NOTES_TRY_VOID(counted_string(c));
        VT_NOTES_TRY_VOID(counted_string(c));
        VT_NOTES_TRY_VOID(flagged(c));
        VT_NOTES_TRY_VOID(c.u16());
      }
    }
    out.push_back(std::move(group));
  }
  // Bytes left over mean the data does not fit this layout, so the groups gathered so far are
  // given up.
  if (c.remaining() != 0) return std::unexpected(Error::corrupt(fmt::format("{} bytes left", c.remaining())));
  return out;
}

Result<IndexHeader> index_header(object::Encoding encoding, std::span<const std::uint8_t> data) {
  // The view points at a string literal, which outlives the call, so it stays valid in the
  // returned values.
  constexpr std::string_view k_element = "IndexHeaderSetting";
  object::Cursor c(data, encoding);
  IndexHeader out;
  VT_NOTES_TRY(set_name, flagged(c));
  out.values.push_back({k_element, "HeaderSetName", style_name(set_name)});
  VT_NOTES_TRY(language, c.u16());
  out.values.push_back({k_element, "HeaderSetLanguage", fmt::format("{}", language)});
  // The names stand in the stored order of the three words, so moving one would mislabel the
  // values.
  for (const std::string_view name : {"IndexHeaderSetHandler", "IndexHeaderSetGroupValue", "IndexHeaderSetGroupOptionValue"}) {
    VT_NOTES_TRY(v, c.u32());
    out.values.push_back({k_element, name, fmt::format("{}", v)});
  }
  VT_NOTES_TRY_VOID(c.u16());
  VT_NOTES_TRY(groups, c.u32());
  // Every group and item reads bytes, so a count past the data fails at its end.
  for (std::uint32_t g = 0; g < groups; ++g) {
    PrefNode group{"IndexHeaderGroupType", {}, {}};
    VT_NOTES_TRY(internal, flagged(c));
    group.attrs.emplace_back("InternalName", style_name(internal));
    VT_NOTES_TRY(ui, flagged(c));
    group.attrs.emplace_back("UIString", style_name(ui));
    VT_NOTES_TRY(doc_string, counted_string(c));
    group.attrs.emplace_back("DocumentString", std::move(doc_string));
    VT_NOTES_TRY(visible, c.u16());
    // Any value besides 1 is written as "false".
    group.attrs.emplace_back("Visibility", visible == 1 ? "true" : "false");
    VT_NOTES_TRY(items, c.u32());
    // Added to the group even when there are no items, so a group has exactly one
    // SectionHeaderArray child.
    PrefNode array{"SectionHeaderArray", {}, {}};
    for (std::uint32_t i = 0; i < items; ++i) {
      PrefNode item{"SectionHeaderType", {}, {}};
      VT_NOTES_TRY(sorting, counted_string(c));
      item.attrs.emplace_back("SortingHeaderString", std::move(sorting));
      VT_NOTES_TRY(document, counted_string(c));
      item.attrs.emplace_back("DocumentHeaderString", std::move(document));
      VT_NOTES_TRY(ui_header, flagged(c));
      item.attrs.emplace_back("UIHeaderString", style_name(ui_header));
      VT_NOTES_TRY(item_language, c.u16());
      item.attrs.emplace_back("Language", fmt::format("{}", item_language));
      array.children.push_back(std::move(item));
    }
    group.children.push_back(std::move(array));
    out.groups.push_back(std::move(group));
  }
  if (c.remaining() != 0)
    return std::unexpected(Error::corrupt(fmt::format("index header setting: {} bytes left", c.remaining())));
  return out;
}

}  // namespace prefs

namespace reader {

namespace note_options {
constexpr std::uint32_t k_sort_groups = 0x1307E;
}  // namespace note_options

std::vector<document::IndexGroup> Reader::index_groups() {
  const auto owner = settings::preference_object(db());
  if (!owner) return {};
  auto c = chunk(*owner, note_options::k_sort_groups);
  // A chunk that is missing or cannot be fetched, or a document that is not little-endian, gives
  // an empty list without a warning; a chunk that fails to parse gives one with a warning.
  if (!c || !*c || db().byte_order() != header::ByteOrder::little) return {};
  object::Cursor cur((*c)->data, encoding());
  // Qualified with prefs because the bare name would find this member function first.
  auto groups = prefs::index_groups(cur);
  if (!groups) {
    warn(fmt::format("index sort options left out: {}", groups.error().text()));
    return {};
  }
  return std::move(*groups);
}

}  // namespace reader

#undef VT_NOTES_TRY
#undef VT_NOTES_TRY_VOID

}  // namespace vt::indd::model
