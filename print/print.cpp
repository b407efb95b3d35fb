/*
 * Builds the argument list for `lp` from a `Job` and reads printers out of what `lpstat` prints.
 * `printers` fetches the long listing, then the name listing, and `printers_parsed` merges them;
 * the parsers work on plain text and need no spooler. `submit` runs `lp` with the PDF as its input
 * and turns each kind of failure into a message. Tool output is made valid UTF-8 before it is
 * trimmed or split, because the trimming decodes whole characters.
 */
#include "print/print.h"

#include <array>

#include <fmt/format.h>

#include "base/utf8.h"
#include "print/process.h"

namespace vt::print {
namespace {

namespace utf8 = base::utf8;

// Unicode's White_Space characters, so a no-break space (U+00A0) or an ideographic space (U+3000)
// also ends a printer name or indents a line.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

std::string_view trim_start(std::string_view s) {
  while (!s.empty()) {
    const auto d = utf8::decode(s, 0);
    if (!is_space(d.code_point)) break;
    s.remove_prefix(d.length);
  }
  return s;
}

std::string_view trim_end(std::string_view s) {
  while (!s.empty()) {
    // Steps back a whole character: the last byte of a multi-byte space can't be recognised alone.
    const std::size_t start = utf8::prev_boundary(s, s.size());
    if (!is_space(utf8::decode(s, start).code_point)) break;
    s = s.substr(0, start);
  }
  return s;
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

/// Lines split at line feeds, a carriage return before one dropped, a last unterminated line kept.
template <typename F>
void each_line(std::string_view text, F&& f) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Only a carriage return followed by a line feed goes; one ending an unterminated last line
    // stays.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    f(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Counts characters, not bytes, so a cut never splits one: 256 two-byte characters keep 512 bytes.
std::string first_chars(std::string_view s, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < s.size(); ++n) at = utf8::next_boundary(s, at);
  return std::string(s.substr(0, at));
}

// None only when the tool couldn't be run. The exit status isn't looked at, so a listing printed
// before a failing exit is still used.
std::optional<std::string> listing(std::vector<std::string> args) {
  auto ran = process::run(lpstat_with(std::move(args)), std::nullopt);
  if (!ran) return std::nullopt;
  return utf8::sanitize(ran->out);
}

}  // namespace

Job Job::defaults() {
  return Job{.title = "Plait", .options = {}, .destination = std::nullopt, .copies = 1, .collate = true,
             .fit_to_page = false, .monochrome = false, .sides = std::nullopt};
}

// The C locale matters to the parsers, which match English words such as "printer " and
// "Description:" that a translated listing would lack.
Command lpstat_with(std::vector<std::string> args) {
  return Command{.program = "lpstat", .args = std::move(args),
                 .env = {{"LC_ALL", "C"}, {"LANG", "C"}, {"SOFTWARE", "Plait"}}};
}

std::optional<std::string> default_destination(std::string_view long_listing) {
  constexpr std::string_view prefix = "system default destination:";
  std::optional<std::string> found;
  each_line(long_listing, [&](std::string_view line) {
    // The first matching line wins even if nothing follows the prefix; the empty string it then
    // gives marks no printer, since names are never empty.
    if (!found && line.starts_with(prefix)) found = std::string(trim(line.substr(prefix.size())));
  });
  return found;
}

std::vector<Printer> parse_lpstat(std::string_view long_listing) {
  const std::optional<std::string> default_name = default_destination(long_listing);
  std::vector<Printer> out;
  // Set once the current printer has its description, so later ones are ignored; each new printer
  // clears it.
  bool description_taken = false;
  each_line(long_listing, [&](std::string_view line) {
    if (line.starts_with("printer ")) {
      std::string_view rest = trim_start(line.substr(8));
      std::size_t end = 0;
      while (end < rest.size() && !is_space(utf8::decode(rest, end).code_point)) end = utf8::next_boundary(rest, end);
      // A "printer " line with no name adds nothing and falls through to the indent test, which
      // drops it because it starts with a letter.
      if (end > 0) {
        std::string name(rest.substr(0, end));
        // Compared before the next line moves the name away.
        const bool is_default = default_name && *default_name == name;
        out.push_back(Printer{.name = std::move(name), .description = {}, .is_default = is_default});
        description_taken = false;
        return;
      }
    }
    // Details count only on indented lines. The empty test comes first, as there is no character
    // to decode in an empty line.
    if (line.empty() || !is_space(utf8::decode(line, 0).code_point) || description_taken) return;
    const std::string_view rest = trim_start(line);
    constexpr std::string_view key = "Description:";
    if (rest.starts_with(key) && !out.empty()) {
      // Trimmed before the cut, so padding doesn't use up the limit. The `out.empty()` test above
      // keeps a description before the first printer from reaching `back()`.
      out.back().description = first_chars(trim(rest.substr(key.size())), k_max_description);
      description_taken = true;
    }
  });
  return out;
}

std::vector<Printer> printers_parsed(std::string_view long_listing, std::optional<std::string_view> names) {
  std::vector<Printer> out = parse_lpstat(long_listing);
  if (!names) return out;
  // Looked up again because the default may be a destination that only the name listing has.
  const std::optional<std::string> default_name = default_destination(long_listing);
  each_line(*names, [&](std::string_view line) {
    const std::string_view name = trim(line);
    if (name.empty()) return;
    // Searches the names appended so far too, so a name repeated in the listing is added once.
    for (const Printer& p : out)
      if (p.name == name) return;
    out.push_back(Printer{.name = std::string(name), .description = {}, .is_default = default_name && *default_name == name});
  });
  return out;
}

std::vector<Printer> printers() {
  const std::optional<std::string> long_listing = listing({"-l", "-p", "-d"});
  if (!long_listing) return {};
  const std::optional<std::string> names = listing({"-e"});
  return printers_parsed(*long_listing, names ? std::optional<std::string_view>(*names) : std::nullopt);
}

bool option_allowed(std::string_view name, std::string_view value) {
  constexpr std::array<std::string_view, 6> owned{"PageSize", "PageRegion", "Duplex", "Collate", "ImageableArea",
                                                  "PaperDimension"};
  const auto clean = [](std::string_view s) {
    if (s.empty() || s.size() > k_max_option_bytes) return false;
    // Bytes of 0x80 and up fail whether `char` is signed (below '!') or unsigned (above '~'). '='
    // is refused because `lp_args` joins name and value with it.
    for (const char c : s)
      if (c < '!' || c > '~' || c == '"' || c == '/' || c == ':' || c == '=') return false;
    return true;
  };
  if (!clean(name) || !clean(value)) return false;
  // The comparison is case-sensitive: "Duplex" is refused, "duplex" passes.
  for (const std::string_view o : owned)
    if (name == o) return false;
  return true;
}

// Each value is an element of its own, so a title with spaces or quotes needs no escaping. No file
// is named, which makes `lp` read its standard input.
std::vector<std::string> lp_args(const Job& job) {
  std::vector<std::string> args;
  if (job.destination) args.insert(args.end(), {"-d", *job.destination});
  // 0 is sent as 1 and 5000 as 999.
  const std::uint32_t copies = job.copies < k_min_copies ? k_min_copies : job.copies > k_max_copies ? k_max_copies : job.copies;
  args.insert(args.end(), {"-n", std::to_string(copies)});
  args.insert(args.end(), {"-t", job.title});
  args.insert(args.end(), {"-o", job.collate ? "collate=true" : "collate=false"});
  if (job.sides) {
    // Indexed by the value of `Sides`, so the order here must follow the enumerators.
    constexpr std::array<const char*, 3> sides{"sides=one-sided", "sides=two-sided-long-edge",
                                               "sides=two-sided-short-edge"};
    args.insert(args.end(), {"-o", sides[static_cast<std::size_t>(*job.sides)]});
  }
  if (job.monochrome) args.insert(args.end(), {"-o", "print-color-mode=monochrome"});
  args.insert(args.end(), {"-o", job.fit_to_page ? "print-scaling=auto-fit" : "fit-to-page=false"});
  for (const auto& [name, value] : job.options)
    if (option_allowed(name, value)) args.insert(args.end(), {"-o", name + "=" + value});
  return args;
}

std::vector<std::string> command_preview(const Job& job) {
  std::vector<std::string> out{"lp"};
  std::vector<std::string> args = lp_args(job);
  out.insert(out.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
  return out;
}

std::string job_message(std::string_view output) {
  const std::string text = utf8::sanitize(output);
  // Trimming first exposes the suffix behind a final newline; the second trim removes the space
  // that stood before it.
  std::string_view t = trim(text);
  constexpr std::string_view none_sent = "(0 file(s))";
  if (t.ends_with(none_sent)) t = trim_end(t.substr(0, t.size() - none_sent.size()));
  return std::string(t);
}

std::expected<std::string, Error> submit(std::span<const std::uint8_t> pdf, const Job& job) {
  auto ran = process::run(Command{.program = "lp", .args = lp_args(job), .env = {}}, pdf);
  if (!ran) {
    if (ran.error().stage == process::Failure::Stage::thread)
      return std::unexpected(Error{"the print job could not be sent to the spooler: " + ran.error().reason});
    return std::unexpected(Error{"the print spooler is not available: " + ran.error().reason});
  }
  // Tested before the status, so a run that hit the limit is reported as that, whatever status it
  // ended with.
  if (ran->timed_out)
    return std::unexpected(Error{fmt::format("the print spooler didn't finish within {} seconds",
                                             process::k_tool_limit.count())});
  if (ran->status != 0) {
    const std::string err = utf8::sanitize(ran->err);
    const std::string_view reason = trim(err);
    return std::unexpected(Error{reason.empty() ? std::string("the print job was refused") : std::string(reason)});
  }
  // Comes after the status test: a tool that refuses the job may also stop reading, and its own
  // message tells more than a broken pipe. With status 0, unsent input still means the job failed.
  if (ran->input_error) return std::unexpected(Error{"the print job could not be sent to the spooler: " + *ran->input_error});
  return job_message(ran->out);
}

}  // namespace vt::print
