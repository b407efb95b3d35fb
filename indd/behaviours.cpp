// Behaviours: actions of buttons and form fields tied to mouse events. Nothing here fails the
// item: each failure is warned and leaves out the behaviours concerned.
#include "indd/behaviours.h"

#include <fmt/format.h>

#include "indd/forms.h"
#include "indd/reader.h"

namespace vt::indd::model {

namespace behavior {

namespace {

// Expands to several statements and declares `out`, so it needs a braced scope and a name not yet
// used there. `out` stays a Result and is read through `*`; names such as `dropped` exist only for
// the error check.
#define VT_READ(out, expr)   \
  auto out = (expr);         \
  if (!out) return std::unexpected(out.error())

// A dropped i32, then the first value when `with_first` (else 0), then the second.
Result<k::Pair> navigation(object::Cursor& c, bool with_first) {
  VT_READ(dropped, c.skip(4));
  k::Pair p;
  if (with_first) {
    VT_READ(first, i32(c));
    p.first = *first;
  }
  VT_READ(second, i32(c));
  p.second = *second;
  return p;
}

// None for a built-in key.
Result<std::optional<std::string>> url(object::Cursor& c) {
  VT_READ(n, c.name());
  if (n->builtin) return std::nullopt;
  return std::move(n->text);
}

Result<std::string> flagged(object::Cursor& c) {
  // The flag's value is ignored; it is read to move the cursor to the string.
  VT_READ(f, c.flag());
  return c.string();
}

// An i32, a dropped i32, two dropped u16, an i32.
Result<k::Pair> state_record(object::Cursor& c) {
  VT_READ(first, i32(c));
  // The 8 bytes are the dropped i32 and the two u16 (4 + 2 + 2).
  VT_READ(dropped, c.skip(8));
  VT_READ(last, i32(c));
  return k::Pair{*first, *last};
}

// Takes the Result itself, so a case can pass a reader's outcome on unchecked; `first` picks which
// half of the pair `Kind` keeps.
template <class Kind>
Result<BehaviorKind> value_of(Result<k::Pair> p, bool first) {
  if (!p) return std::unexpected(p.error());
  return BehaviorKind{Kind{{first ? p->first : p->second}}};
}

// Reads just the part that depends on the class. It doesn't check for leftover bytes, since
// `parse_data` does that afterwards, so each case must consume its whole layout, dropped fields
// included.
Result<BehaviorKind> payload(object::Cursor& c, std::uint32_t cls) {
  switch (cls) {
    case 0x15613: return value_of<k::GotoFirstPage>(navigation(c, false), false);
    case 0x15615: return value_of<k::GotoNextPage>(navigation(c, false), false);
    case 0x15616: return value_of<k::GotoPreviousPage>(navigation(c, false), false);
    case 0x156DD: return value_of<k::GotoNextView>(navigation(c, false), false);
    case 0x15625: {
      VT_READ(p, navigation(c, true));
      return BehaviorKind{k::GotoPage{*p}};
    }
    case 0x156D3: {
      VT_READ(anchor, flagged(c));
      VT_READ(first, i32(c));
      VT_READ(second, i32(c));
      return BehaviorKind{k::GotoAnchor{std::move(*anchor), *first, *second}};
    }
    case 0x1561B: {
      VT_READ(u, url(c));
      return BehaviorKind{k::GotoUrl{std::move(*u)}};
    }
    case 0x15678: {
      VT_READ(path, flagged(c));
      return BehaviorKind{k::OpenFile{std::move(*path)}};
    }
    case 0x1566E: {
      VT_READ(dropped, c.skip(4));
      VT_READ(u, url(c));
      return BehaviorKind{k::SubmitForm{std::move(*u)}};
    }
    case 0x15664: return BehaviorKind{k::ClearForm{}};
    case 0x156F9: return BehaviorKind{k::PrintForm{}};
    case 0x15636: {
      // An entry takes 8 bytes, a u32 item and an i32 action. The count has to pass this check
      // before it sizes the reservation.
      VT_READ(n, entry_count(c, 8, [](std::int32_t v) { return fmt::format("{} fields to show or hide", v); }));
      k::ShowHideFields s;
      s.fields.reserve(*n);
      for (std::uint32_t i = 0; i < *n; ++i) {
        VT_READ(item, c.u32());
        VT_READ(action, i32(c));
        // One action other than 0 or 1 fails the whole behaviour, not just its entry.
        if (*action != 0 && *action != 1) return std::unexpected(Error::corrupt(fmt::format("show/hide action {}", *action)));
        s.fields.emplace_back(*item, *action == 1);
      }
      return BehaviorKind{std::move(s)};
    }
    case 0x1563F: {
      VT_READ(p, state_record(c));
      return BehaviorKind{k::GotoState{*p}};
    }
    case 0x15643: return value_of<k::GotoNextState>(state_record(c), true);
    case 0x15660: return value_of<k::GotoPreviousState>(state_record(c), true);
    case 0x1562C: {
      VT_READ(first, i32(c));
      VT_READ(second, i32(c));
      k::Movie m{*first, *second, std::nullopt};
      // The third value is optional: a payload of 8 bytes leaves it empty, one of 12 sets it.
      if (c.remaining() > 0) {
        VT_READ(third, i32(c));
        m.third = *third;
      }
      return BehaviorKind{m};
    }
    case 0x156F4: {
      VT_READ(first, i32(c));
      VT_READ(second, i32(c));
      VT_READ(dropped, c.skip(12));
      return BehaviorKind{k::Sound{{*first, *second}}};
    }
    // A new class needs a case here as well as an entry in `k_classes`, which `Reader::behaviors`
    // consults first.
    default: return std::unexpected(Error::corrupt(fmt::format("behaviour class {:#x} is not read", cls)));
  }
}

}  // namespace

// Flattens the groups in file order: event 2 with behaviours 10 and 11, then event 5 with 12,
// gives (2,10), (2,11), (5,12). A group without behaviours leaves no trace.
Result<std::vector<std::pair<std::uint32_t, std::uint32_t>>> parse_list(object::Cursor& c) {
  VT_READ(groups, entry_count(c, 8, [](std::int32_t n) { return fmt::format("{} behaviour groups", n); }));
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::uint32_t g = 0; g < *groups; ++g) {
    VT_READ(event, c.u32());
    VT_READ(n, entry_count(c, 4, [](std::int32_t v) { return fmt::format("{} behaviours in a group", v); }));
    out.reserve(out.size() + *n);
    // The read is dereferenced unchecked because the count was already tested at 4 bytes per uid.
    for (std::uint32_t i = 0; i < *n; ++i) out.emplace_back(*event, *c.u32());
  }
  VT_READ(end, at_end(c));
  return out;
}

Result<Data> parse_data(object::Cursor& c, std::uint32_t cls) {
  VT_READ(dropped, c.skip(8));
  VT_READ(name, c.name());
  VT_READ(enabled, c.u16());
  VT_READ(kind, payload(c, cls));
  VT_READ(end, at_end(c));
  return Data{std::move(*name), *enabled != 0, std::move(*kind)};
}

#undef VT_READ

}  // namespace behavior

namespace reader {

// A list that can't be read costs all the behaviours and gives one warning, while a bad behaviour
// costs only itself. The result keeps the order of the list.
std::vector<behavior::Behavior> Reader::behaviors(std::uint32_t uid) {
  // 1.
  auto ch = chunk(uid, 0x15601);
  // Starts as a successful empty list, so an object without this chunk yields no behaviours and no
  // warning.
  Result<std::vector<std::pair<std::uint32_t, std::uint32_t>>> pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>{};
  if (!ch) {
    pairs = std::unexpected(ch.error());
  } else if (*ch) {
    object::Cursor c((*ch)->data, encoding());
    pairs = behavior::parse_list(c);
  }
  if (!pairs) {
    warn(fmt::format("form field {}: behaviours left out: {}", uid, pairs.error().text()));
    return {};
  }
  // 2.
  std::vector<behavior::Behavior> out;
  for (const auto& [event, b] : *pairs) {
    // A failed fetch isn't reported here. The checks below all test `ob` first, so the error falls
    // through to `data` and is warned about once, with its own text.
    auto ob = object_if_listed(b);
    if (ob && !*ob) {
      warn(fmt::format("behaviour {} left out: no object", b));
      continue;
    }
    const std::uint32_t cls = class_of(b).value_or(0);
    const auto* known = std::find_if(std::begin(behavior::k_classes), std::end(behavior::k_classes),
                                     [cls](const auto& c) { return c.first == cls; });
    if (ob && known == std::end(behavior::k_classes)) {
      warn(fmt::format("behaviour {} left out: class {:#x} is not read", b, cls));
      continue;
    }
    // A behaviour named many times is decoded once, so that a list cannot multiply the work of
    // its records.
    if (ob && !once(Once::behavior, "behaviour", b)) continue;
    auto data = [&]() -> Result<behavior::Data> {
      if (!ob) return std::unexpected(ob.error());
      // `known` can be dereferenced here: with `ob` good, an unlisted class has already been
      // skipped.
      auto d = required(b, known->second);
      if (!d) return std::unexpected(d.error());
      object::Cursor c(d->data, encoding());
      return behavior::parse_data(c, cls);
    }();
    auto label = [&]() -> Result<Label> {
      // After a data failure the label chunk isn't looked up, and the warning below carries the
      // data's error. A missing label chunk gives an empty label, but one that fails to read drops
      // the behaviour.
      if (!data) return Label{};
      auto c = chunk(b, behavior::k_label_chunk);
      if (!c) return std::unexpected(c.error());
      if (!*c) return Label{};
      return label_at(encoding(), (*c)->data, 0);
    }();
    if (!data || !label) {
      warn(fmt::format("behaviour {} left out: {}", b, (!data ? data.error() : label.error()).text()));
      continue;
    }
    out.push_back({b, event, std::move(data->name), data->enabled, std::move(data->kind), std::move(*label)});
  }
  return out;
}

}  // namespace reader

}  // namespace vt::indd::model
