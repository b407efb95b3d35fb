/*
 * Grants discards within a frame's budget and turns a granted one into a further pass. A pass must
 * go through run_callbacks before next_pass, which clears the flag the callbacks are told about.
 */
#include "ui/pass.h"

#include <utility>
#include <vector>

namespace vt::ui {

void Passes::begin_frame() noexcept {
  index_ = 0;
  discards_ = 0;
  discard_ = false;
}

bool Passes::request_discard() noexcept {
  // A second request in the same pass shares the discard already granted and costs nothing from
  // the budget.
  if (discard_) return true;
  if (discards_ >= k_max_discards) return false;
  ++discards_;
  discard_ = true;
  return true;
}

void Passes::on_end(std::string name, EndPassCallback callback) { callbacks_[std::move(name)] = std::move(callback); }

void Passes::run_callbacks(Context& context, std::string_view viewport) {
  // A copy: a callback may register another, which must not change the map being walked.
  std::vector<EndPassCallback> now;
  now.reserve(callbacks_.size());
  for (const auto& [name, callback] : callbacks_) now.push_back(callback);
  const PassEnd end{viewport, discard_};
  for (const EndPassCallback& callback : now) {
    if (callback) callback(context, end);
  }
}

bool Passes::next_pass() noexcept {
  if (!discard_) return false;
  discard_ = false;
  ++index_;
  return true;
}

}  // namespace vt::ui
