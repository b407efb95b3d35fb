#pragma once
// The swatch commands that change swatches already there or trade them with files: the Swatch
// Options dialog (swatch_options.cpp), loading and saving swatch exchange files (swatch_files.cpp),
// deleting swatches and listing unnamed colours (swatch_delete.cpp), and the colour groups and the
// Ink Manager (inks_groups.cpp).
//
// Swatch exchange files are outside input. What "swatch.load" takes is bounded before it is
// decoded or read (`k_max_swatch_file_bytes`), and "swatch.save" refuses to write what the load
// would refuse: more bytes, more colours than the reader takes, or a name the format cannot hold
// whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "engine/engine_error.h"

namespace vt::color {
struct Swatch;
}
namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::style {

/// The largest swatch exchange file "swatch.load" reads and "swatch.save" writes, in bytes.
inline constexpr std::size_t k_max_swatch_file_bytes = std::size_t{16} << 20;
/// The most UTF-16 units a swatch's name has in an exchange file.
inline constexpr std::size_t k_max_exchange_name_units = 65534;

/// Hands out names for the swatches of one file: each name the first time, then "{name} {n}" with
/// n counting up per name from 2, skipping names already handed out; the document's names do not
/// count. It also tells which of the document's swatches has the name handed out: one table holds
/// both, so that each colour of a file is looked up once.
/// The table views the names, so `document` and every string `unique` has named must stay in
/// place, unchanged, while it is used.
class FileNames {
 public:
  /// Room for `expected` names beside the document's.
  explicit FileNames(color::SwatchView document = {}, std::size_t expected = 0);
  /// Replaces `name` with the name it is given; the index in the document of the first swatch of
  /// that name, when there is one.
  std::optional<std::size_t> unique(std::string& name);

 private:
  static constexpr std::uint32_t k_none = 0xffffffff;
  // Kept small: the table is made for every load.
  struct Entry {
    /// A null view marks a free slot.
    std::string_view name;
    std::uint32_t hash = 0;
    std::uint32_t document = k_none;
    std::uint32_t counter = 1;
    bool given = false;
  };
  /// The entry of `name`, made (viewing `name`) when there is none.
  Entry& at(std::string_view name);
  /// The entry of `name`, or none.
  Entry* find(std::string_view name);
  void grow();

  // One flat table with linear probing, at most three quarters full: a file of thousands of
  // colours is named without an allocation per name.
  std::vector<Entry> slots_;
  std::size_t used_ = 0;
};

// [SECTION] Swatch options and exchange files
[[nodiscard]] CmdResult swatch_options(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult load_swatches(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult save_swatches(Session& session, const base::json::Value& params);

// [SECTION] Deletion and unnamed colours
[[nodiscard]] CmdResult add_unnamed(Session& session, const base::json::Value& params);
/// A swatch still referenced becomes an unnamed colour (or gradient) that keeps its look; one
/// referenced nowhere is removed.
[[nodiscard]] CmdResult delete_swatch(Session& session, const base::json::Value& params);

// [SECTION] Inks and colour groups
[[nodiscard]] CmdResult ink_list(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult ink_options(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult new_color_group(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult move_to_group(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult ungroup_color_group(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult rename_color_group(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::style
