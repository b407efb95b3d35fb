// The print family: the PDF handed to a substitute spooler through `print_with`, and to a
// substitute `lp` first on the search path through the real submission.

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "engine/cmd/print/print.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine::export_kit {
namespace {

namespace fs = std::filesystem;

/// A variable set for the test's length.
class Env {
 public:
  // The name is kept as a pointer, so it must outlive the object; the callers here pass string
  // literals.
  Env(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, since the pointer from getenv may no longer hold
    // it afterwards. An unset variable stays nullopt, distinct from one set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // Puts the old value back, or removes the variable if there was none. The environment belongs to
  // the whole process, so a value left behind would reach later tests.
  ~Env() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  // Not copyable, because each copy would restore the variable at its own end, possibly while
  // another still needs it set.
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

/// Records every submission; answers `failure` when one is set.
struct Spooler {
  std::vector<std::pair<std::string, vt::print::Job>> jobs;
  std::optional<std::string> failure;
  cmd::print::Submit submit() {
    // The function holds `this`, so the spooler must stay in place for as long as the function may
    // be called. `failure` is read at each call, not when the function is made.
    return [this](std::span<const std::uint8_t> pdf, const vt::print::Job& job) -> std::expected<std::string, vt::print::Error> {
      // Recorded before the failure is answered, so refused jobs count too. The bytes are copied
      // because the span only borrows them for the call.
      jobs.emplace_back(std::string(pdf.begin(), pdf.end()), job);
      if (failure) return std::unexpected(vt::print::Error{*failure});
      return "request id is P-1";
    };
  }
};

struct Printing : ::testing::Test {
  // Declared before `stage`, so the date is set before the stage is built and restored only after
  // it is gone. A fixed date is what lets a printed PDF and one exported later be equal byte for
  // byte.
  Env epoch{"SOURCE_DATE_EPOCH", "1709629620"};
  Stage stage{5};
  Printing() {
    // The title holds characters a shell would act on: a command substitution, a semicolon and
    // quotes. The tests expect it unchanged as a single argument after `-t`.
    stage.change([](doc::Document& d) { d.title = "Spring $(list); 'catalogue'"; });
    stage.rect(0, {20, 20, 120, 90});
  }
};

TEST(PrintRegistry, TheTwoRows) {
  const auto specs = cmd::print::specs();
  ASSERT_EQ(specs.size(), 2u);
  EXPECT_EQ(specs[0].id, "file.printers");
  EXPECT_EQ(specs[0].label, "Printers");
  EXPECT_TRUE(specs[0].menu.empty());
  EXPECT_FALSE(specs[0].acts);
  EXPECT_EQ(specs[1].id, "file.print");
  EXPECT_EQ(specs[1].label, "Print…");
  EXPECT_EQ(specs[1].menu, std::vector<std::string_view>{"File"});
  EXPECT_EQ(specs[1].shortcut, "Cmd+P");
  EXPECT_TRUE(specs[1].acts);
  EXPECT_FALSE(specs[1].edits);
  // Being listed here is not enough: the id must also lead to the same function in the program's
  // registry.
  for (const auto& spec : specs) EXPECT_EQ(find_command(spec.id)->run, spec.run) << spec.id;
  // A session without a document: printing must be turned down as unavailable before any parameter
  // is looked at.
  Session empty(command_registry(), program_seams());
  EXPECT_EQ(empty.execute("file.print", Value::object()).error().text(), "command `file.print` is not available right now: no document open");
}

TEST_F(Printing, JobFromTheParameters) {
  const std::string title = "Spring $(list); 'catalogue'";
  using Args = std::vector<std::string>;
  // Builds the whole expected argument list: "lp", then the destination if there is one, then the
  // copies, title and options that every job carries. For printer "Office" it begins lp -d Office
  // -n 1 -t.
  const auto with = [&](Args head, const std::string& copies) {
    head.insert(head.end(), {"-n", copies, "-t", title, "-o", "collate=true", "-o", "print-scaling=auto-fit"});
    head.insert(head.begin(), "lp");
    return head;
  };
  // Each row gives the parameters, the argument list, the printer answered and the copies
  // answered. Integers are held within 1 to 999: 0 and -4 give 1, 1000 gives 999, and the largest
  // unsigned 64-bit number gives 999 rather than wrapping to something negative. Values of another
  // type, such as 2.0, "2" or a numeric printer, count as not given, while an empty printer name
  // is text and is passed on.
  const std::vector<std::tuple<Value, Args, Value, std::uint32_t>> cases{
      {Value::object(), with({}, "1"), nullptr, 1},
      {Value{{"printer", "Office"}}, with({"-d", "Office"}, "1"), "Office", 1},
      {Value{{"printer", ""}}, with({"-d", ""}, "1"), "", 1},
      {Value{{"printer", 7}}, with({}, "1"), nullptr, 1},
      {Value{{"copies", 0}}, with({}, "1"), nullptr, 1},
      {Value{{"copies", 3}}, with({}, "3"), nullptr, 3},
      {Value{{"copies", 999}}, with({}, "999"), nullptr, 999},
      {Value{{"copies", 1000}}, with({}, "999"), nullptr, 999},
      {Value::parse(R"({"copies": 18446744073709551615})"), with({}, "999"), nullptr, 999},
      {Value{{"copies", -4}}, with({}, "1"), nullptr, 1},
      {Value{{"copies", 2.0}}, with({}, "1"), nullptr, 1},
      {Value{{"copies", "2"}}, with({}, "1"), nullptr, 1},
  };
  for (const auto& [params, argv, printer, copies] : cases) {
    SCOPED_TRACE(params.dump());
    // The row is constant, so `dryRun` goes into a copy; with it the command is answered without a
    // job being submitted.
    Value p = params;
    p["dryRun"] = true;
    const auto r = stage.session.execute("file.print", p);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["command"].get<Args>(), argv);
    EXPECT_EQ((*r)["printer"], printer);
    EXPECT_EQ((*r)["copies"], copies);
  }
}

TEST_F(Printing, SubmitsExactlyTheExportedPdf) {
  Spooler spooler;
  const Value params{{"pages", "2-3"}, {"bleed", true}, {"printer", "Office"}, {"copies", 2}, {"path", "/nonexistent/x.pdf"}};
  const auto r = cmd::print::print_with(stage.session, params, spooler.submit());
  ASSERT_TRUE(r) << r.error().text();
  Value exported = params;
  // The comparison export takes every other parameter as it stands, so page range and bleed are
  // the same on both sides.
  exported.erase("path");
  const std::string pdf = stage.export_pdf(exported);
  ASSERT_EQ(spooler.jobs.size(), 1u);
  EXPECT_EQ(spooler.jobs[0].first, pdf);
  EXPECT_EQ((*r)["bytes"], pdf.size());
  // Counts the pages in the range, two for "2-3", and not the sheets, which two copies would
  // double.
  EXPECT_EQ((*r)["pages"], 2);
  EXPECT_EQ((*r)["warnings"], Value::array());
  const vt::print::Job& job = spooler.jobs[0].second;
  EXPECT_EQ(job.destination, "Office");
  EXPECT_EQ(job.copies, 2u);
  // Neither fitting nor collating was asked for in the parameters: both are set on every job.
  EXPECT_TRUE(job.fit_to_page);
  EXPECT_TRUE(job.collate);
  // A `path` given to the print command is ignored and no file is written there.
  EXPECT_FALSE(fs::exists("/nonexistent/x.pdf"));

  const auto all = cmd::print::print_with(stage.session, Value::object(), spooler.submit());
  ASSERT_TRUE(all);
  EXPECT_EQ((*all)["pages"], 5);
}

TEST_F(Printing, DryRunAnswersTheSameAndSubmitsNothing) {
  Spooler spooler;
  const auto real = cmd::print::print_with(stage.session, Value{{"copies", 4}}, spooler.submit());
  const auto dry = cmd::print::print_with(stage.session, Value{{"copies", 4}, {"dryRun", true}}, spooler.submit());
  ASSERT_TRUE(real && dry);
  // The entire answers are equal, byte count included, so a dry run must still produce the PDF and
  // stop only short of submitting it.
  EXPECT_EQ(*real, *dry);
  EXPECT_EQ(spooler.jobs.size(), 1u);
  // Only JSON true asks for a dry run.
  ASSERT_TRUE(cmd::print::print_with(stage.session, Value{{"dryRun", "yes"}}, spooler.submit()));
  EXPECT_EQ(spooler.jobs.size(), 2u);
}

TEST_F(Printing, RefusalsNameTheirCommand) {
  Spooler spooler;
  const auto bad = cmd::print::print_with(stage.session, Value{{"standard", "x3"}}, spooler.submit());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, EngineErrorKind::invalid_params);
  // The unknown standard is refused by the export step, and the error keeps that command's name.
  // Nothing has reached the spooler by then.
  EXPECT_NE(bad.error().text().find("`file.exportPdf`"), std::string::npos) << bad.error().text();
  EXPECT_TRUE(spooler.jobs.empty());

  spooler.failure = "the print job was refused";
  // The last argument of `print_with` supplies the list of printers. With one present, a refused
  // job is put down to the parameters and not to a machine without printers.
  const auto one_printer = [] { return std::vector<vt::print::Printer>{{.name = "Office", .description = {}, .is_default = false}}; };
  const auto refused = cmd::print::print_with(stage.session, Value::object(), spooler.submit(), one_printer);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "invalid parameters for `file.print`: the print job was refused");
}

// A machine without any printer is no fault of the parameters; a named printer that fails still
// is, since another name could succeed.
TEST_F(Printing, NoPrinterSetUpIsSaidSo) {
  Spooler spooler;
  spooler.failure = "lp: Error - No default destination";
  const auto none = [] { return std::vector<vt::print::Printer>{}; };
  const auto r = cmd::print::print_with(stage.session, Value::object(), spooler.submit(), none);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, EngineErrorKind::message);
  EXPECT_EQ(r.error().text(), "No printer is set up: lp: Error - No default destination");
  spooler.failure = "lp: The printer or class does not exist.";
  // The printer list is empty here as well; naming a printer is all that turns the error back into
  // one about the parameters.
  const auto named = cmd::print::print_with(stage.session, Value{{"printer", "Office"}}, spooler.submit(), none);
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().text(), "invalid parameters for `file.print`: lp: The printer or class does not exist.");
}

TEST_F(Printing, ThroughASubstituteLpOnThePath) {
  // mkdtemp replaces the six X in place, so the template must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/vt-print-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  {
    // The script writes each argument on a line of its own to `argv`, copies its input to `stdin`
    // and answers like a spooler. The stream is a temporary, so the file is closed when the
    // statement ends; a script still open for writing could fail to run.
    std::ofstream(dir / "lp") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << dir.string()
                              << "/argv'; done\ncat > '" << dir.string() << "/stdin'\necho 'request id is P-9 (0 file(s))'\n";
    ::chmod((dir / "lp").c_str(), 0755);
  }
  {
    // The substitute's directory comes first so that its `lp` is found before a real one; the
    // usual directories stay because the script itself needs `cat`.
    const Env path("PATH", dir.string() + ":/usr/bin:/bin");
    const auto r = stage.session.execute("file.print", Value{{"pages", "1"}, {"printer", "Office"}});
    ASSERT_TRUE(r) << r.error().text();
    std::string argv;
    for (const auto& a : (*r)["command"]) argv += a.get<std::string>() + "\n";
    std::ifstream recorded_argv(dir / "argv"), recorded_in(dir / "stdin", std::ios::binary);
    // "$@" leaves out the program's own name, so "lp" is put in front before comparing with the
    // answered command.
    EXPECT_EQ("lp\n" + std::string(std::istreambuf_iterator<char>(recorded_argv), {}), argv);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(recorded_in), {}), stage.export_pdf(Value{{"pages", "1"}}));
  }
  {
    // The directory named here is never created, so no `lp` can be found.
    const Env path("PATH", (dir / "none").string());
    // Without a spooler there is no printer either.
    EXPECT_EQ(stage.session.execute("file.print", Value::object()).error().text(),
              "No printer is set up: the print spooler is not available: No such file or directory");
    EXPECT_EQ(stage.session.execute("file.print", Value{{"printer", "Office"}}).error().text(),
              "invalid parameters for `file.print`: the print spooler is not available: No such file or directory");
    // Listing printers without a spooler is no error: it answers an empty list and no default.
    EXPECT_EQ(*stage.session.execute("file.printers", Value::object()), (Value{{"printers", Value::array()}, {"default", nullptr}}));
  }
  fs::remove_all(dir);
}

TEST(PrinterList, NamesInOrderAndTheFirstDefault) {
  using vt::print::Printer;
  EXPECT_EQ(cmd::print::printer_list({}), (Value{{"printers", Value::array()}, {"default", nullptr}}));
  // B and C are both marked as default and the first of them wins. Only names are answered, not
  // descriptions.
  EXPECT_EQ(cmd::print::printer_list({Printer{"A", "", false}, Printer{"B", "x", true}, Printer{"C", "", true}}),
            (Value{{"printers", {"A", "B", "C"}}, {"default", "B"}}));
}

}  // namespace
}  // namespace vt::engine::export_kit
