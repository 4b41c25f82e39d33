// The hero skill slots: which slot a skill takes, phase twins, readiness
// tints, presses into targeting and the long press that explains a skill.
#include "../../services/match/shown_seat.h"
#include <QLabel>

#include "hud_test_env.h"
#include "screens/card/ability_icons.h"
#include "screens/table/hero_skill_slots.h"
#include "services/app/ui_asset_manager.h"
#include "services/match/player_state.h"
#include "model/data/compiled_skill.h"

namespace {

// Builds an active skill that is usable in any phase unless told otherwise. twin_of is written
// only when a twin is named, so a plain skill has no such key.
Dict active(const std::string& id, int tier, const std::string& phase = "ANY", const std::string& twin = "") {
  Dict d = {{"id", id}, {"type", "active"}, {"effect", "deal_damage"}, {"tier", tier}, {"usable_phase", phase},
            {"name", id}, {"description", "Does " + id}};
  if (!twin.empty()) d["twin_of"] = twin;
  return d;
}

}  // namespace

class SkillSlots : public HudEnv {
 protected:
  // The seat learns the skill, and its quotes list it for the phases it is
  // written for (the model's own rule is the model's tests').
  void unlock(const Dict& skill) {
    // Edits a copy of the seat's view and hands it back whole. The slots are not told here, so a
    // test has to sync them or enter a phase before it reads them.
    SeatView view = player->view();
    const std::string id = dict_str(skill, "id");
    const std::string phase = dict_str(skill, "usable_phase");
    view.own.hero.unlocked_ids.push_back(id);
    view.own.hero.skills.push_back(CompiledSkill::compile(skill));
    // A skill for ANY phase lands in both lists, a COMBAT_PHASE one only in fight_skills and a
    // BUY_PHASE one only in buy_skills.
    if (phase != "COMBAT_PHASE") view.quotes.buy_skills.push_back(id);
    if (phase != "BUY_PHASE") view.quotes.fight_skills.push_back(id);
    player->take_view(view);
  }
  HeroSkillSlots* slots() { return hud->skill_slots(); }
  // Counts from 0 while the members count from 1, so id_in(0) reads active_slot_1. An empty slot
  // gives an empty id.
  std::string id_in(int slot) { return dict_str(slots()->active_slots()[size_t(slot)]->skill_data, "id"); }
  // The driver's aim, recorded: the skills aimed (each from its slot) and the clears.
  struct RecordedAim : SkillAiming {
    std::vector<std::pair<QWidget*, std::string>> aimed;
    int clears = 0;
    // Returns true, as a driver that accepted the aim would, and keeps the source slot so a test
    // can check where the aim started.
    bool start_skill_targeting(QWidget* source, const Dict& skill) override {
      aimed.emplace_back(source, dict_str(skill, "id"));
      return true;
    }
    void clear_targeting() override { ++clears; }
  } aim;
  struct RecordedTip : TapTooltip {
    QStringList shown;
    void show_tap_tooltip(const QString& text, QPoint) override { shown << text; }
  } tip;
};

TEST_F(SkillSlots, SkillsTakeTheirTierSlotAtTheNextSync) {
  open_screen({1280, 720});
  Dict second = active("sk_two", 2);
  unlock(second);
  // Announces the unlock directly, without a sync, so the tier 2 skill first sits in slot 0;
  // entering the phase then moves it to slot 1, the place of its tier.
  slots()->_on_skill_unlocked(second);
  EXPECT_EQ(id_in(0), "sk_two") << "a new unlock takes the first free slot";
  enter_phase(MatchPhase::BUY);
  EXPECT_EQ(id_in(0), "");
  EXPECT_EQ(id_in(1), "sk_two");

  unlock(active("sk_a", 1));
  unlock(active("sk_b", 1));
  // sk_a takes slot 0 for tier 1 and sk_two keeps slot 1 for tier 2. sk_b is tier 1 too, finds its
  // place taken and goes to the slot left over, slot 2.
  slots()->_sync_active_slots_from_state();
  EXPECT_EQ(id_in(0), "sk_a");
  EXPECT_EQ(id_in(1), "sk_two");
  EXPECT_EQ(id_in(2), "sk_b");
  // A fourth does not fit and is not shown.
  unlock(active("sk_c", 3));
  slots()->_sync_active_slots_from_state();
  // Slot 2 would be the tier 3 place, but sk_b was unlocked earlier and keeps it.
  EXPECT_EQ(id_in(2), "sk_b");
}

TEST_F(SkillSlots, PhaseTwinShowsInItsPhase) {
  open_screen({1280, 720});
  unlock(active("sk_storm", 1, "COMBAT_PHASE"));
  // The last argument ties this buy version to sk_storm, so the two share one slot and the phase
  // decides which face it shows.
  unlock(active("sk_storm_buy", 1, "BUY_PHASE", "sk_storm"));
  enter_phase(MatchPhase::BUY);
  EXPECT_EQ(id_in(0), "sk_storm_buy");
  EXPECT_EQ(id_in(1), "") << "twins take no slot of their own";
  // Index 1 is the twin, unlocked second, so the tooltip must describe the face on show and not
  // the skill it belongs to.
  EXPECT_EQ(slots()->active_slot_1->toolTip(),
            QString::fromStdString(HeroDatabase::skill_tooltip(i18n.get(), player->unlocked_active_skills()[1])) + "\n" +
                HeroSkillSlots::usage_hint(slots(), false));
  enter_phase(MatchPhase::COMBAT);
  EXPECT_EQ(id_in(0), "sk_storm");
  enter_phase(MatchPhase::HERO_SELECT);
  EXPECT_EQ(id_in(0), "sk_storm") << "the draft shows the combat faces";
}

TEST_F(SkillSlots, TheTooltipEndsWithHowToUseTheSkill) {
  open_screen({1280, 720});
  unlock(active("sk_a", 1));
  enter_phase(MatchPhase::BUY);
  const QString text = QString::fromStdString(HeroDatabase::skill_tooltip(i18n.get(), player->unlocked_active_skills()[0]));
  EXPECT_EQ(slots()->active_slot_1->toolTip(), text + "\n" + HeroSkillSlots::usage_hint(slots(), false));
  EXPECT_TRUE(slots()->active_slot_2->toolTip().isEmpty()) << "an empty slot explains nothing";
  card_match.tap = true;
  slots()->set_touch(&card_match);
  // Tooltips are written during a sync, so the switch to tap actions needs one before the text is
  // read again.
  slots()->_sync_active_slots_from_state();
  EXPECT_EQ(slots()->active_slot_1->toolTip(), text + "\n" + HeroSkillSlots::usage_hint(slots(), true));
  // Were the two hints equal, the comparisons above could not tell mouse from touch.
  EXPECT_NE(HeroSkillSlots::usage_hint(slots(), true), HeroSkillSlots::usage_hint(slots(), false));
}

TEST_F(SkillSlots, TintFollowsReadiness) {
  open_screen({1280, 720});
  unlock(active("sk_a", 1));
  enter_phase(MatchPhase::BUY);
  HeroSkillSlot* s = slots()->active_slot_1;
  EXPECT_EQ(s->modulate(), HeroSkillSlots::ACTIVE_SLOT_READY_MODULATE);
  EXPECT_TRUE(s->ready());
  EXPECT_EQ(slots()->active_slot_2->modulate(), HeroSkillSlots::ACTIVE_SLOT_EMPTY_MODULATE);
  EXPECT_EQ(s->placeholder()->text(), "DEA") << "no icon: the effect's first letters";
  EXPECT_FALSE(s->has_icon());
  duel_shot(hud, "skill_slots_ready");
  // No sync follows: using the skill has to change the tint by itself.
  player->mark_skill_used("sk_a");
  EXPECT_EQ(s->modulate(), HeroSkillSlots::ACTIVE_SLOT_COOLDOWN_MODULATE);
  EXPECT_FALSE(s->ready());
  duel_shot(hud, "skill_slots_not_ready");
  // Both kinds of cooldown are cleared and then the reset signal is emitted by hand, so that the
  // slot looks at its readiness again.
  player->clear_turn_skill_cooldowns();
  player->clear_phase_skill_cooldowns();
  Q_EMIT player->skill_cooldowns_reset();
  EXPECT_TRUE(s->ready());
}

TEST_F(SkillSlots, PressStartsTargetingOnlyWhenUsable) {
  open_screen({1280, 720});
  unlock(active("sk_a", 1));
  enter_phase(MatchPhase::BUY);
  slots()->set_aiming(&aim);
  const auto& aimed = aim.aimed;
  // The key goes to the board and not to a slot, so this tests the shortcut; the click further
  // down tests the slot itself.
  QTest::keyClick(board.get(), Qt::Key_1);
  QTest::keyClick(board.get(), Qt::Key_2);  // empty slot
  // Exactly one aim after two keys shows that the empty slot stayed silent; it is an ASSERT
  // because aimed[0] is read next.
  ASSERT_EQ(aimed.size(), 1u);
  EXPECT_EQ(aimed[0].first, slots()->active_slot_1);
  EXPECT_EQ(aimed[0].second, "sk_a");
  player->mark_skill_used("sk_a");
  QTest::mouseClick(slots()->active_slot_1, Qt::LeftButton);
  EXPECT_EQ(aimed.size(), 1u) << "an unusable skill does nothing";
}

TEST_F(SkillSlots, LongPressExplainsAndMovementCancels) {
  open_screen({1280, 720});
  unlock(active("sk_a", 1));
  enter_phase(MatchPhase::BUY);
  slots()->set_aiming(&aim);
  slots()->set_tap_tooltip(&tip);
  // These are references, so they show what is recorded later without being fetched again.
  const int& clears = aim.clears;
  const QStringList& shown = tip.shown;
  HeroSkillSlot* s = slots()->active_slot_1;
  // Desktop: the press aims at once, the held press then explains and cancels.
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(aim.aimed.size(), 1u);
  // The hold time in frames at 60 a second, plus two so that the threshold is surely passed.
  frames(int(HeroSkillSlots::LONG_PRESS_SEC * 60) + 2);
  EXPECT_EQ(shown.size(), 1);
  EXPECT_EQ(clears, 1);
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(aim.aimed.size(), 1u) << "the release of a fired long press is consumed";

  // Tap actions: a short tap uses the skill, a long press only explains.
  bool& taps = card_match.tap;
  taps = true;
  slots()->set_touch(&card_match);
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(10, 10));
  // With tap actions the press alone aims at nothing, so the count stays at 1 from the desktop
  // part; the release of the short tap brings it to 2.
  EXPECT_EQ(aim.aimed.size(), 1u);
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(aim.aimed.size(), 2u);
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(10, 10));
  // Long enough for the hold to fire, as the second tooltip below confirms; its release then adds
  // no aim.
  frames(40);
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(aim.aimed.size(), 2u);
  EXPECT_EQ(shown.size(), 2);

  // Moving more than 12 px never shows the tooltip.
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(5, 5));
  // Moves from (5, 5) to (5, 25), 20 px and so past the limit. The event is built by hand to carry
  // the held left button, with NoButton as the changed one, as a real drag does.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 25), s->mapToGlobal(QPointF(5, 25)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(s, &move);
  // The same 40 frames that showed the tooltip a moment ago, so its absence is due to the movement
  // and not to a short wait.
  frames(40);
  EXPECT_EQ(shown.size(), 2);
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(5, 25));
}

// Every hero skill of the pack shows its packaged art in the slot, the same
// picture the ability icon lookup gives, so no slot falls back to the letters;
// an unknown id, or one that would leave the skills folder, still does.
TEST_F(SkillSlots, EveryPackagedSkillHasItsIcon) {
  // Counts the skills checked, because an empty hero pack would otherwise pass without a single
  // comparison.
  int seen = 0;
  for (const auto& [id, hero] : heroes.all_heroes().items()) {
    for (const auto& [tier, list] : hero["skills"].items()) {
      for (const Dict& skill : list) {
        const std::string sid = dict_str(skill, "id");
        // Loads the file by its path, apart from the slot's own lookup, so the comparison below
        // has an independent picture to measure against.
        const UIAssetManager::Texture art =
            AssetLoader::load_texture(std::string(PlayerState::SKILL_ICON_DIR) + sid + ".png");
        ASSERT_TRUE(art) << sid << " has no packaged art";
        const QImage icon = HeroSkillSlots::skill_icon(skill);
        EXPECT_EQ(icon, *art) << sid;
        EXPECT_EQ(icon, AbilityIcons::hero_skill_texture(skill)) << sid;
        ++seen;
      }
    }
  }
  EXPECT_GT(seen, 0);
  EXPECT_TRUE(HeroSkillSlots::skill_icon(Dict{{"id", "no_such_skill"}}).isNull());
  // The path steps out of the folder and back in to an id shaped like a real one, so the empty
  // icon has to come from refusing such ids and not from a missing picture.
  EXPECT_TRUE(HeroSkillSlots::skill_icon(Dict{{"id", "../skills/hero_ele_archmage_tier_1_1"}}).isNull());
}
