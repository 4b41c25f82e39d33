// The keyword and marker masks always agree with the stored texts: every way
// of adding, changing and removing tags and statuses, and copies.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/combat/combat_unit.h"
#include "model/combat/unit_keywords.h"

namespace {

// What the masks must answer, read by scanning the texts.
bool scanned_tag(const UnitKeywords& kw, std::string_view key) {
  for (const std::string_view tag : kw.tags())
    if (tag == key) return true;
  return false;
}
const StatusValue* scanned_status(const UnitKeywords& kw, std::string_view key) {
  for (const auto& entry : kw.statuses())
    if (entry.first == key) return &entry.second;
  return nullptr;
}

void expect_consistent(const UnitKeywords& kw, const std::string& where) {
  for (size_t bit = 0; bit < UnitKeywords::KEYS.size(); ++bit) {
    const std::string_view key = UnitKeywords::KEYS[bit];
    ASSERT_EQ(UnitKeywords::key_bit(key), static_cast<int>(bit)) << key;
    EXPECT_EQ(kw.has_tag(key), scanned_tag(kw, key)) << where << ": tag " << key;
    const StatusValue* s = scanned_status(kw, key);
    EXPECT_EQ(kw.find_status(key), s) << where << ": status " << key;
    EXPECT_EQ(kw.status_bit_truthy(static_cast<int>(bit)), s && s->truthy()) << where << ": status " << key;
  }
}

TEST(UnitKeywordMasks, KeysOutsideTheTableHaveNoBit) {
  for (std::string_view key : {"", "Defender", " defender", "defenders", "clief", "squad_kw:0", "x"})
    EXPECT_EQ(UnitKeywords::key_bit(key), -1) << key;
}

TEST(UnitKeywordMasks, MasksFollowEveryChange) {
  UnitKeywords kw;
  expect_consistent(kw, "empty");
  kw.add_tag("ranged");
  kw.add_tag("invisible");
  kw.add_tag("custom_tag");
  expect_consistent(kw, "tags added");
  kw.set_status("invisible", StatusValue::flag(true));
  kw.set_status("defender", StatusValue::flag(false));
  kw.set_status("cannot_attack", StatusValue::flag(true));
  kw.set_status("poisoned", StatusValue::number(3));
  expect_consistent(kw, "statuses set");
  kw.set_status("cannot_attack", StatusValue::flag(false));
  kw.set_status("poisoned", StatusValue::number(0));
  expect_consistent(kw, "statuses cleared to zero");
  kw.remove_tag("invisible");
  kw.erase_status("invisible");
  expect_consistent(kw, "removed");
  kw.append_status_unique("machine", StatusValue::flag(true));
  expect_consistent(kw, "appended");
  UnitKeywords copy = kw;
  expect_consistent(copy, "copy");
  EXPECT_EQ(copy, kw);
  kw.clear_statuses();
  expect_consistent(kw, "statuses cleared");
  EXPECT_TRUE(kw.has_tag("ranged"));
  EXPECT_FALSE(kw.find_status("machine"));
}

// A restored store is the one built entry by entry, replacing what was there.
TEST(UnitKeywordMasks, RestoredStoreMatchesOneBuiltEntryByEntry) {
  const std::vector<std::string_view> tags = {"ranged", "", "custom_tag", "ranged", "custom_tag", "poisoned"};
  const std::vector<std::pair<std::string_view, StatusValue>> statuses = {
      {"ranged", StatusValue::flag(true)}, {"cannot_attack", StatusValue::flag(false)},
      {"fused_copies", StatusValue::number(2)}, {"poisoned", StatusValue::number(3)}};
  UnitKeywords built;
  for (const std::string_view tag : tags)
    if (!tag.empty()) built.add_tag(tag);
  for (const auto& [key, value] : statuses) built.append_status_unique(key, value);

  UnitKeywords restored;
  restored.add_tag("defender");
  restored.set_status("machine", StatusValue::flag(true));
  restored.restore(tags, statuses, 2);
  expect_consistent(restored, "restored");
  EXPECT_EQ(restored, built);
  EXPECT_EQ(restored.tag_list(), (std::vector<std::string>{"ranged", "custom_tag", "poisoned"}));
  ASSERT_EQ(restored.status_count(), 4u);
  EXPECT_EQ(restored.statuses()[2].first, "fused_copies");

  restored.restore({}, {}, 0);
  expect_consistent(restored, "emptied");
  EXPECT_EQ(restored, UnitKeywords());
}

// A unit's keyword questions read the masks; the answers are the texts' answers,
// the normalising spellings included.
TEST(UnitKeywordMasks, UnitQuestionsKeepTheirAnswers) {
  CombatUnit unit;
  unit.add_tag("defender");
  unit.set_status("cannot_attack", true);
  EXPECT_TRUE(unit.has_tag("defender"));
  EXPECT_TRUE(unit.has_tag(" Defender "));
  EXPECT_TRUE(unit.is_defender());
  EXPECT_TRUE(unit.has_status("cannot_attack"));
  EXPECT_TRUE(unit.has_status("CANNOT_ATTACK"));
  EXPECT_FALSE(unit.has_tag("cannot_attack"));
  unit.set_status("cannot_attack", false);
  EXPECT_FALSE(unit.has_status("cannot_attack"));
  unit.remove_tag("defender");
  unit.erase_status("defender");
  EXPECT_FALSE(unit.is_defender());
  unit.add_tag("cleave");
  EXPECT_TRUE(unit.has_tag("clief"));
}

// Copies share their block until one changes: every kind of change made to
// a copy (or to the original) leaves the other exactly as it was, and a value
// set to what it already is changes nothing.
TEST(UnitKeywordMasks, CopiesStayIndependentUnderEveryChange) {
  struct Change {
    const char* name;
    void (*apply)(UnitKeywords&);
  };
  const Change changes[] = {
      {"add tag", [](UnitKeywords& k) { k.add_tag("swift"); }},
      {"add tag outside the table", [](UnitKeywords& k) { k.add_tag("custom_2"); }},
      {"remove tag", [](UnitKeywords& k) { k.remove_tag("ranged"); }},
      {"set new status", [](UnitKeywords& k) { k.set_status("fallen", StatusValue::number(2)); }},
      {"change status", [](UnitKeywords& k) { k.set_status("poisoned", StatusValue::number(5)); }},
      {"change flag to number", [](UnitKeywords& k) { k.set_status("machine", StatusValue::number(1)); }},
      {"erase status", [](UnitKeywords& k) { k.erase_status("poisoned"); }},
      {"append status", [](UnitKeywords& k) { k.append_status_unique("marker_x", StatusValue::flag(true)); }},
      {"clear statuses", [](UnitKeywords& k) { k.clear_statuses(); }},
  };
  UnitKeywords base;
  base.add_tag("ranged");
  base.add_tag("custom_tag");
  base.set_status("poisoned", StatusValue::number(3));
  base.set_status("machine", StatusValue::flag(true));
  const UnitKeywords pristine = base;
  for (const Change& change : changes) {
    for (bool change_copy : {true, false}) {
      UnitKeywords original = pristine;
      UnitKeywords copy = original;
      UnitKeywords& changed = change_copy ? copy : original;
      const UnitKeywords& kept = change_copy ? original : copy;
      change.apply(changed);
      EXPECT_NE(changed, pristine) << change.name;
      EXPECT_EQ(kept, pristine) << change.name << ": the other copy changed with it";
      expect_consistent(changed, change.name);
      expect_consistent(kept, change.name);
      // A copy of a copy, changed again, leaves both before it alone.
      UnitKeywords third = changed;
      third.add_tag("healer");
      EXPECT_FALSE(changed.has_tag("healer")) << change.name;
      EXPECT_FALSE(kept.has_tag("healer")) << change.name;
    }
  }
  // Setting a value it already holds, or removing what is not there, is no change.
  UnitKeywords same = pristine;
  same.set_status("poisoned", StatusValue::number(3));
  same.erase_status("absent");
  same.remove_tag("absent");
  EXPECT_EQ(same, pristine);
  // Equal contents built apart compare equal; an empty store equals a cleared one.
  UnitKeywords apart;
  apart.add_tag("ranged");
  apart.add_tag("custom_tag");
  apart.set_status("poisoned", StatusValue::number(3));
  apart.set_status("machine", StatusValue::flag(true));
  EXPECT_EQ(apart, pristine);
  UnitKeywords emptied;
  emptied.set_status("machine", StatusValue::flag(true));
  emptied.clear_statuses();
  EXPECT_EQ(emptied, UnitKeywords());
}

}  // namespace

// Keys are held in line up to StatusKey::INLINE bytes and on the heap past
// it: every length on both sides of the edge keeps its text through copies,
// moves, assignments and a store that grows, erases and is copied.
TEST(UnitKeywordMasks, KeysOfEveryLengthKeepTheirTexts) {
  std::vector<std::string> texts;
  for (size_t n = 0; n <= 2 * StatusKey::INLINE + 3; ++n) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t.push_back(static_cast<char>('a' + (i * 7 + n) % 26));
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    const StatusKey key(t);
    EXPECT_EQ(key.view(), t);
    EXPECT_EQ(key.bit(), UnitKeywords::key_bit(t));
    StatusKey copy(key);
    StatusKey moved(std::move(copy));
    EXPECT_EQ(moved.view(), t);
    StatusKey assigned("x");
    assigned = key;
    EXPECT_EQ(assigned.view(), t);
    EXPECT_TRUE(assigned == key);
    StatusKey other("combat_only_hurt_t1");
    other = std::move(assigned);
    EXPECT_EQ(other.view(), t);
    const StatusKey& same = other;
    other = same;  // assigning a key to itself keeps the text
    EXPECT_EQ(other.view(), t);
  }
  // Interned keys carry their bit; an equal text outside the table has none.
  EXPECT_EQ(StatusKey("poisoned").bit(), UnitKeywords::key_bit("poisoned"));
  EXPECT_GE(StatusKey("poisoned").bit(), 0);
  EXPECT_EQ(StatusKey("poisoned_").bit(), -1);
  EXPECT_FALSE(StatusKey("poison") == StatusKey("poisoned"));

  UnitKeywords kw;
  for (size_t i = 0; i < texts.size(); ++i) kw.set_status(texts[i] + "#", StatusValue::number(static_cast<int64_t>(i)));
  const UnitKeywords before = kw;
  kw.erase_status(texts[3] + "#");
  kw.set_status("defender", StatusValue::flag(true));
  kw.set_status(texts.back() + "#", StatusValue::number(-1));
  ASSERT_EQ(before.status_count(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(before.statuses()[i].first.view(), texts[i] + "#");
    ASSERT_NE(before.find_status(texts[i] + "#"), nullptr);
    EXPECT_EQ(before.find_status(texts[i] + "#")->value, static_cast<int64_t>(i));
  }
  EXPECT_EQ(kw.find_status(texts[3] + "#"), nullptr);
  EXPECT_EQ(kw.find_status(texts.back() + "#")->value, -1);
  EXPECT_EQ(kw.statuses().back().first.view(), "defender");
  EXPECT_EQ(kw.status_count(), texts.size());
  expect_consistent(kw, "after the long keys");
}
