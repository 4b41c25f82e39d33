/*
 * Checks a combat unit from its creation out of a card, through changes to its tags, statuses and
 * squad, to its snapshot and back. Tags are mirrored as statuses, and a squad's uneven tags are
 * stored as one more status with a coded name, so changes to one part show up in the others.
 * Snapshot tests send units through to_dict and from_dict and feed in damaged fields. The card
 * record is not stored in the snapshot but found again by id in a catalog, which decides which
 * tags count as gained.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat_test_support.h"
#include "core/log.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_unit.h"

using combat_test::make_card;

namespace {

using Members = std::vector<std::vector<std::string>>;

// The card's max_health of 3 is below its base health of 5, so the unit takes 5 for both. A
// max_attacks of 0 is raised to 1, while attacks_left starts at 0.
TEST(CombatUnitFromCard, CopiesStatsAndTakesTheLargerMaximum) {
  auto card = std::make_shared<CardData>();
  card->id = "card_wall";
  card->base_attack = 2;
  card->base_health = 5;
  card->max_health = 3;
  card->xp_bounty = 7;
  card->max_attacks = 0;
  const CombatUnit u = CombatUnit::from_card_data(card, "humans");
  EXPECT_EQ(u.card_id, "card_wall");
  EXPECT_EQ(u.faction_key, "humans");
  EXPECT_EQ(u.attack, 2);
  EXPECT_EQ(u.base_attack, 2);
  EXPECT_EQ(u.health, 5);
  EXPECT_EQ(u.base_health, 5);
  EXPECT_EQ(u.max_health, 5);
  EXPECT_EQ(u.xp_bounty, 7);
  EXPECT_EQ(u.max_attacks, 1);
  EXPECT_EQ(u.attacks_left, 0);
  EXPECT_TRUE(u.is_alive());
  EXPECT_EQ(u.card_data, card);
}

// A null card is accepted: the faction is still set, but health stays 0, and that makes the unit
// not alive.
TEST(CombatUnitFromCard, NoCardGivesABareUnitThatIsNotAlive) {
  const CombatUnit u = CombatUnit::from_card_data(nullptr, "undeads");
  EXPECT_EQ(u.faction_key, "undeads");
  EXPECT_EQ(u.health, 0);
  EXPECT_FALSE(u.is_alive());
  EXPECT_TRUE(u.get_abilities().empty());
  EXPECT_TRUE(CombatUnit::card_tags(nullptr).empty());
}

// Tags are trimmed and lower-cased, and the spelling "clief" is read as "cleave". Five inputs thus
// shrink to two: the empty one goes, and the second defender and the second cleave are duplicates.
// Queries go through the same normalisation, so has_tag finds the tag under either spelling.
TEST(CombatUnitFromCard, NormalisesTagsAndDropsDuplicates) {
  const CombatUnit u =
      CombatUnit::from_card_data(make_card("card_x", 1, 1, {" Defender ", "CLIEF", "", "defender", "Cleave"}));
  EXPECT_EQ(u.tag_list(), (std::vector<std::string>{"defender", "cleave"}));
  for (const char* asked : {"cleave", "Cleave", "CLIEF", "clief", " clief "}) EXPECT_TRUE(u.has_tag(asked)) << asked;
  EXPECT_FALSE(u.has_tag("clef"));
  EXPECT_TRUE(u.has_status("defender"));
  EXPECT_TRUE(u.is_defender());
}

TEST(CombatUnitFromCard, KeywordSideEffects) {
  struct Case {
    std::vector<std::string> tags;
    std::vector<std::string> expected_tags;
    int max_attacks;
    bool carapace_up;
  };
  // Some keywords do more than add themselves: invisible brings a second tag, inspiration raises
  // max_attacks to 2, and carapace raises a shell.
  const std::vector<Case> cases = {
      {{"invisible"}, {"invisible", "invisible_keep"}, 1, false},
      {{"inspiration"}, {"inspiration"}, 2, false},
      {{"carapace"}, {"carapace"}, 1, true},
      {{"long_distance"}, {"long_distance"}, 1, false},
  };
  for (const Case& c : cases) {
    const CombatUnit u = CombatUnit::from_card_data(make_card("card_k", 1, 2, c.tags));
    EXPECT_EQ(u.tag_list(), c.expected_tags);
    EXPECT_EQ(u.max_attacks, c.max_attacks);
    EXPECT_EQ(u.attacks_left, 0);
    EXPECT_EQ(u.has_carapace_up(), c.carapace_up);
    // Each tag has one mirrored status, and a raised shell is a status of its own: the carapace
    // unit has 1 + 1 = 2.
    EXPECT_EQ(u.status_count(), c.expected_tags.size() + (c.carapace_up ? 1u : 0u));
  }
}

TEST(CombatUnitFromCard, InnateRangedFromASelfStatusAbility) {
  auto card = make_card("card_archer", 2, 2, {});
  // The ability has to be on the card before from_card_data runs, because the innate tag is
  // derived at that moment. The cast is needed to change a card that is otherwise handed around as
  // const.
  auto mutable_card = std::const_pointer_cast<CardData>(card);
  AbilityData ranged;
  ranged.trigger_label = "ON_PLAY";
  ranged.effect_label = "APPLY_STATUS";
  ranged.target_type = "self";
  ranged.string_value = "Ranged";
  mutable_card->abilities.push_back(ranged);
  const CombatUnit u = CombatUnit::from_card_data(card);
  EXPECT_EQ(u.tag_list(), (std::vector<std::string>{"ranged"}));
  EXPECT_TRUE(u.is_ranged());
  EXPECT_EQ(u.get_abilities().size(), 1u);
  // The innate tag belongs to the card, so it is not a gained tag.
  EXPECT_TRUE(u.gained_tags().empty());

  auto other = make_card("card_banner", 1, 1, {});
  AbilityData aura = ranged;
  // The target is the only difference from the ability above: a status given to all allies does
  // not make the unit itself ranged.
  aura.target_type = "ALL_ALLIES";
  std::const_pointer_cast<CardData>(other)->abilities.push_back(aura);
  EXPECT_FALSE(CombatUnit::from_card_data(other).is_ranged());
}

TEST(CombatUnitTags, InvisibilityIsOwnedAfterTheTagIsLost) {
  CombatUnit u = CombatUnit::from_card_data(make_card("card_shade", 1, 1, {"invisible"}));
  EXPECT_TRUE(u.remove_tag("invisible"));
  EXPECT_FALSE(u.has_tag("invisible"));
  EXPECT_TRUE(u.owns_invisibility());
  // With both tags gone, only the card record can still supply the answer.
  u.remove_tag("invisible_keep");
  EXPECT_TRUE(u.owns_invisibility()) << "a fresh unit of the card would be invisible";
  CombatUnit plain = CombatUnit::from_card_data(make_card("card_plain", 1, 1));
  EXPECT_FALSE(plain.owns_invisibility());
}

// Gained during combat, the keyword also refills attacks_left from 0 to 2. On a unit created with
// it, attacks_left stays 0, as KeywordSideEffects checks.
TEST(CombatUnitTags, AddingInspirationGrantsASecondStrike) {
  CombatUnit u = CombatUnit::from_card_data(make_card("card_a", 1, 1));
  ASSERT_EQ(u.max_attacks, 1);
  ASSERT_EQ(u.attacks_left, 0);
  EXPECT_TRUE(u.add_tag("Inspiration"));
  EXPECT_EQ(u.max_attacks, 2);
  EXPECT_EQ(u.attacks_left, 2);
}

TEST(CombatUnitTags, AddingCarapaceRaisesTheShellOnlyOnce) {
  CombatUnit u = CombatUnit::from_card_data(make_card("card_a", 1, 1));
  EXPECT_TRUE(u.add_tag("carapace"));
  EXPECT_TRUE(u.has_carapace_up());
  // A whole copy is compared, so adding a tag that is already present may not change any field,
  // not just the shell.
  const CombatUnit before = u;
  EXPECT_FALSE(u.add_tag("carapace"));
  EXPECT_EQ(u, before);
  u.break_carapace();
  EXPECT_FALSE(u.has_carapace_up());
  EXPECT_FALSE(u.add_tag("carapace")) << "re-adding a present tag does not restore the shell";
  EXPECT_FALSE(u.has_carapace_up());
  // refresh_carapace is the way to raise a broken shell again. It returns true only when it raised
  // one, hence false on the second call.
  EXPECT_TRUE(u.refresh_carapace());
  EXPECT_FALSE(u.refresh_carapace());
}

TEST(CombatUnitTags, EmptyTagsAndStatusOnlyRemovals) {
  CombatUnit u = CombatUnit::from_card_data(make_card("card_a", 1, 1));
  EXPECT_FALSE(u.add_tag("   "));
  EXPECT_FALSE(u.remove_tag(""));
  // Sets a status without a tag. remove_tag reports true if it removed either of the two, and
  // false once neither is left.
  u.set_status("stunned", true);
  EXPECT_TRUE(u.remove_tag("STUNNED")) << "a status entry of that name counts as removed";
  EXPECT_FALSE(u.remove_tag("stunned"));
}

// Updating a status keeps its place. veiled and swift are set first, so adding the swift tag later
// flips the existing false entry where it stands, and cleave comes last. The tag list follows the
// order of adding instead: cleave, then swift.
TEST(CombatUnitTags, TagsAndStatusesKeepTheirOwnOrder) {
  CombatUnit u = CombatUnit::from_card_data(make_card("card_a", 1, 1));
  u.set_status_int("veiled", 1);
  u.set_status("swift", false);
  u.add_tag("cleave");
  u.add_tag("swift");  // its status entry keeps the place it had
  u.set_status_int("veiled", 2);
  EXPECT_EQ(u.tag_list(), (std::vector<std::string>{"cleave", "swift"}));
  std::vector<std::string> keys;
  for (const auto& [key, value] : u.statuses()) keys.push_back(key.str());
  EXPECT_EQ(keys, (std::vector<std::string>{"veiled", "swift", "cleave"}));
  EXPECT_EQ(u.status_int("veiled"), 2);
  EXPECT_TRUE(u.remove_tag("cleave"));
  EXPECT_EQ(u.tag_list(), (std::vector<std::string>{"swift"}));
  EXPECT_EQ(u.status_count(), 2u);
  // Removing a tag erases its mirrored status too; the lookup returns null instead of a false
  // entry.
  EXPECT_EQ(u.status("cleave"), nullptr);
}

// A status holding false or 0 is present but does not count for has_status; 2 does. The query is
// normalised like a tag query.
TEST(CombatUnitTags, StatusesCountWhenTruthy) {
  CombatUnit u = CombatUnit::from_card_data(make_card("card_a", 1, 1, {"madness"}));
  u.set_status("cannot_attack", false);
  u.set_status_int("veiled", 0);
  u.set_status_int("fused_copies", 2);
  EXPECT_FALSE(u.has_status("cannot_attack"));
  EXPECT_FALSE(u.has_status("veiled"));
  EXPECT_TRUE(u.has_status("fused_copies"));
  EXPECT_TRUE(u.has_status(" MADNESS "));
  EXPECT_FALSE(u.has_tag("fused_copies")) << "a status is not a tag";
  u.set_status("cannot_attack", true);
  // A strike is left, so only the cannot_attack status can be what makes can_strike false.
  u.attacks_left = 1;
  EXPECT_FALSE(u.can_strike());
}

TEST(CombatUnitSquads, MembersWithoutAnEntryAllCarryTheGainedTags) {
  CombatUnit u = CombatUnit::from_card_data(make_card("card_s", 1, 1, {"defender"}));
  u.stack_count = 3;
  u.add_tag("cleave");
  // defender comes from the card and so is not gained; squad members list gained tags alone.
  EXPECT_EQ(u.gained_tags(), (std::vector<std::string>{"cleave"}));
  EXPECT_EQ(u.squad_members(), (Members{{"cleave"}, {"cleave"}, {"cleave"}}));

  u.set_squad_members({{"cleave"}, {}, {}});
  // The entry's name holds the data: bars separate creatures and commas separate tags. One
  // creature with cleave and two with nothing give "cleave||".
  EXPECT_TRUE(u.has_status("squad_kw:cleave||"));
  EXPECT_EQ(u.squad_members(), (Members{{"cleave"}, {}, {}}));

  // When the creatures are alike no entry is needed, since squad_members gives the gained tags to
  // each of them anyway. The stale entry must go, and rfind at position 0 tests for its prefix.
  u.set_squad_members({{"cleave"}, {"cleave"}, {"cleave"}});
  for (const auto& [key, value] : u.statuses()) EXPECT_NE(key.view().rfind("squad_kw:", 0), 0u) << key;
}

TEST(CombatUnitSquads, FoldingMergesTheLastMembers) {
  CombatUnit u = CombatUnit::from_card_data(make_card("card_s", 1, 1));
  u.add_tag("a");
  u.add_tag("b");
  u.add_tag("c");
  // Three lists for a stack of two: the surplus is merged into the last creature kept, so b and c
  // end up together and no tag is lost.
  u.stack_count = 2;
  u.set_squad_members({{"a"}, {"b"}, {"c"}});
  EXPECT_EQ(u.squad_members(), (Members{{"a"}, {"b", "c"}}));
}

TEST(CombatUnitSquads, EntryIsReconciledWithTheTagsTheUnitHasNow) {
  CombatUnit u = CombatUnit::from_card_data(make_card("card_s", 1, 1));
  u.stack_count = 3;
  u.add_tag("poison");
  // The entry names poison, so its absence on the third creature is respected; cleave is ignored
  // because the unit lacks that tag. swift appears nowhere in the entry and is therefore handed to
  // each creature, giving two with poison and swift and one with swift alone.
  u.set_status("squad_kw:cleave,poison|poison", true);  // cleave is no longer a tag; the third creature is missing
  u.add_tag("swift");  // gained afterwards: reaches every creature
  EXPECT_EQ(u.squad_members(), (Members{{"poison", "swift"}, {"poison", "swift"}, {"swift"}}));
}

TEST(CombatUnitSquads, OneCreatureNeverKeepsAnEntry) {
  CombatUnit u = CombatUnit::from_card_data(make_card("card_s", 1, 1));
  u.add_tag("cleave");
  // The two lists fold into one creature with cleave. The single remaining status is the tag's own
  // mirror, so no squad entry was written.
  u.set_squad_members({{}, {"cleave"}});
  EXPECT_EQ(u.status_count(), 1u);
  EXPECT_EQ(u.squad_members(), (Members{{"cleave"}}));
}

// The count is written past any check on restore, so squad_members must bound it itself: at most
// MAX_STACK_COUNT lists, and one list for a negative count.
TEST(CombatUnitSquads, HugeStackCountsStayBounded) {
  CombatUnit u = CombatUnit::from_card_data(make_card("card_s", 1, 1));
  u.stack_count = 2000000000;
  EXPECT_EQ(u.squad_members().size(), static_cast<size_t>(CombatUnit::MAX_STACK_COUNT));
  u.stack_count = -4;
  EXPECT_EQ(u.squad_members().size(), 1u);
}

TEST(CombatUnitSquads, CreaturesAlive) {
  struct Case {
    int64_t hp, max_hp, count;
    int alive;
  };
  // The result matches hp * count / max_hp rounded up and limited to the count: 5 * 3 / 9 is 1.67
  // and gives 2, while 6 * 3 / 9 is exactly 2. No health gives 0, and a count of 0 is treated as
  // 1. The last case has a product of 10^18, which overflows 32 bits.
  const std::vector<Case> cases = {
      {5, 9, 3, 2}, {1, 9, 3, 1}, {0, 9, 3, 0}, {9, 0, 3, 3}, {-4, 9, 3, 0}, {9, 9, 3, 3},
      {6, 9, 3, 2}, {7, 9, 3, 3}, {4, 4, 1, 1}, {4, 4, 0, 1}, {1000000000, 1, 1000000000, 1000000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CombatUnit::creatures_alive(c.hp, c.max_hp, c.count), c.alive) << c.hp << "/" << c.max_hp << " x" << c.count;
}

TEST(CombatUnitSnapshot, PoisonStacksAreCheckedOnRestore) {
  struct Case {
    Dict stack;
    bool kept;
    int amount, turns_left;
  };
  // turns_left is kept when it is 2, while 7, 0 and -1 all become 3. A stack whose amount is
  // missing, zero or negative is dropped.
  const std::vector<Case> cases = {
      {{{"amount", 2}, {"turns_left", 7}}, true, 2, 3},
      {{{"amount", 2}, {"turns_left", 0}}, true, 2, 3},
      {{{"amount", 2}, {"turns_left", -1}}, true, 2, 3},
      {{{"amount", 2}, {"turns_left", 2}}, true, 2, 2},
      {{{"amount", 0}, {"turns_left", 2}}, false, 0, 0},
      {{{"amount", -3}, {"turns_left", 2}}, false, 0, 0},
      {{{"turns_left", 2}}, false, 0, 0},
      {Dict("poison"), false, 0, 0},
  };
  for (const Case& c : cases) {
    Dict snap = {{"uid", 1}, {"health", 3}, {"poison_stacks", Dict::array({c.stack})}};
    const CombatUnit u = CombatUnit::from_dict(snap);
    ASSERT_EQ(u.poison_stacks.size(), c.kept ? 1u : 0u) << c.stack.dump();
    // The snapshot has no tags: the restore itself adds the poisoned tag, and only when a stack
    // was kept.
    EXPECT_EQ(u.has_tag("poisoned"), c.kept) << c.stack.dump();
    if (c.kept) {
      EXPECT_EQ(u.poison_stacks[0], (PoisonStack{c.amount, c.turns_left}));
    }
  }
}

TEST(CombatUnitSnapshot, MissingKeysTakeTheirDefaults) {
  // An empty object must equal a default-built unit, so the defaults of the reader and of the
  // class have to change together.
  const CombatUnit u = CombatUnit::from_dict(Dict::object());
  const CombatUnit d;
  EXPECT_EQ(u, d);
  EXPECT_EQ(u.uid, -1);
  EXPECT_EQ(u.max_health, 1);
  EXPECT_EQ(u.base_health, 1);
  EXPECT_EQ(u.stack_count, 1);
  EXPECT_FALSE(CombatUnit::from_dict(Dict("not a unit")).is_alive());
}

// Values are converted where possible: 4.9 is cut to 4, "7" becomes 7, and 1e30 stops at the
// limit. An array where a number belongs gives 0. Of the tags, 5 becomes the text "5", while the
// object, null, empty and repeated entries go.
TEST(CombatUnitSnapshot, FieldsOfTheWrongKindFallBack) {
  LogCapture log;
  const Dict snap = {{"uid", 4.9},
                     {"attack", "7"},
                     {"health", Dict::array()},
                     {"max_health", 1e30},
                     {"stack_count", -2},
                     {"tags", {"cleave", 5, Dict::object(), "", "cleave", nullptr}},
                     {"statuses", {{"veiled", 2}, {"note", "text"}, {"list", Dict::array()}, {"fed", true}}},
                     {"poison_stacks", "none"},
                     {"is_dead", "yes"}};
  const CombatUnit u = CombatUnit::from_dict(snap);
  EXPECT_EQ(u.uid, 4);
  EXPECT_EQ(u.attack, 7);
  EXPECT_EQ(u.health, 0);
  EXPECT_EQ(u.max_health, CombatUnit::SNAPSHOT_INT_LIMIT);
  EXPECT_EQ(u.stack_count, -2);
  EXPECT_EQ(u.tag_list(), (std::vector<std::string>{"cleave", "5"}));
  // The statuses replace the tag mirror wholesale; entries of no status kind are dropped.
  ASSERT_EQ(u.status_count(), 2u);
  EXPECT_EQ(u.status_int("veiled"), 2);
  EXPECT_TRUE(u.has_status("fed"));
  EXPECT_TRUE(u.poison_stacks.empty());
  EXPECT_TRUE(u.is_dead);
  // The warning names unit 4, the uid after conversion, so a dropped entry can be traced to its
  // unit.
  EXPECT_TRUE(log.contains(LogLevel::Warning, "CombatUnit: status 'note' of unit 4 is neither a flag nor a number; dropped."));
}

TEST(CombatUnitSnapshot, HugeStacksAndTagListsAreBounded) {
  LogCapture log;
  Dict tags = Dict::array();
  // The names differ, so it is the limit and not the removal of duplicates that shortens the list.
  for (int i = 0; i < 1000; ++i) tags.push_back("t" + std::to_string(i));
  const CombatUnit u = CombatUnit::from_dict({{"uid", 1}, {"stack_count", 99999999}, {"tags", tags}});
  EXPECT_EQ(u.stack_count, CombatUnit::MAX_STACK_COUNT);
  EXPECT_EQ(u.tags().size(), CombatUnit::MAX_SNAPSHOT_TAGS);
  EXPECT_GE(log.count(LogLevel::Warning), 2);
}

// Gives the fields values that differ from the card's, such as attack 9 against a base of 3, so a
// restore that took them from the card again would be noticed. The stack count and gained tags are
// set before the squad members that depend on them.
CombatUnit rich_unit() {
  CombatUnit u = CombatUnit::from_card_data(make_card("card_rich", 3, 4, {"defender", "carapace", "invisible"}), "evolphs");
  u.uid = 12;
  u.side = 1;
  u.slot = 5;
  u.attack = 9;
  u.health = 7;
  u.max_health = 12;
  u.attacks_left = 1;
  u.max_attacks = 2;
  u.stack_count = 3;
  u.xp_bounty = 4;
  u.add_tag("cleave");
  u.add_tag("poisoned");
  u.set_squad_members({{"cleave", "poisoned"}, {"poisoned"}, {}});
  u.set_status_int("fused_copies", 2);
  u.set_status_int("veiled", 1);
  u.set_status("aura_hero_banner", true);
  u.set_status("combat_only_hurt_t12", true);
  u.set_status_int("hunger_loss_40", -3);
  u.set_status("cannot_attack", false);
  u.poison_stacks = {{2, 3}, {1, 1}};
  u.is_dead = false;
  // Has no key in the snapshot, so a restored unit falls back to -1 here.
  u.death_slot = 4;
  u.instance_key = "card_widget_00017";
  return u;
}

TEST(CombatUnitSnapshot, KeysStandInTheirFixedOrder) {
  const Dict d = rich_unit().to_dict();
  std::vector<std::string> keys;
  for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"uid", "side", "slot", "card_id", "faction_key", "attack", "health",
                                            "max_health", "base_attack", "base_health", "max_attacks", "attacks_left",
                                            "stack_count", "xp_bounty", "tags", "statuses", "poison_stacks", "is_dead",
                                            "instance_key"}));
  EXPECT_EQ(d["statuses"]["veiled"], 1);
  EXPECT_EQ(d["statuses"]["cannot_attack"], false);
  // The third creature has no gained tags, which leaves nothing after the last bar.
  EXPECT_TRUE(d["statuses"]["squad_kw:cleave,poisoned|poisoned|"].get<bool>());
  EXPECT_EQ(d["poison_stacks"][0], (Dict{{"amount", 2}, {"turns_left", 3}}));
}

// Compares snapshots instead of units, because death_slot does not survive the trip. The catalog
// is needed to find the card record, and without it squad_members could not tell card tags from
// gained ones.
TEST(CombatUnitSnapshot, RoundTripIsExact) {
  const auto catalog = CombatCatalog::from_cards({make_card("card_rich", 3, 4, {"defender", "carapace", "invisible"})});
  const CombatUnit original = rich_unit();
  const Dict first = original.to_dict();
  const CombatUnit restored = CombatUnit::from_dict(first, catalog.get());
  EXPECT_EQ(restored.to_dict(), first);
  EXPECT_EQ(restored.to_dict().dump(), first.dump()) << "key order too";
  EXPECT_EQ(restored.death_slot, -1);
  ASSERT_TRUE(restored.card_data);
  EXPECT_EQ(restored.card_data->id, "card_rich");
  EXPECT_EQ(restored.squad_members(), original.squad_members());
}

// A snapshot from outside need not keep the written key order: the same
// fields in any order, among unknown keys, restore the same unit; and of a
// key given twice (an object built in code) the first entry counts.
TEST(CombatUnitSnapshot, KeysAreReadInAnyOrder) {
  const auto catalog = CombatCatalog::from_cards({make_card("card_rich", 3, 4, {"defender", "carapace", "invisible"})});
  const Dict written = rich_unit().to_dict();
  const std::string expected = CombatUnit::from_dict(written, catalog.get()).to_dict().dump();
  std::vector<std::pair<std::string, Dict>> entries;
  for (auto it = written.begin(); it != written.end(); ++it) entries.emplace_back(it.key(), it.value());
  auto rebuilt = [&](const std::vector<std::pair<std::string, Dict>>& list) {
    Dict d = Dict::object();
    // A new key is appended at the end, so the object keeps the order of the list it is built
    // from.
    for (const auto& [key, value] : list) d[key] = value;
    return d;
  };
  std::vector<std::pair<std::string, Dict>> reversed(entries.rbegin(), entries.rend());
  EXPECT_EQ(CombatUnit::from_dict(rebuilt(reversed), catalog.get()).to_dict().dump(), expected) << "reversed";
  std::vector<std::pair<std::string, Dict>> mixed;
  for (size_t i = 0; i < entries.size(); ++i) {
    mixed.emplace_back("unknown_" + std::to_string(i), Dict(int(i)));
    // Steps of 7 through 19 entries visit each one once, because 7 does not divide 19: the order
    // starts 0, 7, 14, 2. If the number of keys became a multiple of 7, some would be repeated and
    // others left out.
    mixed.push_back(entries[(i * 7) % entries.size()]);
  }
  EXPECT_EQ(CombatUnit::from_dict(rebuilt(mixed), catalog.get()).to_dict().dump(), expected) << "shuffled among others";
  Dict twice = written;
  // Calls the underlying vector directly, since the ordered map's own insertion would refuse a key
  // that is already there.
  twice.get_ref<Dict::object_t&>().std::vector<std::pair<const std::string, Dict>>::emplace_back("attack", 99);
  EXPECT_EQ(CombatUnit::from_dict(twice, catalog.get()).attack, written["attack"].get<int>()) << "first entry of a key";
}

TEST(CombatUnitSnapshot, RoundTripWithoutPoisonGivesAnEqualUnit) {
  const auto card = make_card("card_plain", 2, 3, {"swift"});
  const auto catalog = CombatCatalog::from_cards({card});
  CombatUnit original = CombatUnit::from_card_data(card, "humans");
  original.uid = 3;
  original.slot = 2;
  original.add_tag("cleave");
  original.death_slot = 2;
  CombatUnit restored = CombatUnit::from_dict(original.to_dict(), catalog.get());
  EXPECT_EQ(restored.death_slot, -1);
  // Evens out the one field the snapshot does not carry, so the comparison below can cover whole
  // units.
  restored.death_slot = original.death_slot;
  EXPECT_EQ(restored, original);
}

// Without a card record nothing shows that defender was innate, so the tag counts as gained. The
// restore still succeeds and leaves card_data empty.
TEST(CombatUnitSnapshot, UnknownCardLeavesNoRecordAndEveryTagGained) {
  const auto catalog = CombatCatalog::from_cards({make_card("card_known", 1, 1)});
  const CombatUnit u = CombatUnit::from_dict({{"uid", 1}, {"card_id", "card_gone"}, {"tags", {"defender"}}}, catalog.get());
  EXPECT_FALSE(u.card_data);
  EXPECT_TRUE(u.get_abilities().empty());
  EXPECT_EQ(u.gained_tags(), (std::vector<std::string>{"defender"}));
}

}  // namespace
