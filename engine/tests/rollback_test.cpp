#include "base/json.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "base/log.h"
#include "doc/item.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

// Revisions and recovery ids the tests give are from here up; the engine's counters stay far below.
constexpr std::uint64_t k_given = std::uint64_t{1} << 40;

/// The document values programs install, by number.
const std::vector<base::Shared<doc::Document>>& values() {
  static const auto pool = [] {
    std::vector<base::Shared<doc::Document>> out;
    for (int k = 0; k < 4; ++k) out.emplace_back(kit::document(fmt::format("V{}", k)));
    return out;
  }();
  return pool;
}

// [SECTION] Programs

/// One step of a program the command "r.run" carries out. A state is reached by index, through
/// `active` or through `doc`, so that every changing form is taken.
struct Op {
  // Up to `path`, a change of one state's field.
  enum Kind { value, select, revise, step, path, edit, open, close, activate, reorder, replace, nested, fault };
  enum Via { by_index, by_active, by_doc };
  Kind kind = fault;
  Via via = by_index;
  std::size_t at = 0;
  int k = 0;
  std::vector<Op> inner;
};

Value to_json(const std::vector<Op>& ops) {
  Value out = Value::array();
  for (const Op& op : ops)
    out.push_back(Value{{"kind", static_cast<int>(op.kind)}, {"via", static_cast<int>(op.via)}, {"at", op.at},
                        {"k", op.k}, {"inner", to_json(op.inner)}});
  return out;
}

std::vector<Op> from_json(const Value& v) {
  std::vector<Op> out;
  for (const Value& o : v)
    out.push_back(Op{static_cast<Op::Kind>(o["kind"].get<int>()), static_cast<Op::Via>(o["via"].get<int>()),
                     o["at"].get<std::size_t>(), o["k"].get<int>(), from_json(o["inner"])});
  return out;
}

DocState opened(int k) {
  DocState state(kit::document("Opened"));
  state.uid = k_given + 100 + static_cast<std::uint64_t>(k);
  state.doc = values()[static_cast<std::size_t>(k) % values().size()];
  state.revision = k_given + 100 + static_cast<std::uint64_t>(k);
  return state;
}

DocState* reach(Session& s, const Op& op) {
  switch (op.via) {
    case Op::by_active: return s.active();
    case Op::by_doc: return s.doc().value_or(nullptr);
    case Op::by_index: break;
  }
  return s.state(op.at);
}

/// What a test sees of one document; a revision of none is one the engine took afresh.
struct Seen {
  std::uint64_t uid = 0;
  const doc::Document* value = nullptr;
  std::vector<doc::ItemId> selection;
  std::vector<std::string> steps;
  std::optional<std::filesystem::path> path;
  std::optional<std::uint64_t> revision;
};

const base::Shared<doc::Document>& value_of(const Op& op) {
  return values()[static_cast<std::size_t>(op.k) % values().size()];
}
void set_value(DocState& d, const Op& op) { d.doc = value_of(op); }
void set_value(Seen& d, const Op& op) { d.value = &*value_of(op); }
void set_selection(DocState& d, doc::ItemId item) { d.selection.items = {item}; }
void set_selection(Seen& d, doc::ItemId item) { d.selection = {item}; }
void add_step(DocState& d, std::string label) { d.history.undo.push_back(HistoryEntry{{}, std::move(label), values()[0]}); }
void add_step(Seen& d, std::string label) { d.steps.push_back(std::move(label)); }

/// A step that changes one state's field, on the state or on what the model expects of it.
template <class D>
void change(D* d, const Op& op) {
  if (!d) return;
  const auto k = static_cast<std::uint64_t>(op.k);
  if (op.kind == Op::value) set_value(*d, op);
  if (op.kind == Op::select) set_selection(*d, doc::ItemId{k});
  if (op.kind == Op::revise) d->revision = k_given + k;
  if (op.kind == Op::step) add_step(*d, fmt::format("step {}", k));
  if (op.kind == Op::path) d->path = fmt::format("/tmp/p{}.vellumtrove", k);
}

void run_ops(Session& s, const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    if (op.kind <= Op::path) {
      change(reach(s, op), op);
      continue;
    }
    switch (op.kind) {
      case Op::edit:
        (void)s.edit([](doc::Document& d, doc::Selection& selection) -> CmdResult {
          selection.items = {doc::page_kit::put(d, 0, 10.0, 20.0)};
          return cmd::ok();
        });
        break;
      case Op::open: s.add_document(opened(op.k)); break;
      case Op::close: s.close_document(op.at); break;
      case Op::activate: s.set_active(op.at); break;
      case Op::reorder: {
        const std::optional<std::size_t> active = s.active_index();
        auto documents = s.take_documents();
        std::ranges::reverse(documents);
        const std::size_t n = documents.size();
        s.restore_documents(std::move(documents), active && *active < n ? std::optional(n - 1 - *active) : active);
        break;
      }
      case Op::replace: {
        const std::optional<std::size_t> active = s.active_index();
        auto documents = s.take_documents();
        if (op.at < documents.size()) documents[op.at] = std::make_unique<DocState>(opened(op.k));
        s.restore_documents(std::move(documents), active);
        break;
      }
      case Op::nested: (void)s.execute("r.run", Value{{"ops", to_json(op.inner)}}); break;
      case Op::fault: throw std::runtime_error("injected");
      default: break;
    }
  }
}

/// Called inside "r.probe" and "r.nestedProbe" with their session.
std::function<void(Session&)> g_probe;
std::function<void(Session&)> g_nested_probe;

std::vector<CommandSpec> with_core(std::vector<CommandSpec> own) {
  std::vector<CommandSpec> specs(core_registry().specs().begin(), core_registry().specs().end());
  specs.insert(specs.end(), own.begin(), own.end());
  return specs;
}

/// The core commands and the tests' own.
const Registry& registry() {
  static const Registry r(with_core({
      {.id = "r.run", .label = "Run", .params = "{ops}",
       .run = [](Session& s, const Value& params) -> CmdResult {
         run_ops(s, from_json(params["ops"]));
         return cmd::ok();
       }},
      {.id = "r.probe", .label = "Probe", .params = "{}",
       .run = [](Session& s, const Value&) -> CmdResult {
         g_probe(s);
         return cmd::ok();
       }},
      {.id = "r.nestedProbe", .label = "Probe", .params = "{}",
       .run = [](Session& s, const Value&) -> CmdResult {
         g_nested_probe(s);
         return cmd::ok();
       }},
  }));
  return r;
}

// [SECTION] The model

struct Model {
  std::vector<Seen> docs;
  std::optional<std::size_t> active;
};

std::string describe(const Model& m) {
  std::string out = m.active ? fmt::format("active {}\n", *m.active) : "no active\n";
  for (const Seen& d : m.docs) {
    out += fmt::format("uid {} value {} revision {} path {} selection", d.uid, static_cast<const void*>(d.value),
                       d.revision ? fmt::format("{}", *d.revision) : "fresh", d.path ? d.path->string() : "none");
    for (doc::ItemId item : d.selection) out += fmt::format(" {}", item.value);
    out += " steps";
    for (const std::string& step : d.steps) out += " [" + step + "]";
    out += "\n";
  }
  return out;
}

Model observe(const Session& s) {
  Model m;
  for (const DocState* d : s.documents()) {
    Seen seen{d->uid, &*d->doc, d->selection.items, {}, d->path, d->revision};
    for (std::size_t k = 0; k < d->history.undo.size(); ++k) seen.steps.push_back(d->history.undo[k].label);
    if (d->revision < k_given) seen.revision.reset();
    m.docs.push_back(std::move(seen));
  }
  m.active = s.active_index();
  return m;
}

Seen seen_opened(int k) {
  const DocState state = opened(k);
  return Seen{state.uid, &*state.doc, {}, {}, std::nullopt, state.revision};
}

Seen* reach(Model& m, const Op& op) {
  if (op.via == Op::by_index) return op.at < m.docs.size() ? &m.docs[op.at] : nullptr;
  return m.active && *m.active < m.docs.size() ? &m.docs[*m.active] : nullptr;
}

/// After a fault the active document takes a new revision.
void bump(Model& m) {
  if (m.active && *m.active < m.docs.size()) m.docs[*m.active].revision.reset();
}

/// The program's effect as the engine promises it; true when it faulted. "edit" has no model: the
/// tests run it only where a fault undoes it.
bool apply(Model& m, const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    if (op.kind <= Op::path) {
      change(reach(m, op), op);
      continue;
    }
    switch (op.kind) {
      case Op::edit: break;
      case Op::open:
        m.docs.push_back(seen_opened(op.k));
        m.active = m.docs.size() - 1;
        break;
      case Op::close:
        if (op.at >= m.docs.size()) break;
        m.docs.erase(m.docs.begin() + static_cast<std::ptrdiff_t>(op.at));
        m.active = m.docs.empty() ? std::nullopt : std::optional(std::min(op.at, m.docs.size() - 1));
        break;
      case Op::activate:
        if (op.at < m.docs.size()) m.active = op.at;
        break;
      case Op::reorder:
        std::ranges::reverse(m.docs);
        if (m.active && *m.active < m.docs.size()) m.active = m.docs.size() - 1 - *m.active;
        break;
      case Op::replace:
        if (op.at < m.docs.size()) m.docs[op.at] = seen_opened(op.k);
        break;
      case Op::nested: {
        Model before = m;
        if (apply(m, op.inner)) {
          m = std::move(before);
          bump(m);
        }
        break;
      }
      case Op::fault: return true;
      default: break;
    }
  }
  return false;
}

/// Two documents, "A" active at 0 and "B", with values and revisions of the tests' own.
struct Fixture {
  base::ScopedLogCapture logs;
  std::shared_ptr<kit::Calls> calls = std::make_shared<kit::Calls>();
  Session session{registry(), kit::recording_seams(calls)};
  Model model;

  explicit Fixture(std::size_t documents = 2, std::size_t active = 0) {
    for (std::size_t k = 0; k < documents; ++k) {
      DocState state(kit::document(std::string(1, static_cast<char>('A' + k))));
      state.uid = k_given + k;
      state.doc = values()[k % values().size()];
      state.revision = k_given + k;
      session.add_document(std::move(state));
      model.docs.push_back(Seen{k_given + k, &*values()[k % values().size()], {}, {}, std::nullopt, k_given + k});
    }
    session.set_active(active);
    model.active = active;
  }

  /// Runs the program as one command, as the model does; false when the command failed.
  bool run(const std::vector<Op>& ops) {
    Model before = model;
    if (apply(model, ops)) {
      model = std::move(before);
      bump(model);
    }
    return session.execute("r.run", Value{{"ops", to_json(ops)}}).has_value();
  }
};

Op at(Op::Kind kind, std::size_t index, int k = 0) { return Op{kind, Op::by_index, index, k, {}}; }
Op via(Op::Kind kind, Op::Via how, int k = 0) { return Op{kind, how, 0, k, {}}; }
Op nested(std::vector<Op> inner) { return Op{Op::nested, Op::by_index, 0, 0, std::move(inner)}; }
const Op k_fault{};

// [SECTION] Faults

struct ProgramCase {
  std::string_view name;
  std::vector<Op> ops;
  bool fails = true;
  friend void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }
};

class RollbackPrograms : public ::testing::TestWithParam<ProgramCase> {};

// Every document state as the model says, and the states the command began with kept as the very
// objects: nothing can hold a dangling one after a rollback.
TEST_P(RollbackPrograms, LeaveTheDocumentsAsTheModelSays) {
  Fixture f;
  const Model start = observe(f.session);
  const auto documents = f.session.documents();
  const std::vector<const DocState*> objects(documents.begin(), documents.end());
  EXPECT_EQ(f.run(GetParam().ops), !GetParam().fails);
  EXPECT_EQ(describe(observe(f.session)), describe(f.model));
  if (GetParam().fails) {
    const Model now = observe(f.session);
    ASSERT_EQ(now.docs.size(), start.docs.size());
    for (std::size_t k = 0; k < now.docs.size(); ++k) {
      EXPECT_EQ(f.session.documents()[k], objects[k]);
      // The active document's fresh revision is the only difference.
      if (k != now.active) {
        EXPECT_EQ(now.docs[k].revision, start.docs[k].revision);
      }
    }
  }
  EXPECT_TRUE(f.session.execute("r.run", Value{{"ops", to_json({at(Op::select, 1, 9)})}}));
  EXPECT_EQ(f.session.state(1)->selection.items, std::vector{doc::ItemId{9}});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollbackPrograms,
    ::testing::Values(
        ProgramCase{"ChangedItsDocumentAndAnother",
                    {via(Op::edit, Op::by_active), via(Op::select, Op::by_doc, 3), via(Op::step, Op::by_active, 1),
                     via(Op::path, Op::by_doc, 2), at(Op::revise, 1, 7), at(Op::select, 1, 4), at(Op::step, 1, 2),
                     at(Op::value, 1, 3), k_fault}},
        ProgramCase{"ChangedTheSameStateTwice", {at(Op::select, 0, 1), via(Op::select, Op::by_active, 2), k_fault}},
        ProgramCase{"Opened", {at(Op::open, 0, 1), via(Op::select, Op::by_active, 5), at(Op::open, 0, 2), k_fault}},
        ProgramCase{"ClosedAfterAChange", {at(Op::select, 0, 1), at(Op::close, 0), at(Op::select, 0, 2), k_fault}},
        ProgramCase{"ClosedEverything", {at(Op::close, 1), at(Op::close, 0), at(Op::open, 0, 3), k_fault}},
        ProgramCase{"Switched", {at(Op::activate, 1), via(Op::select, Op::by_active, 1), k_fault}},
        ProgramCase{"Reordered", {at(Op::select, 1, 1), at(Op::reorder, 0), at(Op::select, 0, 2), k_fault}},
        ProgramCase{"Replaced", {at(Op::replace, 1, 2), at(Op::select, 1, 3), k_fault}},
        // The inner rollback puts back only what the inner command changed; the outer one's change
        // to the same state stays, and its own rollback then restores the start.
        ProgramCase{"NestedFaultThenOuterFault",
                    {at(Op::select, 0, 1), nested({at(Op::select, 0, 2), at(Op::value, 1, 3), at(Op::open, 0, 1),
                                                   at(Op::close, 0), k_fault}),
                     at(Op::step, 0, 1), k_fault}},
        ProgramCase{"NestedFaultOuterGoesOn",
                    {at(Op::select, 0, 1), at(Op::open, 0, 1),
                     nested({at(Op::select, 0, 2), at(Op::close, 2), at(Op::reorder, 0), at(Op::value, 1, 3), k_fault}),
                     at(Op::step, 2, 1)},
                    false},
        ProgramCase{"NestedSuccessThenOuterFault",
                    {nested({at(Op::select, 0, 2), at(Op::close, 1), at(Op::open, 0, 1)}), at(Op::select, 1, 3),
                     nested({at(Op::select, 0, 4), k_fault}), k_fault}},
        ProgramCase{"NestedEditFaults", {at(Op::select, 0, 1), nested({via(Op::edit, Op::by_active), k_fault})}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] What is copied

struct CopyCase {
  std::string_view name;
  std::function<void(Session&)> access;
  /// Copies of the state at index 0 held for the rollback after `access`.
  long copies;
  friend void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }
};

class RollbackCopies : public ::testing::TestWithParam<CopyCase> {};

// A state's copy shares its font scope, so the scope's holders count the copies.
TEST_P(RollbackCopies, OnlyAChangingRouteCopiesAndOnlyOnce) {
  Fixture f(3, 0);
  auto scope = std::make_shared<const FontScope>(1, nullptr);
  f.session.state(0)->font_scope = scope;
  const long alone = scope.use_count();
  long held = -1;
  g_probe = [&](Session& s) {
    GetParam().access(s);
    held = scope.use_count() - alone;
  };
  ASSERT_TRUE(f.session.execute("r.probe", Value::object()));
  EXPECT_EQ(held, GetParam().copies);
  EXPECT_EQ(scope.use_count(), alone) << "the outermost command's end lets the copies go";
  g_probe = nullptr;
}

void probe_inside(Session& s, std::function<void(Session&)> inner) {
  g_nested_probe = std::move(inner);
  (void)s.execute("r.nestedProbe", Value::object());
  g_nested_probe = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollbackCopies,
    ::testing::Values(
        CopyCase{"ReadOnly",
                 [](Session& s) {
                   const Session& read = s;
                   for (const DocState* d : s.documents()) (void)d->title();
                   (void)read.active()->selection;
                   (void)read.state(0)->doc;
                   (void)read.doc().value()->history;
                   (void)s.document_count();
                   (void)s.index_of_uid(k_given);
                 },
                 0},
        CopyCase{"EveryChangingFormOnce",
                 [](Session& s) {
                   s.state(0)->selection.items.clear();
                   s.active()->show_parents = true;
                   s.doc().value()->path = "/tmp/x.vellumtrove";
                 },
                 1},
        // What a nested command saved stays until the outermost one ends, so these would show.
        CopyCase{"TheDocumentQueries",
                 [](Session& s) {
                   for (const std::string_view id : {"document.list", "document.history"})
                     EXPECT_TRUE(s.execute(id, Value::object())) << id;
                 },
                 0},
        CopyCase{"AnotherDocumentChanges", [](Session& s) { s.state(2)->selection.items.clear(); }, 0},
        CopyCase{"ListChangesCopyNoState",
                 [](Session& s) {
                   s.add_document(opened(1));
                   s.close_document(3);
                   s.close_document(1);
                   s.set_active(1);
                 },
                 0},
        // A state the command added is new to it: changing it needs nothing saved.
        CopyCase{"AnAddedStateIsNotSaved",
                 [](Session& s) {
                   s.add_document(opened(1));
                   s.active()->selection.items.clear();
                 },
                 0},
        // The nested command's own copy goes at its end, the outer one holding the state as it was.
        CopyCase{"ANestedCommandSavesItsOwn",
                 [](Session& s) {
                   s.state(0)->selection.items.clear();
                   long inner = -1;
                   const auto scope = s.documents()[0]->font_scope;
                   probe_inside(s, [&](Session& n) {
                     n.active()->show_parents = true;
                     inner = scope.use_count();
                   });
                   // Outer's copy, inner's copy, this handle, the state and the test's.
                   EXPECT_EQ(inner, 5);
                 },
                 1},
        CopyCase{"ANestedCommandsCopyStaysAsTheOuterOnesFirst",
                 [](Session& s) { probe_inside(s, [](Session& n) { n.active()->show_parents = true; }); }, 1},
        // As a script's steps: one copy however many steps change the state.
        CopyCase{"FiftyNestedCommandsLeaveOneCopy",
                 [](Session& s) {
                   for (int k = 0; k < 50; ++k)
                     probe_inside(s, [k](Session& n) { n.active()->show_parents = k % 2 == 0; });
                 },
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Random programs

// At full size throughout: a small size would make every early program empty.
rc::Gen<std::vector<Op>> program(int depth) {
  return rc::gen::resize(100, rc::gen::exec([depth] {
    std::vector<Op> ops;
    const int n = *rc::gen::inRange(0, 7);
    for (int i = 0; i < n; ++i) {
      // Faults are rare enough that most programs get some way.
      const int roll = *rc::gen::inRange(0, depth > 0 ? 14 : 13);
      Op op;
      op.at = *rc::gen::inRange<std::size_t>(0, 4);
      op.k = *rc::gen::inRange(0, 8);
      op.via = static_cast<Op::Via>(*rc::gen::inRange(0, 3));
      static constexpr Op::Kind kinds[] = {Op::value,    Op::select,  Op::revise,  Op::step,
                                           Op::path,     Op::open,    Op::close,   Op::activate,
                                           Op::reorder,  Op::replace, Op::fault,   Op::select,
                                           Op::fault};
      if (roll == 13) {
        op.kind = Op::nested;
        op.inner = *program(depth - 1);
      } else {
        op.kind = kinds[roll];
      }
      ops.push_back(std::move(op));
    }
    return ops;
  }));
}

// Against the model after every command: each document's value, selection, history, path and
// revision, the list's order and the active index.
RC_GTEST_PROP(RollbackProperty, RandomProgramsWithFaultsFollowTheModel, ()) {
  Fixture f(*rc::gen::resize(100, rc::gen::inRange<std::size_t>(1, 4)), 0);
  const auto steps = *rc::gen::container<std::vector<std::vector<Op>>>(*rc::gen::resize(100, rc::gen::inRange(1, 8)),
                                                                       program(2));
  for (const std::vector<Op>& ops : steps) {
    Model scratch = f.model;
    const bool faults = apply(scratch, ops);
    RC_ASSERT(f.run(ops) == !faults);
    RC_ASSERT(describe(observe(f.session)) == describe(f.model));
  }
  const auto faults = std::ranges::count_if(
      f.logs.records(), [](const base::LogRecord& r) { return r.message.find("panicked") != std::string::npos; });
  RC_CLASSIFY(faults == 0, "no fault");
  RC_CLASSIFY(faults >= 3, "three faults or more");
}

}  // namespace
}  // namespace vt::engine
