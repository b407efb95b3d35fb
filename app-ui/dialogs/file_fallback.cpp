/*
 * Shows file and message requests as an ImGui window and collects the answers for the host to
 * fetch. A request arrives with a ticket, is drawn once per pass while it is pending, and ends
 * when an answer is queued under that ticket; polling hands the queue over and empties it. One
 * request is pending at a time, and its path text, folder, listing and picks live and die with it.
 * Code that may have answered must therefore return without touching that state again.
 */
#include "app-ui/dialogs/file_fallback.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "dialogs/zenity.h"

namespace vt::app_ui::dialogs {
namespace {

namespace fs = std::filesystem;
namespace vd = vt::dialogs;

/// Whether `filter` lets the file `name` through; its extensions match in any case here, as a
/// person typing a name expects.
bool passes(const vd::Filter& filter, std::string_view name) {
  const std::string n = base::ascii_lowered(name);
  for (const std::string& e : filter.extensions) {
    // Leading dots are dropped, so ".PNG" and "png" mean the same. For a text of nothing but dots
    // the search finds no position; the minimum then yields an empty string, where `substr` would
    // throw.
    const std::string bare = base::ascii_lowered(e.substr(std::min(e.find_first_not_of('.'), e.size())));
    if (bare == "public.data") return true;
    // The extension must follow a dot: with "png", "a.png" passes, while "apng" and plain "png" do
    // not. The size test comes first because it keeps the index of that dot in range.
    if (!bare.empty() && n.size() > bare.size() && n.ends_with(bare) && n[n.size() - bare.size() - 1] == '.')
      return true;
  }
  return false;
}

// Tries the requested folder if it exists, then a non-empty HOME, then the root, so there is a
// folder to list in each case.
std::string start_folder(const vd::FileDialog& d) {
  std::error_code ec;
  if (d.directory && fs::is_directory(*d.directory, ec)) return *d.directory;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  return "/";
}

std::string joined(const std::string& folder, std::string_view name) {
  // An absolute `name` replaces the folder, as `fs::path` joins them.
  return (fs::path(folder) / fs::path(std::string(name))).string();
}

bool button(const std::string& label) {
  return ImGui::Button(base::utf8::sanitize(label).c_str(), ImVec2(96.0f, 0.0f));
}

}  // namespace

std::vector<FallbackEntry> fallback_listing(const std::string& folder, const vd::Filter* filter) {
  std::vector<FallbackEntry> out;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  std::size_t read = 0;
  // The limit counts entries read, including hidden and filtered ones, so a large folder may show
  // fewer. An error while reading ends the loop and keeps what was found so far.
  for (; !ec && it != fs::directory_iterator() && read < k_fallback_listing; it.increment(ec), ++read) {
    std::error_code type_ec;
    // Follows symbolic links, so a link to a folder is listed as a folder. If the type cannot be
    // read, the entry is treated as a file.
    const bool is_folder = it->is_directory(type_ec);
    std::string name = it->path().filename().string();
    if (name.starts_with('.')) continue;
    if (!is_folder && filter != nullptr && !passes(*filter, name)) continue;
    out.push_back({std::move(name), is_folder});
  }
  std::ranges::sort(out, [](const FallbackEntry& a, const FallbackEntry& b) {
    // Names compare byte by byte, so "Z" comes before "a".
    return a.folder != b.folder ? a.folder : a.name < b.name;
  });
  return out;
}

// Decides without changing anything; none means the dialog stays open. The caller then checks
// whether the text names a folder to go into.
std::optional<vd::Answer> fallback_confirm(const vd::FileDialog& dialog, const std::string& typed,
                                           const std::vector<std::string>& picked) {
  std::error_code ec;
  if (dialog.kind == vd::Kind::folder) {
    if (typed.empty() || !fs::is_directory(typed, ec)) return std::nullopt;
    // The path field ends in a slash after a folder is opened, so the slash is removed: "/tmp/"
    // answers "/tmp", while "/" stays as it is.
    std::string folder = typed;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return vd::answer::Paths{{std::move(folder)}};
  }
  const bool folder = !typed.empty() && fs::is_directory(typed, ec);
  if (dialog.kind == vd::Kind::open_many && !picked.empty()) {
    std::vector<std::string> paths = picked;
    // A file typed in addition to the picks joins them if it exists and is not among them yet.
    // Text that names a folder or nothing real is ignored here, since the picks are an answer by
    // themselves.
    if (!typed.empty() && !folder && fs::exists(typed, ec) && std::ranges::find(paths, typed) == paths.end())
      paths.push_back(typed);
    return vd::answer::Paths{std::move(paths)};
  }
  if (typed.empty() || folder) return std::nullopt;
  // An open dialog answers only a file that is there.
  if (!vd::saves(dialog) && !fs::exists(typed, ec)) return std::nullopt;
  return vd::answer::Paths{{typed}};
}

void FileFallback::present(std::uint64_t ticket, const vd::Request& request) {
  // A request that is replaced while pending is answered as cancelled, so its ticket does not stay
  // open.
  if (shown_) done_.emplace_back(shown_->ticket, vd::answer::Cancelled{});
  shown_ = Shown{.ticket = ticket, .request = request, .path = {}, .folder = {}, .filter = 0, .listing = {}, .picked = {}};
  focus_ = true;
  if (const auto* f = std::get_if<vd::FileDialog>(&request)) {
    // Needs `shown_` to be set already, as it reads the request from there. It also overwrites the
    // path, which is why the suggested file name is joined on afterwards.
    open_folder(start_folder(*f));
    if (f->file_name) shown_->path = joined(shown_->folder, *f->file_name);
  }
}

std::vector<std::pair<std::uint64_t, vd::Answer>> FileFallback::poll() { return std::exchange(done_, {}); }

// Destroys the pending request, including its path, listing and picks. References into them are
// dead after this call.
void FileFallback::answer(vd::Answer a) {
  if (!shown_) return;
  done_.emplace_back(shown_->ticket, std::move(a));
  shown_.reset();
}

// Taken by value because callers pass the pending request's own `folder` or `path`, which are
// reassigned below.
void FileFallback::open_folder(std::string folder) {
  if (!shown_) return;
  const auto* f = std::get_if<vd::FileDialog>(&shown_->request);
  if (f == nullptr) return;
  shown_->folder = std::move(folder);
  // An index beyond the filters, as with an empty filter list, means that files are not filtered.
  const vd::Filter* filter = shown_->filter < f->filters.size() ? &f->filters[shown_->filter] : nullptr;
  shown_->listing = fallback_listing(shown_->folder, filter);
  if (f->kind == vd::Kind::folder) std::erase_if(shown_->listing, [](const FallbackEntry& e) { return !e.folder; });
  // Picks belong to the listing they were made in, so changing the folder or the filter drops
  // them.
  shown_->picked.clear();
  std::string shown = shown_->folder;
  // The trailing slash lets the user type a file name straight after the folder. A name typed
  // before is replaced.
  if (shown.empty() || shown.back() != '/') shown += '/';
  shown_->path = std::move(shown);
}

void FileFallback::draw(ui::Context& ctx) {
  if (!shown_ || ctx.imgui_context() == nullptr) return;
  const ui::ViewportInfo view = ctx.viewport();
  ImGui::SetNextWindowPos({view.inner_size.x * 0.5f, view.inner_size.y * 0.5f}, ImGuiCond_Always, {0.5f, 0.5f});
  ImGui::SetNextWindowFocus();
  const bool file = std::holds_alternative<vd::FileDialog>(shown_->request);
  std::string title;
  if (const auto* f = std::get_if<vd::FileDialog>(&shown_->request))
    title = f->title ? *f->title : vd::saves(*f) ? tr("Save As") : tr("Open");
  else
    title = std::get<vd::Message>(shown_->request).title;
  // ImGui takes the window's identity from the part after "###", so it stays the same window
  // whatever the title or language.
  const std::string name = base::utf8::sanitize(title) + "###" + std::string(k_fallback_window);
  if (file) ImGui::SetNextWindowSize({560.0f, 420.0f}, ImGuiCond_Always);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoResize | (file ? 0 : ImGuiWindowFlags_AlwaysAutoResize);
  if (ImGui::Begin(name.c_str(), nullptr, flags)) {
    // Copied: an answer below ends the request while it is drawn.
    const vd::Request request = shown_->request;
    if (const auto* f = std::get_if<vd::FileDialog>(&request))
      draw_file(ctx, *f);
    else
      draw_message(std::get<vd::Message>(request));
  }
  // Must be called whether or not `Begin` returned true.
  ImGui::End();
}

void FileFallback::draw_file(ui::Context& ctx, const vd::FileDialog& dialog) {
  (void)ctx;
  std::array<char, 4096> buffer{};
  // Leaves room for the terminating zero that the cleared buffer provides.
  const std::size_t n = std::min(shown_->path.size(), buffer.size() - 1);
  std::memcpy(buffer.data(), shown_->path.data(), n);
  // Focus is requested once per setting of the flag; asking in every frame would keep pulling it
  // away from the listing and buttons.
  if (std::exchange(focus_, false)) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(-1.0f);
  const bool entered =
      ImGui::InputText("##path", buffer.data(), buffer.size(), ImGuiInputTextFlags_EnterReturnsTrue);
  shown_->path = buffer.data();
  // Shared by Enter, the button and a double-click. It either answers, which ends the request, or
  // opens the typed folder and returns focus to the field. Callers return right after it because
  // the request may be gone.
  const auto confirm = [&] {
    if (std::optional<vd::Answer> a = fallback_confirm(dialog, shown_->path, shown_->picked)) {
      answer(std::move(*a));
      return;
    }
    std::error_code ec;
    if (fs::is_directory(shown_->path, ec)) open_folder(shown_->path);
    focus_ = true;
  };
  if (entered) {
    confirm();
    return;
  }
  if (!dialog.filters.empty() && !vd::saves(dialog)) {
    ImGui::SetNextItemWidth(-1.0f);
    // The index is held within the list, so the name shown exists.
    const std::string current = base::utf8::sanitize(dialog.filters[std::min(shown_->filter, dialog.filters.size() - 1)].name);
    if (ImGui::BeginCombo("##filter", current.c_str())) {
      for (std::size_t i = 0; i < dialog.filters.size(); ++i)
        if (ImGui::Selectable(base::utf8::sanitize(dialog.filters[i].name).c_str(), i == shown_->filter)) {
          shown_->filter = i;
          // Reads the same folder again under the new filter.
          open_folder(shown_->folder);
        }
      ImGui::EndCombo();
    }
  }
  const float footer = ImGui::GetFrameHeightWithSpacing() + 4.0f;
  // The folder to go to is opened after the loop, because opening replaces the listing whose
  // entries the loop still refers to.
  std::optional<std::string> into;
  if (ImGui::BeginChild("##listing", {0.0f, -footer}, true)) {
    if (ImGui::Selectable("../")) into = fs::path(shown_->folder).parent_path().string();
    for (std::size_t i = 0; i < shown_->listing.size(); ++i) {
      const FallbackEntry& e = shown_->listing[i];
      // A name that is not UTF-8 is shown with replacement characters; its bytes stay the path.
      const std::string label = fmt::format("{}{}##{}", base::utf8::sanitize(e.name), e.folder ? "/" : "", i);
      const std::string path = joined(shown_->folder, e.name);
      const auto at = std::ranges::find(shown_->picked, path);
      if (ImGui::Selectable(label.c_str(), at != shown_->picked.end(), ImGuiSelectableFlags_AllowDoubleClick)) {
        if (e.folder) {
          into = path;
        } else {
          shown_->path = path;
          // A click adds a file and another click removes it. The second click of a double-click
          // must not remove what the first one added, or the file would be missing from the
          // answer.
          if (dialog.kind == vd::Kind::open_many) {
            if (at == shown_->picked.end())
              shown_->picked.push_back(path);
            else if (!ImGui::IsMouseDoubleClicked(0))
              shown_->picked.erase(at);
          }
        }
        if (!e.folder && ImGui::IsMouseDoubleClicked(0)) {
          // The child window has to be closed before this early return, or ImGui's begin and end
          // calls no longer match.
          ImGui::EndChild();
          confirm();
          return;
        }
      }
    }
  }
  ImGui::EndChild();
  if (into) open_folder(*into);
  if (button(vd::saves(dialog) ? tr("Save") : tr("Open"))) {
    confirm();
    return;
  }
  ImGui::SameLine();
  if (button(tr("Cancel")) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) answer(vd::answer::Cancelled{});
}

void FileFallback::draw_message(const vd::Message& message) {
  // Wraps the text at thirty times the font size, which also bounds the width of this
  // automatically sized window.
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
  ImGui::TextUnformatted(base::utf8::sanitize(message.description).c_str());
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  const std::vector<std::string> captions = vd::button_captions(message);
  for (std::size_t i = 0; i < captions.size(); ++i) {
    if (i > 0) ImGui::SameLine();
    if (button(captions[i])) {
      // The position of the caption picks the answer, so captions and buttons must keep the same
      // order.
      answer(vd::button_at(message, i));
      return;
    }
  }
  // Enter is the first button, as in the desktop's own boxes; Escape the last.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
      ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)) {
    answer(vd::button_at(message, 0));
    return;
  }
  // With a single button Enter and Escape give the same answer.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) answer(vd::button_at(message, captions.size() - 1));
}

}  // namespace vt::app_ui::dialogs
