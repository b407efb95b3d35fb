#pragma once
// Scopes: the part of the application in which a binding applies. "Application" is built in and
// always active, below every other active scope; a context scope (a text field being edited) is
// active only while the caller says so and then ranks above everything; every other scope is local,
// active when it has the focus, when it is shared with the focused scope, and, if the set says so,
// in the background. Lower ranks win.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace vt::keymap {

/// A validated scope name: 1 to 64 bytes of UTF-8, no white space at either end, no control
/// character (U+0000 to U+001F, U+007F to U+009F) and no colon, which separates the scope from the
/// trigger in a binding text. Names compare byte for byte.
class Scope {
 public:
  /// "Application".
  Scope();
  /// The name, or none when it breaks a rule above. The text is not trimmed first.
  [[nodiscard]] static std::optional<Scope> make(std::string_view name);
  /// The built-in scope "Application".
  [[nodiscard]] static Scope app();

  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  friend bool operator==(const Scope&, const Scope&) = default;
  friend auto operator<=>(const Scope&, const Scope&) = default;

 private:
  friend struct Scopes;
  explicit Scope(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

enum class ScopeKind : std::uint8_t { Application, Context, Local };
/// How two scopes relate when two bindings of one trigger meet: `Shared` scopes can be active at one
/// rank (a real clash), `Layered` ones never (one binding hides the other), `Separate` local scopes
/// are not shared.
enum class ScopeRelation : std::uint8_t { Shared, Layered, Separate };

/// What the caller reports for one key press; borrowed for one lookup.
struct ActiveScopes {
  /// Names of the context scopes active now.
  std::span<const std::string_view> contexts{};
  /// The local scope that has the keyboard focus.
  std::optional<std::string_view> focus{};
  /// A text field has the keyboard focus; ranks ignore it.
  bool typing = false;
};

/// 0 (an active context) to 4 (a background local scope); none when the scope is not active.
using Rank = std::optional<std::uint8_t>;

/// The scope set a keymap is built with; built once, then read only. Lists keep insertion order and
/// are searched linearly.
struct Scopes {
  std::vector<Scope> locals{};
  std::vector<Scope> contexts{};
  /// Pairs of local scopes whose bindings are active together, in either order.
  std::vector<std::pair<Scope, Scope>> shared{};
  /// A local scope neither focused nor shared with the focused one stays active at rank 4.
  bool background = false;

  /// The set with `name` added as a context, unless a context of exactly that name is listed. The
  /// name is taken as it is, without validation.
  [[nodiscard]] Scopes with_context(std::string_view name) &&;

  [[nodiscard]] ScopeKind kind(const Scope& scope) const noexcept;
  /// "Application", a listed local or context scope, or either member of a shared pair.
  [[nodiscard]] bool knows(const Scope& scope) const noexcept;
  [[nodiscard]] bool shares(std::string_view a, std::string_view b) const noexcept;
  [[nodiscard]] Rank rank(const Scope& scope, const ActiveScopes& active) const noexcept;
  [[nodiscard]] ScopeRelation relation(const Scope& a, const Scope& b) const noexcept;

  friend bool operator==(const Scopes&, const Scopes&) = default;

 private:
  [[nodiscard]] bool is_context(std::string_view name) const noexcept;
};

}  // namespace vt::keymap

template <>
struct std::hash<vt::keymap::Scope> {
  std::size_t operator()(const vt::keymap::Scope& s) const noexcept { return std::hash<std::string>{}(s.name()); }
};

template <>
struct fmt::formatter<vt::keymap::Scope> : fmt::formatter<std::string_view> {
  auto format(const vt::keymap::Scope& s, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(s.name(), ctx);
  }
};
