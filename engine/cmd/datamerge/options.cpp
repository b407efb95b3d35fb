/*
 * Reads merge options from JSON, checks them, and either stores them or shows one record filled
 * in. apply_options handles types and validate handles allowed words; they run in that order on a
 * copy, so a refusal leaves the stored options alone. A preview fills a copy of the template and
 * keeps the unfilled document in `preview_base`, from which the next preview starts.
 */
#include "engine/cmd/datamerge/options.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/json.h"
#include "engine/cmd/datamerge/fill.h"
#include "engine/cmd/readers.h"
#include "engine/io.h"
#include "engine/session.h"

namespace vt::engine::cmd::datamerge {
namespace json = base::json;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_options = "data.options";
constexpr std::string_view k_preview = "data.preview";
constexpr std::uint64_t k_u32_max = std::numeric_limits<std::uint32_t>::max();

/// A non-negative integer up to 2^32 - 1; `large` above it, `wrong` for anything else.
std::expected<std::uint32_t, std::string> record_number(const json::Value& v, std::string_view large,
                                                        std::string_view wrong) {
  // A non-negative integer may be held as signed or unsigned, and both are taken. A float such as
  // 7.0 gets the `wrong` text.
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
    const auto n = v.get<std::uint64_t>();
    // Tested at 64 bits, before the cast: 4294967296 would otherwise wrap to 0.
    if (n > k_u32_max) return std::unexpected(std::string(large));
    return static_cast<std::uint32_t>(n);
  }
  return std::unexpected(std::string(wrong));
}

// A missing key or a value that is not a string leaves `out` as it was, without a refusal.
void take_string(const json::Value& params, std::string_view key, std::string& out) {
  if (const json::Value* v = member(params, key); v && v->is_string()) out = v->get<std::string>();
}

}  // namespace

// Writes as it reads, so a refusal leaves the options before it already changed. Callers therefore
// pass a copy and drop it on refusal.
std::optional<std::string> apply_options(doc::MergeOptions& o, const json::Value& params) {
  // 1.
  take_string(params, "records", o.records);
  // 2.
  if (const json::Value* v = member(params, "one")) {
    auto n = record_number(*v, "one is too large", "one must be a record number");
    if (!n) return n.error();
    o.one = *n;
  }
  // 3.
  take_string(params, "range", o.range);
  take_string(params, "perPage", o.per_page);
  take_string(params, "arrange", o.arrange);
  // 4.
  if (const json::Value* v = member(params, "insets")) {
    if (!v->is_array() || v->size() != 4) return "insets need four numbers";
    // Gathered apart, so that a bad fourth number does not leave three new insets in `o`.
    std::array<double, 4> insets{};
    for (std::size_t i = 0; i < 4; ++i) {
      const json::Value& n = (*v)[i];
      if (!n.is_number() || !std::isfinite(n.get<double>())) return "insets need four numbers";
      insets[i] = n.get<double>();
    }
    o.insets = insets;
  }
  // 5.
  for (const auto& [key, field] : {std::pair{"columnSpacing", &doc::MergeOptions::column_spacing},
                                   std::pair{"rowSpacing", &doc::MergeOptions::row_spacing}})
    if (const json::Value* v = member(params, key)) {
      if (!v->is_number() || !std::isfinite(v->get<double>())) return fmt::format("{} must be a number", key);
      o.*field = v->get<double>();
    }
  // 6.
  take_string(params, "fitting", o.fitting);
  // 7.
  if (const json::Value* v = member(params, "center"); v && v->is_boolean()) o.center = v->get<bool>();
  if (const json::Value* v = member(params, "linkImages"); v && v->is_boolean()) o.link_images = v->get<bool>();
  // 8.
  if (const json::Value* v = member(params, "limit")) {
    // An explicit null removes the limit, while an absent key keeps the one already set.
    if (v->is_null()) {
      o.limit.reset();
    } else {
      auto n = record_number(*v, "limit is too large", "limit must be a number");
      if (!n) return n.error();
      o.limit = *n;
    }
  }
  return std::nullopt;
}

// Words must match exactly, case included. The merge relies on this check: it compares against one
// word of a pair and takes the other for granted.
std::optional<std::string> validate(const doc::MergeOptions& o) {
  if (o.records != "all" && o.records != "one" && o.records != "range")
    return fmt::format("unknown records value \"{}\"", o.records);
  if (o.per_page != "multiple" && o.per_page != "single") return fmt::format("unknown perPage value \"{}\"", o.per_page);
  if (o.arrange != "columns" && o.arrange != "rows") return fmt::format("unknown arrange value \"{}\"", o.arrange);
  if (o.fitting != "none" && o.fitting != "fillProportionally" && o.fitting != "fitProportionally" &&
      o.fitting != "fitContentToFrame")
    return fmt::format("unknown fitting \"{}\"", o.fitting);
  // Tested again because stored options reach this point without having passed through
  // apply_options in the same call.
  bool finite = std::isfinite(o.column_spacing) && std::isfinite(o.row_spacing);
  for (double inset : o.insets) finite = finite && std::isfinite(inset);
  if (!finite) return "spacing and insets must be finite numbers";
  return std::nullopt;
}

// Answers with the full set of options after the change, not just those in the parameters.
CmdResult options_cmd(Session& session, const json::Value& params) {
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    doc::MergeOptions options = d.data_merge.options;
    std::optional<std::string> refused = apply_options(options, params);
    if (!refused) refused = validate(options);
    if (refused) return std::unexpected(bad(k_options, *refused));
    d.data_merge.options = options;
    return json::to_value(options);
  });
}

CmdResult preview_cmd(Session& session, const json::Value& params) {
  // 1.
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  DocState& state = **found;
  // During a preview `state.doc` is the filled copy, so the source is looked up in the unfilled
  // document instead.
  const doc::Document& current = state.preview_base ? **state.preview_base : *state.doc;
  if (current.data_merge.sources.empty()) return std::unexpected(bad(k_preview, "select a data source"));
  const doc::DataSource& source = current.data_merge.sources.front();
  const std::size_t rows = source.rows.size();
  // Also protects the clamp below, whose upper bound must not be less than 1.
  if (rows == 0) return std::unexpected(bad(k_preview, "no records"));
  // 2.
  std::uint64_t n = 1;
  // With 10 rows, 0 becomes 1 and 99 becomes 10. A value that is not a non-negative integer leaves
  // record 1.
  if (const json::Value* v = member(params, "record");
      v && (v->is_number_unsigned() || (v->is_number_integer() && v->get<std::int64_t>() >= 0)))
    n = std::clamp<std::uint64_t>(v->get<std::uint64_t>(), 1, rows);
  // 3.
  const base::Shared<doc::Document> base = state.preview_base ? *state.preview_base : state.doc;
  // 4.
  doc::Document copy = *base;
  fill::ImageCache images;
  fill::FillContext context{
      .options = base->data_merge.options, .images = &images, .data_folder = std::nullopt, .document_folder = std::nullopt};
  // A path that cannot be resolved, or has no parent folder, leaves the data folder unset and the
  // preview still runs.
  if (source.path)
    if (auto at = io::document_path(*source.path, state.path); at && !at->parent_path().empty())
      context.data_folder = at->parent_path();
  if (state.path && !state.path->parent_path().empty()) context.document_folder = state.path->parent_path();
  (void)fill::fill_row(copy, source.fields, source.rows[n - 1], static_cast<std::uint32_t>(n),
                       fill::identity_map(copy), context);
  // 5.
  state.preview_base = base;
  // Replaced only after `preview_base` has been set; without that the unfilled document would be
  // lost and the next preview would fill text that is already filled.
  state.doc = base::Shared<doc::Document>(std::move(copy));
  state.merge_preview = static_cast<std::uint32_t>(n);
  state.bump_revision();
  // 6.
  return json::Value{{"record", n}};
}

CmdResult preview_stop(Session&, const json::Value&) { return json::Value(); }

}  // namespace vt::engine::cmd::datamerge
