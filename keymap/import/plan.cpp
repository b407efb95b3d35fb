/*
 * Turns a parsed foreign keymap into an import plan, applies that plan to a keymap and stores the
 * result as a new set. `plan` matches entries to catalogue commands and gathers their bindings per
 * command, leaving the keymap alone. `ImportPlan::apply` has `Settler` resolve clashes among the
 * imported bindings, writes the lists command by command, then removes clashing bindings of other
 * commands. If a command that displaced others is refused, it is marked failed, its triggers
 * settle again and the attempt restarts. `Profiles::import_plan` runs this on a copy, so the
 * caller's keymap stays as it was.
 */
#include "keymap/import/plan.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

#include "base/fault.h"
#include "keymap/import/namematch.h"
#include "keymap/limits.h"
#include "keymap/profiles.h"
#include "keymap/text.h"

namespace vt::keymap::import {
namespace {

// Saturates instead of wrapping. The test subtracts first because `counter + n` could itself
// overflow.
void count(std::size_t& counter, std::size_t n = 1) {
  counter = n > std::numeric_limits<std::size_t>::max() - counter ? std::numeric_limits<std::size_t>::max() : counter + n;
}

// A context goes in front of its own shortcut: one in context "Text" and one without give "Text:
// Ctrl+B, Ctrl+K". Taking pointers lets `plan` pass a selection of an entry's keys without copying
// them.
template <class Keys>
std::string keys_text_of(const Keys& keys) {
  std::string out;
  for (const ForeignKey* k : keys) {
    if (!out.empty()) out += ", ";
    if (k->context) {
      out += *k->context;
      out += ": ";
    }
    out += k->text;
  }
  return out;
}

/// The entry within the plan's limits: parts, shortcuts and texts cut, each cut counted.
ForeignEntry capped(const ForeignEntry& src, std::size_t& truncated) {
  ForeignEntry e;
  e.line = src.line;
  e.tool = src.tool;
  e.panel_menu = src.panel_menu;
  if (src.area) e.area = cap_text(*src.area, truncated);
  const std::size_t parts = src.path.size();
  for (std::size_t i = 0; i < parts; ++i) {
    // Keeps the first `k_max_path_parts - 1` parts and the last, which `plan` also uses as the
    // name for suggestions. With a limit of, say, 4 and 6 parts, indexes 0, 1, 2 and 5 stay, and 2
    // is added to `truncated`.
    if (parts > k_max_path_parts && i + 1 >= k_max_path_parts && i + 1 < parts) continue;
    e.path.push_back(cap_text(src.path[i], truncated));
  }
  if (parts > k_max_path_parts) count(truncated, parts - k_max_path_parts);
  const std::size_t keys = std::min(src.keys.size(), k_max_entry_keys);
  count(truncated, src.keys.size() - keys);
  e.keys.reserve(keys);
  for (std::size_t i = 0; i < keys; ++i) {
    const ForeignKey& k = src.keys[i];
    ForeignKey c;
    c.text = cap_text(k.text, truncated);
    if (k.context) c.context = cap_text(*k.context, truncated);
    c.notes = k.notes;
    // An unreadable chord stays an error of the same kind with its text cut, so `plan` can still
    // report the shortcut as unreadable.
    if (k.chord) c.chord = *k.chord;
    else c.chord = std::unexpected(ForeignError{k.chord.error().kind, cap_text(k.chord.error().text, truncated)});
    e.keys.push_back(std::move(c));
  }
  return e;
}

bool within_text(std::string_view t) { return text::first_chars(t, k_max_text_chars).size() == t.size(); }

/// Whether `capped` would return the entry unchanged, so that it need not be copied.
bool within_limits(const ForeignEntry& e) {
  // Has to test each field that `capped` cuts, the text of a chord error included. A limit added
  // to `capped` alone would not take effect on entries that pass here.
  if (e.path.size() > k_max_path_parts || e.keys.size() > k_max_entry_keys) return false;
  if (e.area && !within_text(*e.area)) return false;
  if (!std::ranges::all_of(e.path, within_text)) return false;
  return std::ranges::all_of(e.keys, [](const ForeignKey& k) {
    return within_text(k.text) && (!k.context || within_text(*k.context)) && (k.chord || within_text(k.chord.error().text));
  });
}

// An unmatched entry waiting for the suggestion pass. It owns its name because the entry it came
// from may be a cut copy that lives for one turn of the loop in `plan`.
struct ToSuggest {
  std::optional<std::size_t> line;
  SharedText item;
  std::string name;
  bool tool = false;
};

// The reference points into the keymap's catalogue or to the static application scope, which
// stands in for a command the catalogue lacks. It must not be kept longer than `km`.
const Scope& own_scope(const Keymap& km, const CommandRef& command) {
  static const Scope app = Scope::app();
  const Bindable* b = km.bindable(command);
  return b != nullptr ? b->scope : app;
}

std::string label_of(const Keymap& km, const CommandRef& command) {
  const Bindable* b = km.bindable(command);
  return b != nullptr ? b->label : std::string();
}

std::vector<std::string> texts_of(const Keymap& km, const CommandRef& command, std::span<const Binding> list) {
  const Scope& own = own_scope(km, command);
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const Binding& b : list) out.push_back(b.text(own));
  return out;
}

}  // namespace

// Built on the first call and shared from then on; initialising a local static is thread-safe in
// C++.
const std::shared_ptr<const std::string>& SharedText::empty() {
  static const auto e = std::make_shared<const std::string>();
  return e;
}

// "Default" shortcuts go to the command's own scope, and "Text" ones stand in when an entry has no
// own shortcut. `plan` lowers both sides, so letter case does not matter. With these options any
// other context has no rule.
ImportOptions ImportOptions::application(Remembered remembered) {
  ImportOptions o;
  o.contexts = {{"Default", ContextRule::own()}, {"Text", ContextRule::fallback()}};
  o.remembered = std::move(remembered);
  o.suggest = true;
  return o;
}

std::string_view to_string(SkipReason r) noexcept {
  switch (r) {
    case SkipReason::Taken: return "taken";
    case SkipReason::Reserved: return "reserved";
    case SkipReason::UnknownScope: return "unknownScope";
  }
  return "taken";
}
std::string_view to_string(FailedChange c) noexcept { return c == FailedChange::Bind ? "bind" : "clear"; }
std::string_view to_string(UnmatchedReason r) noexcept {
  switch (r) {
    case UnmatchedReason::NoMatch: return "noMatch";
    case UnmatchedReason::Ambiguous: return "ambiguous";
    case UnmatchedReason::Context: return "context";
    case UnmatchedReason::Tool: return "tool";
  }
  return "noMatch";
}
std::string_view to_string(NoChangeReason) noexcept { return "panelMenu"; }

// Counts one per cut text, however many characters are dropped.
std::string cap_text(std::string_view text, std::size_t& counter) {
  const std::string_view kept = text::first_chars(text, k_max_text_chars);
  if (kept.size() < text.size()) count(counter);
  return std::string(kept);
}

std::string keys_text(std::span<const ForeignKey> keys) {
  std::vector<const ForeignKey*> all;
  all.reserve(keys.size());
  for (const ForeignKey& k : keys) all.push_back(&k);
  return keys_text_of(all);
}

// When the list holds the same triggers and effective scopes as the defaults, the defaults
// themselves are returned, with their order and their way of writing the scope. With defaults
// Ctrl+Y and Ctrl+Shift+Z, the reversed list gives the defaults, while Ctrl+Y alone comes back
// unchanged. Duplicates count, since sorted lists are compared rather than sets.
std::vector<Binding> in_default_order(const Keymap& km, const CommandRef& command, std::vector<Binding> list) {
  const auto entry = km.find(command);
  if (!entry) return list;
  const Scope& own = km.entries()[*entry].scope;
  auto pairs = [&](std::span<const Binding> l) {
    std::vector<std::pair<Trigger, Scope>> v;
    v.reserve(l.size());
    for (const Binding& b : l) v.emplace_back(b.trigger, b.scope.value_or(own));
    std::ranges::sort(v);
    return v;
  };
  std::vector<Binding> defaults = km.default_bindings(command);
  if (pairs(list) == pairs(defaults)) return defaults;
  return list;
}

// Makes one pass over the entries and leaves suggestions until afterwards. Whatever is dropped
// over a limit is added to `report.truncated`, which starts from the set's own count. An entry
// ends as a bare count, as unmatched, as matched without change, or merged into a planned command.
ImportPlan plan(const ForeignSet& set, const Keymap& km, const ImportOptions& options) {
  ImportPlan out;
  out.from_defaults = options.from_defaults;
  out.keep_unbound = options.keep_unbound;
  ImportReport& r = out.report;
  // 1.
  r.truncated = set.truncated;
  if (set.name) r.set = cap_text(*set.name, r.truncated);
  const std::size_t n = std::min(set.entries.size(), k_max_entries);
  count(r.truncated, set.entries.size() - n);
  // 2.
  const Index index(km.entries());
  // `emplace` keeps the first rule when two context names lower to the same text, such as "Text"
  // and "text".
  std::unordered_map<std::string, ContextRule, TextHash, std::equal_to<>> rules;
  for (const auto& [name, rule] : options.contexts) rules.emplace(text::lowered(name), rule);
  // Contexts as written, lowered once each: a set repeats a few of them on every shortcut.
  std::unordered_map<std::string, std::optional<ContextRule>, TextHash, std::equal_to<>> seen;
  // An empty result means a context without a rule; a shortcut without a context counts as `Own`.
  // Unknown contexts are cached too. The cache is keyed by the text as written, so "Text" and
  // "TEXT" take two slots holding the same rule.
  auto rule_of = [&](const ForeignKey& k) -> std::optional<ContextRule> {
    if (!k.context) return ContextRule::own();
    if (const auto s = seen.find(*k.context); s != seen.end()) return s->second;
    const auto it = rules.find(text::lowered(*k.context));
    return seen.emplace(*k.context, it == rules.end() ? std::nullopt : std::optional(it->second)).first->second;
  };
  // From catalogue index to position in `out.planned`, so that several entries naming one command
  // merge into one `Planned`.
  std::unordered_map<std::size_t, std::size_t> planned_at;
  std::vector<ToSuggest> waiting;
  const Remembered none;
  // 3.
  for (std::size_t order = 0; order < n; ++order) {
    // Declared outside the condition so that `e` can refer to it for the whole turn. The pointers
    // into `e.keys` gathered below rely on that.
    ForeignEntry cut;
    const ForeignEntry& e =
        within_limits(set.entries[order]) ? set.entries[order] : (cut = capped(set.entries[order], r.truncated));
    const SharedText item(e.item());
    const MatchOutcome found = index.find(e, e.tool, options.remembered);
    const auto* match = std::get_if<outcome::Match>(&found);
    // 4.
    if (match == nullptr) {
      // A shortcut in an unknown context still counts as usable; an `Ignore` rule alone drops it.
      // An entry with nothing usable loses no shortcut by going unmatched, so it is merely
      // counted.
      std::vector<const ForeignKey*> usable;
      for (const ForeignKey& k : e.keys)
        if (const auto rule = rule_of(k); !rule || rule->kind != ContextRule::Kind::Ignore) usable.push_back(&k);
      if (usable.empty()) {
        count(r.unmatched_without_shortcut);
        continue;
      }
      UnmatchedReason reason = UnmatchedReason::Ambiguous;
      // A missing entry is looked up once more among commands of the other kind, with no
      // remembered choices to decide it. A match there gives `Tool`, for instance when an entry
      // marked as a tool names an ordinary command; otherwise the reason is `NoMatch`.
      if (std::holds_alternative<outcome::Missing>(found))
        reason = std::holds_alternative<outcome::Match>(index.find(e, !e.tool, none)) ? UnmatchedReason::Tool
                                                                                       : UnmatchedReason::NoMatch;
      if (options.suggest && reason != UnmatchedReason::Tool) {
        // Past the limit the entry loses its suggestion but is still reported as unmatched below.
        if (waiting.size() == k_max_suggestions) count(r.truncated);
        else waiting.push_back({e.line, item, e.path.empty() ? std::string() : e.path.back(), e.tool});
      }
      r.unmatched.push_back({item, e.line, keys_text_of(usable), reason});
      continue;
    }
    // 5.
    const Bindable& target = km.entries()[match->index];
    // Has to return before the planning step: an entry without shortcuts would otherwise leave
    // `clear` set there, and applying the plan could unbind the command.
    if (match->panel_menu && e.keys.empty()) {
      r.matched_without_change.push_back({target.command, target.label, item, e.line, NoChangeReason::PanelMenu});
      continue;
    }
    // 5.2
    const bool has_own = std::ranges::any_of(e.keys, [&](const ForeignKey& k) {
      const auto rule = rule_of(k);
      return rule && rule->kind == ContextRule::Kind::Own;
    });
    std::vector<const ForeignKey*> unknown, unreadable, numpad;
    std::vector<Binding> bindings;
    for (const ForeignKey& k : e.keys) {
      const auto rule = rule_of(k);
      if (!rule) {
        unknown.push_back(&k);
        continue;
      }
      // Stays empty for `Own` and `Fallback`, which means the command's own scope; `Settler` and
      // `in_default_order` read it that way.
      std::optional<Scope> scope;
      switch (rule->kind) {
        case ContextRule::Kind::Ignore: continue;
        case ContextRule::Kind::Fallback:
          if (has_own) continue;
          break;
        case ContextRule::Kind::Scope: scope = rule->scope; break;
        case ContextRule::Kind::Own: break;
      }
      if (!k.chord) {
        unreadable.push_back(&k);
        continue;
      }
      Binding b{Trigger(*k.chord)};
      b.scope = std::move(scope);
      bindings.push_back(std::move(b));
      if (!k.notes.empty()) numpad.push_back(&k);
    }
    // 5.3
    if (!unknown.empty()) r.unmatched.push_back({item, e.line, keys_text_of(unknown), UnmatchedReason::Context});
    if (!unreadable.empty()) r.unreadable.push_back({item, e.line, keys_text_of(unreadable), unreadable.front()->chord.error()});
    if (!numpad.empty()) r.approximated.push_back({item, e.line, keys_text_of(numpad), ReadNote::Numpad});
    // 5.4
    auto [at, fresh] = planned_at.try_emplace(match->index, out.planned.size());
    // Line and item are those of the first entry naming the command. `clear` starts true and
    // survives only if no entry for the command brings a shortcut.
    if (fresh) out.planned.push_back({e.line, target.command, item, {}, true});
    Planned& p = out.planned[at->second];
    // Tests the entry's keys, not the bindings made from them, so a shortcut that was ignored or
    // unreadable does not lead to the command being unbound.
    if (!e.keys.empty()) p.clear = false;
    // 5.5
    for (Binding& b : bindings) {
      // Tested before the limit, so a repeated binding is not counted as truncated. The first
      // occurrence keeps its line, item and order, and therefore its place in settling.
      if (std::ranges::any_of(p.bindings, [&](const PlannedBinding& x) { return x.binding == b; })) continue;
      if (p.bindings.size() == k_max_bindings) {
        count(r.truncated);
        continue;
      }
      p.bindings.push_back({e.line, item, std::move(b), order});
    }
  }
  // 6.
  if (!waiting.empty()) {
    // One matcher per kind, built when the first waiting entry needs it. `of_kind` turns a
    // matcher's positions back into catalogue indexes, so there must be one candidate for each of
    // its elements, in the same order.
    std::optional<namematch::Matcher> matchers[2];
    std::vector<std::size_t> of_kind[2];
    for (std::size_t i = 0; i < km.size(); ++i) of_kind[index.kinds[i] ? 1 : 0].push_back(i);
    for (const ToSuggest& w : waiting) {
      const int kind = w.tool ? 1 : 0;
      if (!matchers[kind]) {
        std::vector<namematch::Candidate> cands;
        cands.reserve(of_kind[kind].size());
        for (const std::size_t i : of_kind[kind]) {
          const Bindable& b = km.entries()[i];
          namematch::Candidate c{b.command.id(), {b.label}};
          // Just one path adds its last part to the candidate's texts: the first non-empty one,
          // menus before places.
          const MenuPath* first = nullptr;
          for (const auto* list : {&b.menus, &b.places})
            for (const MenuPath& m : *list)
              if (first == nullptr && !m.empty()) first = &m;
          if (first != nullptr) c.texts.push_back(first->back());
          c.texts.insert(c.texts.end(), b.aliases.begin(), b.aliases.end());
          cands.push_back(std::move(c));
        }
        matchers[kind].emplace(cands);
      }
      std::vector<std::size_t> positions;
      const namematch::Proposal p = matchers[kind]->propose(w.name);
      if (const auto* sure = std::get_if<namematch::proposal::Sure>(&p)) positions = {sure->position};
      else positions = std::get<namematch::proposal::Choices>(p).positions;
      if (positions.empty()) continue;
      Suggestion s{w.item, w.line, {}};
      for (const std::size_t pos : positions) s.candidates.push_back(km.entries()[of_kind[kind][pos]].command);
      r.suggestions.push_back(std::move(s));
    }
  }
  return out;
}

namespace {

/// Settling the imported bindings among themselves: a later entry's binding displaces the earlier
/// clashing ones of other commands, except within one family. Bindings meet only bindings of the
/// same folded trigger, so each trigger settles by itself: when a command fails, only the triggers
/// of its bindings settle again, and a restart costs by them rather than by the whole plan.
class Settler {
 public:
  // Keeps references to both arguments and pointers into them, so plan and keymap must outlive the
  // settler with their planned bindings and catalogue untouched. Versions start at 1 and cached
  // versions at 0, which makes the first `accepted` call build the list.
  Settler(const ImportPlan& plan, const Keymap& km) : plan_(plan), km_(km), taken_by_() {
    const std::size_t n = plan.planned.size();
    failed_.assign(n, false);
    triggers_of_.resize(n);
    pairs_of_.resize(n);
    version_.assign(n, 1);
    cached_.assign(n, 0);
    accepted_.resize(n);
    // Gathered command by command, then sorted by entry. If command A has bindings from entries 0
    // and 5 and B has one from entry 3, they settle as A, B, A, so A's second binding can displace
    // B's.
    for (std::size_t p = 0; p < n; ++p)
      for (const PlannedBinding& b : plan.planned[p].bindings) pairs_.push_back({p, &b, pairs_.size(), {}, nullptr});
    // By entry order, the planned order kept among equals.
    std::ranges::sort(pairs_, {}, [](const Pair& m) { return std::pair(m.binding->order, m.sequence); });
    state_.assign(pairs_.size(), State::Fixed);
    takes_.assign(pairs_.size(), false);
    taken_by_.assign(pairs_.size(), 0);
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      Pair& m = pairs_[i];
      const Binding& b = m.binding->binding;
      // 3.1: reported whatever becomes of the command.
      if (km.is_reserved(b.trigger)) {
        fixed_.push_back({i, SkipReason::Reserved});
        continue;
      }
      if (b.scope && !km.knows_scope(*b.scope)) {
        fixed_.push_back({i, SkipReason::UnknownScope});
        continue;
      }
      // 3.3
      const Bindable* entry = km.bindable(plan.planned[m.planned].command);
      m.scope = b.scope ? *b.scope : entry != nullptr ? entry->scope : Scope::app();
      m.kind = entry != nullptr ? &entry->kind : &plain_;
      // Folding for the keymap's platform comes first, so triggers that differ before folding but
      // not after it share a list and can clash.
      const std::uint16_t t = b.trigger.folded(km.platform()).packed();
      auto& list = by_trigger_[t];
      list.push_back(i);
      // `order_` holds the triggers in the order they were first met, which keeps the runs
      // independent of the hash map's iteration order.
      if (list.size() == 1) order_.push_back(t);
      auto& own = triggers_of_[m.planned];
      if (std::ranges::find(own, t) == own.end()) own.push_back(t);
    }
    for (std::size_t i = 0; i < pairs_.size(); ++i) pairs_of_[pairs_[i].planned].push_back(i);
    for (const std::uint16_t t : order_) run(t);
  }

  /// The command's bindings take part no more; the commands whose accepted bindings may have
  /// changed with it.
  [[nodiscard]] std::vector<std::size_t> fail(std::size_t planned) {
    // Set before the runs, which read it. If B had displaced A on Ctrl+K, the new run accepts A's
    // binding again, and both commands are in the result. A command may appear there more than
    // once.
    failed_[planned] = true;
    bumped_.clear();
    for (const std::uint16_t t : triggers_of_[planned]) run(t);
    return std::move(bumped_);
  }

  /// The command's accepted bindings in entry order.
  [[nodiscard]] const std::vector<Binding>& accepted(std::size_t planned) const {
    // The list is rebuilt when the version has moved on, so the returned reference may show other
    // contents after a later `fail` and `accepted`.
    if (cached_[planned] != version_[planned]) {
      accepted_[planned].clear();
      for (const std::size_t i : pairs_of_[planned])
        if (state_[i] == State::Accepted) accepted_[planned].push_back(pairs_[i].binding->binding);
      cached_[planned] = version_[planned];
    }
    return accepted_[planned];
  }
  /// The command is in the failed map.
  [[nodiscard]] bool failed(std::size_t planned) const { return failed_[planned]; }
  /// Changes whenever the command's accepted bindings may have.
  [[nodiscard]] std::uint64_t version(std::size_t planned) const { return version_[planned]; }
  /// One of the command's bindings displaced another command's.
  [[nodiscard]] bool taker(std::size_t planned) const {
    return std::ranges::any_of(pairs_of_[planned], [&](std::size_t i) { return takes_[i]; });
  }

  /// The skipped bindings, in the order in which settling met them.
  void report(ImportReport& r) const {
    // (the pair being settled, what it displaced in turn or itself, the reason)
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t, SkipReason>> events;
    // Sorting these tuples gives the settling order. If pair 3 is reserved and pair 4 displaces
    // pairs 0 and 2, the events are (3, 0, 3), (4, 0, 0) and (4, 1, 2), leaving out the reason.
    for (const auto& [i, reason] : fixed_) events.emplace_back(i, 0, i, reason);
    for (std::size_t i = 0; i < pairs_.size(); ++i)
      if (state_[i] == State::Displaced) events.emplace_back(taken_by_[i], displaced_at_[i], i, SkipReason::Taken);
    std::ranges::sort(events);
    for (const auto& [at, sub, i, reason] : events) {
      const Pair& m = pairs_[i];
      const CommandRef& c = plan_.planned[m.planned].command;
      std::optional<CommandRef> by;
      if (reason == SkipReason::Taken) by = plan_.planned[pairs_[at].planned].command;
      r.skipped.push_back({c, m.binding->item, m.binding->line, m.binding->binding.text(own_scope(km_, c)), std::move(by), reason});
    }
  }

 private:
  // `scope` and `kind` are filled in for pairs that take part in settling; those in `fixed_` keep
  // a null `kind`.
  struct Pair {
    std::size_t planned;
    const PlannedBinding* binding;
    std::size_t sequence;
    Scope scope;
    const Kind* kind;
  };
  // `Fixed` marks pairs turned away by the constructor. They are in no trigger list, so no run
  // changes them.
  enum class State : std::uint8_t { Fixed, Failed, Accepted, Displaced };
  // Accepted bindings of equal scope and kind, so that scope relation and family are tested once
  // per group. The pointers lead into `pairs_`, which must not grow or be reordered once runs
  // begin.
  struct Group {
    const Scope* scope;
    const Kind* kind;
    std::vector<std::size_t> members;
  };

  /// 3.2 to 3.6 for the pairs of one folded trigger, in entry order.
  void run(std::uint16_t t) {
    const std::vector<std::size_t>& list = by_trigger_.at(t);
    std::vector<Group> groups;
    if (displaced_at_.size() != pairs_.size()) displaced_at_.assign(pairs_.size(), 0);
    std::vector<std::pair<State, bool>> before;
    before.reserve(list.size());
    // The earlier results are kept for the comparison at the end, because the loop below
    // overwrites them from scratch.
    for (const std::size_t i : list) before.emplace_back(state_[i], takes_[i]);
    for (const std::size_t i : list) {
      const Pair& m = pairs_[i];
      takes_[i] = false;
      // A failed command's pair joins no group, so it neither displaces a binding nor is
      // displaced.
      if (failed_[m.planned]) {
        state_[i] = State::Failed;
        continue;
      }
      std::size_t sub = 0;
      for (Group& g : groups) {
        if (km_.scopes().relation(*g.scope, m.scope) != ScopeRelation::Shared) continue;
        // Equal kinds exempt each other only when they are not plain; two ordinary commands can
        // clash.
        if (!m.kind->is_plain() && *g.kind == *m.kind) continue;
        // A displaced member leaves its group for the rest of the run. If Y displaces X and Z then
        // displaces Y, X stays displaced and the report names Y as its taker.
        std::erase_if(g.members, [&](std::size_t x) {
          const Pair& o = pairs_[x];
          if (!km_.pair_clashes(plan_.planned[o.planned].command, o.binding->binding, plan_.planned[m.planned].command,
                                m.binding->binding))
            return false;
          state_[x] = State::Displaced;
          taken_by_[x] = i;
          displaced_at_[x] = sub++;
          takes_[i] = true;
          return true;
        });
      }
      const auto g = std::ranges::find_if(groups, [&](const Group& x) { return *x.scope == m.scope && *x.kind == *m.kind; });
      if (g != groups.end()) g->members.push_back(i);
      else groups.push_back({&m.scope, m.kind, {i}});
      state_[i] = State::Accepted;
    }
    // A command whose accepted bindings or whose displacing changed is decided again.
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::size_t planned = pairs_[list[k]].planned;
      // The version follows the state alone. A change in `takes_` leaves the list as it was, but
      // the command is still returned, because `taker` determines whether a refusal restarts the
      // attempt.
      if (state_[list[k]] != before[k].first) ++version_[planned];
      if (state_[list[k]] != before[k].first || takes_[list[k]] != before[k].second) bumped_.push_back(planned);
    }
  }

  const ImportPlan& plan_;
  const Keymap& km_;
  const Kind plain_{};
  std::vector<Pair> pairs_;
  std::vector<std::pair<std::size_t, SkipReason>> fixed_;
  std::unordered_map<std::uint16_t, std::vector<std::size_t>> by_trigger_;
  std::vector<std::uint16_t> order_;
  std::vector<std::vector<std::uint16_t>> triggers_of_;
  /// Per planned command, its pairs in entry order.
  std::vector<std::vector<std::size_t>> pairs_of_;
  std::vector<std::uint64_t> version_;
  mutable std::vector<std::uint64_t> cached_;
  mutable std::vector<std::vector<Binding>> accepted_;
  std::vector<bool> failed_;
  std::vector<std::size_t> bumped_;
  std::vector<State> state_;
  std::vector<bool> takes_;
  std::vector<std::size_t> taken_by_;
  std::vector<std::size_t> displaced_at_;
};

}  // namespace

// Each attempt writes the lists with clashes allowed and removes clashing bindings of other
// commands afterwards. A holder may get new shortcuts itself further down the plan, so removing at
// once would make the result depend on the order of commands.
ImportReport ImportPlan::apply(Keymap& km) const {
  const std::size_t n = planned.size();
  // 1.
  std::vector<std::vector<Binding>> before(n);
  // Read before `reset_all`, so the reported changes compare with the bindings in force before the
  // import, not with the defaults.
  for (std::size_t p = 0; p < n; ++p) before[p] = km.bindings(planned[p].command);
  if (from_defaults) km.reset_all();
  const Keymap restore = km;
  std::map<std::size_t, Failed> failed;
  std::unordered_map<std::size_t, std::size_t> planned_of_entry;
  for (std::size_t p = 0; p < n; ++p)
    if (const auto e = km.find(planned[p].command)) planned_of_entry.emplace(*e, p);
  // The settling depends on the catalogue alone, which the keymap's changes leave as it is.
  Settler settler(*this, restore);
  // Only the last attempt's report counts: an attempt records what it did per command, and the
  // report is written once, when an attempt ends without a restart. A command's list is worked
  // out again only when its accepted bindings changed. While an attempt has changed nothing the
  // keymap is the restore point: a list refused there before is refused again without asking, a
  // restart needs no copy, and the next attempt keeps what this one found before the failed taker
  // but for the commands whose accepted bindings the failure changed.
  enum class State : std::uint8_t { None, Set, Failed, FailedBind, FailedClear };
  std::vector<std::vector<Binding>> lists(n);
  // Zero means none yet: the settler's versions start at 1, so neither array can match a real
  // version by accident.
  std::vector<std::uint64_t> list_version(n, 0), refused_version(n, 0);
  std::vector<State> state(n, State::None);
  std::vector<Holder> cleared;
  std::vector<std::size_t> touched;
  std::size_t resume = 0;
  bool changed = false;
  // 4. for one command; true when the attempt must start again.
  auto decide = [&](std::size_t p) {
    const Planned& pl = planned[p];
    state[p] = State::None;
    if (settler.failed(p)) {
      state[p] = State::Failed;
      return false;
    }
    if (const auto& accepted = settler.accepted(p); !accepted.empty()) {
      if (list_version[p] != settler.version(p)) {
        lists[p] = in_default_order(km, pl.command, accepted);
        list_version[p] = settler.version(p);
      }
      const bool known_refusal = !changed && refused_version[p] == list_version[p];
      if (!known_refusal && km.set_bindings(pl.command, lists[p], OnClash::KeepBoth)) {
        state[p] = State::Set;
        changed = true;
        return false;
      }
      if (!changed) refused_version[p] = list_version[p];
      // A refused command that displaced nothing has no bindings to give back, so it is noted as
      // `FailedBind` and the attempt goes on. A taker's failure can revive bindings of commands
      // already decided, which calls for a restart.
      if (settler.taker(p)) {
        failed.emplace(p, Failed{pl.command, label_of(km, pl.command), FailedChange::Bind, texts_of(km, pl.command, lists[p])});
        std::ranges::move(settler.fail(p), std::back_inserter(touched));
        return true;
      }
      state[p] = State::FailedBind;
    } else if (pl.clear && !keep_unbound) {
      // Reached when the command has no accepted bindings and none of its entries had a shortcut.
      // If its shortcuts were all displaced or reserved, `clear` is false and the command keeps
      // what it has.
      if (km.clear(pl.command)) {
        state[p] = State::Set;
        changed = true;
      } else {
        state[p] = State::FailedClear;
      }
    }
    return false;
  };
  for (attempts_ = 1;; ++attempts_) {
    // Every restart adds a command to the failed map.
    VT_CHECK(attempts_ <= n + 1 && failed.size() + 1 >= attempts_, "an import makes at most one attempt per planned command and one more");
    bool restart = false;
    std::size_t at = 0;
    // Also the case when the very first command failed. The keymap is copied back only if the
    // attempt had changed it.
    if (resume == 0) {
      if (changed) km = restore;
      changed = false;
      std::ranges::fill(state, State::None);
      touched.clear();
    } else {
      // The last attempt changed nothing before `resume`.
      std::vector<std::size_t> redo = std::move(touched);
      touched.clear();
      // `fail` returns commands in trigger order and with repeats; sorting restores planned order
      // and puts repeats side by side for the check below.
      std::ranges::sort(redo);
      at = resume;
      // Commands from `resume` on are left to the main loop, which decides them anyway.
      for (std::size_t i = 0; i < redo.size() && redo[i] < resume; ++i) {
        if (i > 0 && redo[i] == redo[i - 1]) continue;
        restart = decide(redo[i]);
        if (restart) at = redo[i];
        // After a change, everything behind this command is decided again.
        if (restart || changed) {
          // The redone command is settled, so the main loop continues right behind it. On a
          // restart `at` stays on the command itself and becomes the next `resume`.
          if (!restart) at = redo[i] + 1;
          break;
        }
      }
    }
    for (; !restart && at < n; ++at)
      if (decide(at)) {
        restart = true;
        break;
      }
    if (restart) {
      // Once the keymap has changed, earlier decisions no longer describe the restore point, so
      // the next attempt begins at the front.
      resume = changed ? 0 : at;
      continue;
    }
    resume = 0;
    // 5.
    cleared.clear();
    for (std::size_t p = 0; p < n; ++p) {
      // A command that was set by clearing has no bindings that could clash.
      if (state[p] != State::Set || settler.accepted(p).empty()) continue;
      const CommandRef& command = planned[p].command;
      for (const Holder& h : km.clashing(command, lists[p])) {
        std::optional<std::size_t> hp;
        if (const auto e = km.find(h.command))
          if (const auto it = planned_of_entry.find(*e); it != planned_of_entry.end()) hp = it->second;
        // Settling has already decided between imported bindings, so two commands both set by this
        // import keep theirs.
        if (hp && state[*hp] == State::Set) continue;
        // A holder whose own change failed keeps its bindings, and the command wanting them fails
        // instead. A planned holder with nothing to do has state `None` and is treated like one
        // outside the plan.
        const bool holder_failed = hp && state[*hp] != State::None;
        if (holder_failed || !km.remove(h.command, h.binding)) {
          failed.emplace(p, Failed{command, label_of(km, command), FailedChange::Bind, texts_of(km, command, lists[p])});
          (void)settler.fail(p);
          // `resume` is 0 here, so the next attempt decides all commands again and the list
          // returned by `fail` is not needed.
          restart = true;
          break;
        }
        changed = true;
        cleared.push_back(h);
      }
    }
    if (restart) continue;
    // The report of this attempt: the plan's, then what settling skipped, what failed in
    // planned order, what was cleared and (6.) what changed.
    ImportReport r = report;
    settler.report(r);
    for (std::size_t p = 0; p < n; ++p) {
      const Planned& pl = planned[p];
      switch (state[p]) {
        // The entry is present because both callers of `settler.fail` add it to `failed` first.
        case State::Failed: r.failed.push_back(failed.at(p)); break;
        case State::FailedBind:
          r.failed.push_back({pl.command, label_of(km, pl.command), FailedChange::Bind, texts_of(km, pl.command, lists[p])});
          break;
        case State::FailedClear: r.failed.push_back({pl.command, label_of(km, pl.command), FailedChange::Clear, {}}); break;
        default: break;
      }
    }
    for (const Holder& h : cleared)
      r.cleared.push_back({h.command, label_of(km, h.command), h.binding.text(own_scope(km, h.command))});
    for (std::size_t p = 0; p < n; ++p) {
      if (state[p] != State::Set) continue;
      const Planned& pl = planned[p];
      std::vector<Binding> now = km.bindings(pl.command);
      // A command set to the bindings it already had is not reported as changed and does not count
      // as imported.
      if (now == before[p]) continue;
      r.changed.push_back({pl.command, label_of(km, pl.command), pl.item, pl.line, texts_of(km, pl.command, before[p]),
                           texts_of(km, pl.command, now)});
    }
    r.imported = r.changed.size();
    return r;
  }
}

}  // namespace vt::keymap::import

namespace vt::keymap {

// Applies the plan to a copy and stores just that copy's overrides, so a failure on the way leaves
// `keymap` untouched.
ProfileResult<std::pair<std::string, import::ImportReport>> Profiles::import_plan(const import::ImportPlan& plan,
                                                                                  const Keymap& keymap,
                                                                                  std::optional<std::string_view> name,
                                                                                  Builtins builtins) {
  // 1.
  reconcile(builtins);
  // Checked after `reconcile`, which may alter the sets, and before the plan is applied, so a full
  // list costs no import work.
  if (sets_.size() >= k_max_sets) return std::unexpected(ProfileError::of(ProfileError::Kind::TooMany));
  // 2.
  Keymap copy = keymap;
  import::ImportReport report = plan.apply(copy);
  // 3.
  std::optional<std::string> chosen;
  // A name passed in takes precedence over the foreign set's. If `set_name` yields nothing for it,
  // the result is "Imported"; the foreign set's name is not tried.
  if (name) chosen = set_name(*name);
  else if (report.set) chosen = set_name(*report.set);
  // 4.
  auto added = add(chosen.value_or("Imported"), copy.overrides(), builtins);
  // On failure the report is dropped with the copy, and the caller gets the error alone.
  if (!added) return std::unexpected(added.error());
  return std::pair{std::move(*added), std::move(report)};
}

}  // namespace vt::keymap
