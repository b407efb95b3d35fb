/*
 * Converts the panel's options between the Options struct, the stored JSON value and the fields of
 * the options dialog. Two tables tie each enumerator to its key, its label and, for sizes, its
 * measures, and both directions of conversion go through them. Reading the stored value is strict
 * and stops at the first error, which current_options answers with the defaults. Reading the
 * dialog's fields never fails: what it can't use falls back to the old value or to false.
 */
#include "app-ui/panels/pages/options.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"

namespace vt::app_ui::panels::pages {
namespace {

namespace json = base::json;
using Json = json::Value;

// One icon size with its two measures: medium draws pages at 37 points and gives a parent row 40.
// The rows must stand in the order of the enumerators, because row() uses the enumerator's value
// as the index.
struct SizeRow {
  IconSize value;
  std::string_view key, label;
  float page, parent;
};
constexpr SizeRow k_size_rows[] = {
    {IconSize::extra_small, "extraSmall", TR_NOOP("Extra Small"), 14.0f, 18.0f},
    {IconSize::small, "small", TR_NOOP("Small"), 24.0f, 29.0f},
    {IconSize::medium, "medium", TR_NOOP("Medium"), 37.0f, 40.0f},
    {IconSize::large, "large", TR_NOOP("Large"), 55.0f, 56.0f},
    {IconSize::extra_large, "extraLarge", TR_NOOP("Extra Large"), 80.0f, 76.0f},
    {IconSize::jumbo, "jumbo", TR_NOOP("Jumbo"), 120.0f, 110.0f},
};
struct ResizeRow {
  PanelResize value;
  std::string_view key, label;
};
constexpr ResizeRow k_resize_rows[] = {
    {PanelResize::proportional, "proportional", TR_NOOP("Proportional")},
    {PanelResize::pages_fixed, "pagesFixed", TR_NOOP("Pages Fixed")},
    {PanelResize::parents_fixed, "parentsFixed", TR_NOOP("Parents Fixed")},
};
// The position of a key is its field number in read_at and its place in the array form. A new key
// needs a case there, and the length message in read_options names the count as text.
constexpr std::string_view k_keys[] = {"pageSize",        "pageThumbnails", "parentSize", "parentThumbnails",
                                       "parentsVertical", "pagesOnTop",     "resize"};

// There is no range check, so v must be a named enumerator; text from outside comes in through
// icon_size_from_key.
const SizeRow& row(IconSize v) noexcept { return k_size_rows[static_cast<std::size_t>(v)]; }
const ResizeRow& row(PanelResize v) noexcept { return k_resize_rows[static_cast<std::size_t>(v)]; }

// Lists the keys from the table itself, so the error text offers exactly what the lookup accepts.
template <class Row, std::size_t N>
std::string one_of(const Row (&rows)[N]) {
  std::vector<std::string_view> names;
  for (const auto& r : rows) names.push_back(r.key);
  return json::one_of(names);
}

std::expected<void, std::string> read_size(const Json& v, IconSize& out) {
  if (!v.is_string()) return std::unexpected(json::invalid_type(v, "a string").message);
  const std::string& text = v.get_ref<const std::string&>();
  const std::optional<IconSize> size = icon_size_from_key(text);
  if (!size) return std::unexpected(fmt::format("unknown variant `{}`, expected {}", text, one_of(k_size_rows)));
  // The field is written only after every check, so a failed read leaves it as it was.
  out = *size;
  return {};
}
std::expected<void, std::string> read_resize(const Json& v, PanelResize& out) {
  if (!v.is_string()) return std::unexpected(json::invalid_type(v, "a string").message);
  const std::string& text = v.get_ref<const std::string&>();
  const std::optional<PanelResize> resize = resize_from_key(text);
  if (!resize) return std::unexpected(fmt::format("unknown variant `{}`, expected {}", text, one_of(k_resize_rows)));
  out = *resize;
  return {};
}
std::expected<void, std::string> read_flag(const Json& v, bool& out) {
  // Numbers and texts aren't converted: 1 or "true" is an error here.
  if (!v.is_boolean()) return std::unexpected(json::invalid_type(v, "a boolean").message);
  out = v.get<bool>();
  return {};
}

/// The value of key number `i` into its field.
std::expected<void, std::string> read_at(std::size_t i, const Json& v, Options& o) {
  switch (i) {
    case 0: return read_size(v, o.page_size);
    case 1: return read_flag(v, o.page_thumbnails);
    case 2: return read_size(v, o.parent_size);
    case 3: return read_flag(v, o.parent_thumbnails);
    case 4: return read_flag(v, o.parents_vertical);
    case 5: return read_flag(v, o.pages_on_top);
    // Takes field 6, the last; both callers keep the index below the number of keys.
    default: return read_resize(v, o.resize);
  }
}

}  // namespace

std::string_view key(IconSize v) noexcept { return row(v).key; }
std::string_view label(IconSize v) noexcept { return row(v).label; }
std::string_view key(PanelResize v) noexcept { return row(v).key; }
std::string_view label(PanelResize v) noexcept { return row(v).label; }
float page_size_points(IconSize v) noexcept { return row(v).page; }
float parent_row_points(IconSize v) noexcept { return row(v).parent; }

std::optional<IconSize> icon_size_from_key(std::string_view text) noexcept {
  // The match is exact, including case: "medium" is found, the label "Medium" is not.
  for (const SizeRow& r : k_size_rows)
    if (r.key == text) return r.value;
  return std::nullopt;
}
std::optional<PanelResize> resize_from_key(std::string_view text) noexcept {
  for (const ResizeRow& r : k_resize_rows)
    if (r.key == text) return r.value;
  return std::nullopt;
}

std::expected<Options, std::string> read_options(const Json& value) {
  Options out;
  if (value.is_object()) {
    // The loop goes over the known keys and not over the object, so unknown keys are passed by and
    // the first error reported follows the order of k_keys.
    for (std::size_t i = 0; i < std::size(k_keys); ++i)
      if (const auto it = value.find(std::string(k_keys[i])); it != value.end())
        if (auto read = read_at(i, *it, out); !read) return std::unexpected(read.error());
    return out;
  }
  if (value.is_array()) {
    // Too long an array is refused before any value is read. A shorter one fills the leading
    // fields: ["large", false] sets the page size and page thumbnails and leaves five defaults.
    if (value.size() > std::size(k_keys))
      return std::unexpected(json::invalid_length(value.size(), "struct PanelOptions with 7 elements").message);
    for (std::size_t i = 0; i < value.size(); ++i)
      if (auto read = read_at(i, value[i], out); !read) return std::unexpected(read.error());
    return out;
  }
  return std::unexpected(json::invalid_type(value, "struct PanelOptions").message);
}

Json options_json(const Options& o) {
  // Objects keep their keys sorted; the state's writer puts them in the declared order.
  return Json{{"pageSize", key(o.page_size)},
              {"pageThumbnails", o.page_thumbnails},
              {"parentSize", key(o.parent_size)},
              {"parentThumbnails", o.parent_thumbnails},
              {"parentsVertical", o.parents_vertical},
              {"pagesOnTop", o.pages_on_top},
              {"resize", key(o.resize)}};
}

Options current_options(const AppCore& app) {
  // The error text is dropped, and one unreadable value brings back all seven defaults, not just
  // its own.
  return read_options(app.state.pages_panel.json.value()).value_or(Options{});
}

// Differs from the stored form in "layout", a text in place of the pagesOnTop flag. Read it back
// with options_from_fields, since read_options would ignore that key.
Json dialog_fields(const Options& o) {
  return Json{{"pageSize", key(o.page_size)},
              {"pageThumbnails", o.page_thumbnails},
              {"parentSize", key(o.parent_size)},
              {"parentThumbnails", o.parent_thumbnails},
              {"parentsVertical", o.parents_vertical},
              {"layout", o.pages_on_top ? "pagesOnTop" : "parentsOnTop"},
              {"resize", key(o.resize)}};
}

Options options_from_fields(const Json& fields, const Options& old) {
  const auto text = [&](std::string_view k) -> std::string_view {
    // Fields that aren't an object count as having no entries, so sizes and resize keep their old
    // values and the flags become false. The returned view points into fields and lasts only as
    // long as they do.
    const auto it = fields.is_object() ? fields.find(std::string(k)) : fields.end();
    return it != fields.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>()) : "";
  };
  const auto flag = [&](std::string_view k) {
    const auto it = fields.is_object() ? fields.find(std::string(k)) : fields.end();
    return it != fields.end() && it->is_boolean() && it->get<bool>();
  };
  Options o = old;
  o.page_size = icon_size_from_key(text("pageSize")).value_or(old.page_size);
  o.parent_size = icon_size_from_key(text("parentSize")).value_or(old.parent_size);
  o.page_thumbnails = flag("pageThumbnails");
  o.parent_thumbnails = flag("parentThumbnails");
  o.parents_vertical = flag("parentsVertical");
  // An absent or unknown layout therefore puts the parents on top, whatever the old options said.
  o.pages_on_top = text("layout") == "pagesOnTop";
  o.resize = resize_from_key(text("resize")).value_or(old.resize);
  return o;
}

}  // namespace vt::app_ui::panels::pages
