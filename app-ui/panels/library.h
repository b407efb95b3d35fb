#pragma once
// The docked Library, Book and Scripts panels. The Library panel shows the content conveyor and the
// open object library ("library.list" each frame); the Book panel the open book ("book.list" each
// frame); the Scripts panel the command scripts kept in the interface state, run with "script.run".
// Nothing of the listed files is kept between frames: those queries read files and session state,
// which no document revision tells apart. File questions are global and continue frames later.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/panels/script_file.h"
#include "base/json_fwd.h"
#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::library {

// [SECTION] Reporting
/// Nothing on success; on failure the status line reads the translated `context`, ": " and the error.
void report(AppCore& app, std::string_view context,
            const std::expected<base::json::Value, std::string>& result);
void report_err(AppCore& app, std::string_view context, const std::string& error);

// [SECTION] Library
void show(AppCore& app, ui::Area& area);

// [SECTION] Book
struct BookDoc {
  std::string path;
  std::uint64_t first_page = 1;
  std::uint64_t pages = 0;
  friend bool operator==(const BookDoc&, const BookDoc&) = default;
};
struct BookView {
  std::size_t style_source = 0;
  std::vector<BookDoc> documents;
  friend bool operator==(const BookView&, const BookView&) = default;
};
/// "book.list"'s answer read leniently: numbers only when non-negative integers, else the defaults.
[[nodiscard]] BookView book_view(const base::json::Value& listed);
/// "{first}–{last}", the last being first + pages − 1, or the first itself without pages.
[[nodiscard]] std::string page_range(const BookDoc& doc);
/// The file name without its extension, invalid UTF-8 replaced; empty when the path has none.
[[nodiscard]] std::string file_stem(std::string_view path);

void book_open_buttons(AppCore& app, ui::Context& ctx);
void book_action_buttons(AppCore& app, ui::Context& ctx);
void book(AppCore& app, ui::Area& area);

// [SECTION] Scripts
inline constexpr std::string_view k_new_script_text = "# command.id {json} per line\n";
/// "Script {count + 1}".
[[nodiscard]] std::string new_script_name(std::size_t count);
/// The selected index after deleting at `selected` (0 stays 0).
[[nodiscard]] std::size_t after_delete(std::size_t selected) noexcept;
/// The selected index's memory key.
[[nodiscard]] ui::MemoryId selected_key();
/// Reads the script at `path` through the host's file reader and appends it, selected under `key`;
/// a refusal reads "Scripts: …" in the status line and stores nothing.
void load_script(AppCore& app, const std::string& path, ui::MemoryId key);
void scripts(AppCore& app, ui::Area& area);

/// Registers "library", "book" and "scripts".
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::library
