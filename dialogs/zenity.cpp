#include "dialogs/zenity.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/log.h"
#include "base/utf8.h"

namespace vt::dialogs {
namespace {

constexpr std::string_view k_log = "vellumtrove::dialogs";
/// How long the answer is read once the tool has ended: zenity leaves helpers of its session (its
/// accessibility and session buses) holding its output open after it exits.
constexpr std::chrono::milliseconds k_linger{250};
/// zenity's status when its --timeout ran out.
constexpr int k_zenity_timeout = 5;

std::string_view tool_name(Tool tool) { return tool == Tool::zenity ? "zenity" : "kdialog"; }

bool executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

/// The start of the dialog: folder and suggested name together, the folder alone (a final slash
/// opens it), or the name alone.
std::optional<std::string> start_path(const FileDialog& d) {
  if (d.directory && d.file_name) {
    std::string dir = *d.directory;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + *d.file_name;
  }
  if (d.directory) return d.directory->empty() || d.directory->back() == '/' ? *d.directory : *d.directory + "/";
  return d.file_name;
}

/// A glob of one extension that matches it in any case: zenity's and KDE's filters compare
/// letters exactly, and a camera names its photos "IMG_0001.JPG".
std::string any_case_glob(std::string_view extension) {
  std::string out = "*.";
  for (const char c : extension) {
    if (base::ascii_letter(c)) {
      out += '[';
      out += base::ascii_lower(c);
      out += base::ascii_upper(c);
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

/// Globs of a filter: a save dialog's patterns, or an open dialog's extensions as given (dots
/// removed, empty ones skipped), each once; the platform's any-file type stands for every file.
std::vector<std::string> globs(const FileDialog& d, const Filter& f) {
  std::vector<std::string> bare;
  if (saves(d)) {
    bare = save_patterns(f);
  } else {
    for (const std::string& e : f.extensions)
      if (std::string b = e.substr(std::min(e.find_first_not_of('.'), e.size())); !b.empty()) bare.push_back(std::move(b));
  }
  std::vector<std::string> out;
  for (const std::string& b : bare) {
    std::string glob = b == "public.data" ? "*" : any_case_glob(b);
    if (std::ranges::find(out, glob) == out.end()) out.push_back(std::move(glob));
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += between;
    out += p;
  }
  return out;
}

}  // namespace

std::vector<std::string> button_captions(const Message& m) {
  std::vector<std::string> out;
  switch (m.buttons) {
    case Buttons::ok:
    case Buttons::ok_custom: out = {"OK"}; break;
    case Buttons::ok_cancel:
    case Buttons::ok_cancel_custom: out = {"OK", "Cancel"}; break;
    case Buttons::yes_no: out = {"Yes", "No"}; break;
    case Buttons::yes_no_cancel:
    case Buttons::yes_no_cancel_custom: out = {"Yes", "No", "Cancel"}; break;
  }
  for (std::size_t i = 0; i < out.size() && i < m.labels.size(); ++i)
    if (!m.labels[i].empty()) out[i] = m.labels[i];
  return out;
}

answer::Pressed button_at(const Message& m, std::size_t index) {
  const std::vector<std::string> captions = button_captions(m);
  index = std::min(index, captions.size() - 1);
  using B = answer::Button;
  switch (m.buttons) {
    case Buttons::ok_cancel: return {index == 0 ? B::ok : B::cancel};
    case Buttons::yes_no: return {index == 0 ? B::yes : B::no};
    case Buttons::yes_no_cancel: return {index == 0 ? B::yes : index == 1 ? B::no : B::cancel};
    case Buttons::ok_custom:
    case Buttons::ok_cancel_custom:
    case Buttons::yes_no_cancel_custom: return {B::custom, captions[index]};
    case Buttons::ok: break;
  }
  return {B::ok};
}

namespace {

std::vector<std::string> zenity_file(const FileDialog& d) {
  std::vector<std::string> a{"--file-selection"};
  if (saves(d)) a.emplace_back("--save");
  if (d.kind == Kind::open_many) a.emplace_back("--multiple");
  if (d.kind == Kind::folder) a.emplace_back("--directory");
  if (d.title) a.push_back("--title=" + *d.title);
  a.emplace_back("--separator=\n");
  if (std::optional<std::string> start = start_path(d)) a.push_back("--filename=" + *start);
  // A folder is chosen by its name: file patterns would hide the folders.
  if (d.kind != Kind::folder)
    for (const Filter& f : d.filters)
      if (std::vector<std::string> g = globs(d, f); !g.empty()) a.push_back("--file-filter=" + f.name + " | " + joined(g, " "));
  return a;
}

std::vector<std::string> zenity_message(const Message& m) {
  const std::vector<std::string> names = button_captions(m);
  std::vector<std::string> a;
  if (names.size() == 1) {
    a.emplace_back(m.level == Level::error ? "--error" : m.level == Level::warning ? "--warning" : "--info");
  } else {
    a.emplace_back("--question");
    a.emplace_back(m.level == Level::error     ? "--icon-name=dialog-error"
                   : m.level == Level::warning ? "--icon-name=dialog-warning"
                                               : "--icon-name=dialog-information");
  }
  // The text is shown as it is: markup would turn a "<" or "&" of a file name into a broken box.
  a.emplace_back("--no-markup");
  if (!m.title.empty()) a.push_back("--title=" + m.title);
  a.push_back("--text=" + m.description);
  a.push_back("--ok-label=" + names[0]);
  if (names.size() == 2) a.push_back("--cancel-label=" + names[1]);
  if (names.size() == 3) {
    a.push_back("--cancel-label=" + names[2]);
    a.push_back("--extra-button=" + names[1]);
  }
  return a;
}

std::vector<std::string> kdialog_file(const FileDialog& d) {
  std::vector<std::string> a;
  a.emplace_back(saves(d) ? "--getsavefilename" : d.kind == Kind::folder ? "--getexistingdirectory" : "--getopenfilename");
  a.push_back(start_path(d).value_or("."));
  std::vector<std::string> filters;
  if (d.kind != Kind::folder)
    for (const Filter& f : d.filters)
      if (std::vector<std::string> g = globs(d, f); !g.empty()) filters.push_back(f.name + " (" + joined(g, " ") + ")");
  if (!filters.empty()) a.push_back(joined(filters, "\n"));
  if (d.kind == Kind::open_many) {
    a.emplace_back("--multiple");
    a.emplace_back("--separate-output");
  }
  if (d.title) {
    a.emplace_back("--title");
    a.push_back(*d.title);
  }
  return a;
}

std::vector<std::string> kdialog_message(const Message& m) {
  const std::vector<std::string> names = button_captions(m);
  const bool warn = m.level != Level::info;
  std::vector<std::string> a;
  if (names.size() == 1)
    a.emplace_back(m.level == Level::error ? "--error" : warn ? "--sorry" : "--msgbox");
  else if (names.size() == 2)
    a.emplace_back(warn ? "--warningyesno" : "--yesno");
  else
    a.emplace_back(warn ? "--warningyesnocancel" : "--yesnocancel");
  a.push_back(m.description);
  if (!m.title.empty()) {
    a.emplace_back("--title");
    a.push_back(m.title);
  }
  if (names.size() == 1) {
    a.emplace_back("--ok-label");
    a.push_back(names[0]);
  } else {
    a.emplace_back("--yes-label");
    a.push_back(names[0]);
    a.emplace_back("--no-label");
    a.push_back(names[1]);
    if (names.size() == 3) {
      a.emplace_back("--cancel-label");
      a.push_back(names[2]);
    }
  }
  return a;
}

/// The lines of the tool's output, one path each; empty lines dropped.
std::vector<std::string> lines(std::string_view out) {
  std::vector<std::string> paths;
  while (!out.empty()) {
    const std::size_t end = std::min(out.find('\n'), out.size());
    if (end > 0) paths.emplace_back(out.substr(0, end));
    out.remove_prefix(std::min(end + 1, out.size()));
  }
  return paths;
}

/// Qt's dialogs print a name that is not UTF-8 with U+FFFD in place of its bad bytes. Such an answer
/// that names nothing is taken, part by part, for the one entry of each folder that reads the same; a
/// part that none or several read as is kept as printed (a new file's name, typed).
std::string recovered(const std::string& answer) {
  namespace fs = std::filesystem;
  constexpr std::string_view k_replacement = "\xEF\xBF\xBD";
  std::error_code ec;
  if (answer.find(k_replacement) == std::string::npos || fs::exists(fs::path(answer), ec)) return answer;
  fs::path at;
  for (const fs::path& part : fs::path(answer)) {
    fs::path next = at / part;
    if (part.native().find(k_replacement) != std::string::npos && !fs::exists(next, ec)) {
      std::optional<fs::path> only;
      std::size_t matches = 0;
      fs::directory_iterator it(at.empty() ? fs::path(".") : at, ec), end;
      for (; !ec && it != end && matches < 2; it.increment(ec)) {
        if (base::utf8::sanitize(it->path().filename().native()) != part.native()) continue;
        ++matches;
        only = it->path().filename();
      }
      if (matches == 1) next = at / *only;
    }
    at = std::move(next);
  }
  return at.native();
}

}  // namespace

std::optional<FoundTool> find_tool(std::string_view path) {
  for (const Tool tool : {Tool::zenity, Tool::kdialog}) {
    std::string_view rest = path;
    while (true) {
      const std::size_t colon = rest.find(':');
      std::string dir(rest.substr(0, colon));
      // An empty entry is the current folder, which no dialog tool is taken from.
      if (!dir.empty()) {
        std::string candidate = dir + (dir.back() == '/' ? "" : "/") + std::string(tool_name(tool));
        if (executable(candidate)) return FoundTool{tool, std::move(candidate)};
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> tool_locale(const std::function<const char*(const char*)>& get) {
  const auto set = [&](const char* name) -> std::optional<std::string> {
    const char* v = get(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
  };
  const auto utf8 = [](std::string_view name) {
    const std::string v = base::ascii_lowered(name);
    return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
  };
  const std::pair<std::string, std::string> fixed{"LC_ALL", "C.UTF-8"};
  if (const std::optional<std::string> all = set("LC_ALL")) {
    if (utf8(*all)) return std::nullopt;
    return fixed;
  }
  const std::optional<std::string> ctype = set("LC_CTYPE") ? set("LC_CTYPE") : set("LANG");
  if (ctype && utf8(*ctype)) return std::nullopt;
  // Only the character type: the tool's own texts stay in the user's language.
  return std::pair<std::string, std::string>{"LC_CTYPE", "C.UTF-8"};
}

std::vector<std::string> arguments(Tool tool, const Request& request, std::optional<std::uint64_t> window) {
  std::vector<std::string> a;
  if (const auto* f = std::get_if<FileDialog>(&request))
    a = tool == Tool::zenity ? zenity_file(*f) : kdialog_file(*f);
  else
    a = tool == Tool::zenity ? zenity_message(std::get<Message>(request)) : kdialog_message(std::get<Message>(request));
  if (window) {
    if (tool == Tool::zenity) {
      a.push_back(fmt::format("--attach={}", *window));
    } else {
      a.emplace_back("--attach");
      a.push_back(std::to_string(*window));
    }
  }
  return a;
}

Answer answer_of(Tool tool, const Request& request, const update::process::Outcome& outcome) {
  const std::string_view name = tool_name(tool);
  if (outcome.stopped) return answer::Cancelled{};
  if (outcome.status < 0) {
    base::log(base::LogLevel::warn, k_log,
              fmt::format("{} ended without an answer ({}): taken as cancelled", name,
                          update::process::describe_status(outcome)));
    return answer::Cancelled{};
  }
  if (outcome.out.size() > k_max_answer)
    return answer::Failed{fmt::format("{}'s answer was longer than {} bytes", name, k_max_answer)};
  const int status = outcome.status;
  if (std::holds_alternative<FileDialog>(request)) {
    if (status == 0) {
      std::vector<std::string> paths = lines(outcome.out);
      if (paths.empty()) return answer::Cancelled{};
      // Unless several were asked for, only the first line counts.
      if (std::get<FileDialog>(request).kind != Kind::open_many) paths.resize(1);
      if (tool == Tool::kdialog) std::ranges::transform(paths, paths.begin(), recovered);
      return answer::Paths{std::move(paths)};
    }
    if (status == 1 || (tool == Tool::zenity && status == k_zenity_timeout)) return answer::Cancelled{};
  } else {
    const Message& m = std::get<Message>(request);
    const std::size_t buttons = button_captions(m).size();
    if (status == 0) return button_at(m, 0);
    if (tool == Tool::zenity && (status == 1 || status == k_zenity_timeout)) {
      // The extra button prints its caption; closing the box prints nothing and is the last button.
      std::string said = outcome.out;
      while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
      if (buttons == 3 && status == 1 && said == button_captions(m)[1]) return button_at(m, 1);
      return button_at(m, buttons - 1);
    }
    if (tool == Tool::kdialog && (status == 1 || status == 2)) return button_at(m, std::size_t(status));
  }
  std::string err = base::utf8::sanitize(outcome.err);
  err.erase(0, std::min(err.find_first_not_of(" \t\r\n"), err.size()));
  err.erase(err.find_last_not_of(" \t\r\n") + 1);
  if (err.size() > 300) err = base::utf8::sanitize(err.substr(0, 300));
  return answer::Failed{err.empty() ? fmt::format("{} failed (exit status {})", name, status)
                                    : fmt::format("{} failed (exit status {}): {}", name, status, err)};
}

// [SECTION] The host

ToolHost::ToolHost(Options options)
    : options_(std::move(options)),
      wake_(std::make_shared<const std::function<void()>>(options_.wake)),
      interface_thread_(std::this_thread::get_id()),
      stop_(std::make_shared<std::atomic<bool>>(false)) {}

ToolHost::~ToolHost() {
  stop_->store(true);
  for (Worker& w : workers_)
    if (w.thread.joinable()) w.thread.join();
}

void ToolHost::present(std::uint64_t ticket, const Request& request) {
  if (std::this_thread::get_id() != interface_thread_) {
    failed_.emplace_back(ticket, answer::Failed{std::string(k_not_main_thread)});
    return;
  }
  if (!options_.window) {
    failed_.emplace_back(ticket, answer::Failed{std::string(k_no_window)});
    return;
  }
  try {
    base::log(base::LogLevel::info, k_log,
              fmt::format("{} shows {}", tool_name(options_.tool.tool),
                          std::holds_alternative<FileDialog>(request)
                              ? fmt::format("the {} dialog", kind_name(std::get<FileDialog>(request).kind))
                              : "a message box"));
    update::process::Command command = update::process::command(options_.tool.program);
    command.args = arguments(options_.tool.tool, request, options_.window);
    if (auto locale = tool_locale([](const char* name) { return std::getenv(name); }))
      command.env.push_back(std::move(*locale));
    auto [reply, receiver] = channel(wake_);
    open_.emplace_back(ticket, std::move(receiver));
    // A thread that cannot start takes the reply with it, which ends it without an answer.
    std::thread thread([reply = std::move(reply), command = std::move(command), request, tool = options_.tool.tool,
                        stop = stop_]() mutable {
      pthread_setname_np(pthread_self(), "plait-dialogs");
      try {
        auto ran = update::process::exchange(
            command, update::process::Options{.input = std::nullopt, .cap = k_max_answer + 1, .limit = std::nullopt,
                                              .thread_name = "plait-dialogs", .linger = k_linger, .stop = stop.get()});
        if (!ran) {
          reply.send(answer::Failed{fmt::format("couldn't start {} ({})", tool_name(tool), ran.error().reason)});
          return;
        }
        reply.send(answer_of(tool, request, *ran));
      } catch (...) {
        const std::optional<std::string> why = panic_text(std::current_exception());
        reply.send(answer::Failed{why ? fmt::format("the dialog couldn't be shown: {}", *why) : std::string(k_no_answer)});
      }
    });
    workers_.push_back(Worker{ticket, std::move(thread)});
  } catch (const std::system_error&) {
    // The reply went with the thread that never started; `poll` sees the channel closed.
  } catch (...) {
    const std::optional<std::string> why = panic_text(std::current_exception());
    failed_.emplace_back(ticket, answer::Failed{why ? fmt::format("the dialog couldn't be shown: {}", *why)
                                                    : std::string(k_no_answer)});
  }
}

std::vector<std::pair<std::uint64_t, Answer>> ToolHost::poll() {
  std::vector<std::pair<std::uint64_t, Answer>> out = std::exchange(failed_, {});
  for (auto it = open_.begin(); it != open_.end();) {
    std::optional<Answer> got = it->second.try_receive();
    if (!got) {
      ++it;
      continue;
    }
    const std::uint64_t ticket = it->first;
    out.emplace_back(ticket, std::move(*got));
    it = open_.erase(it);
    // Its worker has answered and is ending: joined here, so that threads do not pile up.
    for (auto w = workers_.begin(); w != workers_.end(); ++w)
      if (w->ticket == ticket) {
        if (w->thread.joinable()) w->thread.join();
        workers_.erase(w);
        break;
      }
  }
  return out;
}

}  // namespace vt::dialogs
