// Form fields and multi-state objects: their states with the items each shows, their attributes
// and bounds; and the export options of any page item.
#include "indd/forms.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "indd/reader.h"

namespace vt::indd::model {

// The cursor is only looked at, not moved, so the position in the message is where the leftover
// bytes begin.
Result<void> at_end(const object::Cursor& c) {
  if (c.remaining() == 0) return {};
  return std::unexpected(Error::corrupt(fmt::format("{} bytes left after the data at {}", c.remaining(), c.pos())));
}

namespace item {

namespace {

constexpr std::uint32_t k_states_chunk = 0x14521;
constexpr std::uint32_t k_state_lists_chunk = 0x14526;
constexpr std::uint32_t k_export_chunk = 0x1E206;

std::optional<std::string> string_attr(const attrs::Attrs& a, std::uint32_t code) {
  const attrs::Value* v = a.get(code);
  return v ? v->as_string() : std::nullopt;
}

// An absent attribute, or one of a kind not listed here, gives nullopt, which keeps "not stated"
// apart from a stored zero, which gives false.
std::optional<bool> flag_attr(const attrs::Attrs& a, std::uint32_t code) {
  const attrs::Value* v = a.get(code);
  if (!v) return std::nullopt;
  if (const auto* i = std::get_if<attrs::v::I32>(&v->v)) return i->value != 0;
  if (const auto* u = std::get_if<attrs::v::U32>(&v->v)) return u->value != 0;
  if (const auto* s = std::get_if<attrs::v::U16>(&v->v)) return s->value != 0;
  return std::nullopt;
}

// The integer kinds widen to double without loss, so a stored 12 and a stored 12.0 give the same
// size.
std::optional<double> size_attr(const attrs::Attrs& a, std::uint32_t code) {
  const attrs::Value* v = a.get(code);
  if (!v) return std::nullopt;
  if (const auto* f = std::get_if<attrs::v::F64>(&v->v)) return f->value;
  if (const auto* i = std::get_if<attrs::v::I32>(&v->v)) return i->value;
  if (const auto* s = std::get_if<attrs::v::U16>(&v->v)) return s->value;
  return std::nullopt;
}

}  // namespace

bool stateful(FormKind k) {
  return k == FormKind::button || k == FormKind::check_box || k == FormKind::radio_button || k == FormKind::multi_state;
}

std::string_view name_of(FormKind kind) {
  switch (kind) {
    case FormKind::button: return "Button";
    case FormKind::check_box: return "CheckBox";
    case FormKind::radio_button: return "RadioButton";
    case FormKind::text_box: return "TextBox";
    case FormKind::combo_box: return "ComboBox";
    case FormKind::signature_field: return "SignatureField";
    case FormKind::multi_state: return "MultiState";
  }
  return "Button";
}

// `state` indexes the table: 2 gives `$$$/StateType/Down`, 5 has no name and 9 is past the end.
// The null test is needed because a string_view cannot be built from a null pointer. The views
// point at literals, so they stay valid.
std::optional<std::string_view> state_group_name(FormKind kind, std::uint32_t state) {
  static constexpr const char* k_names[] = {"$$$/StateType/Normal",   "$$$/StateType/Over",     "$$$/StateType/Down",
                                            "$$$/StateType/NormalOn", "$$$/StateType/NormalOff", nullptr,
                                            "$$$/StateType/OverOff",  "$$$/StateType/DownOn",   "$$$/StateType/DownOff"};
  if (kind == FormKind::multi_state || state >= std::size(k_names) || k_names[state] == nullptr) return std::nullopt;
  return k_names[state];
}

Form form_field(FormKind kind, std::vector<FormState> states, const attrs::Attrs& a, const std::vector<PageItem>& children) {
  Form f;
  f.kind = kind;
  f.states = std::move(states);
  // Grows `f.bounds` to the union: {0, 0, 10, 10} and {5, -2, 20, 8} give {0, -2, 20, 10}. An item
  // without bounds adds nothing, and if none has bounds the field keeps none.
  auto measure = [&f](const PageItem& it) {
    const auto b = item_bounds(it);
    if (!b) return;
    if (!f.bounds) {
      f.bounds = *b;
      return;
    }
    // fmin and fmax pass over a NaN side.
    Bounds& u = *f.bounds;
    u = {std::fmin(u[0], (*b)[0]), std::fmin(u[1], (*b)[1]), std::fmax(u[2], (*b)[2]), std::fmax(u[3], (*b)[3])};
  };
  if (stateful(kind)) {
    // `states` was moved from above, so the items must be read through `f.states`.
    for (const FormState& s : f.states)
      for (const PageItem& it : s.items) measure(it);
  } else {
    for (const PageItem& it : children) measure(it);
  }
  f.name = string_attr(a, 0x14534);
  f.description = string_attr(a, 0x14535);
  if (kind == FormKind::check_box || kind == FormKind::radio_button) f.export_value = string_attr(a, 0x14550);
  if (kind == FormKind::text_box) {
    // 0x1455F decides whether there is a font at all: 0x14542 without it is ignored.
    if (auto family = string_attr(a, 0x1455F)) f.font = FormFont{std::move(*family), string_attr(a, 0x14542)};
    f.multiline = flag_attr(a, 0x14552);
    f.scrollable = flag_attr(a, 0x14553);
  }
  if (kind == FormKind::text_box || kind == FormKind::combo_box) f.font_size = size_attr(a, 0x14540);
  f.required = flag_attr(a, 0x1453D);
  return f;
}

}  // namespace item

namespace reader {

// Joins two chunks: one lists the states, each with a key, the other maps keys to lists of item
// uids. The lists are gathered first because a state may refer to any of them. A state without
// items is still returned, so a successful result has one element for each stored entry, in stored
// order.
Result<std::vector<item::FormState>> Reader::form_states(std::uint32_t uid, item::FormKind kind,
                                                         std::optional<std::uint32_t> layer) {
  // 1.
  auto sc = chunk(uid, item::k_states_chunk);
  if (!sc) return std::unexpected(sc.error());
  if (!*sc) return std::vector<item::FormState>{};
  // 2.
  object::Cursor c((*sc)->data, encoding());
  auto active = c.u32();
  if (!active) return std::unexpected(active.error());
  // 10 is exactly what the loop below reads for each entry, 4 + 2 + 2 + 2. Its unchecked
  // dereferences rest on this, so the two must change together. With 35 bytes left, a count of 3
  // passes and 4 fails.
  auto n = entry_count(c, 10, [uid](std::int32_t v) { return fmt::format("form field {}: {} states", uid, v); });
  if (!n) return std::unexpected(n.error());
  struct Entry {
    std::uint32_t type = 0;
    bool enabled = false;
    std::uint16_t key = 0;
  };
  std::vector<Entry> entries;
  entries.reserve(*n);
  for (std::uint32_t i = 0; i < *n; ++i) {
    // The count is within the chunk, so these reads cannot fail.
    const std::uint32_t type = *c.u32();
    const std::uint16_t enabled = *c.u16();
    const std::uint16_t key = *c.u16();
    (void)c.skip(2);
    entries.push_back({type, enabled != 0, key});
  }
  // 3. The lists by key, in stored order.
  std::map<std::int32_t, std::vector<std::vector<std::uint32_t>>> lists;
  auto lc = chunk(uid, item::k_state_lists_chunk);
  if (!lc) return std::unexpected(lc.error());
  if (*lc) {
    object::Cursor l((*lc)->data, encoding());
    if (auto s = l.skip(8); !s) return std::unexpected(s.error());
    // Here 8 is only a lower bound, as the lists vary in length, so the reads in the loop keep
    // their own checks.
    auto m = entry_count(l, 8, [uid](std::int32_t v) { return fmt::format("form field {}: {} state lists", uid, v); });
    if (!m) return std::unexpected(m.error());
    for (std::uint32_t i = 0; i < *m; ++i) {
      auto key = l.u32();
      if (!key) return std::unexpected(key.error());
      auto list = l.u32_list();
      if (!list) return std::unexpected(list.error());
      // A repeated key adds a list rather than replacing the earlier one.
      lists[static_cast<std::int32_t>(*key)].push_back(std::move(*list));
    }
  }
  // 4. Every item is decoded once per conversion, so a second state naming the same lists would
  // only have each of their items refused again: its lists are passed over at once.
  std::set<std::uint16_t> shown;
  std::vector<item::FormState> out;
  out.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    item::FormState st;
    st.state = e.type;
    // The chunk's first word is compared with the state's type, not with its position.
    st.active = e.type == *active;
    st.enabled = e.enabled;
    const auto found = lists.find(e.key);
    // The lookup comes first so that only keys with lists enter `shown`; `insert` reports false
    // for a key already there. The state itself is kept, without items.
    if (found != lists.end() && !shown.insert(e.key).second) {
      warn(fmt::format("form field {}: state {} names the items of an earlier state; left out", uid, i));
    } else if (found != lists.end()) {
      const auto group_name = item::state_group_name(kind, e.type);
      for (const auto& list : found->second)
        for (const std::uint32_t u : list) {
          auto it = page_item(u, layer);
          if (!it) continue;
          // Only a group with no name, or with an empty built-in one, takes the name of the state;
          // any other name stays.
          if (group_name && std::holds_alternative<item::Group>(it->kind) &&
              (!it->props.name || (it->props.name->builtin && it->props.name->text.empty())))
            it->props.name = item::ItemName{std::string(*group_name), true};
          st.items.push_back(std::move(*it));
        }
    }
    out.push_back(std::move(st));
  }
  return out;
}

// A missing chunk gives an empty optional inside a successful result, so callers can tell it from
// a failed read.
Result<std::optional<item::ExportOptions>> Reader::export_options(std::uint32_t uid) {
  auto ch = chunk(uid, item::k_export_chunk);
  if (!ch) return std::unexpected(ch.error());
  if (!*ch) return std::nullopt;
  object::Cursor c((*ch)->data, encoding());
  item::ExportOptions o;
  auto code = [&c](std::int32_t& out) -> Result<void> {
    auto v = c.u32();
    if (!v) return std::unexpected(v.error());
    out = static_cast<std::int32_t>(*v);
    return {};
  };
  auto name = [&c](object::Name& out) -> Result<void> {
    auto v = c.name();
    if (!v) return std::unexpected(v.error());
    out = std::move(*v);
    return {};
  };
  // A braced list is evaluated left to right, so the order written here is the order in which the
  // fields are read from the chunk. All nine reads run before the first check; the loop then
  // returns the earliest error and `o` is dropped.
  for (auto r : {code(o.alt_source), name(o.custom_alt), name(o.alt_prefix), name(o.alt_path), code(o.actual_source),
                 name(o.custom_actual), name(o.actual_prefix), name(o.actual_path), code(o.apply_tag)})
    if (!r) return std::unexpected(r.error());
  return o;
}

}  // namespace reader

}  // namespace vt::indd::model
