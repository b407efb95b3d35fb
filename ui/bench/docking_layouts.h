#pragma once
// The docking layouts the benchmarks measure on, built once in docking_layouts.cpp.

#include <cstddef>

#include "ui/docking/model.h"

namespace vt::ui::docking::bench {

/// Stops the benchmark when a layout it builds is not the one it means to measure.
[[noreturn]] void fail(const char* what);

/// 40 panels: a start dock of three columns (7 panels), the canvas over a stack of three beside a
/// tab group and a split pair, three floating windows (13 panels).
[[nodiscard]] Layout typical();
/// 8,192 nodes and 4,096 panels, the deepest leaf at depth 64, a start dock of one column.
[[nodiscard]] Layout at_the_limits();
/// The typical layout's shape with its centre grown to `panels` in all.
[[nodiscard]] Layout scaled(std::size_t panels);
/// A balanced tree of `splits` horizontal splits with one-tab groups "p0", "p1", … at its leaves,
/// its depth the binary logarithm of the count (any count: it need not pass `validate`).
[[nodiscard]] Node balanced_splits(std::size_t splits);

}  // namespace vt::ui::docking::bench
