#pragma once
// Japanese Composition Settings and Grid Settings, the two paragraph-only CJK sections: the
// kinsoku set (built-in sets, then the document's own by name), its type and hanging, bunri-kinshi,
// the mojikumi table by reference, the leading model and four switches; the grid alignment with its
// character reference, first-line-only and gyoudori.
//
// The kinsoku list reads every paragraph of every story, so it is remembered for the document's
// style sheets and story map it was built from. The memo holds both, so any edit of either makes
// new ones (they are copied on write while shared) and the memo is rebuilt: it cannot be stale.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/style/fields.h"
#include "base/json.h"
#include "doc/kinsoku.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}

namespace vt::app_ui::dialogs::style_cjk {

inline constexpr std::string_view k_mojikumi_table_prefix = "MojikumiTable/";
inline constexpr std::uint64_t k_gyoudori_max = 100;

/// The empty set, the built-in sets `Kinsoku::named` knows, then the document's paragraph styles'
/// and stories' paragraphs' sets, each name once, the empty name only first.
[[nodiscard]] std::vector<doc::Kinsoku> kinsoku_sets_afresh(const doc::Document& doc);
/// `kinsoku_sets_afresh`, remembered per style sheets and story map.
[[nodiscard]] std::shared_ptr<const std::vector<doc::Kinsoku>> kinsoku_sets(const doc::Document& doc);
/// How many times `kinsoku_sets` scanned a document.
[[nodiscard]] std::uint64_t kinsoku_scans() noexcept;
/// "None" for the empty name, the translated labels of the five built-in names, else the name.
[[nodiscard]] std::string kinsoku_label(std::string_view language, std::string_view name);

/// (value, label): the empty entry, the document's tables as "MojikumiTable/" + name, and the
/// current value when no entry holds it, labelled without its "MojikumiTable/" and "$ID/" prefixes.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> mojikumi_sets(const doc::Document& doc,
                                                                             std::string_view current);
/// "None" and "Nothing" read as the empty text; anything else as it is.
[[nodiscard]] std::string mojikumi_value(std::string_view text);
/// The kinsoku type shown: "KinsokuPushInFirst" is the empty text (Push In First).
[[nodiscard]] std::string kinsoku_type_value(const base::json::Value& v);
/// The gyoudori count shown: an unsigned number, else 0 (automatic).
[[nodiscard]] std::uint64_t gyoudori_of(const base::json::Value& v);

void japanese_composition(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& chars,
                          const base::json::Value& para_base, const doc::Document& doc);
void grid_settings(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& para_base);

}  // namespace vt::app_ui::dialogs::style_cjk
