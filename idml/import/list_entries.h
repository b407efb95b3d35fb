#pragma once
// Readers of the records IDML keeps as lists: composite font entries and a paragraph's nested,
// line and GREP styles and tab stops, each read from one `ListItem` (or `CompositeFontEntry`)
// element. They never reject an entry: a missing or malformed field takes its fixed default, and
// checking the finished list is the caller's work.

#include <cstdint>
#include <optional>
#include <string_view>

#include "doc/composite_font.h"
#include "doc/nested_styles.h"
#include "doc/tab_stops.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

class Importer;

/// The trimmed text as an unsigned 32-bit decimal, one leading "+" allowed; none for an empty text,
/// a lone sign, a "-", any other character or an overflow.
[[nodiscard]] std::optional<std::uint32_t> decimal_u32(std::string_view text);

[[nodiscard]] doc::CompositeFontEntry composite_font_entry(const xml::El& entry);
[[nodiscard]] doc::NestedStyle nested_style_of(const Importer& im, const xml::El& item);
[[nodiscard]] doc::NestedLineStyle nested_line_style_of(const Importer& im, const xml::El& item);
/// The pattern is kept as written: the composer compiles it, under its own step budget.
[[nodiscard]] doc::GrepStyle grep_style_of(const Importer& im, const xml::El& item);
[[nodiscard]] doc::TabStop tab_stop_of(const xml::El& item);

}  // namespace vt::idml::import
