// "variables.convertAllToText" of a running header as the book grows: 250, 500 and 1,000 pages,
// each with a heading of its own and a story holding 10 instances of the header (10,000 instances
// at 1,000 pages). Each doubling should cost at most 2.1 times as much; the counter "page_values"
// is the number of pages whose values were computed, which must equal "pages".

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "doc/text_variable.h"
#include "engine/cmd/variables/variables.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

// Sets both the number of lines in each page's story and, through the "instances" counter, the
// number of header instances reported.
constexpr std::size_t k_per_page = 10;

// Builds the whole document before any timing starts. The session takes the finished document by
// move, so the set-up edits never pass through its commands.
struct Book {
  Session session{command_registry(), program_seams()};
  std::size_t index = 0;

  explicit Book(std::size_t pages) {
    doc::NewDocument spec;
    spec.pages = pages;
    spec.facing_pages = false;
    doc::Document d = doc::make_document(spec);
    doc::ParagraphStyle head;
    head.name = "Head";
    d.styles_mut().paragraph.push_back(head);
    // The list is shared, so it is copied out, extended and put back as a new one. The new
    // variable's position is the old length, which is why `index` is read before the push.
    doc::TextVariableList vars = *d.text_variables;
    index = vars.size();
    vars.push_back(doc::TextVariable::make("Header", doc::var_kind::RunningHeader{"Head", doc::Use::first_on_page, false}));
    d.text_variables = base::Shared<doc::TextVariableList>(std::move(vars));
    std::string mark;
    base::utf8::encode(*doc::vars::var_char(index), mark);
    std::string body;
    // Every line ends with a newline, and dropping the last one leaves ten lines without an empty
    // eleventh.
    for (std::size_t k = 0; k < k_per_page; ++k) body += "Body text beside the header " + mark + "\n";
    body.pop_back();
    for (std::size_t page = 0; page < pages; ++page) {
      const auto heading = d.add_text_frame(doc::SpreadRef::doc_spread(page), {36, 36}, {576, 80}, d.default_layer(),
                                            "Chapter " + std::to_string(page), {});
      const auto made = d.add_text_frame(doc::SpreadRef::doc_spread(page), {36, 100}, {576, 756}, d.default_layer(), "", {});
      if (!heading || !made) throw std::logic_error("frame");
      doc::Story& h = *d.story_mut(heading->second);
      // The heading's only paragraph gets the style "Head" that the running header looks for, so
      // each page has its own value to find.
      doc::ParaFormat f = h.para_format(0);
      f.style = "Head";
      h.set_para_format(0, f);
      doc::Story& s = *d.story_mut(made->second);
      s.insert_raw(0, doc::MarkedText{body});
    }
    session.add_document(DocState(std::move(d)));
  }
};

void BM_ConvertAllToText(benchmark::State& state) {
  const auto pages = static_cast<std::size_t>(state.range(0));
  Book b(pages);
  // Filled by one untimed planning call, so "page_values" describes a single pass however many
  // iterations run.
  std::size_t computed = 0;
  (void)cmd::variables::plans(b.session, b.index, &computed);
  const base::json::Value params = base::json::Value::object({{"name", "Header"}});
  // The undo brings the variables back with the clock stopped. Without it, each later iteration
  // would start from text already converted.
  for (auto _ : state) {
    auto r = b.session.execute("variables.convertAllToText", params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    state.PauseTiming();
    (void)b.session.execute("edit.undo", base::json::Value::object());
    state.ResumeTiming();
  }
  state.counters["pages"] = double(pages);
  state.counters["page_values"] = double(computed);
  state.counters["instances"] = double(pages * k_per_page);
}
BENCHMARK(BM_ConvertAllToText)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
