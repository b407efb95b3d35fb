// The font menu drawn: the header (search, filters, sample choices, the keys) and the list (rows,
// previews, the star, chevron, similar and format controls). Every family and style name is drawn
// as text through the painter and named by a hash, never passed to the toolkit as a label.

#include "base/json.h"

#include "app-ui/chrome/font_menu/menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/chrome/controls/selection.h"
#include "app-ui/chrome/controls/paint.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/textures.h"
#include "base/translatable.h"
#include "fonts/names.h"
#include "render/glyphs.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/field.h"
#include "ui/ids.h"
#include "ui/input_phase.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/pass_number.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::font_menu {
namespace {

using Json = base::json::Value;
using properties::paint_here;

// The class labels of the font database, for the template.
[[maybe_unused]] constexpr std::string_view k_class_labels[] = {
    TR_NOOP("Serif"),      TR_NOOP("Slab Serif"), TR_NOOP("Sans Serif"), TR_NOOP("Script"),
    TR_NOOP("Monospaced"), TR_NOOP("Decorative"), TR_NOOP("Symbol"),     TR_NOOP("Other")};

// The state kept under this id is written back at the end of font_menu_list; font_menu_header
// works on a copy, so its changes last only if the list runs after it in the same frame.
ui::MemoryId state_id() noexcept { return ui::MemoryId::of("font_menu_state"); }
ui::MemoryId previews_id() noexcept { return ui::MemoryId::of("font_previews"); }
ui::MemoryId keys_id() noexcept { return ui::MemoryId::of("font_menu_keys"); }
ui::MemoryId rows_id() noexcept { return ui::MemoryId::of("font_menu_rows"); }
ui::MemoryId drawn_id() noexcept { return ui::MemoryId::of("font_menu_drawn"); }
ui::MemoryId phase_id() noexcept { return ui::MemoryId::of("font_menu_phase"); }
constexpr std::string_view k_phase = "font-menu-keys";

// Keys are stored in the input phase and read while drawing; both sides number passes by the main
// viewport, so the two numbers can be compared.
std::uint64_t pass_now(ui::Context& ctx) { return ui::pass_number(ctx, ui::k_main_viewport); }

/// What the rows are made from; `classified` and `done` stand for the classification's map.
struct RowsKey {
  // Compared by address, not by content: a new list object gives a new key even if it names the
  // same families.
  const void* families = nullptr;
  std::uint32_t scope = 0;
  Filters filters;
  std::vector<std::string> recent;
  std::set<std::string, std::less<>> expanded;
  // The size of the map stands for its contents. As batches of 64 land it goes 0, 64, 128, and
  // each step makes the key differ, so the rows are built again with the newly classified
  // families.
  std::size_t classified = 0;
  bool done = false;
  friend bool operator==(const RowsKey&, const RowsKey&) = default;
};
struct RowsMemo {
  std::optional<RowsKey> key;
  // Held so that the list `key.families` points at cannot be freed and its address reused.
  FamilyList families;
  // Shared with the FontMenu of the frame, so rows being drawn stay alive even if the memo is
  // given a new list.
  std::shared_ptr<const std::vector<Row>> rows;
};

/// The keys the input phase took, with the pass they belong to.
struct Taken {
  // Lets frame_keys discard presses that were taken in a pass in which no menu came to read them.
  std::uint64_t pass = 0;
  Keys keys;
};

/// Takes the bare Down, Up, Enter and Escape presses before the toolkit reads them, while a font
/// menu was drawn in the last pass: the search field, which holds the focus, never sees them.
void take_keys(ui::Context& ctx, ui::InputLock& lock) {
  const std::uint64_t* drawn = ctx.memory().temporary<std::uint64_t>(drawn_id());
  const std::uint64_t now = pass_now(ctx);
  // A menu last drawn in pass 10 still has its keys taken in passes 11 and 12; from pass 13 on
  // they are left in the queue for other readers.
  if (!drawn || *drawn + 2 < now) return;
  Taken taken{now, {}};
  // The predicate both records and removes: returning true erases the event. Flags are booleans,
  // so two presses of Down within one pass move the highlight like one.
  std::erase_if(lock.events(), [&](const ui::InputEvent& e) {
    const auto* k = std::get_if<ui::event::Key>(&e);
    // Releases and presses with a modifier stay in the queue, so a combination such as Shift+Down
    // still reaches the search field.
    if (!k || !k->pressed || k->modifiers != ui::Modifiers{}) return false;
    bool* flag = k->key == "ArrowDown" ? &taken.keys.down
                 : k->key == "ArrowUp" ? &taken.keys.up
                 : k->key == "Enter"   ? &taken.keys.enter
                 : k->key == "Escape"  ? &taken.keys.escape
                                       : nullptr;
    if (flag) *flag = true;
    return flag != nullptr;
  });
  // Stored even when no key was pressed, which replaces whatever an earlier pass left behind.
  ctx.memory().set_temporary(keys_id(), taken);
}

// Registers take_keys the first time a menu is drawn, with a flag in memory so that later frames
// do not register it again, then hands over the keys of the current pass.
Keys frame_keys(ui::Context& ctx) {
  if (!ctx.memory().temporary<bool>(phase_id())) {
    ctx.on_input_phase(std::string(k_phase), take_keys);
    ctx.memory().set_temporary(phase_id(), true);
  }
  // Taking removes the entry, so a second call in the same pass gets no keys and one press cannot
  // act twice. Keys from another pass come back as an empty Keys.
  const std::optional<Taken> taken = ctx.memory().take<Taken>(keys_id());
  return taken && taken->pass == pass_now(ctx) ? taken->keys : Keys{};
}

// Reserves layout space and returns it as a screen rectangle, over which the caller then interacts
// and paints. The cursor has to be read before Dummy, which moves it on.
ui::Rect take(float w, float h) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy({w, h});
  return {{p.x, p.y}, {p.x + w, p.y + h}};
}

ui::Vec2 centre(ui::Rect r) noexcept { return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}; }
ui::Rect around(ui::Vec2 c, float w, float h) noexcept { return {{c.x - w / 2, c.y - h / 2}, {c.x + w / 2, c.y + h / 2}}; }

// The point is the vertical middle of the text. With horizontal 0 it is also the left edge, as for
// labels; with 1 it is the centre, as for the letters and signs inside buttons.
void text_at(ui::Context& ctx, ui::Painter& p, std::string_view text, float size, ui::Premul colour, ui::Vec2 at,
             std::uint8_t horizontal = 0) {
  rtl::TextFormat f;
  f.size = size;
  f.color = colour;
  (void)rtl::paint(ctx, p, rtl::Anchor{horizontal, 1}, text, f, at);
}

// Red goes in the lowest byte and alpha in the highest, with straight alpha: r 0x11, g 0x22, b
// 0x33, a 0x44 give 0x44332211. The same value colours a preview and is part of its key.
std::uint32_t packed(ui::Premul c) noexcept {
  const ui::Rgba8 s = ui::to_straight(c);
  return std::uint32_t(s.r) | std::uint32_t(s.g) << 8 | std::uint32_t(s.b) << 16 | std::uint32_t(s.a) << 24;
}

/// A button over `rect` drawn by `paint` (hovered, on), published under `name`.
ui::Response small_button(ui::Context& ctx, ui::WidgetId id, ui::Rect rect, std::string_view name, bool on,
                          const std::function<void(ui::Painter&, bool)>& paint) {
  // The rectangle is not reserved here: the caller must already have laid out the space.
  // Interaction comes before painting so that the hover fill belongs to this frame.
  const ui::Response r = ui::interact(ctx, id, rect, ui::Sense::clicks());
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::button, .label = std::string(name), .selected = on});
  const theme::Tokens t = theme::Tokens::get(ctx);
  paint_here(ctx, [&](ui::Painter& p) {
    if (r.hovered) p.fill_rect(rect, t.hover_bg);
    if (on) p.stroke_rect(rect, 1.0f, t.text_muted, ui::StrokeAlign::inside);
    paint(p, r.hovered);
  });
  if (r.hovered && !name.empty()) rtl::tooltip(ctx, name);
  return r;
}

/// A selectable text button laid out at the cursor.
bool chip(ui::Context& ctx, std::string_view text, bool selected, std::string_view salt) {
  // Each chip asks for the id "chip", so the salt is what tells them apart; two chips in the same
  // id scope need different salts. The scope must still be alive when GetID is called below.
  const ui::scope::Id scoped{std::string(salt).c_str()};
  // The end pointer is passed because a string_view need not end in a null character.
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  // The 10 extra units are the 5 on either side of the text; the text is painted 5 in from the
  // left edge to match.
  const ui::Rect r = take(size.x + 10.0f, 22.0f);
  const ui::WidgetId id = ImGui::GetID("chip");
  const ui::Response resp = ui::interact(ctx, id, r, ui::Sense::clicks());
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::button, .label = std::string(text), .selected = selected});
  const theme::Tokens t = theme::Tokens::get(ctx);
  paint_here(ctx, [&](ui::Painter& p) {
    if (selected)
      p.fill_rect(r, t.selected_bg);
    else if (resp.hovered)
      p.fill_rect(r, t.hover_bg);
    text_at(ctx, p, text, 12.0f, t.text, {r.min.x + 5.0f, centre(r).y});
  });
  return resp.clicked;
}

}  // namespace

// One owner per toolkit context, made on first use. It is persisted and so does not go away with
// the menu's popup: a classification begun in one opening can be found finished in the next. The
// shared pointer is needed because KindsOwner cannot be copied.
KindsOwner& kinds_owner(ui::Context& ctx) {
  const ui::MemoryId id = ui::MemoryId::of("font_kinds");
  if (auto* kept = ctx.memory().persisted<std::shared_ptr<KindsOwner>>(id)) return **kept;
  return *ctx.memory().set_persisted(id, std::make_shared<KindsOwner>());
}

MenuState& menu_state(ui::Context& ctx) { return ctx.memory().temporary_or(state_id(), MenuState{}); }

// The first call for a family in a scope asks the fonts for its styles and face; later calls
// return the remembered copy. The scope is part of the key, so a family of the same name in
// another scope gets its own facts.
FamilyMeta meta(ui::Context& ctx, const fonts::ScopedFonts& fonts, std::uint32_t scope, std::string_view family) {
  const ui::MemoryId id = ui::dock_key(0, "font_meta", family, scope);
  if (const FamilyMeta* kept = ctx.memory().temporary<FamilyMeta>(id)) return *kept;
  FamilyMeta m;
  m.styles = fonts.styles(family);
  m.kind = fonts.face(family, regular_style(m.styles))->kind();
  ctx.memory().set_temporary(id, m);
  return m;
}

// Ten points 36 degrees apart, starting straight up (y grows downwards) and alternating between
// the full radius and 0.42 of it: for radius 6.5 the inner corners lie 2.73 from the centre. The
// outline is drawn in either case, so an unfilled star shows as a hollow one.
void paint_star(ui::Painter& p, bool filled, ui::Premul colour, ui::Vec2 c, float radius) {
  std::array<ui::Vec2, 10> points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double angle = -std::numbers::pi / 2 + double(i) * std::numbers::pi / 5;
    const float r = i % 2 == 0 ? radius : radius * 0.42f;
    points[i] = {c.x + r * float(std::cos(angle)), c.y + r * float(std::sin(angle))};
  }
  if (filled) p.fill_polygon(points, colour);
  p.polyline(points, 1.0f, colour, true);
}

// Draws the controls first and makes the rows afterwards from the state they changed, so a filter
// clicked here acts on the rows of the same frame. The result has to go to font_menu_list, which
// draws those rows and stores the state.
FontMenu font_menu_header(AppCore& app, ui::Context& ctx, const FamilyList& families, std::string_view current,
                          float /*field_width*/) {
  FontMenu menu;
  menu.app = &app;
  menu.families = families;
  menu.current = std::string(current);
  // 1.
  MenuState state = menu_state(ctx);
  const auto frame = std::uint64_t(ImGui::GetFrameCount());
  // A gap in the frame numbers means that the menu was closed in between. Last drawn in frame 20,
  // it keeps its search in frame 21 and starts with an empty one from frame 22 on. The class,
  // favourites and other filters are kept either way.
  if (!state.last_frame || *state.last_frame + 1 < frame) {
    state.filter.clear();
    state.highlight_on = false;
  }
  state.last_frame = frame;
  // Tells take_keys that a menu is on screen. It has to be renewed in every frame drawn, or the
  // arrow keys, Enter and Escape go back to the toolkit.
  ctx.memory().set_temporary(drawn_id(), pass_now(ctx));
  // 3.
  menu.keys = frame_keys(ctx);
  menu.sizes = sizes(app.state.font_preview_size);
  const theme::Tokens t = theme::Tokens::get(ctx);
  ctx.want_glyphs("\u00d7\u2248\u25be\u2026\u2014");

  // Search row. The field asks for the focus whenever nothing else is active, and the frame after
  // comes at once so that the first key typed lands in it.
  if (!ImGui::IsAnyItemActive()) {
    // Applies to the next widget submitted, so nothing may be placed between this call and the
    // search field. The check for an active item keeps it from taking the focus off a button that
    // is being held down.
    ImGui::SetKeyboardFocusHere();
    ctx.request_repaint();
  }
  // Leaves 30 units on the right for the clear button, which is 22 wide, and the gap before it.
  ImGui::SetNextItemWidth(std::max(40.0f, ImGui::GetContentRegionAvail().x - 30.0f));
  const std::string hint = app.tr("Search fonts");
  menu.search_edited = rtl::text_field_hinted(ctx, "##font_search", state.filter, hint.c_str());
  // The GetItem calls here and below describe the last item submitted, so they have to stay
  // between the search field and the clear button.
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::text_field, .label = hint});
  const ui::Rect search{{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                        {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
  ui::rects::record(ctx, ImGui::GetItemID(), search);
  control::add_shown_field(ctx, "font_search", search);
  ImGui::SameLine();
  {
    // Evaluated before the button, so clearing is offered while there is text to clear. The
    // tooltip needs its own flag because a disabled item does not otherwise report being hovered.
    const ui::scope::Disabled off(state.filter.empty());
    if (ImGui::Button("\u00d7##font_clear", {22.0f, 0.0f})) {
      state.filter.clear();
      // Clearing counts as an edit, so move_highlight treats it like typing.
      menu.search_edited = true;
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) rtl::tooltip(ctx, app.tr("Clear"));
  }

  // Filter row.
  ImGui::AlignTextToFramePadding();
  rtl::text(ctx, app.tr("Filters:"));
  ImGui::SameLine();
  const std::string class_text =
      (state.font_class ? app.tr(fonts::label(*state.font_class)) : app.tr("All Classes")) + " \u25be";
  if (chip(ctx, class_text, state.class_row_open, "class_button")) {
    state.class_row_open = !state.class_row_open;
    // The class row and the sample row exclude each other: opening one closes the other.
    state.sample_row_open = false;
  }
  ImGui::SameLine();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // One reservation for five boxes: two filter buttons and three size buttons of 24 each plus a
  // gap of 12, 132 in all. The box below then steps through this space without touching the
  // layout.
  ImGui::Dummy({24.0f * 2 + 24.0f * 3 + 12.0f, 22.0f});
  ui::Rect box{{at.x, at.y}, {at.x + 24.0f, at.y + 22.0f}};
  // The paint functions read box by reference, so it may move on only after the button's call has
  // returned.
  const auto next = [&box](float gap = 0.0f) {
    box.min.x += 24.0f + gap;
    box.max.x += 24.0f + gap;
  };
  if (small_button(ctx, ImGui::GetID("fav_only"), box, app.tr("Show Favorites Only"), state.favourites_only,
                   [&](ui::Painter& p, bool) { paint_star(p, true, t.text_muted, centre(box), 6.5f); })
          .clicked)
    state.favourites_only = !state.favourites_only;
  next();
  if (small_button(ctx, ImGui::GetID("recent_only"), box, app.tr("Show Recently Added"), state.recent_only,
                   [&](ui::Painter& p, bool) {
                     const ui::Vec2 c = centre(box);
                     p.stroke_circle(c, 6.5f, 1.2f, t.text_muted);
                     p.line(c, {c.x, c.y - 4.0f}, 1.2f, t.text_muted);
                     p.line(c, {c.x + 3.0f, c.y + 1.5f}, 1.2f, t.text_muted);
                   })
          .clicked)
    state.recent_only = !state.recent_only;
  next(12.0f);
  constexpr std::string_view k_size_tips[] = {TR_NOOP("Large Sample Text Size"), TR_NOOP("Medium Sample Text Size"),
                                              TR_NOOP("Small Sample Text Size")};
  for (std::uint8_t i = 0; i < 3; ++i) {
    // Runs 2, 1, 0, so the largest size comes first, in the order of the tooltips above.
    const std::uint8_t size = std::uint8_t(2 - i);
    // The letter grows with the sample size but more slowly: a text size of 20 gives a letter of
    // 15.
    const float letter = 0.35f * sizes(size).text_size + 8.0f;
    // The stored size is capped at 2 for the comparison, so a larger value still shows one button
    // as selected.
    if (small_button(ctx, ui::dock_id(ImGui::GetID("size"), "size", int(i)), box, app.tr(k_size_tips[i]),
                     std::min<std::uint8_t>(app.state.font_preview_size, 2) == size,
                     [&](ui::Painter& p, bool) { text_at(ctx, p, "A", letter, t.text, centre(box), 1); })
            .clicked)
      app.state.font_preview_size = size;
    if (i < 2) next();
  }
  ImGui::SameLine();
  const Sample sample = sample_of(app.state.font_sample);
  if (chip(ctx, app.tr(sample.label) + " \u25be", state.sample_row_open, "sample_button")) {
    state.sample_row_open = !state.sample_row_open;
    state.class_row_open = false;
  }
  // Class row.
  if (state.class_row_open) {
    if (chip(ctx, app.tr("All Classes"), !state.font_class, "class_all")) {
      state.font_class.reset();
      state.class_row_open = false;
    }
    // Covers the class values 0 to 7; a new class needs this bound raised to get a chip.
    for (std::uint8_t c = 0; c < 8; ++c) {
      const auto cls = fonts::FontClass(c);
      if (ImGui::GetContentRegionAvail().x > 100.0f) ImGui::SameLine();
      // The untranslated label is the salt, so a chip's id does not change with the interface
      // language.
      if (chip(ctx, app.tr(fonts::label(cls)), state.font_class == cls, fonts::label(cls))) {
        state.font_class = cls;
        state.class_row_open = false;
      }
    }
  }
  // Sample row.
  if (state.sample_row_open) {
    bool first = true;
    for (const Sample& s : samples()) {
      if (!first && ImGui::GetContentRegionAvail().x > 160.0f) ImGui::SameLine();
      first = false;
      if (chip(ctx, app.tr(s.label), s.key == sample.key, s.key)) {
        app.state.font_sample = std::string(s.key);
        state.sample_row_open = false;
      }
    }
  }
  // Similar row.
  if (state.similar_to) {
    ImGui::AlignTextToFramePadding();
    const std::string similar_text = [&] {
      std::string s = app.tr("Similar to {family}");
      const std::size_t at_brace = s.find("{family}");
      // The placeholder is searched for because a translation may put it anywhere; 8 is the length
      // of "{family}". A translation without it is shown as it stands.
      if (at_brace != std::string::npos) s.replace(at_brace, 8, *state.similar_to);
      return s;
    }();
    rtl::text(ctx, similar_text);
    ImGui::SameLine();
    // Runs before the filters are put together below, so the full list is back in the same frame.
    if (ImGui::SmallButton("\u00d7##similar_clear")) state.similar_to.reset();
    if (ImGui::IsItemHovered()) rtl::tooltip(ctx, app.tr("Clear"));
  }
  ImGui::Separator();

  // Preview text.
  if (app.state.font_sample == "selected" || sample.key == "selected") {
    // The placeholder stands unless the document's selection supplies something better: no text
    // attributes, no such entry or an entry that is not a string all leave it in place.
    menu.preview_text = app.tr("Sample");
    if (app.state.font_sample == "selected")
      if (const std::optional<Json> attrs = panels::text_attrs(app))
        if (const auto s = attrs->find("selectedTextSample"); s != attrs->end() && s->is_string()) {
          const std::string& text = s->get_ref<const std::string&>();
          // A selection of nothing but spaces, tabs or line breaks would give blank previews, so
          // the placeholder is kept for it.
          if (text.find_first_not_of(" \t\r\n") != std::string::npos) menu.preview_text = text;
        }
  } else {
    menu.preview_text = app.tr(sample.text);
  }

  // Choosing the families.
  Filters filters{fonts::names::lower(state.filter), state.favourites_only, app.session.prefs.favorite_fonts,
                  state.font_class, state.recent_only, state.similar_to};
  const fonts::ScopedFonts scoped = fonts(app);
  const std::uint32_t scope = font_scope(app);
  // The rows are remembered under everything they are made from, so that an open menu whose
  // search, filters and classification stay the same does no work per family.
  RowsKey key{families.get(), scope, filters, app.session.prefs.recent_fonts, state.expanded, 0, false};
  std::shared_ptr<KindsCell> cell;
  KindSource source;
  // Without a filter that needs them, no classification is asked for: cell stays null, the key
  // keeps 0 and false, and choose is given no map.
  if (filters.needs_kinds()) {
    source = source_of(scoped);
    // The worker may call this from its own thread, so it holds a repainter by value rather than a
    // reference to the context.
    cell = kinds_owner(ctx).ensure(scope, source, [r = ctx.repainter()] { r.request_repaint(); });
    // Held just long enough to read the progress. The lock must end with this block, because the
    // same mutex is locked again below and a std::mutex cannot be locked twice by one thread.
    const std::lock_guard hold(cell->mutex);
    menu.loading = !cell->kinds.done;
    key.classified = cell->kinds.map.size();
    key.done = cell->kinds.done;
  }
  RowsMemo& memo = ctx.memory().temporary_or(rows_id(), RowsMemo{});
  // With an equal key the remembered rows are used as they are, and choosing and building are
  // skipped.
  if (!memo.key || !(*memo.key == key)) {
    std::vector<const fonts::FamilyInfo*> chosen;
    if (cell) {
      // Faces are opened outside the cell's lock: the target's facts and the stragglers (families
      // that came after the worker listed the scope) first, then the filters read the map under it.
      const std::optional<FamilyMeta> target =
          filters.similar_to ? std::optional(meta(ctx, scoped, scope, *filters.similar_to)) : std::nullopt;
      std::vector<std::string> missing;
      // Until the worker is done, a family absent from the map is simply one it has not reached.
      // Afterwards an absent one has to be classified here, or the filters would have no facts
      // about it.
      if (key.done) {
        const std::lock_guard hold(cell->mutex);
        for (const fonts::FamilyInfo& f : *families)
          if (!cell->kinds.map.contains(f.name) && f.matches(filters.filter)) missing.push_back(f.name);
      }
      std::vector<std::pair<std::string, Kind>> late;
      for (std::string& name : missing) {
        // Runs with the mutex free, since opening a face can take long and the worker needs the
        // cell for its batches. That is why the missing names are collected under one lock and the
        // results stored under another.
        const Kind k = family_kind(source, name, kinds_owner(ctx).now());
        late.emplace_back(std::move(name), k);
      }
      // Kept until choose and similar have returned, because both read the map in place.
      const std::lock_guard hold(cell->mutex);
      // The lock was released in between, so the scope is checked again before anything is
      // written; facts of one scope must not enter the map of another.
      if (cell->kinds.scope == scope)
        for (auto& [name, k] : late) cell->kinds.map.insert_or_assign(std::move(name), k);
      // The stragglers are in: the key holds the map as the rows saw it.
      key.classified = cell->kinds.map.size();
      chosen = choose(*families, filters, &cell->kinds.map);
      if (target) chosen = similar(chosen, *filters.similar_to, target->kind, cell->kinds.map);
    } else {
      chosen = choose(*families, filters, nullptr);
    }
    // Building the rows.
    memo.rows = std::make_shared<const std::vector<Row>>(
        build_rows(chosen, *families, filters, app.session.prefs.recent_fonts, state.expanded,
                   [&](std::string_view family) { return meta(ctx, scoped, scope, family).styles; }));
    memo.key = std::move(key);
    memo.families = families;
  }
  menu.rows = memo.rows;
  // Keyboard.
  std::size_t n = 0;
  // The highlight counts the rows that can be picked and passes over separators. Two recent rows,
  // a separator and one family give n = 3; the family has highlight index 2 but position 3 in the
  // rows, which is why row_of translates it.
  for (const Row& r : *menu.rows) n += r.kind != Row::Kind::separator;
  const Highlight h = move_highlight({state.highlight_on, state.highlight}, n, menu.search_edited,
                                     state.filter.empty(), menu.keys);
  state.highlight_on = h.on;
  state.highlight = h.index;
  if (h.on) menu.highlighted_row = row_of(*menu.rows, h.index);
  // Enter without a highlight picks nothing. The pick is only noted here; the list acts on it.
  if (menu.keys.enter && menu.highlighted_row) menu.enter_pick = pick_of((*menu.rows)[*menu.highlighted_row]);
  // The last use of the local state: from here on menu.state is the one that font_menu_list
  // changes and stores.
  menu.state = std::move(state);
  return menu;
}

// Draws the rows and gathers what was clicked, then acts after the loop, so every row of a frame
// is drawn from the same preferences. Returns the family and style picked in this frame, or
// nothing; applying them to the text is left to the caller.
std::optional<FontPick> font_menu_list(ui::Context& ctx, FontMenu& menu) {
  AppCore& app = *menu.app;
  const theme::Tokens t = theme::Tokens::get(ctx);
  if (menu.loading) rtl::text(ctx, app.tr("Loading fonts\u2026"));
  // Said only once the classification is complete, since a later batch may still bring matches.
  // Meanwhile the rows found so far are listed under the loading line.
  if (!menu.loading && menu.rows->empty()) rtl::text(ctx, app.tr("No fonts match"));
  const fonts::ScopedFonts scoped = fonts(app);
  const std::uint32_t scope = font_scope(app);
  const bool english = english_names(app);
  const float ppp = ctx.viewport().pixels_per_point;
  // Depends on the display's scale as well as the text size and is part of the preview key, so a
  // change of scale gives newly rendered previews.
  const std::uint32_t pixels = preview_pixels(menu.sizes.text_size, ppp);
  ui::TextureStore* store = ctx.textures();
  std::shared_ptr<Previews>* previews = ctx.memory().temporary<std::shared_ptr<Previews>>(previews_id());
  // Made on first use, with a function that destroys a texture in the store. Without a texture
  // store there is no cache, and the rows show their labels alone.
  if (!previews && store)
    previews = &ctx.memory().set_temporary(
        previews_id(), std::make_shared<Previews>([store](ui::TextureId id) { store->destroy(id); }));
  std::size_t rendered = 0;
  bool more_to_render = false;

  // Starts from the keyboard's pick; a row clicked in the same frame replaces it.
  std::optional<FontPick> picked = menu.enter_pick;
  std::optional<std::string> favourite;
  MenuState& state = menu.state;
  const ui::WidgetId owner = ImGui::GetID("font_rows");
  // Rows touch one another, leaving no gap between them where the mouse would hover over nothing.
  const ui::scope::StyleVar tight(ImGuiStyleVar_ItemSpacing, ImVec2{0.0f, 0.0f});
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  for (std::size_t i = 0; i < menu.rows->size(); ++i) {
    const Row& row = (*menu.rows)[i];
    if (row.kind == Row::Kind::separator) {
      ImGui::Separator();
      continue;
    }
    const bool family_row = row.kind == Row::Kind::family;
    const float h = family_row ? menu.sizes.row_height : std::min(menu.sizes.row_height, k_style_row_max);
    const ui::Rect r = take(width, h);
    // Scrolls only in a frame where an arrow key was pressed; doing so in each frame would pull
    // the list back whenever the user scrolled away. It comes before the visibility test because
    // the highlighted row may be the one out of view, and it refers to the space just reserved by
    // take.
    if (menu.highlighted_row == i && (menu.keys.down || menu.keys.up)) ImGui::SetScrollHereY(0.5f);
    // Out of view: laid out, nothing computed.
    if (!ImGui::IsRectVisible({r.min.x, r.min.y}, {r.max.x, r.max.y})) continue;
    // Part of the ids below: a family can be listed among the recent ones and again in the main
    // list, and the two rows need separate ids.
    const int recent = row.recent ? 1 : 0;
    const ui::WidgetId row_id = ui::dock_id(owner, family_row ? "row" : "style", row.family, row.style, recent);
    const ui::Response resp = ui::interact(ctx, row_id, r, ui::Sense::clicks());
    const FamilyMeta m = meta(ctx, scoped, scope, row.family);
    const std::string label = family_row ? [&] {
      // FamilyInfo::label's rule: the second name unless the English names are asked for.
      const std::string& base = row.second && !english ? *row.second : row.family;
      // A family with three styles reads "Name (3)"; one with a single style shows its name alone.
      return m.styles.size() >= 2 ? base + " (" + std::to_string(m.styles.size()) + ")" : base;
    }()
                                         : row.style;
    const bool is_current = family_row && row.family == menu.current;
    ui::access::publish(ctx, {.id = row_id, .role = ui::access::Role::button, .label = label, .selected = is_current});
    // For scripts: the rows drawn, and which one the keyboard highlights.
    const std::string row_name = family_row ? row.family : row.family + "/" + row.style;
    control::add_shown_field(ctx, "font_row:" + row_name, r);
    if (menu.highlighted_row == i) control::add_shown_field(ctx, "font_highlight:" + row_name, r);
    // Set by the star, the chevron and the similar button, so that a click on one of them does not
    // also pick the family and close the menu.
    bool control_clicked = false;
    // 1.
    paint_here(ctx, [&](ui::Painter& p) {
      if (is_current)
        p.fill_rect(r, t.selected_bg);
      else if (resp.hovered || menu.highlighted_row == i)
        p.fill_rect(r, t.hover_bg);
    });
    const float cy = centre(r).y;
    // 3.
    if (family_row) {
      const ui::Rect star = around({r.min.x + 10.0f, cy}, 16.0f, 16.0f);
      // Read from the preferences, which change after the loop, so a clicked star changes its look
      // in the next frame.
      const bool on = std::ranges::find(app.session.prefs.favorite_fonts, row.family) !=
                      app.session.prefs.favorite_fonts.end();
      const ui::WidgetId fav_id = ui::dock_id(owner, "fav", row.family, recent);
      if (ui::interact(ctx, fav_id, star, ui::Sense::clicks()).clicked) {
        favourite = row.family;
        control_clicked = true;
      }
      ui::access::publish(ctx, {.id = fav_id, .role = ui::access::Role::button, .label = "Favorite " + row.family,
                                .selected = on});
      paint_here(ctx, [&](ui::Painter& p) { paint_star(p, on, on ? t.accent : t.text_muted, centre(star), 6.5f); });
    }
    // 4.
    if (family_row && !row.recent && m.styles.size() >= 2) {
      const bool open = state.expanded.contains(row.family);
      const ui::Rect chevron = around({r.min.x + 28.0f, cy}, 16.0f, 16.0f);
      const ui::WidgetId open_id = ui::dock_id(owner, "open", row.family, recent);
      if (ui::interact(ctx, open_id, chevron, ui::Sense::clicks()).clicked) {
        if (open)
          state.expanded.erase(row.family);
        else
          state.expanded.insert(row.family);
        control_clicked = true;
      }
      ui::access::publish(ctx, {.id = open_id, .role = ui::access::Role::button,
                                .label = open ? app.tr("Hide Styles") : app.tr("Show Styles"), .expanded = open});
      paint_here(ctx, [&](ui::Painter& p) {
        icons::paint(p, around(centre(chevron), 12.0f, 12.0f), open ? "chevron-down" : "chevron-right", t.icon);
      });
    }
    // 5., 6.
    const std::string style = family_row ? regular_style(m.styles) : row.style;
    std::optional<Preview> preview;
    if (previews && store) {
      // Holds what the rendered pixels depend on: a change of theme colour, sample text or size
      // asks for a new preview instead of showing an old one.
      const std::string key = preview_key(row.family, style, menu.preview_text, scope, pixels, packed(t.text));
      preview = (*previews)->get(key);
      // Only a few a frame, visible rows in order: the rest follow on the next frames.
      if (!preview && rendered < k_previews_per_frame) {
        // Counts attempts, whether or not a texture comes of them, so the work of one frame stays
        // bounded.
        ++rendered;
        render::Rendered img = render::text_line(scoped, row.family, style, menu.preview_text, pixels, packed(t.text));
        // An image without width or height has nothing to upload, and the row keeps its label
        // only.
        if (img.width && img.height) {
          const Preview made{0, img.width, img.height};
          const auto id = widgets::load_texture(*store, "font_preview_" + row.family + "_" + style,
                                                ui::Image{img.width, img.height, std::move(img.pixels)},
                                                ui::Alpha::premultiplied);
          if (id) {
            preview = Preview{*id, made.width, made.height};
            (*previews)->insert(key, *preview);
          }
        }
      } else if (!preview) {
        // Reached when the frame's allowance is used up; the repaint asked for after the loop lets
        // the next frame go on from here.
        more_to_render = true;
      }
    }
    paint_here(ctx, [&](ui::Painter& p) {
      // A family's label starts to the right of the star, centred at 10, and the chevron, centred
      // at 28; a style's label is indented 8 further.
      text_at(ctx, p, label, 12.5f, t.text, {r.min.x + (family_row ? 40.0f : 48.0f), cy});
      if (!preview) return;
      // Previews start in one column: at 42 percent of the width, but not before 190. A row 560
      // wide gives 235.2, one 400 wide gives 190 instead of 168.
      const float x0 = r.min.x + std::max(0.42f * r.width(), 190.0f);
      // The texture is measured in pixels and the layout in points: 90 pixels at a scale of 1.5
      // are drawn 60 wide.
      const float w = float(preview->width) / ppp, ph = float(preview->height) / ppp;
      // Long samples are cut 58 before the right edge; the similar button begins 49 before it and
      // the format badge lies further right.
      const ui::ClipScope clip(p, {{x0, r.min.y}, {r.max.x - 58.0f, r.max.y}});
      p.image(preview->texture, {{x0, cy - ph / 2}, {x0 + w, cy + ph / 2}}, {{0, 0}, {1, 1}}, {255, 255, 255, 255},
              ui::Alpha::premultiplied);
    });
    // Shows the plain family name when the label differs from it, through a second name or an
    // added style count.
    if (family_row && label != row.family && resp.hovered) rtl::tooltip(ctx, row.family);
    // 7.
    if (family_row && (resp.hovered || state.similar_to == row.family)) {
      const ui::Rect b = around({r.max.x - 40.0f, cy}, 18.0f, 18.0f);
      if (small_button(ctx, ui::dock_id(owner, "similar", row.family, recent), b, app.tr("Show Similar Fonts"), false,
                       [&](ui::Painter& p, bool) { text_at(ctx, p, "\u2248", 15.0f, t.text, centre(b), 1); })
              .clicked) {
        // A second click on the same family removes the filter. The search text is cleared too,
        // since it would otherwise go on narrowing the similar fonts.
        state.similar_to = state.similar_to == row.family ? std::nullopt : std::optional(row.family);
        state.filter.clear();
        control_clicked = true;
      }
    }
    // 8.
    if (family_row) {
      const ui::Rect b = around({r.max.x - 16.0f, cy}, 20.0f, 16.0f);
      static constexpr std::string_view k_tips[] = {TR_NOOP("TrueType font"), TR_NOOP("OpenType font"),
                                                    TR_NOOP("Variable font"), TR_NOOP("Color font")};
      // Used as an index, so the order of the tooltips has to follow the values of FaceFormat; a
      // new format needs an entry here and a case in the switch below.
      const auto format = std::size_t(m.kind.format);
      const ui::Response badge = ui::interact(ctx, ui::dock_id(owner, "format", row.family, recent), b, ui::Sense::hover());
      if (badge.hovered) rtl::tooltip(ctx, app.tr(k_tips[format]));
      paint_here(ctx, [&](ui::Painter& p) {
        const ui::Vec2 c = centre(b);
        switch (m.kind.format) {
          case fonts::FaceFormat::true_type: text_at(ctx, p, "TT", 10.0f, t.text_muted, c, 1); break;
          case fonts::FaceFormat::post_script: p.stroke_circle(c, 5.0f, 1.3f, t.text_muted); break;
          case fonts::FaceFormat::variable:
            p.line({c.x - 6.0f, c.y}, {c.x + 6.0f, c.y}, 1.2f, t.text_muted);
            p.fill_circle({c.x + 2.0f, c.y}, 2.6f, t.text_muted);
            break;
          case fonts::FaceFormat::color:
            p.fill_circle({c.x - 2.5f, c.y - 2.5f}, 2.1f, t.accent);
            p.fill_circle({c.x + 2.5f, c.y - 2.5f}, 2.1f, t.text_muted);
            p.fill_circle({c.x - 2.5f, c.y + 2.5f}, 2.1f, t.text_muted);
            p.fill_circle({c.x + 2.5f, c.y + 2.5f}, 2.1f, t.accent);
            break;
        }
      });
    }
    // Decided after the row's controls have had their turn, since they set control_clicked.
    if (resp.clicked && !control_clicked) picked = pick_of(row);
  }
  if (more_to_render) ctx.request_repaint();
  // 1.
  ctx.memory().set_temporary(state_id(), state);
  // 2.
  if (favourite)
    (void)app.run("prefs.set",
                  Json{{"favoriteFonts", toggled_favourite(app.session.prefs.favorite_fonts, *favourite)}});
  // 3., 4.
  if (picked) {
    (void)app.run("prefs.set", Json{{"recentFonts", with_recent(app.session.prefs.recent_fonts, picked->family)}});
    // A pick goes before Escape: if both come in one frame, the choice is kept and the popup
    // closes once.
    ImGui::CloseCurrentPopup();
  } else if (menu.keys.escape) {
    ImGui::CloseCurrentPopup();
  }
  return picked;
}

// Called in each pass for the field, whether or not its menu is open; a pick is returned only in
// the pass in which it was made.
std::optional<FontPick> font_popup(AppCore& app, ui::Context& ctx, const ui::Response& field,
                                   const FamilyList& families, std::string_view current) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  ui::access::publish(ctx, {.id = field.id, .role = ui::access::Role::combo_box, .label = app.tr("Font Family")});
  // 2. At least 560 wide, moved left as far as needed to stay inside the window (a field in a
  // panel docked on the right would push it past the edge).
  const float width = std::max(field.rect.width(), k_min_menu_width);
  // A copy, so that moving it leaves the field's own rectangle alone.
  ui::Response anchor = field;
  const float room = ctx.viewport().inner_size.x;
  // In a window 1280 wide, a field at 900 with a menu of 560 would end at 1460, so the menu starts
  // at 720. In a window narrower than the menu it starts at 0. A window size of zero moves
  // nothing.
  if (room > 0.0f && anchor.rect.min.x + width > room) anchor.rect.min.x = std::max(0.0f, room - width);
  ui::combo::Menu m = ui::combo::Menu::with_popup(ctx, ui::combo::popup_id(field.id), anchor);
  m.width(width)
      .max_height(k_menu_max_height)
      .close_behavior(ui::combo::CloseBehavior::close_on_click_outside);
  // A click on the field while its menu is open does not open it again.
  if (field.clicked && !m.is_open(ctx)) m.open(ctx);
  std::optional<FontMenu> header;
  std::optional<FontPick> picked;
  (void)m.show(
      ctx, [&] { header = font_menu_header(app, ctx, families, current, field.rect.width()); },
      [&] {
        // The list needs what the header callback produced in this same pass; if that has not run,
        // there is nothing to draw.
        if (header) picked = font_menu_list(ctx, *header);
      },
      nullptr);
  return picked;
}

}  // namespace vt::app_ui::panels::font_menu
