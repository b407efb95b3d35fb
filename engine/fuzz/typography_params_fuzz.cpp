// The East Asian and OpenType commands on arbitrary parameters, as automation sends them: the first
// byte picks the command, the rest is its JSON. No command fails with an internal error; what one
// accepts leaves every number it wrote finite and within its attribute's range, every feature tag
// of the text 1 to 4 ASCII letters or digits (or one off entry, "-" and such a tag), and a document
// that passes the check and reads back from its stored form as the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/new_document.h"
#include "engine/cmd/text/opentype.h"
#include "engine/families.h"
#include "engine/fuzz/fuzz_input.h"
#include "engine/session.h"

namespace {

namespace engine = vt::engine;
namespace doc = vt::doc;

// The first input byte modulo 10 picks the entry, so reordering the names changes what an existing
// input runs. Bits 0x10 and 0x20 of that byte also shape the selection: 0x35 is 53, so it runs
// entry 3, "type.warichu", on an empty selection at offset 3.
constexpr std::string_view k_commands[] = {
    "type.ruby",  "type.kenten",         "type.shatai",       "type.warichu",  "type.tateChuYoko",
    "type.autoTateChuYoko", "type.gridSettings", "type.openType", "type.feature", "type.openTypeFeatures"};

// One session and one text frame serve all inputs; `original` is the document each run starts from
// and a refused command must leave in place.
struct Stage {
  engine::Session session{engine::command_registry()};
  doc::StoryId story;
  vt::base::Shared<doc::Document> original;
  std::size_t len = 0;
  Stage() {
    doc::Document d = doc::make_document(doc::NewDocument{});
    const std::string text = "日本語の文字12\nabc";
    story = d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {200, 200}, d.default_layer(), text, {})->second;
    // Counted in bytes: six characters of three UTF-8 bytes, "12", the newline and "abc" make 24.
    len = text.size();
    session.add_document(engine::DocState(std::move(d)));
    // The session outlives each input and an undo step holds a whole document; at the default
    // limit up to 1000 would pile up.
    session.active()->history.limit = 1;
    // Taken from the session after the move, so that the identity test below compares the very
    // same object.
    original = session.active()->doc;
  }
};

// A null pointer passes; otherwise both bounds are inclusive, and NaN or an infinity fails.
bool within(const double* v, double low, double high) { return !v || (std::isfinite(*v) && *v >= low && *v <= high); }
bool within(const std::optional<double>* v, double low, double high) { return !v || !*v || within(&**v, low, high); }
bool within(const std::optional<float>* v, double low, double high) {
  return !v || !*v || (std::isfinite(**v) && **v >= low && **v <= high);
}
bool within(const std::uint32_t* v, std::uint32_t high) { return !v || *v <= high; }

// Covers the whole story, not just the selection, so a value written outside the selected text is
// tested too.
void check_runs(const doc::Story& story) {
  for (const doc::CharRun& run : story.runs()) {
    const doc::CharAttrs& a = run.format.over;
    VT_CHECK(within(a.ruby_x_offset(), -1000, 1000) && within(a.ruby_y_offset(), -1000, 1000), "ruby offsets");
    VT_CHECK(within(a.ruby_font_size(), 0.1, 1296) && within(a.kenten_size(), 0.1, 1296), "ruby and kenten sizes");
    VT_CHECK(within(a.ruby_x_scale(), 0.01, 10) && within(a.ruby_y_scale(), 0.01, 10), "ruby scales");
    VT_CHECK(within(a.kenten_x_scale(), 0.01, 10) && within(a.kenten_y_scale(), 0.01, 10), "kenten scales");
    VT_CHECK(within(a.ruby_scaling_min(), 0.1, 1) && within(a.ruby_stroke_weight(), 0, 800), "ruby scaling, weight");
    VT_CHECK(within(a.ruby_fill_tint(), 0, 1) && within(a.ruby_stroke_tint(), 0, 1), "ruby tints");
    VT_CHECK(within(a.kenten_fill_tint(), 0, 1) && within(a.kenten_stroke_tint(), 0, 1), "kenten tints");
    VT_CHECK(within(a.kenten_distance(), -1296, 1296) && within(a.kenten_stroke_weight(), 0, 1000), "kenten lengths");
    VT_CHECK(within(a.ruby_auto_tcy_digits(), 9), "ruby digits");
    VT_CHECK(within(a.shatai_magnification(), 0, 90), "shatai magnification");
    // Half-open, unlike `within`: 0 passes and 180 does not.
    VT_CHECK(!a.shatai_angle() || (*a.shatai_angle() >= 0 && *a.shatai_angle() < 180), "shatai angle");
    // The count overload has no lower bound, so the minimum is tested apart: 1 fails, 2 and 16
    // pass.
    VT_CHECK(within(a.warichu_lines(), 16) && (!a.warichu_lines() || *a.warichu_lines() >= 2), "warichu lines");
    VT_CHECK(within(a.warichu_size(), 1, 1000) && within(a.warichu_line_spacing(), -10000, 10000), "warichu sizes");
    VT_CHECK(within(a.warichu_chars_before_break(), 100) && within(a.warichu_chars_after_break(), 100), "warichu chars");
    if (const auto* features = a.otf_features())
      for (const std::string& f : *features) {
        // One leading dash is cut off: "-liga" is tested as "liga", while "--liga" still reaches
        // the test as "-liga".
        const std::string_view tag = f.starts_with('-') ? std::string_view(f).substr(1) : std::string_view(f);
        VT_CHECK(vt::engine::cmd::text::is_feature_tag(tag), "a feature tag the shaper reads whole");
      }
  }
  for (std::size_t i = 0; i < story.para_count(); ++i) {
    const doc::ParaAttrs& p = story.para_format(i).para;
    VT_CHECK(within(p.auto_tcy(), 10) && within(p.grid_gyoudori(), 100), "paragraph counts");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vt::engine::fuzz::run_input([&] {
    // Without a first byte there is no command to pick, and `size - 1` below would wrap around.
    if (size == 0) return;
    auto params = vt::base::json::parse(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (!params) return;
    static Stage stage;
    engine::DocState& state = *stage.session.active();
    // The input before may have changed the document in this same session, so the first one is put
    // back.
    state.doc = stage.original;
    // Offset 3 falls just past the first character, three bytes long in UTF-8; 1 or 2 would split
    // it.
    const std::size_t anchor = data[0] & 0x10 ? 3 : 0;
    state.selection = doc::Selection::of_text(doc::TextSel{stage.story, anchor, data[0] & 0x20 ? anchor : stage.len, {}, {}});
    const auto ran = stage.session.execute(k_commands[data[0] % std::size(k_commands)], *params);
    VT_CHECK(ran || ran.error().kind != engine::EngineErrorKind::internal, "no internal error");
    if (!ran) {
      // Tests identity, not equal content: a refusal that swapped in an equal copy would fail
      // here.
      VT_CHECK(state.doc.same_object(stage.original), "a refusal changes nothing");
      return;
    }
    const doc::Document& d = *state.doc;
    check_runs(*d.story(stage.story));
    VT_CHECK(d.check().has_value(), "the document passes the check");
    const auto text = doc::write_document(d, vt::base::json::Style::compact);
    VT_CHECK(text.has_value(), "the document is written");
    const auto again = doc::read_document_text(*text);
    VT_CHECK(again.has_value() && doc::document_value(*again) == doc::document_value(d), "it reads back the same");
  });
  return 0;
}
