#pragma once
// What the Word importer shares among its parts: the working record of one import with its warning
// list, the attribute readers of paragraph and run properties, and the style table with the lists
// that styles give.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "doc/char_attrs.h"
#include "doc/lists.h"
#include "doc/para_attrs.h"
#include "textimport/imported.h"
#include "textimport/ooxml/numbering.h"
#include "textimport/ooxml/tree.h"

namespace vt::textimport::ooxml {

inline constexpr std::size_t k_max_warnings = 100;
/// Styles followed along a based-on chain for the list they give.
inline constexpr std::size_t k_max_list_chain = 32;

struct StyleList {
  std::string num_id;
  std::optional<std::string> level;
};

struct Ctx {
  std::vector<std::string> warnings;
  std::set<std::string, std::less<>> seen_warnings;
  std::string default_style = "[Basic Paragraph]";
  std::map<std::string, std::string, std::less<>> para_style_names;
  std::map<std::string, std::string, std::less<>> char_style_names;
  std::map<std::string, StyleList, std::less<>> lists_by_style;
  Numbering numbering;
  doc::ListCounter list_counter;
  std::map<std::string, El, std::less<>> footnotes;
  std::set<std::string, std::less<>> used_notes;
  std::uint64_t notes_size = 0;
  /// Footnotes made so far, and of them empty ones.
  std::size_t notes_made = 0;
  std::size_t empty_notes = 0;
  std::uint32_t table_count = 0;

  /// Each distinct text once; past 100 of them one closing text, then nothing.
  void warn(std::string text);
};

/// A length in twentieths of a point as points, clamped as an imported measure; none when the text
/// is no number or the result is not finite.
[[nodiscard]] std::optional<double> twips(std::string_view text);

[[nodiscard]] doc::ParaAttrs para_attrs(std::optional<El> ppr);
[[nodiscard]] doc::CharAttrs run_attrs(std::optional<El> rpr);
/// The list each style gives through itself and its based-on chain, by style id.
[[nodiscard]] std::map<std::string, StyleList, std::less<>> style_lists(El styles);

struct StyleTable {
  std::vector<ImportedStyle> para;
  std::vector<ImportedStyle> chars;
};

/// The paragraph and character styles of the styles part's document element; fills the context's
/// names by id, its lists by style and its default paragraph style. The built-in names a file
/// stores in lower case ("heading 1", "caption", "toc 2") take the names the word processor shows.
[[nodiscard]] StyleTable read_styles(Ctx& ctx, El styles);

/// The listed styles a story uses, with every style they are based on, in the listed order.
[[nodiscard]] std::vector<ImportedStyle> used_styles(const std::vector<ImportedStyle>& listed,
                                                     const std::set<std::string, std::less<>>& used);

}  // namespace vt::textimport::ooxml
