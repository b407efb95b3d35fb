/*
 * Makes new documents from JSON parameters, keeps the user's saved presets, and runs the preview
 * of a document still being set up. Settings take one path: `new_document_settings` picks a preset
 * or the defaults, `apply_settings` lays the parameters over them and `settings_problem` judges
 * the result. `file_new` and `preview_new_document` share that path and then build with
 * `new_document_for`. The preview's state is a pair of uids in the session: `preview_new_document`
 * sets it and replaces the previewed document on later calls, and `end_new_document_preview` or
 * `keep_new_document_preview` closes it.
 */
#include "engine/cmd/file/new_document.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/enum_names.h"
#include "base/json.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "engine/cmd/layout/margins.h"
#include "engine/cmd/readers.h"
#include "engine/sample/sample.h"
#include "engine/session.h"

namespace vt::engine::cmd::file::new_doc {
namespace json = base::json;

namespace {

constexpr std::string_view k_new = "file.new";
constexpr std::string_view k_save_preset = "file.savePreset";
constexpr std::string_view k_delete_preset = "file.deletePreset";

using base::ascii_iequal;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

/// A JSON integer that is not negative; floats (even whole ones) are not counts.
std::optional<std::uint64_t> count_of(const json::Value& v) {
  // Unsigned values are taken first because one above the signed 64-bit range would not fit the
  // read below.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

// Clamps in 64 bits before narrowing: 4294967297 cut to 32 bits first would turn into 1 instead of
// `most`. A count of 0 becomes 1, and `most` must be at least 1.
template <class T>
T clamped_count(std::uint64_t n, T most) {
  return static_cast<T>(std::clamp<std::uint64_t>(n, 1, most));
}

/// Held within ±k_max_length: a margin past that leaves no page inside it anyway, and an
/// unbounded one makes the margin box infinite.
double margin_value(double v) { return std::clamp(v, -k_max_length, k_max_length); }

// A number sets all four sides. An object must give all four as numbers; with one missing the
// whole value is refused, and the caller keeps the margins it had.
std::optional<doc::Margins> margins_of(const json::Value& v) {
  if (v.is_number()) return doc::Margins::uniform(margin_value(v.get<double>()));
  if (!v.is_object()) return std::nullopt;
  double sides[4];
  // The order of the keys is the order in which `doc::Margins` is filled below; change both
  // together.
  const char* keys[] = {"top", "bottom", "inside", "outside"};
  for (int i = 0; i < 4; ++i) {
    const auto it = v.find(keys[i]);
    if (it == v.end() || !it->is_number()) return std::nullopt;
    sides[i] = margin_value(it->get<double>());
  }
  return doc::Margins{sides[0], sides[1], sides[2], sides[3]};
}

// Infinity and NaN become 0 like a negative value, not the maximum; only finite values are capped
// at `k_max_edge`.
double edge_value(double v) {
  if (!std::isfinite(v) || v < 0.0) return 0.0;
  return std::min(v, k_max_edge);
}

// The pointer leads into `params` and is valid only as long as that value. Parameters that are no
// object behave as if every key were absent.
const json::Value* member(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it == params.end() ? nullptr : &*it;
}

/// A preset was named: "preset" is present and not null.
bool names_preset(const json::Value& params) {
  const json::Value* p = member(params, "preset");
  return p && !p->is_null();
}

json::Value preset_json(std::string_view name, doc::Intent intent, double width, double height, geom::Unit units) {
  return json::Value{{"name", name},
                     {"intent", base::name_of(intent)},
                     {"width", width},
                     {"height", height},
                     {"units", geom::stored_name(units)}};
}

// Stops at the largest 32-bit value instead of wrapping round to 0, which would start the untitled
// numbers again.
std::uint32_t raised(std::uint32_t count) { return base::saturating_add<std::uint32_t>(count, 1); }

/// Untouched: never saved and still the value it was made with.
bool untouched(const DocState& state) { return !state.path && !state.is_dirty(); }

}  // namespace

// Accepts one number for all four edges or an array of exactly four numbers; a single wrong
// element refuses the whole value.
std::optional<std::array<double, 4>> edges(const json::Value& value) {
  if (value.is_number()) {
    const double v = edge_value(value.get<double>());
    return std::array<double, 4>{v, v, v, v};
  }
  if (!value.is_array() || value.size() != 4) return std::nullopt;
  std::array<double, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!value[i].is_number()) return std::nullopt;
    out[i] = edge_value(value[i].get<double>());
  }
  return out;
}

// Lays the given keys over what `s` already holds. A key that is absent, of the wrong type or an
// unknown name leaves its setting alone, so this never fails. Nor does it judge the result:
// callers run `settings_problem` afterwards.
void apply_settings(doc::NewDocument& s, const json::Value& params) {
  if (const json::Value* v = member(params, "intent"); v && v->is_string())
    if (auto intent = base::enum_from_name<doc::Intent>(v->get<std::string>())) s.intent = *intent;
  if (const json::Value* v = member(params, "units"); v && v->is_string())
    if (auto unit = geom::unit_from_stored_name(v->get<std::string>())) s.units = *unit;
  // Width and height are taken as they come, even zero or negative, because `settings_problem`
  // refuses a bad size rather than have it silently altered.
  if (const json::Value* v = member(params, "width"); v && v->is_number()) s.width = v->get<double>();
  if (const json::Value* v = member(params, "height"); v && v->is_number()) s.height = v->get<double>();
  // An unbounded gutter makes every column of the page infinitely narrow.
  if (const json::Value* v = member(params, "gutter"); v && v->is_number())
    s.gutter = std::clamp(v->get<double>(), 0.0, k_max_length);
  // 0 is a count and ends up as 1 page, while -3 and 2.0 are not counts and leave the number as it
  // was.
  if (const json::Value* v = member(params, "pages"))
    if (auto n = count_of(*v)) s.pages = *n;
  // Outside the `if` on purpose of range: a page count that came from a preset is limited too when
  // no "pages" is given.
  s.pages = clamped_count<std::uint64_t>(s.pages, k_max_pages);
  if (const json::Value* v = member(params, "startPage"))
    if (auto n = count_of(*v)) s.start_page = clamped_count<std::uint32_t>(*n, k_max_start_page);
  if (const json::Value* v = member(params, "columns"))
    if (auto n = count_of(*v)) s.columns = clamped_count<std::uint32_t>(*n, k_max_columns);
  if (const json::Value* v = member(params, "facingPages"); v && v->is_boolean()) s.facing_pages = v->get<bool>();
  if (const json::Value* v = member(params, "primaryTextFrame"); v && v->is_boolean())
    s.primary_text_frame = v->get<bool>();
  if (const json::Value* v = member(params, "margins"))
    if (auto m = margins_of(*v)) s.margins = *m;
  if (const json::Value* v = member(params, "bleed"))
    if (auto e = edges(*v)) s.bleed = *e;
  if (const json::Value* v = member(params, "slug"))
    if (auto e = edges(*v)) s.slug = *e;
}

// Reports the first problem only, the page size before the margins; none means that the settings
// can be used.
std::optional<std::string> settings_problem(const doc::NewDocument& s) {
  // 1. Written so that NaN fails too.
  if (!(s.width > 0.0 && s.width <= k_max_page_side) || !(s.height > 0.0 && s.height <= k_max_page_side))
    return std::string(k_size_out_of_range);
  // 2. Inside and outside swap on left pages, so one test covers both.
  const doc::Margins& m = s.margins;
  // Negated like the size test, so a NaN margin fails as well. A width of 600 with margins of 50
  // and 60 leaves 490 to compare with `k_min_box`.
  if (!(s.width - m.inside - m.outside >= layout::margins::k_min_box) ||
      !(s.height - m.top - m.bottom >= layout::margins::k_min_box))
    return std::string(layout::margins::k_no_room);
  return std::nullopt;
}

doc::NewDocument default_new_document(const Session& session) {
  doc::NewDocument d;
  // Only the horizontal unit of the preferences is used, as the settings hold a single one; a
  // "units" parameter can still replace it.
  d.units = session.prefs.default_units.horizontal_units;
  return d;
}

std::expected<doc::NewDocument, EngineError> new_document_settings(const Session& session, const json::Value& params) {
  doc::NewDocument settings;
  const json::Value* preset = member(params, "preset");
  // A "preset" that is not a string is not looked up, and the defaults apply.
  if (preset && preset->is_string()) {
    // 1.
    const std::string name = preset->get<std::string>();
    // Built-in presets are asked first, with the name as given. Saved ones are then compared with
    // the name trimmed and ASCII case ignored.
    if (auto built_in = doc::NewDocument::from_preset(name)) {
      settings = std::move(*built_in);
    } else {
      const std::string_view wanted = trimmed(name);
      const auto& saved = session.prefs.document_presets;
      const auto it =
          std::find_if(saved.begin(), saved.end(), [&](const doc::NewDocument& p) { return ascii_iequal(p.title, wanted); });
      if (it == saved.end()) return std::unexpected(bad(k_new, fmt::format("unknown preset `{}`", name)));
      // A copy, so the parameters laid over it do not change the saved preset.
      settings = *it;
    }
  } else {
    // 2.
    settings = default_new_document(session);
  }
  // 3.
  apply_settings(settings, params);
  // 4.
  if (auto problem = settings_problem(settings)) return std::unexpected(bad(k_new, *problem));
  return settings;
}

doc::Document new_document(doc::NewDocument settings, std::string title) {
  // Replaces whatever title the settings carry; for a saved preset that is the preset's own name.
  settings.title = std::move(title);
  doc::Document d = doc::make_document(settings);
  // The style is looked up for reading first: without it `styles_mut` is not called, and the
  // pointer from `para_mut` is used untested.
  if (d.styles->para("[Basic Paragraph]")) {
    doc::ParagraphStyle* basic = d.styles_mut().para_mut("[Basic Paragraph]");
    basic->para.set_hyph_capitalized(false);
    basic->para.set_hyph_last_word(false);
    basic->para.set_hyph_across_column(false);
  }
  return d;
}

doc::Document new_document_for(const Session& session, const doc::NewDocument& settings, std::string title,
                               const json::Value& params) {
  doc::Document d = new_document(settings, std::move(title));
  // The preferences go onto the finished document, since `make_document` is given only the
  // settings. The flag tells them whether those settings began from a named preset.
  session.prefs.default_units.apply(d.settings, names_preset(params));
  return d;
}

// The result views the caller's characters, so the string behind it must live on; a name of spaces
// only comes back empty.
std::string_view trimmed(std::string_view name) {
  while (!name.empty() && is_space(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_space(name.back())) name.remove_suffix(1);
  return name;
}

CmdResult file_new(Session& session, const json::Value& params) {
  // 1.
  auto settings = new_document_settings(session, params);
  // Refused before the untitled count is raised, so a failed command uses up no number. After this
  // the count rises even when a title is given: from 2 it goes to 3, and an unnamed document is
  // "Untitled-3".
  if (!settings) return std::unexpected(std::move(settings.error()));
  // 2.
  session.untitled_count = raised(session.untitled_count);
  // 3.
  std::string title = str_param(params, "title").value_or(fmt::format("Untitled-{}", session.untitled_count));
  // 4.
  doc::Document d = new_document_for(session, *settings, std::move(title), params);
  // 5.
  const std::size_t index = session.add_document(DocState(std::move(d)));
  return json::Value{{"index", index}};
}

CmdResult file_new_sample(Session& session, const json::Value&) { return install_sample(session, sample::build()); }

CmdResult install_sample(Session& session, std::expected<doc::Document, doc::DocError> built) {
  // Unlike `sample::magazine`, which falls back to an empty document, the command must not pass an
  // empty document off as the sample.
  if (!built) return std::unexpected(EngineError::message(fmt::format("sample document: {}", built.error().message())));
  // Reached only with a built document, so a failure leaves the session as it was.
  const std::size_t index = session.add_document(DocState(std::move(*built)));
  return json::Value{{"index", index}};
}

CmdResult file_presets(Session& session, const json::Value&) {
  json::Value out = json::Value::array();
  // Built-in presets come first, then the saved ones in stored order; only the latter carry a
  // "saved" key.
  for (const doc::Preset& p : doc::presets()) out.push_back(preset_json(p.name, p.intent, p.width, p.height, p.units));
  for (const doc::NewDocument& p : session.prefs.document_presets) {
    json::Value entry = preset_json(p.title, p.intent, p.width, p.height, p.units);
    entry["saved"] = true;
    out.push_back(std::move(entry));
  }
  return out;
}

CmdResult file_save_preset(Session& session, const json::Value& params) {
  // 1.
  const std::string given = str_param(params, "name").value_or("");
  const std::string name(trimmed(given));
  if (name.empty()) return std::unexpected(bad(k_save_preset, "missing `name`"));
  // 2.
  if (base::utf8::count_chars(name) > k_max_preset_name_chars)
    return std::unexpected(bad(k_save_preset, fmt::format("a preset name has at most {} characters", k_max_preset_name_chars)));
  // 3.
  if (doc::NewDocument::from_preset(name)) return std::unexpected(bad(k_save_preset, fmt::format("`{}` is a built-in preset", name)));
  // 4.
  doc::NewDocument preset;
  // The base is a plain `NewDocument`, not the session's defaults: a preset saved without "units"
  // does not take the user's preferred unit.
  apply_settings(preset, params);
  if (auto problem = settings_problem(preset)) return std::unexpected(bad(k_save_preset, *problem));
  // The title doubles as the preset's name, and it is what the lookups, the list and the deletion
  // compare or show.
  preset.title = name;
  // 5.–6. On a copy, so that a refusal keeps the preset it would have replaced.
  std::vector<doc::NewDocument> saved = session.prefs.document_presets;
  // The preset of the same name goes before the limit is tested, so a full list still allows a
  // replacement while a new name is refused. The replacement moves to the end of the list.
  std::erase_if(saved, [&](const doc::NewDocument& p) { return ascii_iequal(p.title, name); });
  if (saved.size() >= k_max_saved_presets)
    return std::unexpected(bad(k_save_preset, fmt::format("at most {} saved presets", k_max_saved_presets)));
  saved.push_back(std::move(preset));
  session.prefs.document_presets = std::move(saved);
  return json::Value{{"name", name}};
}

CmdResult file_delete_preset(Session& session, const json::Value& params) {
  const std::string given = str_param(params, "name").value_or("");
  const std::string_view name = trimmed(given);
  // Only saved presets are searched, so the name of a built-in one gets the error below unless a
  // saved preset shares it.
  const std::size_t removed = std::erase_if(session.prefs.document_presets,
                                            [&](const doc::NewDocument& p) { return ascii_iequal(p.title, name); });
  if (removed == 0) return std::unexpected(bad(k_delete_preset, fmt::format("no saved preset `{}`", name)));
  return ok();
}

std::expected<std::uint64_t, EngineError> preview_new_document(Session& session, const json::Value& params) {
  // 1.
  auto settings = new_document_settings(session, params);
  if (!settings) return std::unexpected(std::move(settings.error()));
  // 2.
  NewDocumentPreview record;
  std::optional<std::size_t> replace;
  if (!session.new_document_preview) {
    // The first preview notes which document was active, so that ending the preview can go back to
    // it.
    if (const DocState* active = session.active()) record.previous_uid = active->uid;
  } else {
    // Later previews carry that uid over, because by now the active document is normally the
    // preview itself.
    record.previous_uid = session.new_document_preview->previous_uid;
    // If the earlier preview has been closed, nothing is replaced and a new document is added.
    if (auto at = session.index_of_uid(session.new_document_preview->preview_uid)) {
      // A preview that was edited or saved has become the user's own document: it stays open, and
      // the count is raised so that the next title does not repeat its number. An untouched one is
      // replaced in its slot.
      if (untouched(*session.state(*at)))
        replace = *at;
      else
        session.untitled_count = raised(session.untitled_count);
    }
  }
  // 3.
  std::string title = str_param(params, "title").value_or(session.next_untitled_title());
  // 4.
  DocState state(new_document_for(session, *settings, std::move(title), params));
  // The uid is noted before `state` is moved into the session.
  record.preview_uid = state.uid;
  // 5.
  if (replace) {
    // The active index is read before the documents are taken out of the session. The new state
    // goes into the same slot, so the indexes of the other documents do not shift.
    const std::optional<std::size_t> active = session.active_index();
    auto documents = session.take_documents();
    documents[*replace] = std::make_unique<DocState>(std::move(state));
    session.restore_documents(std::move(documents), active);
    session.reset_find_scope();
    session.set_active(*replace);
  } else {
    session.add_document(std::move(state));
  }
  // Written last: refused settings return earlier and leave the previous preview and its record as
  // they were.
  session.new_document_preview = record;
  return record.preview_uid;
}

// Returns the uid of the document it removed, or none when nothing was removed.
std::optional<std::uint64_t> end_new_document_preview(Session& session) {
  // 1.
  if (!session.new_document_preview) return std::nullopt;
  // Copied before the reset, so the session has no preview any more whichever way the function
  // returns.
  const NewDocumentPreview record = *session.new_document_preview;
  session.new_document_preview.reset();
  // 2.
  const std::optional<std::size_t> at = session.index_of_uid(record.preview_uid);
  if (!at) return std::nullopt;
  // An edited or saved preview is kept as an ordinary document, and its untitled number counts as
  // used.
  if (!untouched(*session.state(*at))) {
    session.untitled_count = raised(session.untitled_count);
    return std::nullopt;
  }
  // 3.
  const DocState* active_state = session.active();
  const std::optional<std::size_t> active = active_state ? session.active_index() : std::nullopt;
  auto documents = session.take_documents();
  documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(*at));
  std::optional<std::size_t> next;
  // `at` holds a value here, so without an active document this is false. The previous document is
  // searched by uid because its index may have changed; if it is gone, the last document becomes
  // active, or none when the list is empty.
  if (active == at) {
    for (std::size_t k = 0; record.previous_uid && k < documents.size(); ++k)
      if (documents[k]->uid == *record.previous_uid) next = k;
    if (!next && !documents.empty()) next = documents.size() - 1;
  } else if (active) {
    // Removing a slot shifts the later ones down: with slot 1 removed, active 3 becomes 2 and
    // active 0 stays 0.
    next = *active > *at ? *active - 1 : *active;
  }
  session.restore_documents(std::move(documents), next);
  session.reset_find_scope();
  return record.preview_uid;
}

std::optional<std::size_t> keep_new_document_preview(Session& session) {
  if (!session.new_document_preview) return std::nullopt;
  const std::optional<std::size_t> at = session.index_of_uid(session.new_document_preview->preview_uid);
  // With the preview closed or touched nothing is kept, and the record stays set.
  if (!at || !untouched(*session.state(*at))) return std::nullopt;
  session.new_document_preview.reset();
  // From here the document is an ordinary one: its untitled number counts as used, as after
  // `file_new`, and it starts with an empty history.
  session.untitled_count = raised(session.untitled_count);
  session.state(*at)->history = History{};
  session.set_active(*at);
  return at;
}

std::optional<std::uint64_t> new_document_preview(const Session& session) {
  if (!session.new_document_preview) return std::nullopt;
  return session.new_document_preview->preview_uid;
}

}  // namespace vt::engine::cmd::file::new_doc
