#pragma once
// Tables placed with a fake cell composer whose lines have set heights, so that every row and
// fragment can be worked out by hand; frames of equal columns.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "compose/composed.h"
#include "compose/cursor.h"
#include "compose/frame_record.h"
#include "compose/table.h"
#include "doc/para_attrs.h"

namespace vt::compose::table {
namespace {

inline doc::Table grid(std::size_t nrows, std::vector<double> widths) {
  doc::Table t;
  t.id = 7;
  t.rows.resize(nrows);
  for (double w : widths) t.columns.push_back({w});
  // A cell object for each position: the fake composer below tells cells apart by where their
  // texts are.
  doc::Cell blank;
  blank.insets = {0, 0, 0, 0};
  for (std::size_t i = 0; i < nrows * widths.size(); ++i) t.cells.push_back(blank);
  for (auto& r : t.rows) r.height = 0;
  t.options.space_before = 4;
  t.options.space_after = 2;
  return t;
}

// Cells compose to lines of given heights (baseline at the line's bottom, descent 0).
struct FakeComposer {
  std::map<const doc::Story*, std::vector<double>> lines;
  std::map<const doc::Story*, bool> overset;
  int calls = 0;
  double reserve = 0;

  void set(const doc::Table& t, std::size_t r, std::size_t c, std::vector<double> heights) {
    lines[&t.cell(r, c)->text] = std::move(heights);
  }

  TableServices services() {
    TableServices s;
    s.compose = [this](const doc::Story& story, const FrameSpec&) {
      ++calls;
      ComposedStory out = ComposedStory::empty(doc::StoryId{1});
      out.frames.emplace_back();
      double y = 0;
      std::uint64_t pos = 0;
      if (auto it = lines.find(&story); it != lines.end()) {
        for (double h : it->second) {
          Line l;
          y += h;
          l.baseline = y;
          l.ascent = h;
          l.start = pos;
          l.end = pos += 5;
          out.frames.mut(out.frames.size() - 1).lines.push_back(l);
        }
      }
      if (overset.contains(&story)) out.overset = pos;
      return std::make_shared<const ComposedStory>(std::move(out));
    };
    s.notes_area = [](std::span<const geom::Rect> cols, std::size_t i) -> std::optional<geom::Rect> {
      if (cols.empty()) return std::nullopt;
      return cols[std::min(i, cols.size() - 1)];
    };
    s.notes_reserve = [this](std::size_t, std::size_t, double) { return reserve; };
    return s;
  }
};

// Frames of equal columns, each column 200 wide and `height` tall.
struct Thread {
  std::vector<FrameSpec> frames;
  std::vector<std::vector<geom::Rect>> columns;
  FrameList composed;
  Cursor cursor;

  Thread(std::vector<std::size_t> cols_per_frame, double height) {
    for (std::size_t n : cols_per_frame) {
      frames.emplace_back();
      auto& cols = columns.emplace_back();
      for (std::size_t i = 0; i < n; ++i) cols.push_back({i * 220.0, 0, i * 220.0 + 200, height});
    }
    composed.resize(frames.size());
  }

  bool place(const doc::Table& t, FakeComposer& fake, const doc::ParaProps& props = {}) {
    return place_table({&t, 30, 2, &props}, frames, columns, cursor, composed, fake.services());
  }

  std::vector<const TableFrag*> frags() const {
    std::vector<const TableFrag*> out;
    for (const auto& f : composed)
      for (const auto& t : f.tables) out.push_back(&t);
    return out;
  }
};

// (row, repeated) of each distinct row entry, read back from the cells of column 0.
inline std::vector<std::pair<std::size_t, bool>> rows_of(const TableFrag& f) {
  std::vector<std::pair<std::size_t, bool>> out;
  for (const auto& c : f.cells)
    if (c.col == 0) out.emplace_back(c.row, c.repeated);
  return out;
}

inline const PlacedCell& cell_at(const TableFrag& f, std::size_t r, std::size_t c) {
  for (const auto& pc : f.cells)
    if (pc.row == r && pc.col == c) return pc;
  throw std::runtime_error("no such placed cell");
}

}  // namespace
}  // namespace vt::compose::table
