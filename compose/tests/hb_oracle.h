/*
 * Builds the hb-shape command line and parses the glyph line it prints into the same ShapedGlyph
 * records that shaping yields. Nothing here runs the command: the caller executes the returned
 * text and hands the output to the parser. Two further helpers convert feature lists to and from
 * the comma-separated form of the command's features option.
 */
#pragma once
// hb-shape, the shaping engine's own command-line tool, as the reference shaping is compared with.

#include <hb.h>

#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/shaping.h"
#include "compose/tests/oracle.h"

namespace vt::compose::testing {

// hb-shape's "gid=cluster@dx,dy+ax,ay#flags|..." line.
inline std::vector<shape::ShapedGlyph> parse_hb(std::string_view line) {
  std::vector<shape::ShapedGlyph> out;
  const std::size_t open = line.find('['), close = line.rfind(']');
  // Missing brackets and an empty pair both give an empty list, not an error.
  if (open == std::string_view::npos || close == std::string_view::npos || close <= open + 1) return out;
  std::string body(line.substr(open + 1, close - open - 1));
  for (std::size_t pos = 0; pos <= body.size();) {
    std::size_t bar = body.find('|', pos);
    if (bar == std::string::npos) bar = body.size();
    const std::string item = body.substr(pos, bar - pos);
    shape::ShapedGlyph g;
    // Each number parsed leaves end on the separator behind it, so the fields must be tested in
    // the order they are printed. "36=2@5,-3+600#1" gives glyph 36, cluster 2, offset 5 and -3,
    // advance 600, flags 1. A field that is absent keeps its default.
    const char* p = item.c_str();
    char* end = nullptr;
    g.glyph = std::uint32_t(std::strtoul(p, &end, 10));
    if (*end == '=') g.cluster = std::strtoull(end + 1, &end, 10);
    if (*end == '@') {
      g.x_offset = std::int32_t(std::strtol(end + 1, &end, 10));
      g.y_offset = std::int32_t(std::strtol(end + 1, &end, 10));
    }
    if (*end == '+') {
      g.x_advance = std::int32_t(std::strtol(end + 1, &end, 10));
      if (*end == ',') g.y_advance = std::int32_t(std::strtol(end + 1, &end, 10));
    }
    if (*end == '#') {
      g.flags = static_cast<std::uint16_t>(std::strtoul(end + 1, &end, 16));
      g.tatweel = (g.flags & HB_GLYPH_FLAG_SAFE_TO_INSERT_TATWEEL) != 0;
    }
    out.push_back(g);
    // For the last item bar equals the body size, so this step moves past the end and stops the
    // loop.
    pos = bar + 1;
  }
  return out;
}

inline std::string feature_text(std::span<const hb_feature_t> features) {
  std::string out;
  for (const hb_feature_t& f : features) {
    char buf[128];
    hb_feature_to_string(const_cast<hb_feature_t*>(&f), buf, sizeof buf);
    if (!out.empty()) out += ',';
    out += buf;
  }
  return out;
}

inline std::vector<hb_feature_t> parse_features(std::string_view text) {
  std::vector<hb_feature_t> out;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view one = text.substr(0, comma);
    hb_feature_t f;
    // An item HarfBuzz can't parse is dropped without notice.
    if (hb_feature_from_string(one.data(), int(one.size()), &f)) out.push_back(f);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return out;
}

inline std::string hb_shape_cmd(const std::string& font, std::string_view direction, std::string_view script,
                         std::string_view language, const std::string& features, std::string_view before,
                         std::string_view after, std::string_view text) {
  // The parser depends on these options: glyphs must be numbers rather than names, and the flags
  // must be shown. Clusters count UTF-8 bytes.
  std::string cmd = "hb-shape --font-funcs=ot --no-glyph-names --utf8-clusters --safe-to-insert-tatweel --show-flags";
  // Direction and script go in unquoted, so they must be plain words. The other arguments pass
  // through shell_quote.
  cmd += " --direction=" + std::string(direction) + " --language=" + shell_quote(language);
  if (!script.empty()) cmd += " --script=" + std::string(script);
  if (!features.empty()) cmd += " --features=" + shell_quote(features);
  if (!before.empty()) cmd += " --text-before=" + shell_quote(before);
  if (!after.empty()) cmd += " --text-after=" + shell_quote(after);
  return cmd + " " + shell_quote(font) + " " + shell_quote(text);
}

}  // namespace vt::compose::testing
