/*
 * Puts the types of keymap::import behind the interfaces of keymap::ui in three steps.
 * foreign_for_review wraps a set, plan() on it works out an import against a keymap it takes as
 * const, and apply() on that plan is the step that takes a keymap it may change and returns a
 * report. Each wrapper holds its import value as a member, so the interface's answers are read
 * from that member or built from it once.
 */
#include "app-ui/shortcuts_dialog/review.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app-ui/shortcut_import/import.h"

namespace vt::app_ui::shortcuts_dialog {
namespace {

namespace im = keymap::import;
namespace kui = keymap::ui;

class Report final : public kui::ImportReport {
 public:
  explicit Report(im::ImportReport r) : report_(std::move(r)) {}
  [[nodiscard]] std::size_t changed_count() const override { return report_.changed.size(); }

 private:
  im::ImportReport report_;
};

class Plan final : public kui::ImportPlan {
 public:
  // Reads plan_ and not the parameter, which has been moved from by the time the body runs. The
  // map's pointers lead into plan_.report and are gone with the map when the constructor ends.
  explicit Plan(im::ImportPlan plan) : plan_(std::move(plan)) {
    // A suggestion is found again by its item and line: the line is its qualifier.
    std::map<std::pair<std::string, std::optional<std::size_t>>, const im::Suggestion*> suggested;
    // With two suggestions for the same item and line, emplace keeps the first.
    for (const im::Suggestion& s : plan_.report.suggestions) suggested.emplace(std::pair(s.item.str(), s.line), &s);
    for (const im::Unmatched& u : plan_.report.unmatched) {
      kui::UnmatchedEntry e{u.item.str(), u.line ? std::optional(std::to_string(*u.line)) : std::nullopt, {}};
      if (const auto it = suggested.find(std::pair(u.item.str(), u.line)); it != suggested.end())
        e.suggestions = it->second->candidates;
      unmatched_.push_back(std::move(e));
    }
  }
  [[nodiscard]] std::optional<std::string> set_name() const override { return plan_.report.set; }
  [[nodiscard]] std::span<const kui::UnmatchedEntry> unmatched() const override { return unmatched_; }
  [[nodiscard]] std::shared_ptr<const kui::ImportReport> apply(keymap::Keymap& keymap) const override {
    return std::make_shared<Report>(plan_.apply(keymap));
  }

 private:
  im::ImportPlan plan_;
  std::vector<kui::UnmatchedEntry> unmatched_;
};

class Foreign final : public kui::ForeignSet {
 public:
  Foreign(im::ForeignSet set, im::Remembered remembered) : set_(std::move(set)), base_(std::move(remembered)) {}
  [[nodiscard]] std::optional<std::string> remember_key(std::string_view item,
                                                        const std::optional<std::string>& qualifier) const override {
    for (const im::ForeignEntry& e : set_.entries) {
      if (e.item() != item) continue;
      if (qualifier && (!e.line || std::to_string(*e.line) != *qualifier)) continue;
      return e.remember_key();
    }
    return std::nullopt;
  }
  [[nodiscard]] std::shared_ptr<const kui::ImportPlan> plan(const keymap::Keymap& keymap,
                                                            const kui::ImportOptions& options) const override {
    im::Remembered remembered = base_;
    // A choice in the options replaces the remembered one of the same key, in a copy, so base_ is
    // the same for the next plan.
    for (const auto& [key, command] : options.remembered) remembered.insert_or_assign(key, command);
    return std::make_shared<Plan>(im::plan(set_, keymap, shortcut_import::import_options(std::move(remembered))));
  }

 private:
  im::ForeignSet set_;
  im::Remembered base_;
};

}  // namespace

std::shared_ptr<const kui::ForeignSet> foreign_for_review(im::ForeignSet set, im::Remembered remembered) {
  return std::make_shared<Foreign>(std::move(set), std::move(remembered));
}

}  // namespace vt::app_ui::shortcuts_dialog
