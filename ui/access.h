#pragma once
// What assistive technology sees of the kit's widgets, and what it asks of them. The toolkit
// keeps no accessibility tree, so the facade does: widgets publish one node each per pass, and
// the platform's assistive layer sends requests aimed at a widget, which the widget takes when it
// is next shown. A request whose widget is not shown in the pass after it was sent is dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/focus.h"
#include "ui/toolkit.h"

namespace vt::ui::access {

enum class Role : std::uint8_t { splitter, combo_box, button, text_field, check_box, link, label, slider };
enum class Orientation : std::uint8_t { horizontal, vertical };
enum class Action : std::uint8_t { increment, decrement, set_value };

struct Node {
  WidgetId id = 0;
  Role role = Role::splitter;
  std::string label{};
  std::optional<Orientation> orientation{};
  std::optional<double> value{}, min{}, max{}, step{};
  std::optional<bool> expanded{};
  /// A button's state: shown selected, and whether it takes input.
  std::optional<bool> selected{}, enabled{};
  std::vector<Action> actions{};
  /// The widget whose label names this one.
  std::optional<WidgetId> labelled_by{};
  /// Said after the label and state ("Not assigned").
  std::optional<std::string> description{};
  friend bool operator==(const Node&, const Node&) = default;
};

struct Request {
  WidgetId target = 0;
  Action action = Action::increment;
  /// For `set_value`; a request without one sets nothing.
  std::optional<double> value{};
  friend bool operator==(const Request&, const Request&) = default;
};

/// Adds the node to this pass's tree (a node with the same id replaces the earlier one).
void publish(Context& ctx, Node node);
/// The tree published in this pass, or the last pass's while this one has published nothing.
[[nodiscard]] std::vector<Node> nodes(Context& ctx);
/// This pass's node of `id`.
[[nodiscard]] std::optional<Node> node(Context& ctx, WidgetId id);

/// Queues a request from the assistive layer.
void send(Context& ctx, Request request);
/// Removes and gives the requests aimed at `target`, oldest first.
[[nodiscard]] std::vector<Request> take(Context& ctx, WidgetId target);

}  // namespace vt::ui::access
