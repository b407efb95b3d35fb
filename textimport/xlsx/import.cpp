#include "textimport/xlsx/import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.h"
#include "doc/story.h"
#include "doc/table_grid.h"
#include "textimport/marks.h"
#include "textimport/ooxml/package.h"

namespace vt::textimport::xlsx {

namespace {

namespace tokens = format::xml;

std::string_view local_view(std::string_view raw) {
  const std::size_t colon = raw.rfind(':');
  return colon == std::string_view::npos ? raw : raw.substr(colon + 1);
}

std::string_view trimmed(std::string_view s) {
  constexpr std::string_view white = " \t\r\n";
  const std::size_t a = s.find_first_not_of(white);
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(white) - a + 1);
}

/// An optional "+" and decimal digits fitting 64 bits.
std::optional<std::uint64_t> unsigned_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

/// An attribute's value as the tree gives it: normalised when it needs it, empty when that fails.
std::string attribute_value(std::string_view raw) {
  if (raw.find_first_of("&\t\n\r") == std::string_view::npos) return std::string(raw);
  auto v = tokens::normalize_attribute(raw);
  return v ? std::move(*v) : std::string();
}

ImportError unreadable(std::string reason) { return ImportError{ImportError::Kind::unreadable, std::move(reason)}; }

std::expected<std::optional<ooxml::Tree>, std::string> tree_of(format::Archive& archive, std::string_view name) {
  auto text = ooxml::part(archive, name);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::optional<ooxml::Tree>{};
  auto tree = ooxml::parse(std::move(**text), name);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return std::optional(std::move(*tree));
}

/// The part's tree; none when it is absent or not well-formed; the failure only past its cap.
std::expected<std::optional<ooxml::Tree>, std::string> lenient_tree(format::Archive& archive, std::string_view name) {
  auto text = ooxml::part(archive, name);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::optional<ooxml::Tree>{};
  auto tree = ooxml::parse(std::move(**text), name);
  if (!tree) return std::optional<ooxml::Tree>{};
  return std::optional(std::move(*tree));
}

/// The first sheet's part through the workbook and its relationships; the default part when any
/// piece is missing or unreadable. Only a part past its cap fails.
std::expected<std::string, std::string> first_sheet_part(format::Archive& archive) {
  const std::string fallback = "xl/worksheets/sheet1.xml";
  auto workbook = lenient_tree(archive, "xl/workbook.xml");
  if (!workbook) return std::unexpected(std::move(workbook.error()));
  auto rels = lenient_tree(archive, "xl/_rels/workbook.xml.rels");
  if (!rels) return std::unexpected(std::move(rels.error()));
  if (!*workbook || !*rels) return fallback;
  const auto sheets = (*workbook)->root().child("sheets");
  if (!sheets) return fallback;
  const auto sheet = sheets->child("sheet");
  if (!sheet) return fallback;
  const auto id = sheet->attr("id");
  if (!id) return fallback;
  std::optional<std::string> target;
  bool found = false;
  (*rels)->root().els([&](ooxml::El rel) {
    if (found || rel.attr("Id") != *id) return;
    found = true;
    if (const auto t = rel.attr("Target")) target = std::string(*t);
  });
  return target ? sheet_part(*target) : fallback;
}

}  // namespace

std::optional<CellRef> cell_ref(std::string_view text) {
  std::uint64_t col = 0;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = base::ascii_upper(text[i]);
    if (c < 'A' || c > 'Z') break;
    const std::uint64_t letter = static_cast<std::uint64_t>(c - 'A' + 1);
    if (col > (std::numeric_limits<std::uint64_t>::max() - letter) / 26) return std::nullopt;
    col = col * 26 + letter;
  }
  const auto row = unsigned_number(text.substr(i));
  if (col == 0 || !row || *row == 0) return std::nullopt;
  return CellRef{*row - 1, col - 1};
}

std::string string_item(ooxml::El item) {
  std::string out;
  item.els([&](ooxml::El child) {
    if (child.name() == "t") {
      child.text(out);
    } else if (child.name() == "r") {
      child.els([&](ooxml::El t) {
        if (t.name() == "t") t.text(out);
      });
    }
  });
  return out;
}

std::string number_text(std::string_view v) {
  std::string_view s = trimmed(v);
  // from_chars takes a minus but no plus.
  if (s.starts_with('+') && !s.substr(1).starts_with('-')) s.remove_prefix(1);
  double x = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x, std::chars_format::general);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(x)) return std::string(v);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  std::from_chars(buf, r.ptr, x, std::chars_format::scientific);
  if (x == 0) return "0";
  const double mag = std::fabs(x);
  if (mag >= 1e-9 && mag < 1e15) {
    r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    return std::string(buf, r.ptr);
  }
  r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string out(buf, r.ptr);
  for (char& c : out)
    if (c == 'e') c = 'E';
  return out;
}

std::string value(const CellXml& cell, std::span<const std::string> shared_strings) {
  if (cell.type == "inlineStr") return cell.inline_str.value_or(std::string());
  if (cell.type == "str") return cell.v;
  if (cell.type == "s") {
    const auto index = unsigned_number(trimmed(cell.v));
    if (!index || *index >= shared_strings.size()) return {};
    return shared_strings[*index];
  }
  if (cell.type == "b") return trimmed(cell.v) == "1" ? "TRUE" : "FALSE";
  return number_text(cell.v);
}

SheetCells::SheetCells(std::string_view xml, std::string_view part)
    : tokens_(xml, {.depth = ooxml::k_max_nesting,
                    .nodes = std::uint64_t{ooxml::k_max_elements} + ooxml::k_max_texts}),
      part_(part) {}

std::string SheetCells::fail(const tokens::Error& e) const {
  if (e.kind == tokens::ErrorKind::too_deep) return fmt::format("XML elements nested deeper than {} levels", ooxml::k_max_nesting);
  if (e.kind == tokens::ErrorKind::too_many_nodes) return fmt::format("{} has too many XML elements", part_);
  return fmt::format("XML error at {}: {}", e.offset, e.message);
}

void SheetCells::text_into(std::string& out, const tokens::Token& t) {
  if (t.kind == tokens::TokenKind::text || t.kind == tokens::TokenKind::cdata)
    out += t.data;
  else if (t.kind == tokens::TokenKind::reference)
    out += ooxml::reference_text(t.name);
}

std::expected<std::optional<SheetCell>, std::string> SheetCells::next() {
  using K = tokens::TokenKind;
  if (done_) return std::optional<SheetCell>{};
  for (;;) {
    auto t = tokens_.next();
    if (!t) return std::unexpected(fail(t.error()));
    if (t->kind == K::end_of_input) {
      if (tokens_.depth() > 0)
        return std::unexpected(
            fmt::format("XML error at {}: <{}> is not closed at the end of the part", tokens_.consumed(), open_.back()));
      done_ = true;
      return std::optional<SheetCell>{};
    }
    if (t->kind == K::end) {
      open_.pop_back();
      continue;
    }
    if (t->kind != K::start && t->kind != K::empty) continue;
    const std::string_view name = local_view(t->name);
    const bool in_sheet_data = !open_.empty() && open_.back() == "sheetData";
    const bool in_row = open_.size() >= 2 && open_.back() == "row" && open_[open_.size() - 2] == "sheetData";
    if (name == "row" && in_sheet_data) {
      ++rows_;
      cells_ = 0;
    }
    if (name != "c" || !in_row) {
      if (t->kind == K::start) open_.emplace_back(name);
      continue;
    }
    // A cell: its place counts every "c" element of the row.
    SheetCell cell{{rows_ - 1, cells_++}, {}};
    // The first attribute of each name counts, as the tree's `attr` reads it.
    bool seen_r = false, seen_t = false;
    for (const tokens::Attribute& a : tokens_.attributes()) {
      const std::string_view an = local_view(a.name);
      if (an == "r" && !seen_r) {
        seen_r = true;
        if (const auto at = cell_ref(attribute_value(a.raw))) cell.at = *at;
      } else if (an == "t" && !seen_t) {
        seen_t = true;
        cell.xml.type = attribute_value(a.raw);
      }
    }
    if (t->kind == K::empty) return std::optional(std::move(cell));
    // The open elements below the cell; only the first "v" and the first "is" are read.
    std::vector<std::string_view> path;
    bool have_v = false, have_is = false, in_v = false, in_is = false;
    for (;;) {
      auto u = tokens_.next();
      if (!u) return std::unexpected(fail(u.error()));
      if (u->kind == K::end_of_input)
        return std::unexpected(fmt::format("XML error at {}: <{}> is not closed at the end of the part",
                                           tokens_.consumed(), t->name));
      if (u->kind == K::end) {
        if (path.empty()) return std::optional(std::move(cell));
        path.pop_back();
        if (path.empty()) in_v = in_is = false;
        continue;
      }
      if (u->kind == K::start || u->kind == K::empty) {
        const std::string_view un = local_view(u->name);
        if (path.empty() && un == "v" && !have_v) {
          have_v = true;
          in_v = u->kind == K::start;
        } else if (path.empty() && un == "is" && !have_is) {
          have_is = true;
          in_is = u->kind == K::start;
          cell.xml.inline_str.emplace();
        }
        if (u->kind == K::start) path.push_back(un);
        continue;
      }
      if (in_v && path.size() == 1) {
        text_into(cell.xml.v, *u);
      } else if (in_is && path.size() >= 2 &&
                 (path[1] == "t" || (path[1] == "r" && path.size() >= 3 && path[2] == "t"))) {
        text_into(*cell.xml.inline_str, *u);
      }
    }
  }
}

std::expected<Workbook, std::string> open_workbook(std::span<const std::uint8_t> bytes) {
  auto archive = format::Archive::open(bytes);
  if (!archive) return std::unexpected(std::move(archive.error()));
  Workbook wb{std::move(*archive), {}};
  auto sst = tree_of(wb.archive, "xl/sharedStrings.xml");
  if (!sst) return std::unexpected(std::move(sst.error()));
  if (*sst)
    (*sst)->root().els([&](ooxml::El si) {
      if (si.name() == "si") wb.shared_strings.push_back(strip_story_marks(string_item(si)));
    });
  return wb;
}

std::string sheet_part(std::string_view target) {
  while (target.starts_with('/')) target.remove_prefix(1);
  if (target.starts_with("xl/")) return std::string(target);
  return fmt::format("xl/{}", target);
}

std::expected<std::string, std::string> sheet_text(format::Archive& archive, const std::string& part) {
  auto text = ooxml::part(archive, part);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::unexpected(fmt::format("no {} (not an Excel workbook)", part));
  return std::move(**text);
}

ImportResult import(std::span<const std::uint8_t> bytes) {
  auto wb = open_workbook(bytes);
  if (!wb) return std::unexpected(unreadable(std::move(wb.error())));
  auto part = first_sheet_part(wb->archive);
  if (!part) return std::unexpected(unreadable(std::move(part.error())));
  auto xml = sheet_text(wb->archive, *part);
  if (!xml) return std::unexpected(unreadable(std::move(xml.error())));

  Imported out;
  // 2. Collect the non-empty cells within the count and text limits.
  struct Entry {
    CellRef at;
    std::string text;
  };
  std::vector<Entry> cells;
  std::size_t text_bytes = 0;
  SheetCells sheet(*xml, *part);
  for (;;) {
    auto c = sheet.next();
    if (!c) return std::unexpected(unreadable(std::move(c.error())));
    if (!*c) break;
    std::string text = value((*c)->xml, wb->shared_strings);
    if (text.empty()) continue;
    if (cells.size() >= k_max_cells || text.size() > k_max_text - text_bytes) {
      warn_once(out.warnings, fmt::format("the worksheet holds more than {} cells or {} MB of text: the rest was not read",
                                          k_max_cells, k_max_text >> 20));
      break;
    }
    text_bytes += text.size();
    cells.push_back({(*c)->at, strip_story_marks(text)});
  }
  // 3.-5. The used range, cut to what a table holds, with a warning for each cut.
  std::vector<std::vector<std::string>> grid;
  if (cells.empty()) {
    warn_once(out.warnings, "the worksheet is empty");
    grid = {{std::string()}};
  } else {
    CellRef lo = cells.front().at, hi = cells.front().at;
    for (const Entry& e : cells) {
      lo = {std::min(lo.row, e.at.row), std::min(lo.col, e.at.col)};
      hi = {std::max(hi.row, e.at.row), std::max(hi.col, e.at.col)};
    }
    const std::uint64_t width = hi.col - lo.col + 1, height = hi.row - lo.row + 1;
    const std::size_t cols = static_cast<std::size_t>(std::min<std::uint64_t>(width, doc::k_max_table_columns));
    if (width > cols) warn_once(out.warnings, fmt::format("only the first {} columns were placed", cols));
    // The table keeps no more rows or cells than its own limits either, so the warning counts those.
    const std::size_t row_cap =
        std::min({k_max_placed_cells / cols, doc::k_max_table_rows, doc::k_max_table_cells / cols});
    const std::size_t rows = static_cast<std::size_t>(std::min<std::uint64_t>(height, row_cap));
    if (height > rows) warn_once(out.warnings, fmt::format("only the first {} rows were placed", rows));
    grid.assign(rows, std::vector<std::string>(cols));
    for (Entry& e : cells) {
      const std::uint64_t r = e.at.row - lo.row, c = e.at.col - lo.col;
      if (r < rows && c < cols) grid[r][c] = std::move(e.text);
    }
  }
  // 6.
  out.story = doc::Story::empty(doc::StoryId{0});
  auto inserted = out.story.insert_table(
      0, doc::Table::from_strings(1, grid, doc::ParaFormat{}, doc::CharFormat{}, k_column_width));
  if (!inserted) return std::unexpected(unreadable(std::move(inserted.error())));
  return out;
}

}  // namespace vt::textimport::xlsx
