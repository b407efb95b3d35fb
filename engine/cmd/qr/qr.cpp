/*
 * Builds a payload string from the parameters, draws it as a path item, and places that item in
 * one of three ways: as a new object in a rectangle, in place of an existing code's outline, or as
 * the content of a selected frame. Payload, rectangle and spread are read before the edit starts,
 * so their refusals touch no document. The item's name links one run to the next: it stores the
 * payload, from which a later run works out how many modules the old drawing had.
 */
#include "engine/cmd/qr/qr.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "doc/document.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"
#include "geom/qr.h"

namespace vt::engine::cmd::qr {
namespace json = base::json;
namespace {

constexpr std::string_view k_id = "object.qrCode";
/// The module count assumed for a code whose old payload no longer encodes: a version-1 code.
constexpr std::uint32_t k_fallback_count = 21;
/// Modules of quiet zone on the two sides together.
constexpr double k_quiet = 4.0;

// A missing or non-string field gives an empty string, the same as one holding only whitespace, so
// callers need a single test for "not given".
std::string trimmed(const json::Value& params, std::string_view key) {
  const std::string text = str_param(params, key).value_or("");
  constexpr std::string_view k_space = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(k_space);
  // Needed before the substr below, which throws when its start lies past the end of the text.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(k_space) - first + 1);
}

// A frame that already holds a group passes as well, so a code can be generated again into a frame
// filled by an earlier run.
bool empty_or_group(const doc::Item& item) {
  return std::holds_alternative<doc::Content::Unassigned>(item.content.kind) || item.content.group() != nullptr;
}

}  // namespace

// One pass over the input, so a backslash added for a separator is not escaped again: `a;b`
// becomes `a\;b`, and a lone `\` becomes `\\`.
std::string encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\' || c == ';' || c == ':' || c == ',') out += '\\';
    out += c;
  }
  return out;
}

// Each type has its own text format. Only url and text can end up empty and be refused at the
// bottom; the others always hold their fixed parts, even with all fields missing.
std::expected<std::string, EngineError> payload(const json::Value& params) {
  const std::string type = str_param(params, "type").value_or("url");
  const auto field = [&](std::string_view key) { return trimmed(params, key); };
  std::string out;
  if (type == "url" || type == "text") {
    out = field("content");
  } else if (type == "sms") {
    // The number and message go in unescaped, unlike the email and vcard fields below, which pass
    // through encode.
    out = fmt::format("SMSTO:{}:{}", field("number"), field("message"));
  } else if (type == "email") {
    out = fmt::format("MATMSG:TO:{};SUB:{};BODY:{};;", encode(field("to")), encode(field("subject")),
                      encode(field("body")));
  } else if (type == "vcard") {
    // The name entry is written even when empty, while the entries below are left out when they
    // have no value. A name Ann with phone 123 gives `MECARD:N:Ann;TEL:123;;`.
    out = fmt::format("MECARD:N:{};", encode(field("name")));
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> k_entries = {
        {{"org", "ORG"}, {"phone", "TEL"}, {"email", "EMAIL"}, {"url", "URL"}}};
    for (const auto& [key, label] : k_entries)
      if (const std::string value = field(key); !value.empty()) out += fmt::format("{}:{};", label, encode(value));
    out += ';';
  } else {
    return std::unexpected(bad(k_id, fmt::format("unknown type `{}` (url, text, sms, email, vcard)", type)));
  }
  if (out.empty()) return std::unexpected(bad(k_id, "nothing to encode"));
  return out;
}

std::expected<doc::Item, EngineError> qr_item(doc::ItemId id, doc::LayerId layer, std::string_view payload,
                                              const geom::Rect& rect, std::string_view swatch) {
  std::optional<geom::PathData> path = geom::qr::qr_path(payload, rect);
  // No path means the payload did not fit, so no item is made.
  if (!path) return std::unexpected(bad(k_id, "too much content for a QR code"));
  doc::Item item = doc::Item::make(id, layer, doc::Shape::path, std::move(*path));
  item.fill = doc::Fill::of_swatch(std::string(swatch));
  // The name must hold the payload exactly as drawn: re-encoding computes the old module count
  // from it.
  item.name = std::string(k_name_prefix) + std::string(payload);
  return item;
}

// Undoes the quiet zone: dark modules 42 pt wide with a count of 21 are 2 pt each, so the square
// was 42 * 25 / 21 = 50 pt.
double square_side(double dark_side, std::uint32_t count) {
  return dark_side * (static_cast<double>(count) + k_quiet) / static_cast<double>(count);
}

CmdResult qr_code(Session& session, const json::Value& params) {
  auto content = payload(params);
  if (!content) return std::unexpected(std::move(content.error()));
  const std::string color = str_param(params, "color").value_or("[Black]");
  std::optional<geom::Rect> rect;
  if (const auto r = rect_param(params, "rect")) {
    // Corners that are finite on their own can still lie too far apart to subtract, so the extent
    // is tested as well.
    if (auto finite = finite_extent(k_id, *r); !finite) return std::unexpected(std::move(finite.error()));
    rect = geom::Rect::from_points({(*r)[0], (*r)[1]}, {(*r)[2], (*r)[3]});
  }
  auto spread = spread_param(params, k_id);
  // A malformed "spread" is refused even when the code goes into the selection, where the spread
  // is not used.
  if (!spread) return std::unexpected(std::move(spread.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // Used only for a new object; a code made from the selection takes the layer of the selected
  // item.
  const doc::LayerId active_layer = (*state)->active_layer;

  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    // 1.
    if (d.swatch(color) == nullptr) return std::unexpected(bad(k_id, fmt::format("no swatch `{}`", color)));
    doc::ItemId result;
    if (rect) {
      // 2.
      auto item = qr_item(doc::ItemId{d.alloc()}, active_layer, *content, *rect, color);
      if (!item) return std::unexpected(std::move(item.error()));
      auto inserted = d.insert_item(*spread, std::move(*item));
      if (!inserted) return std::unexpected(EngineError::from(inserted.error()));
      result = *inserted;
    } else {
      // 3.
      if (sel.items.empty()) return std::unexpected(bad(k_id, "give `rect` or select a frame"));
      // Only the first selected object counts; the rest are left alone and drop out of the
      // selection at the end.
      const doc::ItemId target = sel.items.front();
      const doc::Item* selected = d.item(target);
      if (selected == nullptr) return std::unexpected(bad(k_id, "no such object"));
      const std::string_view name = selected->name;
      // The name alone marks a code, so a renamed one is treated like an ordinary object.
      if (name.starts_with(k_name_prefix)) {
        const geom::Rect b = selected->path.is_empty() ? geom::Rect{} : selected->inner_bounds();
        // The larger side is used, so the new square still spans the old drawing if it was
        // stretched in one direction.
        const double dark = std::max(b.x1 - b.x0, b.y1 - b.y0);
        const std::uint32_t count =
            geom::qr::qr_size(name.substr(k_name_prefix.size())).value_or(k_fallback_count);
        // The original square is restored before drawing anew. Using the dark bounds directly
        // would add the quiet zone again at each re-encoding, shrinking a 21-module code to 21/25
        // of its size every time.
        const double half = square_side(dark, count) / 2.0;
        const geom::Point c{(b.x0 + b.x1) / 2.0, (b.y0 + b.y1) / 2.0};
        // The old name is last read above, before the update below replaces the string it points
        // into. From this temporary item only path, fill and name are taken over, so the object
        // keeps its id, layer and other properties.
        auto item = qr_item(target, selected->layer, *content, {c.x - half, c.y - half, c.x + half, c.y + half}, color);
        if (!item) return std::unexpected(std::move(item.error()));
        (void)d.update_item(target, [&](doc::Item& it) {
          it.path = std::move(item->path);
          it.fill = std::move(item->fill);
          it.name = std::move(item->name);
        });
      } else if (empty_or_group(*selected) && selected->shape != doc::Shape::group) {
        // The code becomes a new item with its own id inside the frame, whose former group is
        // replaced. The frame is what gets selected and reported, not the code.
        auto item = qr_item(doc::ItemId{d.alloc()}, selected->layer, *content, selected->inner_bounds(), color);
        if (!item) return std::unexpected(std::move(item.error()));
        doc::ItemList members;
        members.emplace_back(std::move(*item));
        (void)d.update_item(target, [&](doc::Item& it) { it.content.kind = doc::Content::Group{std::move(members)}; });
      } else {
        return std::unexpected(bad(k_id, "select an empty frame, a QR code, or give `rect`"));
      }
      result = target;
    }
    // 5.
    sel = doc::Selection::of_items({result});
    return json::Value{{"id", result.value}, {"content", *content}};
  });
}

std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_id, "Generate QR Code…", {"Object"},
          "{type?: url|text|sms|email|vcard (default url), content (url/text), number?, message?, to?, subject?, "
          "body?, name?, phone?, email?, org?, url?, color? (swatch, [Black]), rect? (new object; else into the "
          "selected frame, or re-encode a selected code), spread?} → {id, content}",
          has_doc, qr_code, true, true),
  };
}

}  // namespace vt::engine::cmd::qr
