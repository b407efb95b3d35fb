#!/bin/sh
# The classification worker's tests alone under ThreadSanitizer: the worker depends on nothing but
# the font kinds' header, so it builds outside the sanitizer tree (TSan cannot share a binary with
# ASan). Usage: tsan.sh [build folder] (default /tmp/vt-font-kinds-tsan).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
out=${1:-/tmp/vt-font-kinds-tsan}
mkdir -p "$out"
${CXX:-clang++-19} -std=c++23 -O1 -g -fsanitize=thread -I"$root" $(pkg-config --cflags harfbuzz) \
  "$root/app-ui/panels/font_menu/kinds.cpp" "$here/kinds_test.cpp" \
  -lgtest -lgtest_main -pthread -o "$out/font_kinds_tsan"
TSAN_OPTIONS=halt_on_error=1 "$out/font_kinds_tsan"
