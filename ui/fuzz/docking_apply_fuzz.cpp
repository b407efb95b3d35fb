// Docking actions on arbitrary layouts: the bytes spell a layout (any shape, past the limits and
// malformed), a permission table and one action. Applying never crashes; a layout that fails
// validation is refused with its own error; a refusal leaves the layout unchanged; a success leaves
// a valid layout that kept, gained or lost exactly the panels the action says.
//
// The layout is read from the bytes by structure until the docking layout's JSON reader exists;
// then this target reads the JSON form as well.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "base/fault.h"
#include "ui/docking/apply.h"
#include "ui/docking/places.h"

namespace {

using namespace vt::ui::docking;

// Bounds the recursion of Reader::node: at depth 80, or once 9000 nodes have been counted, a split
// kind is read as a tabs leaf.
constexpr std::size_t k_max_depth_read = 80;
constexpr std::size_t k_max_nodes_read = 9000;

// A forward-only cursor over the input. Reading past the end gives zeros and never fails, so an
// input of any length, even an empty one, spells a complete layout and action.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return empty() ? 0 : data_[at_++]; }
  bool flag() { return byte() & 1; }
  // Reads no byte when `n` is 0. One byte supplies the choice, so values from 256 up can never
  // come out.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : byte() % n; }

  float number() {
    static constexpr float k_values[] = {0.0f, -0.0f, 0.5f, 1.0f, 100.0f, 240.0f, 1e6f, 1.0000001e6f, -1.0f,
                                         std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(), 1.0000001f, 3e-39f};
    const std::uint8_t b = byte();
    // Bytes 0 to 207 cover the 13 listed values 16 times each: 17 gives k_values[4], which is
    // 100.0f. Bytes 208 to 255 stand for themselves, 208.0f to 255.0f.
    if (b < 13 * 16) return k_values[b % 13];
    return float(b);
  }
  std::optional<float> maybe() {
    if (flag()) return number();
    return std::nullopt;
  }
  // Braces evaluate left to right, so the four numbers are taken from the input in a fixed order.
  Bounds rect() { return {number(), number(), number(), number()}; }

  PanelId panel() {
    static const char* const k_ids[] = {"canvas", "a", "b", "c", "d", "e", "f", "g", "", "A", "é", "h"};
    const std::uint8_t b = byte();
    // The twelve short names come up often, so panels repeat and actions hit panels that exist.
    // From 240 up the cursor position joins the name: byte 250 at offset 6 gives "p2507". The
    // position only grows, so no two such names are equal and a long list can be free of
    // duplicates.
    if (b < 240) return k_ids[b % 12];
    return "p" + std::to_string(b) + std::to_string(at_);
  }

  SplitSize size() {
    const float v = number();
    switch (below(3)) {
      case 0: return SplitSize::ratio(v);
      case 1: return SplitSize::fixed_first(v);
      default: return SplitSize::fixed_second(v);
    }
  }

  std::size_t count() {
    const std::uint8_t b = byte();
    // Now and then a long list, bounded by the bytes left.
    return b == 255 ? std::min<std::size_t>(size_ - std::min(at_, size_), 5000) : b % 5;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Builds the layout and the action from one shared cursor. The order of reads is the input format:
// adding, removing or moving a read changes what every later byte of a saved input means.
struct Reader {
  Bytes& in;
  std::size_t nodes = 0;

  std::vector<PanelId> ids() {
    std::vector<PanelId> out(in.count());
    for (PanelId& p : out) p = in.panel();
    return out;
  }

  Group group() {
    Group g;
    g.panels = ids();
    // Drawn without looking at how many panels were read, so it can lie past the last one.
    g.active = in.below(4);
    g.minimized = in.flag();
    g.height = in.maybe();
    return g;
  }

  Node node(std::size_t depth, bool allow_dock) {
    ++nodes;
    // Exhausted input must become a leaf here: its zero bytes would otherwise choose kind 0, a
    // split, at every node until the limits stopped it. The leaf's panel list is then empty too.
    const std::size_t kind = in.empty() ? 1 : in.below(allow_dock ? 5 : 4);
    if ((kind == 0 || kind == 4) && depth < k_max_depth_read && nodes < k_max_nodes_read) {
      const SplitAxis axis = in.flag() ? SplitAxis::vertical : SplitAxis::horizontal;
      const SplitSize size = in.size();
      // Separate statements make the first child consume its bytes before the second; as
      // constructor arguments their order would be unspecified.
      Node first = node(depth + 1, allow_dock);
      Node second = node(depth + 1, allow_dock);
      return Node(Split(axis, size, std::move(first), std::move(second)));
    }
    if (kind == 2) {
      Stack s;
      s.entries.resize(in.count());
      for (StackEntry& e : s.entries) e = StackEntry{in.panel(), in.flag(), in.maybe()};
      return Node(std::move(s));
    }
    if (kind == 3) {
      Dock d;
      d.side = in.flag() ? Side::end : Side::start;
      d.columns.resize(in.count());
      for (Column& c : d.columns) {
        c.groups.resize(in.count());
        for (Group& g : c.groups) g = group();
        c.width = in.number();
        c.iconic = in.flag();
        c.iconic_width = in.maybe();
      }
      return Node(std::move(d));
    }
    return tabs(ids(), in.below(4));
  }

  Layout layout() {
    Layout l;
    if (in.flag()) l.root = node(0, true);
    // The node count is not reset between trees, so the root and all floating windows share the
    // 9000.
    const std::size_t windows = in.count();
    for (std::size_t i = 0; i < windows; ++i) {
      Floating w = Floating::make(node(0, in.flag()), in.rect());
      if (in.flag()) w.native = in.rect();
      if (in.flag()) w.monitor = Monitor{std::nullopt, in.rect(), in.number()};
      w.minimized = in.flag();
      l.floating.push_back(std::move(w));
    }
    return l;
  }

  Placement placement() {
    // Read ahead of the kind, so every placement uses up this byte, also those without a zone.
    const Zone z = Zone(in.below(5));
    switch (in.below(6)) {
      case 0: return Placement::Tab{in.flag() ? std::optional(in.panel()) : std::nullopt};
      case 1: return Placement::Split{z};
      case 2: return Placement::SplitSized{z, in.size(), in.size()};
      case 3: return Placement::Group{in.flag(), in.maybe()};
      case 4: return Placement::Column{in.flag()};
      default: return Placement::Edge{z};
    }
  }

  Target target() {
    switch (in.below(3)) {
      case 0: return Target::At{in.panel(), placement()};
      case 1: return Target::NewDock{in.flag() ? Side::end : Side::start};
      default: return Target::Float{in.flag() ? std::optional(in.rect()) : std::nullopt};
    }
  }

  SplitPath path() {
    // Up to 69 steps, with no regard to the layout's real depth, so a path may lead past a leaf.
    SplitPath p(in.byte() % 70);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = in.flag();
    return p;
  }

  Action action() {
    // Every action consumes a panel first; ResizeSplit, which addresses the root by path, leaves
    // it unused.
    const PanelId p = in.panel();
    switch (in.below(k_action_kinds)) {
      case 0: return Action::Move{p, in.panel(), placement()};
      case 1: return Action::Float{p, in.rect()};
      case 2: return Action::Close{p};
      case 3: return Action::Activate{p};
      case 4: return Action::Open{p, in.flag() ? std::optional(in.panel()) : std::nullopt};
      case 5: return Action::OpenAt{p, in.panel(), placement()};
      case 6: return Action::MoveFloating{p, in.rect()};
      case 7: return Action::ResizeSplit{path(), in.size()};
      case 8: return Action::ResizeWindowSplit{p, path(), in.size()};
      case 9: return Action::SetStackOpen{p, in.flag()};
      case 10: return Action::ResizeStack{p, in.maybe()};
      case 11: return Action::MoveGroup{p, target()};
      case 12: return Action::MoveColumn{p, target()};
      case 13: return Action::MoveWindow{p, target()};
      case 14: return Action::CloseGroup{p};
      case 15: return Action::CloseWindow{p};
      case 16: return Action::CloseOthers{p};
      case 17: return Action::SetMinimized{p, in.flag()};
      case 18: return Action::SetIconic{p, in.flag()};
      case 19: return Action::ResizeColumn{p, in.number()};
      case 20: return Action::ResizeGroup{p, in.maybe()};
      case 21: return Action::ResizeIconic{p, in.maybe()};
      case 22: return Action::SetNative{p, in.flag() ? std::optional(in.rect()) : std::nullopt};
      case 23: return Action::SetMonitor{p, std::nullopt, Extent{in.number(), in.number()}};
      default: return Action::MovePanel{p, target()};
    }
  }
};

// A multiset, so that a panel lost or doubled shows in the comparison while a changed order does
// not.
std::multiset<std::string> bag(const Layout& l) {
  const auto ids = l.panels();
  return {ids.begin(), ids.end()};
}

// What can be compared on a layout that may be too deep to copy.
struct Fingerprint {
  std::vector<std::string> panels;
  std::vector<WindowId> windows;
  bool root = false;
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

Fingerprint fingerprint(const Layout& l) {
  Fingerprint f;
  for (const auto p : l.panels()) f.panels.emplace_back(p);
  for (const Floating& w : l.floating) f.windows.push_back(w.id);
  f.root = l.root.has_value();
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  Reader read{in};
  std::uint8_t denied[16];
  // The permission bytes come first, at fixed offsets, so changing them does not shift the layout.
  // Missing bytes read as 0, which denies nothing.
  for (std::uint8_t& d : denied) d = in.byte();
  Layout layout = read.layout();
  const Action action = read.action();
  const PermissionFn permissions = [&](std::string_view p) {
    // Panels share 16 slots by hash, and one panel gets the same answer throughout the run. A set
    // bit denies: 5 (binary 101) turns off the first and third permission and leaves the other
    // three on.
    const std::uint8_t bits = denied[std::hash<std::string_view>{}(p) % 16];
    return Permissions{!(bits & 1), !(bits & 2), !(bits & 4), !(bits & 8), !(bits & 16)};
  };

  const auto valid = layout.validate();
  if (!valid) {
    const Fingerprint was = fingerprint(layout);
    // Applied although validation failed: the refusal must carry validate's own error, whatever
    // the action and permissions are.
    const auto r = layout.apply_with_permissions(action, permissions);
    VT_CHECK(!r && r.error() == valid.error(), "an invalid layout is refused with its own error");
    VT_CHECK(fingerprint(layout) == was, "a refused layout is unchanged");
    return 0;
  }
  // The full copy is taken only once the layout is known to be valid.
  const Layout before = layout;
  const auto r = layout.apply_with_permissions(action, permissions);
  if (!r) {
    VT_CHECK(layout == before && fingerprint(layout) == fingerprint(before), "a refusal changes nothing");
    return 0;
  }
  VT_CHECK(layout.validate().has_value(), "an applied action leaves a valid layout");
  auto was = bag(before);
  const auto now = bag(layout);
  const std::size_t kind = action.kind.index();
  // These are the positions of Open and OpenAt in the action variant. If its alternatives are
  // reordered, the numbers must follow, or std::get throws.
  if (kind == 4 || kind == 5) {
    const auto& panel = kind == 4 ? std::get<Action::Open>(action.kind).panel : std::get<Action::OpenAt>(action.kind).panel;
    was.insert(panel);
    // Opening a panel already present must not add a second one: from {a, b}, opening b gives {a,
    // b, b} and then {a, b} again, while opening c leaves {a, b, c}.
    if (before.contains(panel)) was.erase(was.find(panel));
  } else {
    // For every other action the result lists the panels that were closed.
    for (const PanelId& p : *r) {
      const auto at = was.find(p);
      VT_CHECK(at != was.end(), "a closed panel was there");
      // Erasing by iterator removes a single entry; erasing by value would drop every equal one
      // and could hide a miscount.
      was.erase(at);
    }
  }
  // For a move, with nothing reported closed, this requires exactly the same panels as before,
  // wherever they now sit.
  VT_CHECK(now == was, "the panels kept, added or removed are the ones the action names");
  return 0;
}
