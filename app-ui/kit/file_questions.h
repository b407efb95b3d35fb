#pragma once
// What a native dialog asks and answers, and what the main-window object remembers about a
// question while it is open: its key (document, request, call site), the step its answer
// continues with, and an answer held back until no other modal dialog stands in its way.

#include <concepts>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/json.h"
#include "dialogs/request.h"

namespace vt::app_ui {
class AppCore;

// The requests and answers are the dialog tool's, which shows them.
namespace native {
using ::vt::dialogs::Answer;
using ::vt::dialogs::Buttons;
using ::vt::dialogs::FileDialog;
using ::vt::dialogs::Kind;
using ::vt::dialogs::Filter;
using ::vt::dialogs::k_no_answer;
using ::vt::dialogs::Level;
using ::vt::dialogs::Message;
using ::vt::dialogs::Request;
namespace answer = ::vt::dialogs::answer;
}  // namespace native

/// Where a question was asked from; two call sites never compare equal.
struct CallSite {
  std::string file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  [[nodiscard]] static CallSite of(const std::source_location& at) {
    return {at.file_name(), at.line(), at.column()};
  }
  friend bool operator==(const CallSite&, const CallSite&) = default;
};

/// What an answered question continues with: the object and the chosen path; a JSON value or an
/// error text. Dropped without a call when the question is cancelled. Move-only, so that it may
/// hold another continuation; `AppCore` may still be incomplete where one is declared. A function
/// taking the main-window object gets it, where its type is complete, from the core it is run with.
class Continuation {
 public:
  using Result = std::expected<base::json::Value, std::string>;
  Continuation() = default;
  template <class F>
    requires(!std::same_as<std::decay_t<F>, Continuation>)
  Continuation(F f) : impl_(std::make_unique<Impl<F>>(std::move(f))) {}  // NOLINT: converting by design
  Result operator()(AppCore& app, const std::string& path) { return impl_->call(app, path); }
  [[nodiscard]] explicit operator bool() const noexcept { return impl_ != nullptr; }
  /// What the status line says when the question is cancelled and this is dropped unrun; empty
  /// says nothing.
  void on_cancel(std::string note) { cancel_note_ = std::move(note); }
  [[nodiscard]] const std::string& cancel_note() const noexcept { return cancel_note_; }

 private:
  /// The core as the object derived from it that a function asks for.
  struct Derived {
    AppCore& core;
    template <class T>
      requires std::derived_from<T, AppCore>
    operator T&() const {  // NOLINT: converting by design
      return static_cast<T&>(core);
    }
  };
  struct Base {
    virtual ~Base() = default;
    virtual Result call(AppCore& app, const std::string& path) = 0;
  };
  template <class F>
  struct Impl final : Base {
    explicit Impl(F g) : f(std::move(g)) {}
    Result call(AppCore& app, const std::string& path) override {
      if constexpr (std::invocable<F&, AppCore&, const std::string&>) {
        return f(app, path);
      } else {
        return f(Derived{app}, path);
      }
    }
    F f;
  };
  std::unique_ptr<Base> impl_;
  std::string cancel_note_;
};

/// A question now open: equal keys are the same question.
struct AskKey {
  std::optional<std::uint64_t> document;
  native::Request request;
  CallSite site;
  friend bool operator==(const AskKey&, const AskKey&) = default;
};

namespace step {
struct Open {
  Continuation then;
};
/// A save dialog, completed with `extension` when the name chosen has none.
struct Save {
  std::optional<std::string> extension;
  Continuation then;
};
/// The program's own "Replace File?" about `path`, the completed name.
struct Replace {
  std::string path;
  Continuation then;
};
}  // namespace step
using Step = std::variant<step::Open, step::Save, step::Replace>;

/// The tag that travels with a queued dialog: the question, its step, and the modal dialog open
/// when it was asked.
struct Asked {
  AskKey key;
  Step step;
  std::optional<std::string> dialog;
};

/// An answer ready to continue once no other modal dialog is open.
struct Held {
  std::optional<std::uint64_t> document;
  std::string answer;
  std::optional<std::string> dialog;
  Continuation then;
};

}  // namespace vt::app_ui
