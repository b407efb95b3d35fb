/*
 * Checks how requests become zenity and kdialog command lines, and how exit statuses and output
 * become answers. Building arguments, reading an outcome, choosing a locale and searching a path
 * are called directly, without a process. The host tests run a real process: a shell script in a
 * temporary folder takes the tool's place, records its arguments and then runs what the test wrote
 * for it. A request goes to the host under a ticket, and the test polls until that ticket's answer
 * comes. The script's behaviour must therefore be set before the request, and the recorded
 * arguments read after the answer.
 */
#include "dialogs/zenity.h"

#include <fnmatch.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

namespace vt::dialogs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder of its own for each instance, removed with its contents on destruction, so tests
// running side by side don't meet in one place.
struct Dir {
  Dir() {
    // mkdtemp replaces the six X in place, so it needs a writable string that outlives the call,
    // not a literal.
    std::string pattern = (fs::temp_directory_path() / "vt-dialogs-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Dir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// Reads the bytes unchanged. A file that doesn't exist gives an empty string, which lets a caller
// poll for a file that a tool has yet to write.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_tool(const fs::path& path, const std::string& body) {
  // The temporary stream closes at the end of this statement, so the script is complete and no
  // longer open for writing when it is run; Linux refuses to execute a file that is open for
  // writing.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  // The execute bit is what lets the script be started, and what the path search looks for.
  fs::permissions(path, fs::perms::owner_all);
}

/// The arguments a tool received, one per NUL.
std::vector<std::string> split_nul(const std::string& text) {
  // The NUL ends an argument rather than separating two: "a\0b\0" gives "a" and "b", and an empty
  // argument is kept as an empty string. NUL is the one byte that no argument can contain, so
  // newlines and spaces inside them survive.
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\0', at);
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

/// A stand-in `zenity` that records its arguments and does what the test's `act` file says.
struct FakeZenity {
  Dir dir;
  fs::path tool;
  explicit FakeZenity(const char* name = "zenity") : tool(dir.path / name) {
    // Both files are found beside the script through $0, whatever the working folder is. The
    // arguments are written first, so they are on disk even if the rest crashes. Sourcing `act`
    // with a dot runs it in the same shell, so its `exit`, `$$` and `exec` apply to the tool's own
    // process.
    write_tool(tool, "printf '%s\\0' \"$@\" > \"$(dirname \"$0\")/argv\"\n. \"$(dirname \"$0\")/act\"");
  }
  // Replaces the former script, so one fake can serve a row of cases, provided the run before has
  // ended.
  void act(const std::string& script) const { std::ofstream(dir.path / "act") << script << "\n"; }
  // The arguments of the latest run: the script truncates the file each time it starts.
  [[nodiscard]] std::vector<std::string> argv() const { return split_nul(read_file(dir.path / "argv")); }
};

// A host together with a count of its wakes. The wake callback holds `this`, so an instance must
// stay where it was built.
struct Asked {
  // Declared before the host so that it is destroyed after it: the host's destructor joins workers
  // that may still call the wake.
  std::atomic<int> wakes{0};
  std::unique_ptr<ToolHost> host;
  explicit Asked(const std::string& program, std::optional<std::uint64_t> window = 77, Tool tool = Tool::zenity) {
    host = std::make_unique<ToolHost>(ToolHost::Options{
        .tool = {tool, program}, .window = window, .wake = [this] { wakes.fetch_add(1); }});
  }
  /// The answer of `request`, once it comes (ten seconds at most).
  std::optional<Answer> answer(const Request& request, std::uint64_t ticket = 1) {
    host->present(ticket, request);
    for (int i = 0; i < 1000; ++i) {
      // Each poll hands an answer out once, so an answer for another ticket is lost here. Ask one
      // thing at a time.
      for (auto& [t, a] : host->poll())
        if (t == ticket) return a;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }
};

// The first filter carries a dot, a capital spelling and a repeat on purpose: ".IDML" and "idml"
// must come out as the single glob for idml. "public.data" stands for any file and becomes "*".
FileDialog open_dialog() {
  FileDialog d;
  d.filter("Documents", {"vellumtrove", ".IDML", "idml"}).filter("All files", {"public.data"});
  return d;
}

TEST(ZenityArguments, FileDialogsAndMessageBoxes) {
  FileDialog save;
  save.kind = Kind::save;
  save.file_name = "Report.pdf";
  // No final slash: one must be put in before the file name, giving "/home/u/My Files/Report.pdf".
  // The space needs no quoting, since this is one argument and not a shell line.
  save.directory = "/home/u/My Files";
  save.filter("PDF", {".PDF", "pdf"});
  EXPECT_EQ(arguments(Tool::zenity, save, 4242),
            (std::vector<std::string>{"--file-selection", "--save", "--separator=\n",
                                      "--filename=/home/u/My Files/Report.pdf", "--file-filter=PDF | *.[pP][dD][fF]",
                                      "--attach=4242"}));
  FileDialog open = open_dialog();
  // The final slash is already there and must not be doubled. It is what makes the dialog open the
  // folder instead of selecting it.
  open.directory = "/start/";
  EXPECT_EQ(arguments(Tool::zenity, open, std::nullopt),
            (std::vector<std::string>{"--file-selection", "--separator=\n", "--filename=/start/",
                                      "--file-filter=Documents | *.[vV][eE][lL][lL][uU][mM][tT][rR][oO][vV][eE] *.[iI][dD][mM][lL]",
                                      "--file-filter=All files | *"}));
  // With two buttons the box is a question whatever its level, so the level survives only as the
  // icon name. The "<" and "&" in the text must pass unescaped, next to --no-markup.
  const Message replace{"Replace File?", "“<a&b>.pdf” already exists.", Buttons::yes_no, Level::warning};
  EXPECT_EQ(arguments(Tool::zenity, replace, 9),
            (std::vector<std::string>{"--question", "--icon-name=dialog-warning", "--no-markup", "--title=Replace File?",
                                      "--text=“<a&b>.pdf” already exists.", "--ok-label=Yes", "--cancel-label=No",
                                      "--attach=9"}));
  // The last caption, Cancel, takes the cancel label because closing the box counts as the last
  // button. The middle one, No, has to become the extra button.
  const Message three{"Close", "Save changes?", Buttons::yes_no_cancel, Level::info};
  EXPECT_EQ(arguments(Tool::zenity, three, std::nullopt),
            (std::vector<std::string>{"--question", "--icon-name=dialog-information", "--no-markup", "--title=Close",
                                      "--text=Save changes?", "--ok-label=Yes", "--cancel-label=Cancel",
                                      "--extra-button=No"}));
  // A single button lets the box type itself show the level, so no icon name is sent. An empty
  // title leaves out its option altogether.
  const Message error{"", "It broke", Buttons::ok, Level::error};
  EXPECT_EQ(arguments(Tool::zenity, error, std::nullopt),
            (std::vector<std::string>{"--error", "--no-markup", "--text=It broke", "--ok-label=OK"}));

  // kdialog takes the start path and the filters by position, so their order matters, and the
  // window as two arguments where zenity has one.
  EXPECT_EQ(arguments(Tool::kdialog, save, 5),
            (std::vector<std::string>{"--getsavefilename", "/home/u/My Files/Report.pdf", "PDF (*.[pP][dD][fF])", "--attach", "5"}));
  EXPECT_EQ(arguments(Tool::kdialog, Message{"T", "Sure?", Buttons::yes_no_cancel, Level::warning}, std::nullopt),
            (std::vector<std::string>{"--warningyesnocancel", "Sure?", "--title", "T", "--yes-label", "Yes",
                                      "--no-label", "No", "--cancel-label", "Cancel"}));
}

// The tools match a filter's patterns as shell globs, letters exactly: each pattern must let every
// case of its extension through, and nothing else.
TEST(ZenityArguments, FilterGlobsMatchExtensionsInAnyCase) {
  FileDialog place;
  place.filter("Graphics and text", {"png", "JPG", ".docx", "mp4"});
  const std::vector<std::string> a = arguments(Tool::zenity, place, std::nullopt);
  // The dialog type, the separator and one filter: without a title, start path or window the
  // filter is the third argument. Asserted because the next line indexes it.
  ASSERT_EQ(a.size(), 3u);
  // Skips the filter's name and the three characters of " | ", leaving the globs with single
  // spaces between them.
  const std::string filter = a[2].substr(a[2].find(" | ") + 3);
  std::vector<std::string> globs;
  for (std::size_t at = 0; at < filter.size();) {
    // The last glob has no space after it: the search then gives npos, which is cut to the length,
    // and the loop ends.
    const std::size_t end = std::min(filter.find(' ', at), filter.size());
    globs.push_back(filter.substr(at, end - at));
    at = end + 1;
  }
  const auto listed = [&](const char* name) {
    // With no flags fnmatch compares letters exactly, so a match in another case can come only
    // from the bracket pairs: "*.[jJ][pP][gG]" takes "IMG_0001.JpG".
    return std::ranges::any_of(globs, [&](const std::string& g) { return ::fnmatch(g.c_str(), name, 0) == 0; });
  };
  for (const char* name : {"lower.png", "UPPER.PNG", "photo.jpg", "CAMERA.JPG", "IMG_0001.JpG", "story.docx",
                           "REPORT.DOCX", "clip.MP4"})
    EXPECT_TRUE(listed(name)) << name << " with " << filter;
  // Near misses: no dot before the extension, an extension that isn't the last, one letter too
  // many or too few, and another digit, which has no second case.
  for (const char* name : {"png", "notes.txt", "lower.png.txt", "photo.jpgx", "REPORT.DOC", "clip.mp3", "mp4"})
    EXPECT_FALSE(listed(name)) << name << " with " << filter;
  // KDE's filters take the same globs.
  const std::vector<std::string> k = arguments(Tool::kdialog, place, std::nullopt);
  // The dialog type, the start path, which falls back to "." when neither folder nor name is set,
  // and the filters in one argument.
  ASSERT_EQ(k.size(), 3u);
  EXPECT_EQ(k[2], "Graphics and text (" + filter + ")");
}

TEST(ZenityAnswers, ExitStatusAndOutputBecomeAnswers) {
  using update::process::Outcome;
  // An outcome as if a process had ended so. A status of -1 with a signal number stands for a
  // process that was killed and has no exit status.
  const auto ended = [](int status, std::string out, int signal = 0) {
    Outcome o;
    o.status = status;
    o.signal = signal;
    o.out = std::move(out);
    return o;
  };
  const Message yes_no{"Q", "?", Buttons::yes_no, Level::info};
  const Message three{"Q", "?", Buttons::yes_no_cancel, Level::info};
  const Message ok_cancel{"Q", "?", Buttons::ok_cancel, Level::error};
  const Message ok{"Q", "!", Buttons::ok, Level::warning};
  struct Case {
    const char* what;
    Tool tool;
    Request request;
    Outcome outcome;
    Answer want;
  };
  // A lone E9 byte is not valid UTF-8. File names are bytes on Linux, so a path must come back
  // unchanged even when it can't be read as text.
  const std::string latin1 = "/tmp/caf\xE9.pdf";
  // The same status can mean different things. With three buttons zenity exits with 1 both for the
  // extra button and for a closed box, and only the printed caption tells them apart. kdialog's
  // status is the button's index: 1 is No, 2 is Cancel. The crashed case has a path in its output,
  // which must not be used, as the tool didn't finish.
  const Case cases[] = {
      {"open, OK", Tool::zenity, open_dialog(), ended(0, "/a/b.idml\n"), answer::Paths{{"/a/b.idml"}}},
      {"open, bytes kept", Tool::zenity, open_dialog(), ended(0, latin1 + "\n"), answer::Paths{{latin1}}},
      {"open, one file only", Tool::zenity, open_dialog(), ended(0, "/a\n/b\n"), answer::Paths{{"/a"}}},
      {"open, spaces kept", Tool::zenity, open_dialog(), ended(0, " /b c \n"), answer::Paths{{" /b c "}}},
      {"open, OK without a path", Tool::zenity, open_dialog(), ended(0, "\n"), answer::Cancelled{}},
      {"open, Cancel", Tool::zenity, open_dialog(), ended(1, ""), answer::Cancelled{}},
      {"open, timed out", Tool::zenity, open_dialog(), ended(5, ""), answer::Cancelled{}},
      {"crashed", Tool::zenity, open_dialog(), ended(-1, "/a\n", 11), answer::Cancelled{}},
      {"open, error", Tool::zenity, open_dialog(), ended(255, ""), answer::Failed{"zenity failed (exit status 255)"}},
      {"yes", Tool::zenity, yes_no, ended(0, ""), answer::Pressed{answer::Button::yes}},
      {"no", Tool::zenity, yes_no, ended(1, ""), answer::Pressed{answer::Button::no}},
      {"extra button", Tool::zenity, three, ended(1, "No\n"), answer::Pressed{answer::Button::no}},
      {"closed: the last button", Tool::zenity, three, ended(1, ""), answer::Pressed{answer::Button::cancel}},
      {"yes of three", Tool::zenity, three, ended(0, ""), answer::Pressed{answer::Button::yes}},
      {"ok", Tool::zenity, ok_cancel, ended(0, ""), answer::Pressed{answer::Button::ok}},
      {"cancel", Tool::zenity, ok_cancel, ended(1, ""), answer::Pressed{answer::Button::cancel}},
      {"an extra caption not ours", Tool::zenity, three, ended(1, "Maybe\n"), answer::Pressed{answer::Button::cancel}},
      {"ok-only closed", Tool::zenity, ok, ended(1, ""), answer::Pressed{answer::Button::ok}},
      {"kdialog no", Tool::kdialog, three, ended(1, ""), answer::Pressed{answer::Button::no}},
      {"kdialog cancel", Tool::kdialog, three, ended(2, ""), answer::Pressed{answer::Button::cancel}},
      {"kdialog open", Tool::kdialog, open_dialog(), ended(0, "/x\n"), answer::Paths{{"/x"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(answer_of(c.tool, c.request, c.outcome), c.want) << c.what;
  // The answer's bound, on both sides: a cut path would name another file.
  const std::string at_bound = "/" + std::string(k_max_answer - 2, 'p') + "\n";
  // One slash, k_max_answer - 2 letters and one newline make exactly the bound, so the newline
  // counts towards it.
  ASSERT_EQ(at_bound.size(), k_max_answer);
  EXPECT_EQ(answer_of(Tool::zenity, open_dialog(), ended(0, at_bound)),
            Answer(answer::Paths{{at_bound.substr(0, at_bound.size() - 1)}}));
  // One byte more is refused outright. The host reads up to k_max_answer + 1 bytes for this
  // reason: an answer that is too long can then be told from one that just fits.
  EXPECT_TRUE(std::holds_alternative<answer::Failed>(answer_of(Tool::zenity, open_dialog(), ended(0, at_bound + "x"))));
}

TEST(ToolLocale, AUtf8CharacterTypeWhereThisProcessHasNone) {
  using Vars = std::map<std::string, std::string>;
  using Want = std::optional<std::pair<std::string, std::string>>;
  // The two possible additions to the tool's environment. LC_CTYPE alone leaves its messages in
  // the user's language, but a set LC_ALL overrides it, so in that case LC_ALL itself has to be
  // replaced.
  const std::pair<std::string, std::string> ctype{"LC_CTYPE", "C.UTF-8"}, all{"LC_ALL", "C.UTF-8"};
  // LC_ALL wins over LC_CTYPE, and LC_CTYPE over LANG: a POSIX LC_CTYPE needs the addition even
  // beside a UTF-8 LANG. An empty value counts as unset, so an empty LC_ALL lets LANG decide. Both
  // spellings, "UTF-8" and "utf8", are accepted.
  const std::pair<Vars, Want> cases[] = {
      {{}, ctype},
      {{{"LANG", "C"}}, ctype},
      {{{"LANG", "en_GB.UTF-8"}}, std::nullopt},
      {{{"LANG", "de_DE.utf8"}}, std::nullopt},
      {{{"LANG", "C"}, {"LC_CTYPE", "C.UTF-8"}}, std::nullopt},
      {{{"LANG", "en_GB.UTF-8"}, {"LC_CTYPE", "POSIX"}}, ctype},
      {{{"LANG", "en_GB.UTF-8"}, {"LC_ALL", "C"}}, all},
      {{{"LC_ALL", "fr_FR.UTF-8"}}, std::nullopt},
      {{{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, std::nullopt},
  };
  for (const auto& [vars, want] : cases) {
    // Answers from the map as getenv would, with null for an unset name, so the real environment
    // plays no part.
    const auto got = tool_locale([&](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(got, want) << vars.size();
  }
}

TEST(FindTool, ZenityFirstThenKdialogOnlyExecutables) {
  Dir a, b;
  write_tool(b.path / "kdialog", "exit 0");
  // A plain stream creates the file without the execute bit, so the search must pass over it
  // although its name and place are right.
  std::ofstream(a.path / "zenity") << "not executable";
  // The doubled colon puts an empty entry between the folders. It must be skipped, not read as the
  // current folder, and the search must go on behind it.
  const std::string path = a.path.string() + "::" + b.path.string();
  auto found = find_tool(path);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->tool, Tool::kdialog);
  EXPECT_EQ(found->program, (b.path / "kdialog").string());
  // The whole path is searched for zenity before kdialog is looked for at all, so the new file
  // wins over the kdialog found a moment ago.
  write_tool(b.path / "zenity", "exit 0");
  found = find_tool(path);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->tool, Tool::zenity);
  EXPECT_EQ(find_tool(a.path.string()), std::nullopt);
  EXPECT_EQ(find_tool(""), std::nullopt);
}

TEST(ToolHost, RunsTheToolWithItsArgumentsAndAnswersOnceWithOneWake) {
  FakeZenity fake;
  // Declared after the fake, so the host goes first at the end of the test, while the folder with
  // the program still exists.
  Asked asked(fake.tool.string());
  FileDialog save;
  save.kind = Kind::save;
  // Characters that a shell would act on. They must reach the tool as typed within one argument,
  // which shows that no shell reads the command line on the way.
  save.file_name = "a b;$(x).pdf";
  fake.act("printf '/chosen/a b.pdf\\n'; exit 0");
  EXPECT_EQ(asked.answer(save), std::optional<Answer>(answer::Paths{{"/chosen/a b.pdf"}}));
  // No race with the worker: the wake comes after the answer is in the channel, but poll joins the
  // worker before it returns, so the wake has been counted by now.
  EXPECT_EQ(asked.wakes.load(), 1);
  const std::vector<std::string> argv = fake.argv();
  EXPECT_EQ(argv, (std::vector<std::string>{"--file-selection", "--save", "--separator=\n",
                                            "--filename=a b;$(x).pdf", "--attach=77"}));

  struct Case {
    const char* what;
    const char* script;
    Request request;
    Answer want;
  };
  const Message three{"Q", "?", Buttons::yes_no_cancel, Level::info};
  // The crash is a signal the script sends to itself: even a message box then gives Cancelled and
  // no button. The 5 MiB case prints 5242880 bytes against a bound of 1048576, and must end in a
  // failure, not in a cut path.
  const Case cases[] = {
      {"cancel", "exit 1", open_dialog(), answer::Cancelled{}},
      {"extra button", "echo No; exit 1", three, answer::Pressed{answer::Button::no}},
      {"crash", "kill -SEGV $$", three, answer::Cancelled{}},
      {"5 MiB", "head -c 5242880 /dev/zero | tr '\\0' a; exit 0", open_dialog(),
       answer::Failed{"zenity's answer was longer than 1048576 bytes"}},
  };
  // Ticket 1 was used above; the host matches answers and workers by ticket, so each request gets
  // a new one.
  std::uint64_t ticket = 2;
  for (const Case& c : cases) {
    fake.act(c.script);
    // The count runs on for the host's whole life, so each case checks that it grew by one.
    const int before = asked.wakes.load();
    EXPECT_EQ(asked.answer(c.request, ticket++), std::optional<Answer>(c.want)) << c.what;
    EXPECT_EQ(asked.wakes.load(), before + 1) << c.what;
  }
}

// Several files, a folder, a title and the custom buttons: what each tool is asked, and what its
// answer becomes, through the host.
TEST(ToolHost, SeveralFilesFoldersTitlesAndCustomButtonsInEachTool) {
  FileDialog many = open_dialog();
  many.kind = Kind::open_many;
  many.title = "Pick pictures";
  // Keeps the filters of the open dialog on purpose: the arguments expected for a folder have
  // none, since file patterns would hide the folders. "/start" must gain its final slash.
  FileDialog folder = open_dialog();
  folder.kind = Kind::folder;
  folder.directory = "/start";
  // The labels replace the standard captions in order, and the answer names the pressed button by
  // its caption, as Button::custom alone doesn't say which it was.
  const Message one{"Done", "Exported.", Buttons::ok_custom, Level::info, {"Show Folder"}};
  const Message two{"Go on?", "Fonts are missing.", Buttons::ok_cancel_custom, Level::warning, {"Export", "Stop"}};
  const Message three{"Links", "Two links are missing.", Buttons::yes_no_cancel_custom, Level::warning,
                      {"Relink", "Skip", "Stop"}};
  using answer::Button;
  struct Case {
    const char* what;
    Request request;
    const char* script;
    /// The arguments after the program, the window's left out.
    std::vector<std::string> argv;
    Answer want;
  };
  struct ToolCases {
    Tool tool;
    std::vector<Case> cases;
  };
  // The same five requests for both tools. "two, the second" exits with 1 and prints nothing: for
  // zenity that is the last button, for kdialog the index 1, and both give "Stop". The middle of
  // three needs the printed caption in zenity, while kdialog's last of three is simply status 2.
  const ToolCases tools[] = {
      {Tool::zenity,
       {{"several files", many, "printf '/a/1.png\\n/a/2 two.PNG\\n'; exit 0",
         {"--file-selection", "--multiple", "--title=Pick pictures", "--separator=\n",
          "--file-filter=Documents | *.[vV][eE][lL][lL][uU][mM][tT][rR][oO][vV][eE] *.[iI][dD][mM][lL]",
          "--file-filter=All files | *"},
         answer::Paths{{"/a/1.png", "/a/2 two.PNG"}}},
        {"a folder", folder, "printf '/start/sub\\n'; exit 0",
         {"--file-selection", "--directory", "--separator=\n", "--filename=/start/"}, answer::Paths{{"/start/sub"}}},
        {"one custom button", one, "exit 0",
         {"--info", "--no-markup", "--title=Done", "--text=Exported.", "--ok-label=Show Folder"},
         answer::Pressed{Button::custom, "Show Folder"}},
        {"two, the second", two, "exit 1",
         {"--question", "--icon-name=dialog-warning", "--no-markup", "--title=Go on?", "--text=Fonts are missing.",
          "--ok-label=Export", "--cancel-label=Stop"},
         answer::Pressed{Button::custom, "Stop"}},
        {"three, the middle", three, "echo Skip; exit 1",
         {"--question", "--icon-name=dialog-warning", "--no-markup", "--title=Links", "--text=Two links are missing.",
          "--ok-label=Relink", "--cancel-label=Stop", "--extra-button=Skip"},
         answer::Pressed{Button::custom, "Skip"}}}},
      {Tool::kdialog,
       {{"several files", many, "printf '/a/1.png\\n/a/2 two.PNG\\n'; exit 0",
         {"--getopenfilename", ".",
          "Documents (*.[vV][eE][lL][lL][uU][mM][tT][rR][oO][vV][eE] *.[iI][dD][mM][lL])\nAll files (*)", "--multiple",
          "--separate-output", "--title", "Pick pictures"},
         answer::Paths{{"/a/1.png", "/a/2 two.PNG"}}},
        {"a folder", folder, "printf '/start/sub\\n'; exit 0", {"--getexistingdirectory", "/start/"},
         answer::Paths{{"/start/sub"}}},
        {"one custom button", one, "exit 0",
         {"--msgbox", "Exported.", "--title", "Done", "--ok-label", "Show Folder"},
         answer::Pressed{Button::custom, "Show Folder"}},
        {"two, the second", two, "exit 1",
         {"--warningyesno", "Fonts are missing.", "--title", "Go on?", "--yes-label", "Export", "--no-label", "Stop"},
         answer::Pressed{Button::custom, "Stop"}},
        {"three, the last", three, "exit 2",
         {"--warningyesnocancel", "Two links are missing.", "--title", "Links", "--yes-label", "Relink", "--no-label",
          "Skip", "--cancel-label", "Stop"},
         answer::Pressed{Button::custom, "Stop"}}}},
  };
  for (const ToolCases& t : tools) {
    FakeZenity fake(t.tool == Tool::zenity ? "zenity" : "kdialog");
    // The tool passed here decides how arguments are built and answers read; the program's file
    // name doesn't.
    Asked asked(fake.tool.string(), 77, t.tool);
    std::uint64_t ticket = 1;
    for (const Case& c : t.cases) {
      SCOPED_TRACE(std::string(t.tool == Tool::zenity ? "zenity: " : "kdialog: ") + c.what);
      fake.act(c.script);
      EXPECT_EQ(asked.answer(c.request, ticket++), std::optional<Answer>(c.want));
      std::vector<std::string> argv = fake.argv();
      // The window comes last: one argument for zenity, two for kdialog.
      argv.resize(argv.size() - (t.tool == Tool::zenity ? 1 : 2));
      EXPECT_EQ(argv, c.argv);
    }
  }
  // One file asked for: the first line only, however many the tool printed.
  FakeZenity fake;
  Asked asked(fake.tool.string());
  fake.act("printf '/a/1.png\\n/a/2.png\\n'; exit 0");
  EXPECT_EQ(asked.answer(open_dialog()), std::optional<Answer>(answer::Paths{{"/a/1.png"}}));
}

// KDE's dialog prints a name that is not UTF-8 with U+FFFD for its bad bytes: the one entry of each
// folder that reads so is the answer, bytes and all; a part none or several read as stays as printed.
TEST(ToolHost, KdialogNamesShownWithReplacementCharactersAreFoundByTheirBytes) {
  Dir files;
  const fs::path folder = files.path / "d\xe9j\xe0";
  fs::create_directories(folder);
  std::ofstream(folder / "caf\xe9.vellumtrove") << "x";
  std::ofstream(folder / "plain.png") << "x";
  std::ofstream(folder / "tw\xe9.png") << "x";
  std::ofstream(folder / "tw\xe8.png") << "x";
  // The folder as kdialog would print it, with one U+FFFD for each bad byte. No folder of this
  // name exists, so it has to be recovered too.
  const std::string lossy_folder = (files.path / "d\ufffdj\ufffd").string();
  FakeZenity fake("kdialog");
  Asked asked(fake.tool.string(), 77, Tool::kdialog);
  FileDialog many = open_dialog();
  many.kind = Kind::open_many;
  std::uint64_t ticket = 1;
  const auto answered = [&](const Request& request, const std::vector<std::string>& printed) {
    // The shell's printf repeats its format for each argument, giving one line per path. The paths
    // stand in single quotes, so they must not contain one.
    std::string script = "printf '%s\\n'";
    for (const std::string& line : printed) script += " '" + line + "'";
    fake.act(script + "; exit 0");
    return asked.answer(request, ticket++);
  };
  // Resolved part by part: the folder has one entry that reads the same, and within it the file
  // has one as well, so both get their real bytes back.
  EXPECT_EQ(answered(open_dialog(), {lossy_folder + "/caf\ufffd.vellumtrove"}),
            std::optional<Answer>(answer::Paths{{(folder / "caf\xe9.vellumtrove").native()}}));
  // The folder is recovered in all four paths, and the last part decides the rest: "caf" has one
  // match, "plain.png" needs none, "tw" has two and "gone" has none, so those last two keep the
  // printed U+FFFD.
  EXPECT_EQ(answered(many, {lossy_folder + "/caf\ufffd.vellumtrove", lossy_folder + "/plain.png",
                            lossy_folder + "/tw\ufffd.png", lossy_folder + "/gone\ufffd.png"}),
            std::optional<Answer>(answer::Paths{{(folder / "caf\xe9.vellumtrove").native(), (folder / "plain.png").native(),
                                                 (folder / "tw\ufffd.png").native(), (folder / "gone\ufffd.png").native()}}));
  // A name of the dialog's own that is to be made is kept as typed.
  FileDialog save;
  save.kind = Kind::save;
  EXPECT_EQ(answered(save, {lossy_folder + "/new \ufffd.vellumtrove"}),
            std::optional<Answer>(answer::Paths{{(folder / "new \ufffd.vellumtrove").native()}}));
}

TEST(ToolHost, AnswersAtOnceWithoutAWindowOrFromAnotherThread) {
  FakeZenity fake;
  fake.act("exit 0");
  Asked no_window(fake.tool.string(), std::nullopt);
  // A refusal is queued at once and no worker starts, so a single poll without waiting must return
  // it.
  no_window.host->present(1, open_dialog());
  auto got = no_window.host->poll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].second, Answer(answer::Failed{std::string(k_no_window)}));
  // The script writes this file before anything else, so its absence shows that the tool was never
  // started.
  EXPECT_FALSE(fs::exists(fake.dir.path / "argv"));

  Asked asked(fake.tool.string());
  // The host remembers the thread that built it, here the test's own. The other thread is joined
  // before the poll, so the two use the host one after the other.
  std::thread([&] { asked.host->present(3, open_dialog()); }).join();
  got = asked.host->poll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].second, Answer(answer::Failed{std::string(k_not_main_thread)}));
}

TEST(ToolHost, EndingTheHostEndsTheToolOnScreen) {
  FakeZenity fake;
  // `exec` puts sleep in the shell's place under the same process id, so the id written first is
  // that of the process that stays running.
  fake.act("echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 30");
  auto asked = std::make_unique<Asked>(fake.tool.string());
  asked->host->present(1, open_dialog());
  std::string pid;
  // Waits up to five seconds for the closing newline, not just for the file: it may exist while
  // still empty.
  for (int i = 0; i < 500 && (pid.empty() || pid.back() != '\n'); ++i) {
    std::this_thread::sleep_for(10ms);
    pid = read_file(fake.dir.path / "pid");
  }
  ASSERT_FALSE(pid.empty());
  pid.pop_back();
  EXPECT_TRUE(fs::exists(fs::path("/proc") / pid));
  // Only the host is ended, not the struct around it, so the wake count can still be read. The
  // destructor raises the stop flag and joins the worker, so the tool must be gone when this
  // returns.
  asked->host.reset();
  // A process that has ended but hasn't been waited for keeps its entry in /proc, so this also
  // shows that it was reaped.
  EXPECT_FALSE(fs::exists(fs::path("/proc") / pid));
  // The stopped run still sends its answer, so the wake comes once even though nobody polls for
  // it.
  EXPECT_EQ(asked->wakes.load(), 1);
}

}  // namespace
}  // namespace vt::dialogs
