// The keyword and marker masks always agree with the stored texts: every way
// of adding, changing and removing tags and statuses, and copies.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "combat/combat_unit.h"
#include "combat/unit_keywords.h"

namespace {

// What the masks must answer, read by scanning the texts.
bool scanned_tag(const UnitKeywords& kw, std::string_view key) {
  // A plain exact comparison that uses no bit, so it can disagree with has_tag when a mask has
  // gone stale.
  for (const std::string& tag : kw.tags())
    if (tag == key) return true;
  return false;
}
// Returns the address of the stored value, or nullptr when the key is absent, so that the caller
// can compare identity and not just equal contents.
const StatusValue* scanned_status(const UnitKeywords& kw, std::string_view key) {
  for (const auto& entry : kw.statuses())
    if (entry.first == key) return &entry.second;
  return nullptr;
}

// Walks the whole key table after a change, so a bit wrongly set for an untouched key shows up as
// well as one that was missed. The where text names the step that failed.
void expect_consistent(const UnitKeywords& kw, const std::string& where) {
  for (size_t bit = 0; bit < UnitKeywords::KEYS.size(); ++bit) {
    const std::string_view key = UnitKeywords::KEYS[bit];
    // Table position and bit number must be the same, since the loop index is passed as the bit
    // below. A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(UnitKeywords::key_bit(key), static_cast<int>(bit)) << key;
    EXPECT_EQ(kw.has_tag(key), scanned_tag(kw, key)) << where << ": tag " << key;
    const StatusValue* s = scanned_status(kw, key);
    // Pointers are compared: find_status must return the very entry the scan found, and nullptr
    // where the scan found none.
    EXPECT_EQ(kw.find_status(key), s) << where << ": status " << key;
    // Presence and truth are separate questions. An entry holding false or 0 must still be found
    // above, yet its bit has to answer false here; an absent key answers false too.
    EXPECT_EQ(kw.status_bit_truthy(static_cast<int>(bit)), s && s->truthy()) << where << ": status " << key;
  }
}

TEST(UnitKeywordMasks, KeysOutsideTheTableHaveNoBit) {
  // The lookup is exact: a capital, a leading blank or one extra letter is enough to miss.
  // Normalising has to happen before a key gets here.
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
  // Overwriting a true value with a false one must also lower the truth bit; code that merely sets
  // bits would pass the earlier steps and fail here.
  kw.set_status("cannot_attack", StatusValue::flag(false));
  kw.set_status("poisoned", StatusValue::number(0));
  expect_consistent(kw, "statuses cleared to zero");
  // The same key was added both as a tag and as a status, so both sides have to be taken back.
  kw.remove_tag("invisible");
  kw.erase_status("invisible");
  expect_consistent(kw, "removed");
  kw.append_status_unique("machine", StatusValue::flag(true));
  expect_consistent(kw, "appended");
  // The copy must carry masks that match its own texts, and its pointers must lead into its own
  // statuses.
  UnitKeywords copy = kw;
  expect_consistent(copy, "copy");
  EXPECT_EQ(copy, kw);
  kw.clear_statuses();
  expect_consistent(kw, "statuses cleared");
  // Clearing the statuses must leave the tags and their mask alone.
  EXPECT_TRUE(kw.has_tag("ranged"));
  EXPECT_FALSE(kw.find_status("machine"));
}

// A unit's keyword questions read the masks; the answers are the texts' answers,
// the normalising spellings included.
TEST(UnitKeywordMasks, UnitQuestionsKeepTheirAnswers) {
  CombatUnit unit;
  unit.add_tag("defender");
  unit.set_status("cannot_attack", true);
  EXPECT_TRUE(unit.has_tag("defender"));
  // key_bit has no bit for a spelling with blanks or capitals, so the unit must normalise the text
  // before it can give this answer.
  EXPECT_TRUE(unit.has_tag(" Defender "));
  EXPECT_TRUE(unit.is_defender());
  EXPECT_TRUE(unit.has_status("cannot_attack"));
  EXPECT_TRUE(unit.has_status("CANNOT_ATTACK"));
  // The key was set as a status; the tag question must not pick it up from there.
  EXPECT_FALSE(unit.has_tag("cannot_attack"));
  unit.set_status("cannot_attack", false);
  EXPECT_FALSE(unit.has_status("cannot_attack"));
  unit.remove_tag("defender");
  unit.erase_status("defender");
  EXPECT_FALSE(unit.is_defender());
  unit.add_tag("cleave");
  // The tag was added as cleave and is asked for as clief, a spelling without a bit of its own, so
  // the two must be brought to one key.
  EXPECT_TRUE(unit.has_tag("clief"));
}

}  // namespace
