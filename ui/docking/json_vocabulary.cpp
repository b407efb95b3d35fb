// The docking vocabulary and remembered locations as JSON: placements, targets, the 25 actions,
// locations; apart from the trees so that neither translation unit grows slow to compile.
#include "ui/docking/json.h"

#include "base/json.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "ui/docking/json_internal.h"

namespace vt::ui::docking {
using json_internal::fail;
using json_internal::put;
using json_internal::read_into;
namespace json = base::json;
using json::Out;
using json::Status;
using json::Value;

namespace {

// [SECTION] Vocabulary schemas

using PlacementKind = decltype(Placement::kind);
using TargetKind = decltype(Target::kind);
using ActionKind = decltype(Action::kind);

// All schemas of the vocabulary in one object. Members are initialised in declaration order and
// the variants use the records above them, so a record must stay declared before the variant that
// names it.
struct Vocabulary {
  json::Record<Placement::Tab> tab = json::Record<Placement::Tab>("Tab").field("before", &Placement::Tab::before);
  json::Record<Placement::SplitSized> split_sized = json::Record<Placement::SplitSized>("SplitSized")
                                                        .field("zone", &Placement::SplitSized::zone, json::required)
                                                        .field("size", &Placement::SplitSized::size, json::required)
                                                        .field("outer", &Placement::SplitSized::outer, json::required);
  json::Record<Placement::Group> group =
      json::Record<Placement::Group>("Group")
          .field("below", &Placement::Group::below, json::required)
          .field("height", &Placement::Group::height, [](const std::optional<float>& h) { return !h; });
  json::Record<Placement::Column> column =
      json::Record<Placement::Column>("Column").field("after", &Placement::Column::after, json::required);
  // `record` kinds hold an object of fields under their name, while `value` kinds hold the bare
  // zone: {"Split": zone} against {"SplitSized": {"zone": ..., "size": ..., "outer": ...}}.
  json::Variant<PlacementKind> placement = json::Variant<PlacementKind>("Placement", json::External{})
                                               .record<Placement::Tab>("Tab", tab)
                                               .value<Placement::Split>("Split", &Placement::Split::zone)
                                               .record<Placement::SplitSized>("SplitSized", split_sized)
                                               .record<Placement::Group>("Group", group)
                                               .record<Placement::Column>("Column", column)
                                               .value<Placement::Edge>("Edge", &Placement::Edge::zone);

  // The placement in here is stored through the variant above, so an `At` holds one tagged object
  // inside another.
  json::Record<Target::At> at = json::Record<Target::At>("At")
                                    .field("anchor", &Target::At::anchor, json::required)
                                    .field("placement", &Target::At::placement, json::required);
  json::Record<Target::NewDock> new_dock =
      json::Record<Target::NewDock>("NewDock").field("side", &Target::NewDock::side, json::required);
  json::Record<Target::Float> float_at = json::Record<Target::Float>("Float").field("rect", &Target::Float::rect);
  json::Variant<TargetKind> target = json::Variant<TargetKind>("Target", json::External{})
                                         .record<Target::At>("At", at)
                                         .record<Target::NewDock>("NewDock", new_dock)
                                         .record<Target::Float>("Float", float_at);

  // "iconic" is required here, although the `Column` schema of the layouts lets it be absent; the
  // two forms are not interchangeable.
  json::Record<ColumnLocation> column_location = json::Record<ColumnLocation>("ColumnLocation")
                                                     .field("side", &ColumnLocation::side, json::required)
                                                     .field("width", &ColumnLocation::width, json::required)
                                                     .field("iconic", &ColumnLocation::iconic, json::required)
                                                     .field("iconic_width", &ColumnLocation::iconic_width);
  json::Record<GroupLocation> group_location = json::Record<GroupLocation>("GroupLocation")
                                                   .field("minimized", &GroupLocation::minimized, json::required)
                                                   .field("height", &GroupLocation::height)
                                                   .field("column", &GroupLocation::column);
  // Just "placement" must be present; a location lacking the other keys still reads.
  json::Record<Location> location = json::Record<Location>("Location")
                                        .field("floating", &Location::floating)
                                        .field("anchor", &Location::anchor)
                                        .field("placement", &Location::placement, json::required)
                                        .field("size", &Location::size)
                                        .field("stack", &Location::stack)
                                        .field("sibling", &Location::sibling)
                                        .field("group", &Location::group);
};

// Built once, on the first use, and shared read-only afterwards, so no schema depends on the
// initialisation order of other globals.
const Vocabulary& vocabulary() {
  static const Vocabulary v;
  return v;
}

// [SECTION] Actions
//
// 25 kinds of one to three fields each: each kind lists its fields once (`Fields`), and one
// writer and one reader walk that list, rather than a schema object per kind. A field is
// required unless it is optional.

template <class T>
constexpr bool k_optional = false;
// Lets the type of a field decide whether its key may be missing: wrapping a member in
// `std::optional` makes it optional in the JSON too, with no change to the lists below.
template <class T>
constexpr bool k_optional<std::optional<T>> = true;

// Has no general definition on purpose of the lists below: an action kind without a `VT_FIELDS`
// line does not compile once `kind_names` asks for its name.
template <class A>
struct Fields;
// Makes the specialisation for one kind: its name as text, and `each`, which calls `f` with the
// key and the member for every listed field in turn. `S` is deduced, so the same list hands out
// const members to the writer and mutable ones to the reader.
#define VT_FIELDS(Kind, ...)                                       \
  template <>                                                      \
  struct Fields<Action::Kind> {                                    \
    static constexpr std::string_view name = #Kind;                \
    template <class S, class F>                                    \
    static void each(S& a, F&& f) {                                \
      __VA_ARGS__;                                                 \
    }                                                              \
  }
// The kind's name and the quoted keys are the stored form, so renaming either changes what can be
// read back. The order of the calls is the order of writing and of reporting missing fields; the
// order of these lines does not matter.
VT_FIELDS(Move, f("panel", a.panel); f("anchor", a.anchor); f("placement", a.placement));
VT_FIELDS(Float, f("panel", a.panel); f("rect", a.rect));
VT_FIELDS(Close, f("panel", a.panel));
VT_FIELDS(Activate, f("panel", a.panel));
VT_FIELDS(Open, f("panel", a.panel); f("anchor", a.anchor));
VT_FIELDS(OpenAt, f("panel", a.panel); f("anchor", a.anchor); f("placement", a.placement));
VT_FIELDS(MoveFloating, f("panel", a.panel); f("rect", a.rect));
// Addresses its split by path alone, where the next kind also takes a panel.
VT_FIELDS(ResizeSplit, f("path", a.path); f("size", a.size));
VT_FIELDS(ResizeWindowSplit, f("panel", a.panel); f("path", a.path); f("size", a.size));
VT_FIELDS(SetStackOpen, f("panel", a.panel); f("open", a.open));
VT_FIELDS(ResizeStack, f("panel", a.panel); f("height", a.height));
VT_FIELDS(MoveGroup, f("panel", a.panel); f("to", a.to));
VT_FIELDS(MoveColumn, f("panel", a.panel); f("to", a.to));
VT_FIELDS(MoveWindow, f("panel", a.panel); f("to", a.to));
VT_FIELDS(CloseGroup, f("panel", a.panel));
VT_FIELDS(CloseWindow, f("panel", a.panel));
VT_FIELDS(CloseOthers, f("panel", a.panel));
VT_FIELDS(SetMinimized, f("panel", a.panel); f("minimized", a.minimized));
VT_FIELDS(SetIconic, f("panel", a.panel); f("iconic", a.iconic));
VT_FIELDS(ResizeColumn, f("panel", a.panel); f("width", a.width));
VT_FIELDS(ResizeGroup, f("panel", a.panel); f("height", a.height));
VT_FIELDS(ResizeIconic, f("panel", a.panel); f("width", a.width));
VT_FIELDS(SetNative, f("panel", a.panel); f("rect", a.rect));
VT_FIELDS(SetMonitor, f("panel", a.panel); f("monitor", a.monitor); f("monitor_size", a.monitor_size));
VT_FIELDS(MovePanel, f("panel", a.panel); f("to", a.to));
#undef VT_FIELDS

constexpr std::size_t k_kinds = std::variant_size_v<ActionKind>;

// Lists the names by variant index, whatever the order of the `VT_FIELDS` lines, so a position in
// the array is also the index of the alternative.
template <std::size_t... I>
constexpr std::array<std::string_view, k_kinds> kind_names(std::index_sequence<I...>) {
  return {Fields<std::variant_alternative_t<I, ActionKind>>::name...};
}
constexpr auto k_action_names = kind_names(std::make_index_sequence<k_kinds>{});

// Writes two nested objects, the outer with the kind as its one key: {"Close": {"panel": ...}}.
// Every listed key is written, even for an optional field that holds nothing.
template <class A>
void write_kind(Out& o, const A& a) {
  o.begin_object();
  o.key(Fields<A>::name);
  o.begin_object();
  Fields<A>::each(a, [&](std::string_view key, const auto& field) {
    o.key(key);
    put(o, field);
  });
  o.end_object();
  o.end_object();
}

/// The fields of an object in any order, unknown keys ignored; then the first required field
/// missing, in listed order.
template <std::size_t I>
Status read_kind(const Value& v, ActionKind& out) {
  using A = std::variant_alternative_t<I, ActionKind>;
  if (!v.is_object()) return fail(json::invalid_type(v, fmt::format("struct variant Action::{}", Fields<A>::name)));
  // Value-initialised, so an optional field whose key is absent stays empty.
  A a{};
  // One flag per field in listed order. Three is the most fields a kind has now; a kind with a
  // fourth needs a larger array, since `i` is not checked against its size.
  std::array<bool, 3> seen{};
  for (const auto& [key, val] : v.items()) {
    Status s;
    std::size_t i = 0;
    // `each` cannot be left early, so every field is compared with the key and `i` advances for
    // each one, matching or not. At most one name matches; with none, `s` stays a success and the
    // key is ignored.
    Fields<A>::each(a, [&](std::string_view name, auto& field) {
      if (name == key) {
        seen[i] = true;
        s = read_into(val, field);
      }
      ++i;
    });
    if (!s) return s;
  }
  // A second walk over the same list finds what was never seen. For a `ResizeSplit` given just
  // "size", the flags are false, true, false, and "path" is reported unless its type is optional.
  std::optional<std::string_view> missing;
  std::size_t i = 0;
  Fields<A>::each(a, [&](std::string_view name, auto& field) {
    // The reference must be stripped from the type first, or `k_optional` would match no field and
    // every one would be required. `!missing` keeps the first name found.
    if (!k_optional<std::remove_cvref_t<decltype(field)>> && !seen[i] && !missing) missing = name;
    ++i;
  });
  if (missing) return fail(json::missing_field(*missing));
  out = std::move(a);
  return {};
}

// One reader instance per alternative, all with the same signature, so an index known only at run
// time can select code compiled for a particular type.
template <std::size_t... I>
constexpr auto kind_readers(std::index_sequence<I...>) {
  return std::array<Status (*)(const Value&, ActionKind&), k_kinds>{&read_kind<I>...};
}
// Made from the same index sequence as `k_action_names`, so both tables grow together when the
// variant gains a kind.
constexpr auto k_action_readers = kind_readers(std::make_index_sequence<k_kinds>{});

// The common path of `read_json` and `read_action`; it works on the variant, so it needs no
// `Action` to exist beforehand.
Status read_action_kind(const Value& v, ActionKind& out) {
  const auto t = json_internal::tagged(v, k_action_names);
  if (!t) return fail(t.error());
  // `tagged` returns a position in `k_action_names`, which has the same length and order as the
  // reader table, so the index is in range and selects the matching type.
  return k_action_readers[t->kind](*t->fields, out);
}

}  // namespace

// [SECTION] Vocabulary and locations

void write_json(Out& o, const Placement& v) { vocabulary().placement.write(o, v.kind); }
Status read_json(const Value& v, Placement& out) { return vocabulary().placement.read(v, out.kind); }
void write_json(Out& o, const Target& v) { vocabulary().target.write(o, v.kind); }
Status read_json(const Value& v, Target& out) { return vocabulary().target.read(v, out.kind); }
void write_json(Out& o, const Action& v) {
  std::visit([&](const auto& a) { write_kind(o, a); }, v.kind);
}
Status read_json(const Value& v, Action& out) { return read_action_kind(v, out.kind); }

// Stored as a pair without keys, so the order, open then height, is fixed.
void write_json(Out& o, const StackLocation& v) {
  o.begin_array();
  o.boolean(v.open);
  put(o, v.height);
  o.end_array();
}
Status read_json(const Value& v, StackLocation& out) {
  constexpr std::string_view k_expected = "a tuple of size 2";
  if (!v.is_array()) return fail(json::invalid_type(v, k_expected));
  // Must precede the indexing below, which has no bounds check of its own; longer arrays are
  // refused as well.
  if (v.size() != 2) return fail(json::invalid_length(v.size(), k_expected));
  StackLocation r;
  if (Status s = read_into(v[0], r.open); !s) return s;
  if (Status s = read_into(v[1], r.height); !s) return s;
  out = r;
  return {};
}

void write_json(Out& o, const ColumnLocation& v) { vocabulary().column_location.write(o, v); }
Status read_json(const Value& v, ColumnLocation& out) { return vocabulary().column_location.read(v, out); }
void write_json(Out& o, const GroupLocation& v) { vocabulary().group_location.write(o, v); }
Status read_json(const Value& v, GroupLocation& out) { return vocabulary().group_location.read(v, out); }
void write_json(Out& o, const Location& v) { vocabulary().location.write(o, v); }
Status read_json(const Value& v, Location& out) { return vocabulary().location.read(v, out); }

// [SECTION] Text

std::optional<std::string> unwritable(const Location& location) { return json_internal::unstorable(location); }
std::optional<std::string> unwritable(const Action& action) { return json_internal::unstorable(action); }

// `text_of` consults the matching `unwritable` first and returns its message as the error, so no
// partial text is handed out.
std::expected<std::string, std::string> location_text(const Location& location, bool pretty) {
  return json_internal::text_of(location, pretty);
}
std::expected<std::string, std::string> action_text(const Action& action, bool pretty) {
  return json_internal::text_of(action, pretty);
}

json::Result<Location> read_location(std::string_view text) { return json::read_text<Location>(text); }
json::Result<Action> read_action(std::string_view text) {
  // `Action` has no empty value of its own, so the kit's `read_text` cannot build one: the same
  // steps, into its kind.
  json::detail::RepeatedKeys repeated;
  if (Status s = repeated.parse(text, {.strict_keys = true}); !s) return fail(s.error());
  ActionKind kind;
  // The result is held back instead of returned at once, because the check for repeated keys comes
  // first: a text that both repeats a key and lacks a field is reported for the repetition.
  const Status read = read_action_kind(repeated.tree, kind);
  if (Status s = repeated.check(); !s) return fail(s.error());
  if (!read) return fail(read.error());
  // Reached only when parsing, the check and the read have all succeeded, so `kind` holds a
  // completely read action and not its default value.
  return Action(std::move(kind));
}

}  // namespace vt::ui::docking
