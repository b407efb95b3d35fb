// Compiling and running GREP searches on the engine's regular expressions over UTF-8 text.

#include "compose/grep.h"

#include <algorithm>
#include <ctime>
#include <memory>

#include <fmt/format.h>
#include <unicode/regex.h>
#include <unicode/utext.h>

#include "base/utf8.h"

namespace vt::compose::grep {

struct Compiled {
  std::string expression;
  std::unique_ptr<icu::RegexPattern> pattern;
};

GrepError err(std::string message) { return GrepError(std::move(message)); }

GrepError run_err(std::string_view engine_error) { return err(fmt::format("GREP search stopped: {}", engine_error)); }

std::int64_t search_budget(std::size_t text_bytes) noexcept {
  const auto bytes = static_cast<std::int64_t>(std::min<std::size_t>(text_bytes, std::size_t{1} << 40));
  return k_search_base_units + (bytes * k_search_steps_per_byte + 9'999) / 10'000;
}

std::chrono::nanoseconds search_deadline(std::size_t text_bytes) noexcept {
  const auto bytes = static_cast<std::int64_t>(std::min<std::size_t>(text_bytes, std::size_t{1} << 40));
  return k_search_deadline_base + k_search_deadline_per_byte * bytes;
}

namespace {

// The calling thread's processor time: a runaway pattern spends it, while a thread merely waiting
// for a core on a busy machine does not, so a sound search is never stopped for the machine's load.
std::chrono::nanoseconds cpu_now() noexcept {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

/// One search: its own matcher over the text, and the budget it spends.
class Search {
 public:
  Search(const icu::RegexPattern& pattern, std::string_view text, const SearchLimits& limits)
      : budget_(limits.step_units.value_or(search_budget(text.size()))),
        attempt_budget_(limits.attempt_units),
        deadline_(limits.deadline.value_or(search_deadline(text.size()))),
        start_(cpu_now()),
        wall_start_(std::chrono::steady_clock::now()) {
    UErrorCode status = U_ZERO_ERROR;
    // The engine reads an empty UTF-8 text through a chunk it never made; an empty UTF-16 text
    // has one, and the same offsets.
    static constexpr UChar k_empty[1] = {0};
    if (text.empty()) {
      utext_openUChars(&text_, k_empty, 0, &status);
    } else {
      utext_openUTF8(&text_, text.data(), static_cast<std::int64_t>(text.size()), &status);
    }
    matcher_.reset(pattern.matcher(status));
    if (U_FAILURE(status) || !matcher_) {
      failure_ = run_err(u_errorName(status));
      return;
    }
    matcher_->reset(&text_);
    // The engine's own time limit counts across all the finds of one matcher, with no way to tell
    // one attempt from the next; the step callback keeps both counts instead.
    matcher_->setStackLimit(k_stack_limit_bytes, status);
    matcher_->setMatchCallback(&Search::on_steps, this, status);
    matcher_->setFindProgressCallback(&Search::on_progress, this, status);
    if (U_FAILURE(status)) failure_ = run_err(u_errorName(status));
  }
  ~Search() { utext_close(&text_); }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  /// The next match (from `from` when given, else after the previous one); none at the end.
  std::expected<std::optional<Range>, GrepError> next(std::optional<std::size_t> from = std::nullopt) {
    if (failure_) return std::unexpected(*failure_);
    attempt_units_ = 0;
    UErrorCode status = U_ZERO_ERROR;
    const bool found = from ? matcher_->find(static_cast<std::int64_t>(*from), status) : matcher_->find(status);
    if (failure_) return std::unexpected(*failure_);
    if (U_FAILURE(status)) return std::unexpected(run_err(u_errorName(status)));
    if (!found) return std::nullopt;
    // A match found at once calls back nothing, though its look-ahead may have read the rest of
    // the text uncounted: the clock is read every few matches as well.
    if ((++matches_ & 15U) == 0 && out_of_time()) return std::unexpected(*failure_);
    return group(0);
  }

  /// Group `g` of the current match; none when it took no part.
  std::optional<Range> group(std::int32_t g) {
    UErrorCode status = U_ZERO_ERROR;
    const std::int64_t s = matcher_->start64(g, status);
    const std::int64_t e = matcher_->end64(g, status);
    if (U_FAILURE(status) || s < 0 || e < s) return std::nullopt;
    return Range{static_cast<std::size_t>(s), static_cast<std::size_t>(e)};
  }
  std::int32_t group_count() const { return matcher_->groupCount(); }

  SearchCost cost() const { return {units_, matches_}; }

 private:
  bool out_of_time() {
    // One thread spends no more processor time than the time that passed, which the cheap clock
    // reads without a system call; the thread's own clock is asked only once that much has passed.
    if (std::chrono::steady_clock::now() - wall_start_ < deadline_) return false;
    if (cpu_now() - start_ < deadline_) return false;
    failure_ = run_err(fmt::format("deadline of {} ms passed",
                                   std::chrono::duration_cast<std::chrono::milliseconds>(deadline_).count()));
    return true;
  }
  static UBool on_steps(const void* context, std::int32_t /*steps*/) {
    // Called once for each unit the engine counts, with or without a time limit set.
    auto* self = static_cast<Search*>(const_cast<void*>(context));
    if (++self->attempt_units_ > self->attempt_budget_) {
      self->failure_ = run_err(fmt::format("one match attempt took over {} step units", self->attempt_budget_));
      return false;
    }
    if (++self->units_ > self->budget_) {
      self->failure_ = run_err(fmt::format("budget of {} step units spent", self->budget_));
      return false;
    }
    return !self->out_of_time();
  }
  static UBool on_progress(const void* context, std::int64_t /*index*/) {
    // The engine moves to the next start position: a new match attempt.
    auto* self = static_cast<Search*>(const_cast<void*>(context));
    self->attempt_units_ = 0;
    // An attempt may run loops the engine does not count; the clock is read often enough to catch
    // that and rarely enough to cost nothing on quick scans.
    if ((++self->positions_ & 63U) != 0) return true;
    return !self->out_of_time();
  }

  std::int64_t budget_;
  std::int64_t attempt_budget_;
  std::chrono::nanoseconds deadline_;
  std::int64_t attempt_units_ = 0;
  std::chrono::nanoseconds start_;
  std::chrono::steady_clock::time_point wall_start_;
  UText text_ = UTEXT_INITIALIZER;
  std::unique_ptr<icu::RegexMatcher> matcher_;
  std::optional<GrepError> failure_;
  std::int64_t units_ = 0;
  std::uint64_t positions_ = 0;
  std::size_t matches_ = 0;
};

std::string expand(const std::vector<ReplacementPart>& parts, std::string_view text, Search& search) {
  std::string out;
  for (const ReplacementPart& part : parts) {
    if (!part.group) {
      out += part.text;
    } else if (*part.group <= static_cast<std::size_t>(search.group_count())) {
      if (auto r = search.group(static_cast<std::int32_t>(*part.group))) out.append(text.substr(r->start, r->end - r->start));
    }
  }
  return out;
}

std::string escape_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const bool word = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
    if (word) {
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      fmt::format_to(std::back_inserter(out), "\\x{{{:X}}}", u);
    } else {
      out += '\\';
      out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<ReplacementPart> replacement_parts(std::string_view replacement) {
  std::vector<ReplacementPart> out;
  const auto literal = [&](std::string_view piece) {
    if (out.empty() || out.back().group) out.push_back({});
    out.back().text.append(piece);
  };
  const auto group = [&](std::size_t g) { out.push_back({{}, g}); };
  std::size_t i = 0;
  while (i < replacement.size()) {
    const char c = replacement[i];
    if (c != '$' || i + 1 >= replacement.size()) {
      literal(replacement.substr(i, 1));
      ++i;
      continue;
    }
    const char n = replacement[i + 1];
    if (n == '$') {
      literal("$");
      i += 2;
    } else if (n == '{') {
      const std::size_t close = replacement.find('}', i + 2);
      std::size_t g = 0;
      bool digits = close != std::string_view::npos && close > i + 2 && close - i - 2 <= 9;
      for (std::size_t k = i + 2; digits && k < close; ++k) {
        digits = replacement[k] >= '0' && replacement[k] <= '9';
        g = g * 10 + static_cast<std::size_t>(replacement[k] - '0');
      }
      if (!digits) {
        literal("$");
        ++i;
        continue;
      }
      group(g);
      i = close + 1;
    } else if (n >= '0' && n <= '9') {
      std::size_t g = 0;
      std::size_t k = i + 1;
      for (; k < replacement.size() && k - i <= 9 && replacement[k] >= '0' && replacement[k] <= '9'; ++k) {
        g = g * 10 + static_cast<std::size_t>(replacement[k] - '0');
      }
      group(g);
      i = k;
    } else {
      literal("$");
      ++i;
    }
  }
  return out;
}

std::expected<Grep, GrepError> Grep::build(std::string_view engine_pattern, Options options) {
  // 1. Whole words: the pattern between word boundaries.
  const std::string p =
      options.whole_word ? fmt::format("\\b(?:{})\\b", engine_pattern) : std::string(engine_pattern);
  // 2. The options as an inline prefix, so the expression compiled can be read back.
  std::string_view prefix;
  if (options.ignore_case && options.multiline) {
    prefix = "(?im)";
  } else if (options.ignore_case) {
    prefix = "(?i)";
  } else if (options.multiline) {
    prefix = "(?m)";
  }
  auto compiled = std::make_shared<Compiled>();
  compiled->expression = std::string(prefix) + p;
  // 3. Unix lines: only a line feed ends a line for `^`, `$` and `.`, so a forced line break
  // (U+2028) stays inside its paragraph's line.
  UParseError where{};
  UErrorCode status = U_ZERO_ERROR;
  compiled->pattern.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(compiled->expression),
                                                     UREGEX_UNIX_LINES, where, status));
  if (U_FAILURE(status) || !compiled->pattern) {
    return std::unexpected(err(fmt::format("bad GREP: {} at offset {}", u_errorName(status), where.offset)));
  }
  return Grep(std::move(compiled));
}

std::expected<Grep, GrepError> Grep::create(std::string_view pattern, Options options) {
  auto translated = translate(pattern);
  if (!translated) return std::unexpected(std::move(translated.error()));
  return build(*translated, options);
}

std::expected<Grep, GrepError> Grep::literal(std::string_view text, Options options) {
  if (text.size() > k_max_pattern_bytes) {
    return std::unexpected(err(fmt::format("search text longer than {} bytes", k_max_pattern_bytes)));
  }
  return build(escape_literal(text), options);
}

const std::string& Grep::expression() const noexcept { return compiled_->expression; }

std::expected<std::optional<Range>, GrepError> Grep::find_at(std::string_view text, std::size_t pos,
                                                             const SearchLimits& limits) const {
  // The engine would move a position inside a character to its start; such a position finds nothing.
  if (pos > text.size() || !base::utf8::is_boundary(text, pos)) return std::nullopt;
  Search search(*compiled_->pattern, text, limits);
  return search.next(pos);
}

namespace {

std::expected<std::vector<Range>, GrepError> collect(const icu::RegexPattern& pattern, std::string_view text,
                                                     std::size_t limit, bool nonempty, const SearchLimits& limits,
                                                     SearchCost* cost) {
  std::vector<Range> out;
  Search search(pattern, text, limits);
  std::expected<std::vector<Range>, GrepError> result;
  while (out.size() < limit) {
    auto m = search.next();
    if (!m) {
      result = std::unexpected(std::move(m.error()));
      break;
    }
    if (!*m) break;
    if (nonempty && (*m)->start == (*m)->end) continue;
    out.push_back(**m);
  }
  if (cost != nullptr) *cost = search.cost();
  if (!result) return result;
  return out;
}

}  // namespace

std::expected<std::vector<Range>, GrepError> Grep::find_all(std::string_view text, std::size_t limit,
                                                            const SearchLimits& limits, SearchCost* cost) const {
  return collect(*compiled_->pattern, text, limit, false, limits, cost);
}

std::expected<std::vector<Range>, GrepError> Grep::find_nonempty(std::string_view text, std::size_t limit,
                                                                 const SearchLimits& limits, SearchCost* cost) const {
  return collect(*compiled_->pattern, text, limit, true, limits, cost);
}

std::expected<std::vector<Replacement>, GrepError> Grep::replacements(std::string_view text,
                                                                      std::string_view replacement,
                                                                      bool first_only) const {
  std::vector<Replacement> out;
  const std::vector<ReplacementPart> parts = replacement_parts(replacement);
  Search search(*compiled_->pattern, text, {});
  for (;;) {
    auto m = search.next();
    if (!m) return std::unexpected(std::move(m.error()));
    if (!*m) break;
    out.push_back({**m, expand(parts, text, search)});
    if (first_only) break;
  }
  return out;
}

std::expected<std::vector<GroupMatch>, GrepError> Grep::group_matches(std::string_view text, bool first_only) const {
  std::vector<GroupMatch> out;
  Search search(*compiled_->pattern, text, {});
  for (;;) {
    auto m = search.next();
    if (!m) return std::unexpected(std::move(m.error()));
    if (!*m) break;
    GroupMatch match;
    match.groups.reserve(static_cast<std::size_t>(search.group_count()) + 1);
    for (std::int32_t g = 0; g <= search.group_count(); ++g) match.groups.push_back(search.group(g));
    out.push_back(std::move(match));
    if (first_only) break;
  }
  return out;
}

}  // namespace vt::compose::grep
