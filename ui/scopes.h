/*
 * Ties the ending half of toolkit pairs to destructors, in three shapes. Types built on IfOpen
 * pass the begin's result to the base, which ends only on true; types built on Always begin in
 * their own constructor body and leave the end to the base; the rest are written out to keep a
 * flag, a width or a count. Reverse destruction order keeps nested scopes balanced. A scope must
 * be a named variable: an unnamed temporary ends with its own statement, before the content is
 * drawn.
 */
#pragma once
// Every Begin/End, Push/Pop and popup pair of the toolkit as a scope, so that no return, early
// exit or exception leaves one open (the toolkit's build aborts on an unbalanced pair). Each scope
// calls the ending half exactly when the toolkit wants it: `End` always after `Begin`, `EndPopup`
// only when `BeginPopup` opened one. A scope that may not open converts to bool.

#include <imgui.h>

namespace vt::ui::scope {

// Copying is deleted, and moving with it, because a second object would run the ending half again
// for a single begin.
class NoCopy {
 public:
  NoCopy() = default;
  NoCopy(const NoCopy&) = delete;
  NoCopy& operator=(const NoCopy&) = delete;
};

/// Begin/End: End is due whether or not the window is shown.
class Window : NoCopy {
 public:
  Window(const char* name, bool* open = nullptr, ImGuiWindowFlags flags = 0) : shown_(ImGui::Begin(name, open, flags)) {}
  ~Window() { ImGui::End(); }
  explicit operator bool() const noexcept { return shown_; }

 private:
  bool shown_;
};

/// BeginChild/EndChild: EndChild is due either way.
class Child : NoCopy {
 public:
  Child(const char* id, ImVec2 size = {0, 0}, bool border = false, ImGuiWindowFlags flags = 0)
      : shown_(ImGui::BeginChild(id, size, border, flags)) {}
  ~Child() { ImGui::EndChild(); }
  explicit operator bool() const noexcept { return shown_; }

 private:
  bool shown_;
};

/// The pairs whose end is due only when the begin returned true.
template <void (*End)()>
class IfOpen : NoCopy {
 public:
  explicit IfOpen(bool open) : open_(open) {}
  ~IfOpen() {
    if (open_) End();
  }
  // In `if (Popup p{id})` the object lives until the whole if statement ends, so content drawn in
  // the branch stays inside the pair.
  explicit operator bool() const noexcept { return open_; }

 private:
  bool open_;
};

// An argument for `End` must be a function without parameters that returns nothing; these wrappers
// give each toolkit call that exact type, whatever default arguments it declares.
inline void end_popup() { ImGui::EndPopup(); }
inline void end_menu() { ImGui::EndMenu(); }
inline void end_menu_bar() { ImGui::EndMenuBar(); }
inline void end_main_menu_bar() { ImGui::EndMainMenuBar(); }
inline void end_combo() { ImGui::EndCombo(); }
inline void end_table() { ImGui::EndTable(); }
inline void end_tab_bar() { ImGui::EndTabBar(); }
inline void end_tab_item() { ImGui::EndTabItem(); }
inline void end_list_box() { ImGui::EndListBox(); }
inline void tree_pop() { ImGui::TreePop(); }
inline void end_drag_source() { ImGui::EndDragDropSource(); }
inline void end_drag_target() { ImGui::EndDragDropTarget(); }

struct Popup : IfOpen<end_popup> {
  explicit Popup(const char* id, ImGuiWindowFlags flags = 0) : IfOpen(ImGui::BeginPopup(id, flags)) {}
};
struct PopupModal : IfOpen<end_popup> {
  explicit PopupModal(const char* name, bool* open = nullptr, ImGuiWindowFlags flags = 0)
      : IfOpen(ImGui::BeginPopupModal(name, open, flags)) {}
};
// Without an id the popup takes that of the last item, so the scope has to follow its item
// directly.
struct PopupContextItem : IfOpen<end_popup> {
  explicit PopupContextItem(const char* id = nullptr, ImGuiPopupFlags flags = 1)
      : IfOpen(ImGui::BeginPopupContextItem(id, flags)) {}
};
struct Menu : IfOpen<end_menu> {
  explicit Menu(const char* label, bool enabled = true) : IfOpen(ImGui::BeginMenu(label, enabled)) {}
};
struct MenuBar : IfOpen<end_menu_bar> {
  MenuBar() : IfOpen(ImGui::BeginMenuBar()) {}
};
struct MainMenuBar : IfOpen<end_main_menu_bar> {
  MainMenuBar() : IfOpen(ImGui::BeginMainMenuBar()) {}
};
struct Combo : IfOpen<end_combo> {
  Combo(const char* label, const char* preview, ImGuiComboFlags flags = 0)
      : IfOpen(ImGui::BeginCombo(label, preview, flags)) {}
};
struct Table : IfOpen<end_table> {
  Table(const char* id, int columns, ImGuiTableFlags flags = 0) : IfOpen(ImGui::BeginTable(id, columns, flags)) {}
};
struct TabBar : IfOpen<end_tab_bar> {
  explicit TabBar(const char* id, ImGuiTabBarFlags flags = 0) : IfOpen(ImGui::BeginTabBar(id, flags)) {}
};
struct TabItem : IfOpen<end_tab_item> {
  explicit TabItem(const char* label, bool* open = nullptr, ImGuiTabItemFlags flags = 0)
      : IfOpen(ImGui::BeginTabItem(label, open, flags)) {}
};
struct ListBox : IfOpen<end_list_box> {
  explicit ListBox(const char* label, ImVec2 size = {0, 0}) : IfOpen(ImGui::BeginListBox(label, size)) {}
};
// Flags must not include ImGuiTreeNodeFlags_NoTreePushOnOpen: the node would report open without a
// push, and the pop would have nothing of its own to remove.
struct TreeNode : IfOpen<tree_pop> {
  explicit TreeNode(const char* label, ImGuiTreeNodeFlags flags = 0) : IfOpen(ImGui::TreeNodeEx(label, flags)) {}
};
struct DragSource : IfOpen<end_drag_source> {
  explicit DragSource(ImGuiDragDropFlags flags = 0) : IfOpen(ImGui::BeginDragDropSource(flags)) {}
};
struct DragTarget : IfOpen<end_drag_target> {
  DragTarget() : IfOpen(ImGui::BeginDragDropTarget()) {}
};

/// The pairs whose end is always due.
template <void (*End)()>
class Always : NoCopy {
 public:
  ~Always() { End(); }
};

inline void end_tooltip() { ImGui::EndTooltip(); }
inline void end_group() { ImGui::EndGroup(); }
inline void end_disabled() { ImGui::EndDisabled(); }
inline void pop_id() { ImGui::PopID(); }
inline void pop_item_width() { ImGui::PopItemWidth(); }
inline void pop_text_wrap() { ImGui::PopTextWrapPos(); }
inline void pop_font() { ImGui::PopFont(); }
inline void pop_clip() { ImGui::PopClipRect(); }
inline void pop_allow_focus() { ImGui::PopAllowKeyboardFocus(); }
inline void pop_button_repeat() { ImGui::PopButtonRepeat(); }

struct Tooltip : Always<end_tooltip> {
  Tooltip() { ImGui::BeginTooltip(); }
};
struct Group : Always<end_group> {
  Group() { ImGui::BeginGroup(); }
};
// The pair runs even with `disabled` false, so a condition can be passed in without making the
// scope itself conditional.
struct Disabled : Always<end_disabled> {
  explicit Disabled(bool disabled = true) { ImGui::BeginDisabled(disabled); }
};
// A string is hashed by its characters and a pointer by its address, so equal text in two buffers
// gives one id as strings and two as `const void*`.
struct Id : Always<pop_id> {
  explicit Id(const char* id) { ImGui::PushID(id); }
  explicit Id(int id) { ImGui::PushID(id); }
  explicit Id(const void* id) { ImGui::PushID(id); }
};
struct ItemWidth : Always<pop_item_width> {
  explicit ItemWidth(float width) { ImGui::PushItemWidth(width); }
};
struct TextWrap : Always<pop_text_wrap> {
  explicit TextWrap(float wrap_x = 0.0f) { ImGui::PushTextWrapPos(wrap_x); }
};
struct Font : Always<pop_font> {
  explicit Font(ImFont* font) { ImGui::PushFont(font); }
};
struct ClipRect : Always<pop_clip> {
  ClipRect(ImVec2 min, ImVec2 max, bool intersect = true) { ImGui::PushClipRect(min, max, intersect); }
};
struct AllowKeyboardFocus : Always<pop_allow_focus> {
  explicit AllowKeyboardFocus(bool allow) { ImGui::PushAllowKeyboardFocus(allow); }
};
struct ButtonRepeat : Always<pop_button_repeat> {
  explicit ButtonRepeat(bool repeat) { ImGui::PushButtonRepeat(repeat); }
};
// Unindent must get the same width back. With 0 each half reads the style's indent spacing on its
// own, so that spacing has to be the same at both ends.
struct Indent : NoCopy {
  explicit Indent(float width = 0.0f) : width_(width) { ImGui::Indent(width); }
  ~Indent() { ImGui::Unindent(width_); }

 private:
  float width_;
};

/// PushStyleColor/PopStyleColor, any number of colours in one scope.
class StyleColor : NoCopy {
 public:
  StyleColor(ImGuiCol index, ImU32 color) { push(index, color); }
  // Each push raises the count the destructor pops: the constructor followed by two chained calls
  // leaves it at 3.
  StyleColor& push(ImGuiCol index, ImU32 color) {
    ImGui::PushStyleColor(index, color);
    ++count_;
    return *this;
  }
  // Pops whatever lies on top of the toolkit's shared stack, so an outer scope must not push while
  // an inner one is alive; the inner would remove the outer's entry.
  ~StyleColor() { ImGui::PopStyleColor(count_); }

 private:
  int count_ = 0;
};

/// PushStyleVar/PopStyleVar, any number of variables in one scope.
class StyleVar : NoCopy {
 public:
  StyleVar(ImGuiStyleVar index, float value) { push(index, value); }
  StyleVar(ImGuiStyleVar index, ImVec2 value) { push(index, value); }
  // The overload must fit the variable, float for ImGuiStyleVar_FrameRounding but ImVec2 for
  // ImGuiStyleVar_FramePadding; the toolkit asserts on a mismatch.
  StyleVar& push(ImGuiStyleVar index, float value) {
    ImGui::PushStyleVar(index, value);
    ++count_;
    return *this;
  }
  StyleVar& push(ImGuiStyleVar index, ImVec2 value) {
    ImGui::PushStyleVar(index, value);
    ++count_;
    return *this;
  }
  ~StyleVar() { ImGui::PopStyleVar(count_); }

 private:
  int count_ = 0;
};

}  // namespace vt::ui::scope
