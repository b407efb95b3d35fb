// Interactive and media objects on kit documents: form fields with their states, attributes and
// bounds, export options, EPS text records, timing lists, animation settings, motion presets,
// videos and sounds, and behaviours; hostile counts in each record.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/tests/alloc_counts.h"
#include "indd/animation.h"
#include "indd/behaviours.h"
#include "indd/convert.h"
#include "indd/document.h"
#include "indd/eps_text.h"
#include "indd/media.h"
#include "indd/reader.h"
#include "indd/tests/kit/interactive.h"
#include "indd/tests/kit/settings.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
using namespace model::item;
using tests::cat;
using tests::doc;
using tests::f64s;
using tests::ob;
using tests::u16s;
using tests::words;
namespace animation = model::animation;
namespace behavior = model::behavior;
namespace attrs = model::attrs;

constexpr Order k_orders[] = {Order::little, Order::big};

::testing::AssertionResult has(const std::vector<std::string>& w, std::string_view text) {
  // Compares whole messages; a prefix is not enough. Warnings whose end depends on an offset are
  // checked with `starts_with` in the tests.
  if (std::find(w.begin(), w.end(), text) != w.end()) return ::testing::AssertionSuccess();
  auto out = ::testing::AssertionFailure() << "no warning \"" << text << "\" among:";
  for (const std::string& s : w) out << "\n  " << s;
  return out;
}

// A closed rectangle path (chunk 0x162B) of corners without handles.
kit::Chunk box(double x0, double y0, double x1, double y1, Order o = Order::little) {
  // Two words, four points of 20 bytes and a 16-bit zero make 8 + 80 + 2 = 90 bytes. The corners
  // run round the rectangle from (x0, y0), and each point has its own leading word before its
  // coordinates.
  Bytes b = words({1, 4}, o);
  for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
    kit::append32(b, 2, o);
    kit::append_f64(b, x, o);
    kit::append_f64(b, y, o);
  }
  kit::append16(b, 0, o);
  return {0x162B, b};
}

kit::Chunk kids(std::vector<std::uint32_t> uids, Order o = Order::little) {
  // The child list begins after eight zero bytes. The order of the uids is kept as the order of
  // the children, which the poster test relies on.
  Bytes b(8, 0);
  const Bytes list = kit::u32_list(uids, o);
  b.insert(b.end(), list.begin(), list.end());
  return {0x15B, b};
}

// The inner tag states the type of the stored value, here a string, and in the helpers below a
// 32-bit integer, a double and a 16-bit integer. It is independent of the attribute code, so a
// test can store a known attribute with a type its reader does not accept.
kit::AttrRecord text_attr(std::uint32_t code, std::u16string_view text, Order o = Order::little) {
  return {code, {{6914, kit::flagged(text, 0, o)}}};
}
kit::AttrRecord i32_attr(std::uint32_t code, std::uint32_t v, Order o = Order::little) { return {code, {{28263, words({v}, o)}}}; }
kit::AttrRecord f64_attr(std::uint32_t code, double v, Order o = Order::little) { return {code, {{28264, f64s({v}, o)}}}; }
kit::AttrRecord u16_attr(std::uint32_t code, std::uint16_t v, Order o = Order::little) { return {code, {{28261, u16s({v}, o)}}}; }

// Returns a reference into the item and throws if the item is not a form. From a temporary item,
// the form has to be copied, as `const Form text = ...` does below; a reference kept past that
// statement would dangle.
const Form& form_of(const PageItem& it) { return std::get<Form>(it.kind); }

TEST(Forms, StatesTheirListsAndGroupNames) {
  for (const Order o : k_orders) {
    SCOPED_TRACE(o == Order::big ? "big-endian" : "little-endian");
    // A state entry is its code, its enabled flag and the key of its items. The leading 3 is the
    // code of the active state, not a position, so it matches the first entry. The lists are
    // looked up by key: the two lists under 7 are joined in file order, although the list for key
    // 8 stands between them.
    const kit::Chunk states{0x14521, kit::form_states(3, {{3, 1, 7}, {4, 0, 8}}, o)};
    const kit::Chunk lists{0x14526, kit::state_lists({{7, {20}}, {8, {21}}, {7, {22}}}, o)};
    auto f = doc({// A check box: two states, the first active; key 7 names two lists, first list first.
                  ob(10, 0x1450D, {states, lists}), ob(20, 0x6201, {box(0, 0, 10, 10, o)}), ob(21, 0x401, {kids({23}, o)}),
                  ob(22, 0x6201, {box(5, 5, 30, 8, o)}), ob(23, 0x6201, {box(-4, 2, 1, 3, o)}),
                  // A button whose unnamed groups make up states 1 and 5; a multi-state object's stays unnamed.
                  ob(11, 0x1450C, {{0x14521, kit::form_states(1, {{1, 1, 1}, {5, 1, 2}}, o)},
                                   {0x14526, kit::state_lists({{1, {30}}, {2, {31}}}, o)}}),
                  ob(30, 0x401), ob(31, 0x401),
                  ob(12, 0x145D8, {{0x14521, kit::form_states(0, {{1, 1, 1}}, o)}, {0x14526, kit::state_lists({{1, {32}}}, o)}}),
                  ob(32, 0x401),
                  // A button without a state chunk has no states; one whose states show no paths no bounds.
                  ob(13, 0x1450C), ob(14, 0x1450E, {{0x14521, kit::form_states(0, {{0, 1, 1}}, o)}})},
                 o);
    Reader r(*f->db);
    // The second argument is the layer the form is read with, and it has to reach the items inside
    // the states, not just the form.
    auto cb = r.page_item(10, 5);
    ASSERT_TRUE(cb);
    const Form& c = form_of(*cb);
    ASSERT_EQ(c.states.size(), 2u);
    EXPECT_TRUE(c.states[0].active);
    EXPECT_FALSE(c.states[1].active);
    EXPECT_EQ(c.states[0].state, 3u);
    EXPECT_TRUE(c.states[0].enabled);
    EXPECT_FALSE(c.states[1].enabled);
    ASSERT_EQ(c.states[0].items.size(), 2u);
    EXPECT_EQ(c.states[0].items[0].uid, 20u);
    EXPECT_EQ(c.states[0].items[1].uid, 22u);
    EXPECT_EQ(c.states[0].items[0].layer, 5u) << "state items take the form's layer";
    ASSERT_EQ(c.states[1].items.size(), 1u);
    EXPECT_EQ(c.states[1].items[0].uid, 21u);
    // Group 21 has no name of its own and gets one from the kind of field and the state's code,
    // here 4 on a check box.
    EXPECT_EQ(c.states[1].items[0].props.name, (ItemName{"$$$/StateType/NormalOff", true}));
    // The union over all states, the group's child included.
    EXPECT_EQ(c.bounds, (Bounds{-4, 0, 30, 10}));

    auto button = r.page_item(11, std::nullopt);
    ASSERT_TRUE(button);
    const Form& b = form_of(*button);
    ASSERT_EQ(b.states.size(), 2u);
    ASSERT_EQ(b.states[0].items.size(), 1u);
    EXPECT_EQ(b.states[0].items[0].props.name, (ItemName{"$$$/StateType/Over", true}));
    ASSERT_EQ(b.states[1].items.size(), 1u);
    EXPECT_EQ(b.states[1].items[0].props.name, std::nullopt) << "type 5 has no group name";
    EXPECT_EQ(b.bounds, std::nullopt) << "no state shows an item with paths";
    auto mso = r.page_item(12, std::nullopt);
    ASSERT_TRUE(mso);
    // Multi-state objects take no group names, even for code 1, which names the group on a button.
    EXPECT_EQ(form_of(*mso).states.at(0).items.at(0).props.name, std::nullopt);
    EXPECT_TRUE(form_of(*r.page_item(13, std::nullopt)).states.empty());
    auto radio = r.page_item(14, std::nullopt);
    ASSERT_TRUE(radio);
    ASSERT_EQ(form_of(*radio).states.size(), 1u);
    // An unmatched key is no error: the state is kept with an empty item list and without a
    // warning.
    EXPECT_TRUE(form_of(*radio).states[0].items.empty()) << "no list has the state's key";
    // The streamed message is evaluated only if the check fails, so `front()` is not called on an
    // empty list.
    EXPECT_TRUE(r.warnings().empty()) << r.warnings().front();
  }
}

TEST(Forms, AStateRepeatingAKeyCostsNoSecondDecode) {
  // Many states naming one key: the items are read for the first, the others are passed over
  // with a warning each instead of a refused decode per item.
  std::vector<kit::FormStateEntry> many(50, kit::FormStateEntry{0, 1, 9});
  auto f = doc({ob(10, 0x1450C, {{0x14521, kit::form_states(0, many, Order::little)},
                                 {0x14526, kit::state_lists({{9, {20, 21}}}, Order::little)}}),
                ob(20, 0x6201), ob(21, 0x6201)});
  Reader r(*f->db);
  auto it = r.page_item(10, std::nullopt);
  ASSERT_TRUE(it);
  const Form& b = form_of(*it);
  ASSERT_EQ(b.states.size(), 50u);
  EXPECT_EQ(b.states[0].items.size(), 2u);
  EXPECT_TRUE(b.states[49].items.empty());
  // The number in the message is the position counted from 0, so state 1 is the first repetition.
  EXPECT_TRUE(has(r.warnings(), "form field 10: state 1 names the items of an earlier state; left out"));
  // The per-item message must be absent. If it appeared, the items of a repeating state would have
  // been looked up again, and the cost would grow with states times items.
  EXPECT_FALSE(has(r.warnings(), "item 20 is listed more than once; left out"));
}

TEST(Forms, AttributesByKindAndValueType) {
  const Order o = Order::little;
  auto list = [&](std::vector<kit::AttrRecord> records) { return kit::Chunk{0x6E03, kit::attr_list(records, o)}; };
  // One set of attributes goes to three kinds of field, so the differences below come from the
  // kind alone. The flags are stored partly as 32-bit and partly as 16-bit values, and any value
  // but 0 means true: 2 sets `required`, 0 clears `scrollable`.
  const std::vector<kit::AttrRecord> all = {
      text_attr(0x14534, u"Field"), text_attr(0x14535, u"About"), text_attr(0x14550, u"Yes"),
      text_attr(0x1455F, u"Minion"), text_attr(0x14542, u"Bold"), f64_attr(0x14540, 11.5),
      i32_attr(0x1453D, 2), u16_attr(0x14552, 1), i32_attr(0x14553, 0)};
  auto f = doc({ob(10, 0x1450F, {list(all)}), ob(11, 0x1450E, {list(all)}), ob(12, 0x14511, {list(all)}),
                // Wrong variants: a required flag as F64, a name as I32, a size as a string.
                ob(13, 0x1450F, {list({f64_attr(0x1453D, 1), i32_attr(0x14534, 3), text_attr(0x14540, u"12")})}),
                // A style without a family; a size stored as U16.
                ob(14, 0x1450F, {list({text_attr(0x14542, u"Bold"), u16_attr(0x14540, 9)})}),
                // A text box's bounds come from its children.
                ob(15, 0x1450F, {kids({16}), box(1, 2, 3, 4)}), ob(16, 0x6201, {box(10, 20, 30, 40)}),
                // A button's children do not count for its bounds.
                ob(17, 0x1450C, {kids({18})}), ob(18, 0x6201, {box(10, 20, 30, 40)}), ob(19, 0x14512)});
  Reader r(*f->db);
  // The item is a temporary, so the form is copied out of it here and in the similar lines below.
  const Form text = form_of(*r.page_item(10, std::nullopt));
  EXPECT_EQ(text.kind, FormKind::text_box);
  EXPECT_EQ(text.name, "Field");
  EXPECT_EQ(text.description, "About");
  EXPECT_EQ(text.export_value, std::nullopt) << "text boxes have no export value";
  EXPECT_EQ(text.font, (FormFont{"Minion", "Bold"}));
  EXPECT_EQ(text.font_size, 11.5);
  EXPECT_EQ(text.required, true);
  EXPECT_EQ(text.multiline, true);
  EXPECT_EQ(text.scrollable, false);
  // A radio button keeps the export value but drops font, size and the multi-line flag, although
  // all of them are stored.
  const Form radio = form_of(*r.page_item(11, std::nullopt));
  EXPECT_EQ(radio.export_value, "Yes");
  EXPECT_EQ(radio.font, std::nullopt);
  EXPECT_EQ(radio.font_size, std::nullopt);
  EXPECT_EQ(radio.multiline, std::nullopt);
  EXPECT_EQ(radio.required, true);
  // A combo box keeps the font size without the font, so the two have to be read separately.
  const Form combo = form_of(*r.page_item(12, std::nullopt));
  EXPECT_EQ(combo.font_size, 11.5);
  EXPECT_EQ(combo.font, std::nullopt);
  EXPECT_EQ(combo.export_value, std::nullopt);
  // A value stored with the wrong type counts as absent. It is not converted, and the form itself
  // is still read.
  const Form wrong = form_of(*r.page_item(13, std::nullopt));
  EXPECT_EQ(wrong.required, std::nullopt);
  EXPECT_EQ(wrong.name, std::nullopt);
  EXPECT_EQ(wrong.font_size, std::nullopt);
  const Form style_only = form_of(*r.page_item(14, std::nullopt));
  EXPECT_EQ(style_only.font, std::nullopt) << "no family, no font";
  // The 16-bit 9 is accepted as a size and widened to 9.0, whereas the string "12" in the form
  // before it is not.
  EXPECT_EQ(style_only.font_size, 9.0);
  // The text box has a path of its own, from 1, 2 to 3, 4, which must not enter the bounds; only
  // the child's box does.
  EXPECT_EQ(form_of(*r.page_item(15, std::nullopt)).bounds, (Bounds{10, 20, 30, 40}));
  EXPECT_EQ(form_of(*r.page_item(17, std::nullopt)).bounds, std::nullopt);
  EXPECT_EQ(form_of(*r.page_item(19, std::nullopt)).kind, FormKind::signature_field);

  const std::pair<FormKind, std::string_view> names[] = {
      {FormKind::button, "Button"},     {FormKind::check_box, "CheckBox"},         {FormKind::radio_button, "RadioButton"},
      {FormKind::text_box, "TextBox"},  {FormKind::combo_box, "ComboBox"},         {FormKind::signature_field, "SignatureField"},
      {FormKind::multi_state, "MultiState"}};
  for (const auto& [k, n] : names) EXPECT_EQ(name_of(k), n);
  // The same code can be named for one kind and not for another, so a group name needs both
  // arguments. Code 8 is a down state on a radio button, 9 is beyond the button's names, and
  // multi-state objects have none even for 0.
  EXPECT_EQ(state_group_name(FormKind::radio_button, 8), "$$$/StateType/DownOff");
  EXPECT_EQ(state_group_name(FormKind::button, 0), "$$$/StateType/Normal");
  EXPECT_EQ(state_group_name(FormKind::button, 9), std::nullopt);
  EXPECT_EQ(state_group_name(FormKind::multi_state, 0), std::nullopt);
}

TEST(Forms, ExportOptionsOfAnyItem) {
  for (const Order o : k_orders) {
    const kit::ExportOptionsRecord rec{5, u"Alt", u"dc", u"title", 6, u"Actual", u"xmp", u"desc", 1};
    // One byte off the end must cost the options and nothing else: item 11 is returned without
    // them and with a warning, while item 12, which never had the chunk, stays silent.
    Bytes full = kit::export_options(rec, o);
    Bytes cut(full.begin(), full.end() - 1);
    auto f = doc({ob(10, 0x6201, {{0x1E206, full}}), ob(11, 0x401, {{0x1E206, cut}}), ob(12, 0x6201),
                  ob(13, 0x6201, {{0x1E206, kit::export_options({9, {}, {}, {}, 7, {}, {}, {}, 4}, o)}})},
                 o);
    Reader r(*f->db);
    auto it = r.page_item(10, std::nullopt);
    ASSERT_TRUE(it && it->export_options);
    const ExportOptions& e = *it->export_options;
    EXPECT_EQ(e.alt_source, 5);
    EXPECT_EQ(e.custom_alt.text, "Alt");
    EXPECT_EQ(e.alt_prefix.text, "dc");
    EXPECT_EQ(e.alt_path.text, "title");
    EXPECT_EQ(e.actual_source, 6);
    EXPECT_EQ(e.custom_actual.text, "Actual");
    EXPECT_EQ(e.actual_prefix.text, "xmp");
    EXPECT_EQ(e.actual_path.text, "desc");
    EXPECT_EQ(e.apply_tag, 1);
    auto cut_item = r.page_item(11, std::nullopt);
    ASSERT_TRUE(cut_item) << "a short record costs only the options";
    EXPECT_EQ(cut_item->export_options, std::nullopt);
    EXPECT_EQ(r.warnings().size(), 1u);
    EXPECT_TRUE(r.warnings().at(0).starts_with("item 11: export options left out: ")) << r.warnings().at(0);
    EXPECT_EQ(r.page_item(12, std::nullopt)->export_options, std::nullopt);
    auto other = r.page_item(13, std::nullopt);
    EXPECT_EQ(other->export_options->alt_source, 9) << "unknown codes are kept as read";
    EXPECT_EQ(other->export_options->apply_tag, 4);
  }
}

// An EPS record whose two blocks hold a Latin-1 and a UTF-16 segment.
kit::EpsRecord eps_sample() {
  // The sample uses unequal values, a negative number and 1e300, so that a field left unswapped or
  // read from the wrong place changes the result. The first block has an 8-bit segment of three
  // units and a 16-bit one of two; the second block is empty.
  kit::EpsRecord r;
  r.head = 0x01020304;
  r.first = {7, 9, {{true, {'a', 'b', 'c'}}, {false, {0x263A, 0x41}}}, {}};
  r.numbers = {1, -2, 3.5, 4, 5, 6, 7, 8, 1e300};
  r.second = {};
  r.tail_head = 0xA0B0C0D0;
  r.tail_word = 0x1234;
  return r;
}

// The kit's big-endian writing without the tail's two spare stretches.
Bytes canonical(const kit::EpsRecord& r) {
  // The two stretches lie at 72 to 76 and 78 to 82 from the start of the tail. The later one must
  // be erased first, since removing the earlier one would shift it by four bytes.
  Bytes be = kit::eps_record(r, Order::big);
  const std::size_t tail = be.size() - k_eps_tail;
  be.erase(be.begin() + static_cast<std::ptrdiff_t>(tail + 78), be.begin() + static_cast<std::ptrdiff_t>(tail + 82));
  be.erase(be.begin() + static_cast<std::ptrdiff_t>(tail + 72), be.begin() + static_cast<std::ptrdiff_t>(tail + 76));
  return be;
}

TEST(EpsText, BothByteOrdersGiveTheBigEndianRecord) {
  const kit::EpsRecord rec = eps_sample();
  // The expected bytes are built once from the big-endian writing. A little-endian record has to
  // be swapped into exactly these, and a big-endian one copied without the spare bytes.
  const Bytes want = canonical(rec);
  for (const Order o : k_orders) {
    const Bytes rec_bytes = kit::eps_record(rec, o);
    const auto order = o == Order::big ? header::ByteOrder::big : header::ByteOrder::little;
    auto data = eps_text_data(order, 2, rec_bytes);
    ASSERT_TRUE(data) << data.error().text();
    EXPECT_EQ(*data, want);
    // The difference of 8 is the two dropped stretches of four bytes each.
    EXPECT_EQ(data->size(), rec_bytes.size() - 8);
    // Through the item reader, with the two rectangles.
    const Bytes rect = f64s({1, 2, 3, 4}, o), attr_rect = cat({f64s({5, 6, 7, 8}, o), Bytes(3, 9)});
    // The attribute rectangle has three bytes beyond its four doubles and is still accepted, while
    // 31 bytes are refused. Items 11 and 12 each lack one rectangle, and for EPS text that costs
    // the whole item, not just a field.
    auto f = doc({ob(10, 0x660B, {{0x6611, rec_bytes}, {0x154, rect}, {0x6612, attr_rect}}),
                  ob(11, 0x660B, {{0x6611, rec_bytes}, {0x6612, attr_rect}}), ob(12, 0x660B, {{0x6611, rec_bytes}, {0x154, rect}}),
                  ob(13, 0x660B, {{0x6611, rec_bytes}, {0x154, Bytes(rect.begin(), rect.end() - 1)}, {0x6612, attr_rect}})},
                 o);
    Reader r(*f->db);
    auto it = r.page_item(10, std::nullopt);
    ASSERT_TRUE(it);
    const auto& e = std::get<EpsText>(it->kind);
    EXPECT_EQ(e.data, want);
    EXPECT_EQ(e.bounds, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_EQ(e.attribute_bounds, (std::array<double, 4>{5, 6, 7, 8}));
    EXPECT_FALSE(r.page_item(11, std::nullopt));
    EXPECT_TRUE(has(r.warnings(), "item 11 left out: corrupt database: EPS text 11: no chunk 0x154"));
    EXPECT_FALSE(r.page_item(12, std::nullopt));
    EXPECT_TRUE(has(r.warnings(), "item 12 left out: corrupt database: EPS text 12: no chunk 0x6612"));
    EXPECT_FALSE(r.page_item(13, std::nullopt)) << "a rectangle shorter than 32 bytes";
  }
}

TEST(EpsText, MalformedRecordsAreRefused) {
  // Each case changes a fresh copy of the valid sample, so one case cannot affect the next.
  auto with = [](auto change) {
    kit::EpsRecord r = eps_sample();
    change(r);
    return r;
  };
  // The first record is valid but read with marker 3, while its strings were written with 2. The
  // tail must fill the rest of the record exactly: one byte fewer or more than 210 is an error. In
  // the last case the block announces 4 units and its segment claims 5.
  const struct {
    kit::EpsRecord record;
    std::uint8_t marker;
    std::string_view error;
  } cases[] = {
      {with([](kit::EpsRecord&) {}), 3, "corrupt database: EPS text: string tag 2"},
      {with([](kit::EpsRecord& r) { r.tail_delta = -1; }), 2, "corrupt database: EPS text: tail of 209 bytes, expected 210"},
      {with([](kit::EpsRecord& r) { r.tail_delta = 1; }), 2, "corrupt database: EPS text: tail of 211 bytes, expected 210"},
      // A first segment longer than the units the block announces.
      {with([](kit::EpsRecord& r) { r.second = {0, 0, {{true, {1, 2, 3, 4, 5}}}, 4}; }), 2,
       "corrupt database: EPS text: bad text segment"},
  };
  for (const Order o : k_orders)
    for (const auto& c : cases) {
      // The record is written with tag 2 in each case and only the marker given to the reader
      // varies, so the first case is a mismatch between the two.
      auto data = eps_text_data(o == Order::big ? header::ByteOrder::big : header::ByteOrder::little, c.marker,
                                kit::eps_record(c.record, o, 2));
      ASSERT_FALSE(data) << c.error;
      EXPECT_EQ(data.error().text(), c.error);
    }
  // Segment headers of kind 00 and 11, and an empty segment, hand-made little-endian.
  const auto lo = header::ByteOrder::little;
  // The top two bits of the header are the segment's kind and the rest its length. 0x0001 and
  // 0xC001 have length 1 and a kind that is refused; 0x4000 has an accepted kind and length 0. An
  // empty segment has to be refused, not passed over.
  for (const std::uint16_t head : {0x0001, 0xC001, 0x4000}) {
    Bytes b = cat({words({0}), Bytes{0, 2, 0}, u16s({1}), u16s({head}), Bytes{'x'}});
    auto data = eps_text_data(lo, 2, b);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().text(), "corrupt database: EPS text: bad text segment") << head;
  }
  // An empty block is five bytes copied as five; a truncated record fails with the cursor's error.
  kit::EpsRecord empty;
  const Bytes e = kit::eps_record(empty, Order::little);
  auto data = eps_text_data(lo, 2, e);
  ASSERT_TRUE(data);
  // The block starts after the four bytes of the record's head, hence the range from 4 to 9. The
  // output keeps the tag byte and the four zero bytes of an empty block.
  EXPECT_EQ(Bytes(data->begin() + 4, data->begin() + 9), (Bytes{2, 0, 0, 0, 0}));
  EXPECT_FALSE(eps_text_data(lo, 2, Bytes(e.begin(), e.begin() + 20)));
  EXPECT_FALSE(eps_text_data(lo, 2, {}));
}

TEST(Animation, TimingListsNamingItems) {
  for (const Order o : k_orders) {
    // The kit writes a target with its double last, whereas the parsed target holds it first, so
    // {30, 7, 8, 0.5} is expected as {0.5, 30, 7, 8}. The second list begins with a group that has
    // no targets; it must be kept with its trailing value 1.
    const std::vector<kit::Timing> lists = {{1, {{{{30, 7, 8, 0.5}, {31, 0, 0, 2}}, 3}}}, {2, {{{}, 1}, {{{32, 1, 1, 0}}, 0}}}};
    Bytes timing = kit::timing(lists, o);
    Bytes trailing = timing;
    trailing.push_back(0);
    auto f = doc({ob(10, 0x1450C, {{0x2056E, timing}}), ob(11, 0x1450C, {{0x2056E, trailing}}),
                  ob(12, 0x1450F, {{0x2056E, timing}})},
                 o);
    Reader r(*f->db);
    // The lists are copied out, because the item they belong to is gone after this statement.
    const auto got = form_of(*r.page_item(10, std::nullopt)).timing;
    const std::vector<animation::TimingList> want = {
        {1, {{{{0.5, 30, 7, 8}, {2, 31, 0, 0}}, 3}}},
        {2, {{{}, 1}, {{{0, 32, 1, 1}}, 0}}},
    };
    EXPECT_EQ(got, want);
    EXPECT_TRUE(form_of(*r.page_item(11, std::nullopt)).timing.empty());
    // A single byte after the data rejects all the lists of the object, even those already read.
    // The form itself remains, and the message gives the offset at which the data ended, which is
    // the size of the good chunk.
    EXPECT_TRUE(has(r.warnings(), fmt::format("object 11: timing left out: corrupt database: 1 bytes left after the data at {}",
                                              timing.size())));
    EXPECT_TRUE(form_of(*r.page_item(12, std::nullopt)).timing.empty()) << "buttons only";
    // Direct, as spreads call it.
    EXPECT_EQ(r.timing(10, 0x2056E), want);
    // A chunk the object does not have gives an empty list, just like an object without timing.
    EXPECT_TRUE(r.timing(10, 0x2056D).empty());
  }
}

TEST(Animation, SettingsOfAnItem) {
  for (const Order o : k_orders) {
    kit::AnimationRecord a;
    a.preset = 77;
    a.duration = 1.25;
    a.design = 2;
    a.plays = 3;
    a.ease = 4;
    a.ox = 0.5;
    a.oy = -0.5;
    a.key_frames = {{0, 1, 2}, {24, 3, 4}};
    a.points = {{1, 1}, {2, 3}};
    // The first track carries a 300-character second name that is not kept but has to be skipped
    // by its full length; otherwise the second track and its two entries would be misread.
    a.tracks = {{u"Opacity", std::u16string(300, u'x'), {}}, {u"Rotation", u"", {{0, 0}, {12, 90}}}};
    Bytes rec = kit::animation(a, o);
    // Two bad chunks with different outcomes: the two bytes of item 11 are taken as no animation
    // and pass silently, whereas the record of item 12, one byte short, is reported. Both items
    // are still returned.
    auto f = doc({ob(10, 0x6201, {{0x2055F, rec}}), ob(11, 0x6201, {{0x2055F, Bytes{1, 0}}}),
                  ob(12, 0x6201, {{0x2055F, Bytes(rec.begin(), rec.end() - 1)}})},
                 o);
    Reader r(*f->db);
    auto it = r.page_item(10, std::nullopt);
    ASSERT_TRUE(it && it->animation);
    const animation::Animation& an = *it->animation;
    EXPECT_TRUE(an.custom_settings);
    EXPECT_EQ(an.preset, 77);
    EXPECT_EQ(an.duration, 1.25);
    EXPECT_EQ(an.design_option, 2);
    EXPECT_EQ(an.plays, 3);
    EXPECT_EQ(an.ease, 4);
    EXPECT_EQ(an.transform_offsets, (std::pair{0.5, -0.5}));
    EXPECT_EQ(an.key_frames, (std::vector<animation::KeyFrame>{{0, 1, 2}, {24, 3, 4}}));
    EXPECT_EQ(an.path_points, (std::vector<std::pair<double, double>>{{1, 1}, {2, 3}}));
    ASSERT_EQ(an.tracks.size(), 2u);
    EXPECT_EQ(an.tracks[0], (animation::Track{"Opacity", {}})) << "a long dropped name, no entries";
    EXPECT_EQ(an.tracks[1], (animation::Track{"Rotation", {{0, 0}, {12, 90}}}));
    EXPECT_FALSE(r.page_item(11, std::nullopt)->animation);
    EXPECT_TRUE(r.warnings().empty()) << "two bytes are no animation, without a warning";
    EXPECT_FALSE(r.page_item(12, std::nullopt)->animation);
    ASSERT_EQ(r.warnings().size(), 1u);
    EXPECT_TRUE(r.warnings()[0].starts_with("item 12: animation left out: ")) << r.warnings()[0];
  }
}

TEST(Animation, MotionPresetsInListOrder) {
  for (const Order o : k_orders) {
    kit::Description d;
    d.order = o;
    // The list decides which presets are read and in what order. Of its six entries, 41 has
    // another class, 42 lacks the chunk, 40 comes twice and 43 ends with a spare byte, which
    // leaves 40 and 44.
    d.objects = {ob(5, 0x2202, {{0x2053E, kit::u32_list({40, 41, 42, 40, 43, 44}, o)}}),
                 // Contents with a U+0001, kept as read.
                 ob(40, 0x20517, {{0x20532, kit::motion_preset(u"<path>\u0001</path>", u"Fly-in", true, o)}}),
                 ob(41, 0x6201), ob(42, 0x20517),
                 ob(43, 0x20517, {{0x20532, cat({kit::motion_preset(u"x", u"Bad", false, o), Bytes{0}})}}),
                 ob(44, 0x20517, {{0x20532, kit::motion_preset(u"", u"Fade", false, o)}})};
    auto f = tests::open(d);
    Reader r(*f->db);
    const auto presets = r.motion_presets();
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0], (animation::MotionPreset{40, {"Fly-in", true}, "<path>\x01</path>"}));
    EXPECT_EQ(presets[1], (animation::MotionPreset{44, {"Fade", false}, ""}));
    EXPECT_TRUE(has(r.warnings(), "motion preset 41 left out: corrupt database: not a motion preset"));
    EXPECT_TRUE(has(r.warnings(), "motion preset 42 left out: corrupt database: object 42 has no chunk 0x20532"));
    EXPECT_TRUE(has(r.warnings(), "motion preset 40 is listed more than once; left out"));
    // Warnings follow the list, so the repeated 40 is reported before 43, and the message for 43
    // is the last of the four.
    ASSERT_EQ(r.warnings().size(), 4u);
    EXPECT_TRUE(r.warnings()[3].starts_with("motion preset 43 left out: corrupt database: 1 bytes left after the data at "));
    // The document carries them.
    auto doc_read = Reader(*f->db).document(8, 0);
    ASSERT_TRUE(doc_read) << doc_read.error().text();
    EXPECT_EQ(doc_read->motion_presets, presets);
  }
  auto none = doc({ob(40, 0x20517, {{0x20532, kit::motion_preset(u"x", u"y", false, Order::little)}})});
  Reader r(*none->db);
  EXPECT_TRUE(r.motion_presets().empty());
  EXPECT_TRUE(r.warnings().empty()) << "no list owner, no presets and no warning";
}

TEST(Media, VideosAndSoundsWithSettingsAndPoster) {
  for (const Order o : k_orders) {
    kit::PlaybackSettings s;
    // Flags and strings are pairs of code and value. The value 2 for 0x14006 leaves that flag off,
    // the codes 0x99999 and 0x12345 have no field and are passed over, and 0x14002 appears twice,
    // where the later string wins. The two skipped entries must be stepped over for the strings to
    // be found.
    s.flags = {{0x14003, 1}, {0x14004, 1}, {0x14006, 2}, {0x1400C, 1}, {0x1400E, 1}, {0x99999, 1}};
    s.skipped = 2;
    s.strings = {{0x14000, u"Clip"}, {0x14002, u"First"}, {0x14002, u"Second"}, {0x14008, u"Skin"}, {0x12345, u"x"}};
    kit::PlaybackSettings unknown = s;
    // One changed value in the fixed block makes the layout unknown. The strings follow that
    // block, so they can no longer be located and are left out, while the flags before it have
    // already been read.
    unknown.fixed = {0, 0, 7, 0};
    // Eight zero bytes and the link's uid make 12 bytes, which is why the 11-byte record of the
    // sound is too short to name a link.
    const Bytes link_ref = cat({Bytes(8, 0), words({60}, o)});
    kit::Description d;
    d.order = o;
    // Frame 10 holds three media objects: one complete, one with an unknown settings layout and
    // one with unreadable settings. Frame 11 names the first of them again.
    d.objects = {ob(10, 0x6201, {kids({20, 21, 22}, o)}), ob(11, 0x6201, {kids({20}, o)}),
                 ob(20, 0x14801, {{0x151, f64s({1, 0, 0, 1, 5, 6}, o)}, {0x1633, f64s({0, 0, 40, 30}, o)}, {0x8CBC, link_ref},
                                  {0x14004, kit::playback_settings(s, o)}, kids({30, 31, 32}, o), {0x1B916, words({9}, o)}}),
                 // A poster's first child is no graphic, the second is; the third is not read.
                 ob(30, 0x6201), ob(31, 0x1702, {{0x1633, f64s({0, 0, 4, 3}, o)}}), ob(32, 0x1702),
                 ob(60, 0x8C01),
                 // A sound with settings of unknown layout and an 11-byte link record.
                 ob(21, 0x14F01, {{0x14004, kit::playback_settings(unknown, o)}, {0x8CBC, Bytes(11, 0)}}),
                 // Broken settings: kept with the defaults and a warning.
                 ob(22, 0x14801, {{0x14004, words({1}, o)}})};
    auto f = tests::open(d);
    Reader r(*f->db);
    auto it = r.page_item(10, std::nullopt);
    ASSERT_TRUE(it);
    ASSERT_EQ(it->media.size(), 3u);
    const model::media::Media& v = it->media[0];
    EXPECT_EQ(v.uid, 20u);
    EXPECT_FALSE(v.sound);
    EXPECT_EQ(v.transform, (Matrix{1, 0, 0, 1, 5, 6}));
    EXPECT_EQ(v.bounds, (std::array<double, 4>{0, 0, 40, 30}));
    EXPECT_EQ(v.object_style, 9u);
    ASSERT_TRUE(v.poster);
    // Child 30 is not a graphic and is passed over; 31 is the first that is.
    EXPECT_EQ(v.poster->uid, 31u);
    EXPECT_EQ(v.settings.name, "Clip");
    EXPECT_EQ(v.settings.description, "Second");
    EXPECT_EQ(v.settings.controller_skin, "Skin");
    EXPECT_TRUE(v.settings.custom_poster && v.settings.embed_in_pdf && v.settings.show_controller && v.settings.loop);
    EXPECT_FALSE(v.settings.play_on_page_turn) << "a value of 2 clears the flag";
    EXPECT_FALSE(v.settings.stop_on_page_turn);
    EXPECT_TRUE(v.settings.layout_known);
    const model::media::Media& snd = it->media[1];
    EXPECT_TRUE(snd.sound);
    EXPECT_FALSE(snd.link) << "a link record of 11 bytes";
    EXPECT_FALSE(snd.settings.layout_known);
    EXPECT_TRUE(snd.settings.custom_poster) << "flags read before the unknown block stay";
    EXPECT_EQ(snd.settings.name, std::nullopt);
    EXPECT_TRUE(has(r.warnings(), "media 21: playback settings of unknown layout; strings left out"));
    // Settings that cannot be read fall back to the defaults, and the media object is kept.
    EXPECT_EQ(it->media[2].settings, model::media::MediaSettings{});
    ASSERT_GE(r.warnings().size(), 2u);
    EXPECT_TRUE(std::any_of(r.warnings().begin(), r.warnings().end(),
                            [](const std::string& w) { return w.starts_with("media 22: playback settings left out: "); }));
    // One warning belongs to object 21 and one to 22. The sound's short link record adds none, so
    // such a link is dropped silently. The count has to be checked before frame 11 is read, since
    // that adds a warning of its own.
    EXPECT_EQ(r.warnings().size(), 2u) << "the video without problems warns nothing";
    // A media object named by a second frame is decoded once.
    auto again = r.page_item(11, std::nullopt);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->media.empty());
    EXPECT_TRUE(has(r.warnings(), "media 20 is listed more than once; left out"));
  }
}

TEST(Media, PosterPreviewIsListed) {
  // A poster without embedded contents keeps its stored preview, which the preview walk lists.
  auto f = doc({ob(10, 0x6201, {kids({20})}), ob(20, 0x14801, {kids({31})}), ob(31, 0x2501, {{0x170D, words({71})}}),
                ob(71, 0x1708, {{0x119, words({70})}}), ob(70, 0x129, {{0x1, Bytes{1, 2, 3}}})});
  Reader r(*f->db);
  auto it = r.page_item(10, std::nullopt);
  ASSERT_TRUE(it);
  ASSERT_EQ(it->media.size(), 1u);
  ASSERT_TRUE(it->media[0].poster);
  EXPECT_EQ(it->media[0].poster->preview, 70u);
  // `read_previews` walks the spreads of a document, so the item is placed in a minimal one. It is
  // moved there and must not be used afterwards.
  model::document::Document d;
  d.spreads.resize(1);
  d.spreads[0].items.push_back(std::move(*it));
  std::vector<std::string> warnings;
  const auto previews = read_previews(*f->db, d, warnings);
  ASSERT_EQ(previews.size(), 1u);
  // The id is that of the poster graphic that owns the preview, uid 31 as hex 1f, and not that of
  // the frame, the video or the preview object.
  EXPECT_EQ(previews[0].ids, (std::vector<std::string>{"u1f"}));
  EXPECT_FALSE(previews[0].data.empty());
}

TEST(Behaviours, EveryClassWithItsEventAndPayload) {
  using namespace behavior::k;
  const Order o = Order::little;
  // The three state behaviours share one payload shape: a uid, a zero word, two 16-bit zeros and a
  // second word. `GotoState` keeps both values, so (4, 6) gives {4, 6}; the next and previous
  // variants keep only the first, so (7, 8) gives 7.
  auto state = [&](std::uint32_t a, std::uint32_t b) { return cat({words({a, 0}, o), u16s({0, 0}, o), words({b}, o)}); };
  // Per class of the table, in its order: the payload bytes and what they give.
  const std::vector<std::pair<Bytes, behavior::BehaviorKind>> per_class = {
      {words({0, 11}), GotoFirstPage{{11}}},
      {words({0, 12}), GotoNextPage{{12}}},
      {words({0, 13}), GotoPreviousPage{{13}}},
      {words({0, 14}), GotoNextView{{14}}},
      {words({0, 3, 15}), GotoPage{{3, 15}}},
      {cat({kit::flagged(u"Anchor", 0, o), words({1, 2})}), GotoAnchor{"Anchor", 1, 2}},
      {kit::flagged(u"https://example.org/", 0, o), GotoUrl{"https://example.org/"}},
      {kit::flagged(u"file.pdf", 0, o), OpenFile{"file.pdf"}},
      {cat({words({0}), kit::flagged(u"https://example.org/submit", 0, o)}), SubmitForm{"https://example.org/submit"}},
      {{}, ClearForm{}},
      {{}, PrintForm{}},
      {words({2, 50, 1, 51, 0}), ShowHideFields{{{50, true}, {51, false}}}},
      {state(4, 6), GotoState{{4, 6}}},
      {state(7, 8), GotoNextState{{7}}},
      {state(9, 10), GotoPreviousState{{9}}},
      {words({1, 2}), Movie{1, 2, std::nullopt}},
      {cat({words({5, 6}), f64s({1.5}), words({0})}), Sound{{5, 6}}},
  };
  // Rows are matched to the classes by position alone, so this check must come before the loop. A
  // class added to `k_classes` needs a row at the same place here, and the fixed indices further
  // down have to be adapted with it.
  ASSERT_EQ(per_class.size(), std::size(behavior::k_classes));
  std::vector<kit::DocObject> objects;
  std::vector<std::uint32_t> first, second;
  for (std::size_t i = 0; i < per_class.size(); ++i) {
    const auto [cls, data_tag] = behavior::k_classes[i];
    const auto uid = static_cast<std::uint32_t>(100 + i);
    // The name and the enabled flag follow from the index, so an entry that is mixed up with its
    // neighbour shows. Only the first behaviour has a label with content; the others carry one
    // without entries, which must read as an empty label.
    objects.push_back(ob(uid, cls, {{data_tag, kit::behaviour_data(u"B" + kit::utf16(std::to_string(i)), i % 2 == 0 ? 1 : 0,
                                                                   per_class[i].first, o)},
                                    {0x156E1, i == 0 ? kit::label({{{u"role"}, {u"next"}}}, o) : Bytes{0x7B, 0x7B, 0, 0, 0, 0}}}));
    (i < 9 ? first : second).push_back(uid);
  }
  const auto movie = behavior::k_classes[15], url = behavior::k_classes[6], show = behavior::k_classes[11],
             top = behavior::k_classes[0];
  // Object 200 repeats the movie class with a third word in its payload, which is optional: the
  // row in the table has two words and must leave that value empty.
  objects.push_back(ob(200, movie.first, {{movie.second, kit::behaviour_data(u"M", 1, words({1, 2, 3}), o)}}));
  objects.push_back(ob(201, 0x6201));
  objects.push_back(ob(203, show.first, {{show.second, kit::behaviour_data(u"S", 1, words({1, 50, 2}), o)}}));
  objects.push_back(ob(204, url.first, {{url.second, kit::behaviour_data(u"U", 1, kit::flagged(u"Key", 1, o), o)}}));
  objects.push_back(ob(205, top.first, {{top.second, kit::behaviour_data(u"T", 1, cat({words({0, 1}), Bytes{0}}), o)}}));
  objects.push_back(ob(206, top.first));
  // A label of another layout leaves its behaviour out.
  objects.push_back(ob(207, top.first, {{top.second, kit::behaviour_data(u"L", 1, words({0, 1}), o)},
                                        {0x156E1, kit::label({{{u"k"}, {u"v"}}}, o, 0, 0x7B7C)}}));
  // No object is created for 202. Of the eight uids only 200 and 204 are readable, so the form
  // ends up with the 17 of the table and two more, and the other six each leave a warning.
  second.insert(second.end(), {200, 201, 202, 203, 204, 205, 206, 207});
  objects.push_back(ob(10, 0x1450C, {{0x15601, kit::behaviour_list({{1, first}, {2, second}}, o)}}));
  objects.push_back(ob(11, 0x1450F, {{0x15601, kit::behaviour_list({{3, {200}}}, o)}}));
  auto f = doc(objects, o);
  Reader r(*f->db);
  auto it = r.page_item(10, std::nullopt);
  ASSERT_TRUE(it);
  const auto& got = form_of(*it).behaviors;
  ASSERT_EQ(got.size(), per_class.size() + 2);
  for (std::size_t i = 0; i < per_class.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].uid, 100 + i);
    // The first nine are listed under event 1 and the rest under event 2. The event comes from the
    // group in the form's list and not from the behaviour's own object.
    EXPECT_EQ(got[i].event, i < 9 ? 1u : 2u);
    EXPECT_EQ(got[i].name.text, "B" + std::to_string(i));
    EXPECT_EQ(got[i].enabled, i % 2 == 0);
    EXPECT_EQ(got[i].kind, per_class[i].second);
    EXPECT_EQ(got[i].label, (i == 0 ? model::reader::Label{{"role", "next"}} : model::reader::Label{}));
  }
  EXPECT_EQ(got[17].kind, (behavior::BehaviorKind{Movie{1, 2, 3}})) << "the optional third value";
  // The string of object 204 was written with flag 1, which marks a built-in key. The behaviour is
  // kept with an empty URL, not left out.
  EXPECT_EQ(got[18].kind, behavior::BehaviorKind{GotoUrl{std::nullopt}}) << "a built-in key is no URL";
  const auto& w = r.warnings();
  EXPECT_TRUE(has(w, "behaviour 201 left out: class 0x6201 is not read"));
  EXPECT_TRUE(has(w, "behaviour 202 left out: no object"));
  EXPECT_TRUE(has(w, "behaviour 203 left out: corrupt database: show/hide action 2"));
  EXPECT_TRUE(std::any_of(w.begin(), w.end(), [](const std::string& s) {
    return s.starts_with("behaviour 205 left out: corrupt database: 1 bytes left after the data at ");
  }));
  EXPECT_TRUE(has(w, "behaviour 206 left out: corrupt database: object 206 has no chunk 0x15614"));
  EXPECT_TRUE(has(w, "behaviour 207 left out: corrupt database: label of unknown layout"));
  EXPECT_EQ(w.size(), 6u);
  // A text box has behaviours too; one listed again is decoded once.
  auto box_field = r.page_item(11, std::nullopt);
  ASSERT_TRUE(box_field);
  EXPECT_TRUE(form_of(*box_field).behaviors.empty());
  EXPECT_TRUE(has(r.warnings(), "behaviour 200 is listed more than once; left out"));
}

// The parsers over one record, for the hostile cases.
using Parse = std::function<std::string(std::span<const std::uint8_t>)>;
template <class F>
Parse parser(F f) {
  // Reduces a parser to a function from bytes to text, "read" on success and the error's message
  // otherwise, so that parsers with different result types fit into one table.
  return [f](std::span<const std::uint8_t> b) {
    object::Cursor c(b, {header::ByteOrder::little, 2});
    auto r = f(c);
    return r ? std::string("read") : r.error().text();
  };
}

TEST(Interactive, NegativeAndOversizedCountsReserveNothing) {
  const Parse timing = parser([](object::Cursor& c) { return animation::parse_timing(c); });
  const Parse anim = parser([](object::Cursor& c) { return animation::parse_animation(c); });
  const Parse list = parser([](object::Cursor& c) { return behavior::parse_list(c); });
  const Parse show = parser([](object::Cursor& c) { return behavior::parse_data(c, 0x15636); });
  // `media_settings` takes the bytes and not a cursor, so it cannot go through `parser`.
  const Parse settings = [](std::span<const std::uint8_t> b) {
    auto r = model::media::media_settings({header::ByteOrder::little, 2}, b);
    return r ? std::string("read") : r.error().text();
  };
  const Bytes anim_head = kit::animation({}, Order::little);
  // The animation record up to its key-frame count.
  const Bytes before_frames(anim_head.begin(), anim_head.end() - 12);
  const Bytes show_head = kit::behaviour_data(u"S", 1, {}, Order::little);
  // Each count is either negative or larger than the remaining bytes can hold. For example, two
  // timing targets of three words and a double need 40 bytes where 8 are left. Counts are read as
  // signed, so 0xFFFFFFFF is reported as -1 and 0x80000000 as -2147483648.
  const struct {
    const char* what;
    const Parse* parse;
    Bytes bytes;
    std::string error;
  } cases[] = {
      {"timing lists", &timing, words({0xFFFFFFFF}), "corrupt database: -1 timing lists"},
      {"timing lists", &timing, words({0x7FFFFFFF, 0}), "corrupt database: 2147483647 timing lists"},
      {"timing groups", &timing, words({1, 0, 0xFFFFFFFF}), "corrupt database: -1 timing groups"},
      {"timing targets", &timing, cat({words({1, 0, 1, 2}), Bytes(8, 0)}), "corrupt database: 2 timing targets"},
      {"key frames", &anim, cat({before_frames, words({0xFFFFFFFF, 0, 0})}), "corrupt database: -1 key frames"},
      {"key frames", &anim, cat({before_frames, words({1, 0, 0})}), "corrupt database: 1 key frames"},
      {"points", &anim, cat({before_frames, words({0, 0xFFFFFFFF, 0})}), "corrupt database: -1 motion path points"},
      {"tracks", &anim, cat({before_frames, words({0, 0, 0xFFFFFFFF})}), "corrupt database: -1 animation tracks"},
      {"tracks", &anim, cat({before_frames, words({0, 0, 2, 0, 0, 0})}), "corrupt database: 2 animation tracks"},
      {"track entries", &anim, cat({before_frames, words({0, 0, 1, 0, 0, 0xFFFFFFFF})}), "corrupt database: -1 track entries"},
      {"behaviour groups", &list, words({0xFFFFFFFF}), "corrupt database: -1 behaviour groups"},
      {"behaviour groups", &list, words({2, 1, 0}), "corrupt database: 2 behaviour groups"},
      {"behaviours", &list, words({1, 1, 0x80000000}), "corrupt database: -2147483648 behaviours in a group"},
      {"behaviours", &list, words({1, 1, 2, 9}), "corrupt database: 2 behaviours in a group"},
      {"fields", &show, cat({show_head, words({0xFFFFFFFF})}), "corrupt database: -1 fields to show or hide"},
      {"fields", &show, cat({show_head, words({2, 50, 1})}), "corrupt database: 2 fields to show or hide"},
      {"playback flags", &settings, words({0xFFFFFFFF}), "corrupt database: -1 playback flags"},
      {"playback entries", &settings, words({0, 3, 0, 0, 0, 0, 0}), "corrupt database: 3 playback entries"},
      {"playback strings", &settings, words({0, 0, 0, 0, 0, 0, 0xFFFFFFFF}), "corrupt database: -1 playback strings"},
  };
  for (const auto& c : cases) {
    // Counting covers only the parse: the input bytes already exist, and the checks with their own
    // allocations come after it is switched off.
    test_tools::arm_alloc_counts(true);
    const auto before = test_tools::alloc_counts();
    const std::string got = (*c.parse)(c.bytes);
    const auto used = test_tools::alloc_counts() - before;
    test_tools::arm_alloc_counts(false);
    EXPECT_EQ(got, c.error) << c.what;
    // The allowance covers the message and its copy. Reserving room for 2147483647 lists before
    // checking the count would exceed it by far, even if the parse then failed with the right
    // text.
    EXPECT_LT(used.bytes, 1024u) << c.what << ": only the error's text";
  }
  // Exactly as many entries as the bytes hold is read.
  EXPECT_EQ(list(words({1, 1, 1, 9})), "read");
  EXPECT_EQ(settings(words({1, 0x14003, 0, 0, 0, 0, 0, 0, 0, 0})), "read");
}

TEST(Interactive, FormStateCountsAgainstTheChunk) {
  const Order o = Order::little;
  const std::vector<kit::FormStateEntry> three(3, kit::FormStateEntry{});
  // The count says 5 while three entries are written. These fill 38 bytes, and the two zero bytes
  // added to reach 40 cannot hold two more entries.
  Bytes forty = kit::form_states(0, three, o, 5);
  forty.resize(40, 0);
  Bytes fits = kit::form_states(0, three, o, 3);
  // Items 10 and 11 fail on the number of states. Items 12 and 13 have valid states and fail on
  // the number of lists, once negative and once 2 with a single list present. Item 14 has the same
  // bytes as 13 apart from the count and must be read.
  auto f = doc({ob(10, 0x1450C, {{0x14521, forty}}), ob(11, 0x1450C, {{0x14521, kit::form_states(0, {}, o, 0xFFFFFFFF)}}),
                ob(12, 0x1450D, {{0x14521, fits}, {0x14526, kit::state_lists({}, o, 0xFFFFFFFF)}}),
                ob(13, 0x1450D, {{0x14521, fits}, {0x14526, kit::state_lists({{0, {}}}, o, 2)}}),
                ob(14, 0x1450D, {{0x14521, fits}, {0x14526, kit::state_lists({{0, {}}}, o, 1)}})});
  Reader r(*f->db);
  test_tools::arm_alloc_counts(true);
  const auto before = test_tools::alloc_counts();
  // All four reads happen inside one counted stretch, so the limit below covers their sum,
  // including the text of the warnings. It is wide enough for ordinary decoding but not for room
  // for 0xFFFFFFFF entries.
  for (const std::uint32_t uid : {10u, 11u, 12u, 13u}) EXPECT_FALSE(r.page_item(uid, std::nullopt)) << uid;
  const auto used = test_tools::alloc_counts() - before;
  test_tools::arm_alloc_counts(false);
  EXPECT_LT(used.bytes, 256u * 1024) << "no reservation by a count";
  EXPECT_TRUE(has(r.warnings(), "item 10 left out: corrupt database: form field 10: 5 states"));
  EXPECT_TRUE(has(r.warnings(), "item 11 left out: corrupt database: form field 11: -1 states"));
  EXPECT_TRUE(has(r.warnings(), "item 12 left out: corrupt database: form field 12: -1 state lists"));
  EXPECT_TRUE(has(r.warnings(), "item 13 left out: corrupt database: form field 13: 2 state lists"));
  auto ok = r.page_item(14, std::nullopt);
  ASSERT_TRUE(ok) << "three states in 38 bytes, one list in its 8";
  EXPECT_EQ(form_of(*ok).states.size(), 3u);
}

}  // namespace
}  // namespace vt::indd
