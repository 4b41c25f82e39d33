// The program's own wiring: what the match needs of the sounds, the cards
// and the drop zones is connected where the program builds its services, so
// a real purchase and a sale sound, a squad split reaches the board and a fusion's
// floating text rises on the effect overlay.
#include "../services/match/shown_seat.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QEnterEvent>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>

#include "../services/app/journal_player.h"
#include "../services/match/model_seat_access.h"
#include "../support/game_manager_access.h"
#include "core/dict.h"
#include "core/file_io.h"
#include "screens/table/online_buy_channel.h"
#include "core/paths.h"
#include "core/random_source.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_rules.h"
#include "model/data/card_database.h"
#include "model/data/compiled_skill.h"
#include "model/data/elemental_fusion.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "model/data/i18n_manager.h"
#include "model/match/match_model.h"
#include "model/match/match_model.h"
#include "model/match/rules/game_rules.h"
#include "model/match/rules/shop_rules.h"
#include "model/match/tavern/buy_board_ops.h"
#include "program/program.h"
#include "program/wiring_replays.h"
#include "program_fixture.h"
#include "screens/card/card_art_manager.h"
#include "screens/card/card_hover_lift.h"
#include "screens/card/card_cosmetics.h"
#include "screens/card/card_hover_tooltip.h"
#include "screens/card/card_preview_popup.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/result/game_over_screen.h"
#include "screens/settings/feedback_dialog.h"
#include "screens/shell/notification_manager.h"
#include "screens/shell/stage_view.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/combat_targeting.h"
#include "screens/table/combat_targeting.h"
#include "screens/table/combat_view.h"
#include "screens/table/drop_zone_links.h"
#include "screens/table/end_turn_button.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_draft_popup.h"
#include "screens/table/hero_hud.h"
#include "screens/table/hero_skill_slots.h"
#include "screens/table/hit_juice.h"
#include "screens/table/in_match_menu.h"
#include "screens/table/match_hud.h"
#include "screens/table/match_hud.h"
#include "screens/table/match_overlays.h"
#include "screens/table/match_wiring.h"
#include "screens/table/phase_flow.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/royale_on_screen.h"
#include "screens/table/skill_tree_ui.h"
#include "screens/table/targeting_arrow.h"
#include "screens/table/targeting_arrow.h"
#include "screens/table/tavern_tool.h"
#include "screens/theme/theme_manager.h"
#include "screens/theme/ui_tokens.h"
#include "screens/vfx/vfx_manager.h"
#include "screens/vfx/vfx_overlay.h"
#include "services/app/audio_manager.h"
#include "services/app/clock.h"
#include "services/app/content_scope.h"
#include "services/app/display_settings.h"
#include "services/app/profile_manager.h"
#include "services/app/strategy_hints.h"
#include "services/bots/ai_controller.h"
#include "services/match/combat_controller.h"
#include "services/match/duel_bot.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/local_seat.h"
#include "services/match/match_stats.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"

namespace {

// Screenshots of the tests land in the temporary folder, never in a source tree
// (the binary may be run from anywhere).
std::string shot_dir() {
  const QString dir = QString(QUORVAL_SHOTS_DIR "/program-shots");
  QDir().mkpath(dir);
  return dir.toStdString();
}

class ProgramWiring : public ProgramFixture {
 protected:
  // The program as the player runs it shows its screens on a stretched stage.
  virtual bool on_stage() const { return false; }
  void SetUp() override {
    Program::Options options;
    options.threaded_bots = false;
    options.stage_view = on_stage();
    options.player_factory = [this](AudioManager::Role role) {
      return std::make_unique<JournalPlayer>(role == AudioManager::Role::Pool ? &pool_played : &other_played);
    };
    start_program(options, 4242);
  }
  void step_seconds(double seconds) { step(int(seconds * 60.0 + 0.5)); }

  // The start window's duel with both heroes chosen: it opens with the buy phase.
  GameBoard* start_duel(const std::string& faction = "humans", int purse = 0) {
    if (purse > 0) {
      std::ifstream in(Paths::content_path(GameRules::RULES_PATH));
      Dict rules = Dict::parse(in, nullptr, false);
      rules["starting_gold"] = purse;
      const std::string path = user_data.filePath("test_rules.json").toStdString();
      std::ofstream(path) << rules.dump();
      program->match().match()->rules_source().set_path(path);
    }
    const auto heroes = program->content().heroes()->get_all_hero_data();
    Dict config = {{"mode", "1v1"}, {"player_faction", faction}, {"enemy_faction", "undeads"},
                   {"ai_difficulty", "easy"}, {"player_hero", heroes.front().id}, {"enemy_hero", heroes.back().id}};
    program->scenes().start_game(config);
    auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
    EXPECT_TRUE(board);
    step_seconds(3.0);
    EXPECT_EQ(program->match().match()->current_phase(), MatchPhase::BUY);
    return board;
  }
  // The running duel's seat of the player on the match model.
  const SeatState& seat() const { return program->match().match()->match_model()->seat(LocalSeat::SEAT); }
  // A unit of the card joins a seat of the duel in its first free slot, as
  // a case arranges it; the screen draws it when it next draws the seat.
  bool seat_unit(int index, const std::string& card_id) {
    MatchModel& model = *const_cast<MatchModel*>(program->match().match()->match_model());
    CardPtr card = program->content().cards()->get_card(card_id);
    if (!card) return false;
    CombatUnit unit = CombatUnit::from_card_data(card, FactionDatabase::resolve_in(program->content().factions(), card->faction));
    unit.instance_key = "arranged_" + std::to_string(index) + "_" + std::to_string(++arranged);
    return MatchModelTestAccess::place(model, index, std::move(unit));
  }
  int arranged = 0;
  // Rerolls until a tavern row offers the card; its row and slot (slot -1: never offered).
  std::pair<ShopRowKind, int> offer_of(const std::string& card_id) {
    ShopController* shop = program->match().shop();
    for (int tries = 0; tries < 40; ++tries) {
      for (ShopRowKind kind : {ShopRowKind::RACIAL, ShopRowKind::GENERAL}) {
        const ShopRow& row = shop->rows().row(kind);
        for (int i = 0; i < row.max_slots(); ++i)
          if (const ShopOffer* o = row.offer_at(i); o && o->card && o->card->id == card_id) return {kind, i};
      }
      if (!shop->request_reroll()) break;
      step();
    }
    return {ShopRowKind::GENERAL, -1};
  }
  // A unit of the given card bought onto the player's board, as a squad of
  // `count` (copies join it); the key of its card.
  std::string place_squad(const std::string& card_id, int count) {
    ShopController* shop = program->match().shop();
    int squad = -1;  // a copy bought onto the first joins it
    for (int n = 0; n < count; ++n) {
      const auto [kind, slot] = offer_of(card_id);
      EXPECT_GE(slot, 0) << card_id << " never offered";
      if (slot < 0) return "";
      EXPECT_EQ(shop->buy_card(kind, slot, squad), "") << card_id;
      step(30);  // it lands
      for (const CombatUnit& u : seat().board)
        if (u.card_id == card_id) squad = u.slot;
    }
    for (CardUI* c : program->match().board()->player_zone->get_placed_cards())
      if (c->card_data && c->card_data->id == card_id) return c->id;
    return "";
  }
  int units_of(const std::string& card_id) const {
    int n = 0;
    for (const CombatUnit& u : seat().board)
      if (u.card_id == card_id) ++n;
    return n;
  }
  // The screen draws the player's seat: the player state's values, both
  // tavern rows slot by slot and the player zone card by card.
  void expect_screen_shows_seat(const std::string& where) {
    const SeatState& s = seat();
    const PlayerState& p = *program->match().player();
    EXPECT_EQ(p.gold(), s.economy.gold) << where;
    EXPECT_EQ(p.tavern_tier(), s.economy.tavern_tier) << where;
    EXPECT_EQ(p.current_upgrade_cost(), s.economy.upgrade_cost) << where;
    EXPECT_EQ(p.is_shop_frozen(), s.economy.frozen) << where;
    EXPECT_EQ(p.current_hp(), s.hero.hp) << where;
    EXPECT_EQ(p.skill_points(), s.hero.skill_points) << where;
    EXPECT_EQ(p.unlocked_skills(), s.hero.unlocked_ids) << where;
    const ShopController* shop = program->match().shop();
    for (ShopRowKind kind : {ShopRowKind::RACIAL, ShopRowKind::GENERAL}) {
      const std::vector<std::string>& ids = kind == ShopRowKind::RACIAL ? s.rows.racial : s.rows.general;
      const ShopRow& row = shop->rows().row(kind);
      for (int i = 0; i < row.max_slots(); ++i) {
        const ShopOffer* o = row.offer_at(i);
        const std::string shown = o && o->card ? o->card->id : "";
        EXPECT_EQ(shown, i < int(ids.size()) ? ids[size_t(i)] : "") << where << ": row slot " << i;
      }
    }
    CardDropZone* zone = program->match().board()->player_zone;
    const std::vector<CardUI*> cards = zone->get_placed_cards();
    ASSERT_EQ(cards.size(), s.board.size()) << where;
    for (const CombatUnit& u : s.board) {
      CardUI* c = zone->get_card_in_slot(zone->get_slots()[size_t(u.slot)]);
      ASSERT_TRUE(c) << where << ": nothing in slot " << u.slot;
      EXPECT_EQ(c->id, u.instance_key) << where;
      EXPECT_EQ(c->card_data->id, u.card_id) << where;
      EXPECT_EQ(c->attack, u.attack) << where;
      EXPECT_EQ(c->health, u.health) << where;
      EXPECT_EQ(c->stack_count, u.stack_count) << where;
    }
  }
  // The kind of the last command the model accepted for the player's seat.
  std::optional<CommandKind> last_seat_command() const {
    const std::vector<Command>& log = program->match().match()->match_model()->log();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
      if (it->seat == LocalSeat::SEAT) return it->kind;
    return std::nullopt;
  }

  // The fight played on: the player strikes the first target the rules allow
  // whenever it is its turn, until the tavern opens again or the match ends.
  // On the player's turn of a running fight, the first ready unit strikes its first target.
  bool strike_if_my_turn() {
    CombatController* driver = program->match().driver();
    if (!driver->is_combat_active() || !driver->is_local_turn() || driver->is_presenting()) return false;
    const CombatState* state = driver->get_state();
    for (const CombatUnit* u : CombatRules::ready_attackers(*state, driver->local_side)) {
      const std::vector<TargetRef> targets = CombatRules::attack_targets(*state, u);
      if (!targets.empty() &&
          driver->submit_action(CombatAction::attack(driver->local_side, u->uid, targets.front())).empty())
        break;
    }
    return true;
  }
  void fight_to_the_tavern(int frames) {
    GameManager* match = program->match().match();
    for (int i = 0; i < frames && match->current_phase() != MatchPhase::BUY && match->match_active(); ++i) {
      strike_if_my_turn();
      step();
    }
  }

  // Puts off the skill offer of the first buy phase, when it shows.
  void put_off_skill_offer(GameBoard* board) {
    if (!board->skill_pick_popup || !board->skill_pick_popup->isVisible()) return;
    auto* later = board->skill_pick_popup->findChild<QPushButton*>("LaterButton");
    ASSERT_TRUE(later);
    later->click();
    step(10);
  }
  // The first offer of the tavern's general row.
  CardUI* tavern_card() {
    auto cards = program->match().board()->shop_zone->get_placed_cards();
    return cards.empty() ? nullptr : cards.front();
  }

  std::vector<std::string> pool_played, other_played;
};

// The match screen builds its bars before it is mounted, and the tavern's
// cards are set up before they are placed: both read the program's art.
TEST_F(ProgramWiring, TheMatchScreenAndItsCardsShowTheProgramsArt) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  auto* gold = board->findChild<QLabel*>("GoldIcon");
  ASSERT_TRUE(gold);
  EXPECT_FALSE(gold->isHidden()) << "the gold icon found no art table";
  EXPECT_FALSE(gold->pixmap().isNull());
  int offers = 0, pictures = 0;
  for (CardUI* card : board->findChildren<CardUI*>()) {
    EXPECT_EQ(UIAssetManager::of(card), &program->assets());
    EXPECT_EQ(ArtManager::of(card), &program->card_art());
    if (card->id.rfind("offer_", 0) != 0) continue;  // the tavern's offers
    ++offers;
    if (card->art() && !card->art()->placeholder) ++pictures;
  }
  EXPECT_GT(offers, 0);
  EXPECT_GT(pictures, 0) << "no tavern card shows its picture";
}

// The board's cards run on the program's frame clock and theme, and announce
// themselves on the match's own hub (which the effect player and the combat
// targeting hear).
TEST_F(ProgramWiring, TheBoardsCardsUseTheProgramsClockThemeAndMatchHub) {
  // The window and every match board find the program's own catalogues and texts.
  const ContentRefs window_content = ContentScope::of(&program->window());
  EXPECT_EQ(window_content.cards, program->content().cards());
  EXPECT_EQ(window_content.heroes, program->content().heroes());
  EXPECT_EQ(window_content.factions, program->content().factions());
  EXPECT_EQ(window_content.i18n, program->content().i18n());
  std::vector<std::string> ready;
  QObject::connect(program->match().bus(), &EventBus::card_ui_ready,
                   [&ready](const std::string& id, QObject*) { ready.push_back(id); });
  GameBoard* board = start_duel();
  ASSERT_TRUE(board && board->shop_zone);
  const auto offers = board->shop_zone->get_placed_cards();
  ASSERT_FALSE(offers.empty());
  for (CardUI* card : offers) {
    EXPECT_EQ(FrameClock::of(card), &program->frames());
    EXPECT_EQ(ThemeManager::of(card), &program->theme());
    EXPECT_EQ(ContentScope::of(card).cards, program->content().cards());
    EXPECT_NE(std::find(ready.begin(), ready.end(), card->id), ready.end()) << card->id << " was not announced";
  }
}

// Freezing the tavern frosts its offers for as long as it stays frozen, and
// thawing it clears the frost.
TEST_F(ProgramWiring, FrozenOffersKeepTheirFrostUntilTheTavernThaws) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board && board->shop_zone);
  ASSERT_FALSE(board->shop_zone->get_placed_cards().empty());
  auto frosted = [&] {
    int n = 0;
    for (CardUI* card : board->shop_zone->get_placed_cards())
      if (card->findChild<QWidget*>("FrostOverlay", Qt::FindDirectChildrenOnly)) ++n;
    return n;
  };
  const int offers = int(board->shop_zone->get_placed_cards().size());
  QTest::mouseClick(board->freeze_button(), Qt::LeftButton);
  ASSERT_TRUE(program->match().player()->is_shop_frozen());
  step(60);  // well past the frost's fade
  EXPECT_EQ(frosted(), offers) << "the frost melted while the tavern stayed frozen";
  QTest::mouseClick(board->freeze_button(), Qt::LeftButton);
  ASSERT_FALSE(program->match().player()->is_shop_frozen());
  step(60);
  EXPECT_EQ(frosted(), 0);
}

// The phase flow's cue and music, its toasts and its effects reach the
// program's audio, notifications and effect player.
TEST_F(ProgramWiring, ThePhaseFlowPlaysAndShowsThroughTheProgramsServices) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board && board->shop_zone);
  PhaseFlow* flow = PhaseFlow::of(board);
  ASSERT_TRUE(flow);
  auto file_of = [&](const std::string& key) {
    std::shared_ptr<AudioStream> stream = program->assets().get_audio(key);
    return stream ? QFileInfo(stream->path).fileName().toStdString() : std::string();
  };
  // The buy phase's cue on the sound pool, its tavern track on the music player.
  const std::string cue = file_of("sfx_phase_buy");
  ASSERT_FALSE(cue.empty());
  EXPECT_NE(std::find(pool_played.begin(), pool_played.end(), cue), pool_played.end()) << "no phase cue";
  ASSERT_EQ(flow->last_phase_track().count("bgm_tavern"), 1u);
  const std::string track = file_of(flow->last_phase_track().at("bgm_tavern"));
  ASSERT_FALSE(track.empty());
  EXPECT_NE(std::find(other_played.begin(), other_played.end(), track), other_played.end()) << "no tavern music";

  // A reroll swirls over the offers on the window's effect overlay.
  auto effects = [&] {
    size_t n = 0;
    for (VFXOverlay* overlay : program->window().findChildren<VFXOverlay*>()) n += overlay->effects().size();
    return n;
  };
  const size_t before = effects();
  ASSERT_GE(program->match().player()->gold(), program->match().player()->quotes().reroll);
  QTest::mouseClick(board->reroll_button(), Qt::LeftButton);
  step();
  EXPECT_GT(effects(), before) << "the reroll played no effect";

  // An upgrade the purse cannot pay (after more rerolls) warns on the window's toasts.
  PlayerState* player = program->match().player();
  for (int i = 0; i < 20 && player->gold() >= player->quotes().upgrade &&
                  player->gold() >= player->quotes().reroll;
       ++i) {
    QTest::mouseClick(board->reroll_button(), Qt::LeftButton);
    step();
  }
  ASSERT_LT(player->gold(), player->quotes().upgrade);
  QTest::mouseClick(board->upgrade_button(), Qt::LeftButton);
  const QString warning = card_t(board, "ui.shop.no_gold_upgrade", "Not enough gold to upgrade");
  bool warned = false;
  for (const QPointer<ToastHolder>& toast : program->notifications().active_toasts())
    if (toast && toast->label()->text() == warning) warned = true;
  EXPECT_TRUE(warned) << "no warning toast for " << warning.toStdString();
}

TEST_F(ProgramWiring, BuyingATavernCardPlaysThePurchaseSound) {
  ASSERT_TRUE(start_duel());
  ShopController* shop = program->match().shop();
  PlayerState* player = program->match().player();
  // A plain unit of the tavern (a consumable would wait for its target).
  const CardPtr card = program->content().cards()->get_card("card_hum_militia");
  ASSERT_TRUE(card);
  const auto [kind, slot] = offer_of(card->id);
  ASSERT_GE(slot, 0);
  const int gold = player->gold();

  // The sound the audio service chooses for this card: its own drop sound, else the stock one.
  std::vector<std::string> expected;
  AudioManager reference;
  reference.player_factory = [&expected](AudioManager::Role) { return std::make_unique<JournalPlayer>(&expected); };
  reference.set_assets(&program->assets());
  reference.start();
  reference.play_buy_sound(card);
  ASSERT_FALSE(expected.empty());

  pool_played.clear();
  EXPECT_EQ(shop->buy_card(kind, slot), "");
  EXPECT_NE(std::find(pool_played.begin(), pool_played.end(), expected.back()), pool_played.end())
      << "no purchase sound; played: " << pool_played.size();
  // The seat paid for it; the screen shows the seat's gold.
  EXPECT_LT(seat().economy.gold, gold);
  EXPECT_EQ(player->gold(), seat().economy.gold);
}

TEST_F(ProgramWiring, SellingAUnitPlaysItsCardsDropSound) {
  ASSERT_TRUE(start_duel());
  const std::string card_id = "card_hum_militia";
  ASSERT_FALSE(place_squad(card_id, 1).empty());
  const CardPtr card = program->content().cards()->get_card(card_id);
  std::vector<std::string> expected;
  AudioManager reference;
  reference.player_factory = [&expected](AudioManager::Role) { return std::make_unique<JournalPlayer>(&expected); };
  reference.start();
  reference.play_card_sound(card, "drop");
  ASSERT_FALSE(expected.empty());

  pool_played.clear();
  program->match().shop()->sell_card(0);
  step();
  EXPECT_EQ(units_of(card_id), 0) << "the unit was not sold";
  EXPECT_NE(std::find(pool_played.begin(), pool_played.end(), expected.back()), pool_played.end())
      << "no sale sound; played: " << pool_played.size();
}

TEST_F(ProgramWiring, SplittingASquadOnItsCardMakesASecondUnit) {
  GameBoard* board = start_duel("humans", 20);
  ASSERT_TRUE(board);
  const std::string card_id = "card_hum_militia";
  const std::string key = place_squad(card_id, 2);
  ASSERT_FALSE(key.empty());
  ASSERT_EQ(units_of(card_id), 1);
  CardUI* card = program->match().view()->card_by_key(key);
  ASSERT_TRUE(card);
  ASSERT_EQ(card->stack_count, 2);

  card->split_card();
  step(10);
  EXPECT_EQ(units_of(card_id), 2) << "the split never reached the board";
}

// The match screen's cards, drop zones, skill slots and aim reach the
// program's match services through the interfaces its wiring fills: a click
// on a tavern card buys it, a card dropped on a tavern row sells it, and the
// skill slots aim through the screen's targeting.
TEST_F(ProgramWiring, TheScreensCardsZonesAndSlotsReachTheMatchServices) {
  GameBoard* board = start_duel("humans", 20);
  ASSERT_TRUE(board && board->match_hud() && board->match_hud()->skill_slots());
  const CardMatchHooks& hooks = CardMatchHooks::of(board->player_zone);
  EXPECT_TRUE(hooks.flow && hooks.shop && hooks.intents_out && hooks.aim && hooks.inspection && hooks.touch)
      << "a card on the match screen misses part of the program's wiring";
  EXPECT_EQ(hooks.aim, static_cast<CardTargeting*>(program->match().targeting()));
  EXPECT_EQ(hooks.phase(), phase_value(MatchPhase::BUY));
  EXPECT_EQ(hooks.flight_host(), board);
  const DropZoneLinks& zones = DropZoneLinks::of(board->player_zone);
  ASSERT_TRUE(zones.shop);

  // A desktop click on a tavern card buys it onto the board.
  const auto [kind, slot] = offer_of("card_hum_militia");
  ASSERT_GE(slot, 0);
  CardDropZone* row = kind == ShopRowKind::RACIAL ? board->racial_zone : board->shop_zone;
  CardUI* offer = nullptr;
  for (CardUI* c : row->get_placed_cards())
    if (row->slot_index_of(c) == slot) offer = c;
  ASSERT_TRUE(offer);
  QTest::mouseClick(offer, Qt::LeftButton, {}, QPoint(20, 20));
  step(30);
  ASSERT_EQ(units_of("card_hum_militia"), 1) << "the click bought nothing";

  // The bought unit dropped on the tavern sells it.
  CardUI* own = nullptr;
  for (CardUI* c : board->player_zone->get_placed_cards())
    if (c->card_data && c->card_data->id == "card_hum_militia") own = c;
  ASSERT_TRUE(own);
  zones.shop->sell_card(own, board->player_zone->slot_index_of(own));
  step(10);
  EXPECT_EQ(units_of("card_hum_militia"), 0) << "the sale never reached the shop";

  // The skill slots aim through the screen's targeting.
  EXPECT_EQ(board->match_hud()->skill_slots()->aiming(), static_cast<SkillAiming*>(program->match().targeting()));
}

TEST_F(ProgramWiring, TheDropZonesFloatingTextRisesOnTheEffectOverlay) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  const std::string key = place_squad("card_hum_militia", 1);
  CardUI* card = program->match().view()->card_by_key(key);
  ASSERT_TRUE(card);
  // The drop zone floats a fusion's "Fused!" from the card itself.
  card->show_floating_text("Fused!", Qt::yellow);
  auto* overlay = program->window().findChild<VFXOverlay*>(VFXOverlay::OBJECT_NAME);
  ASSERT_TRUE(overlay);
  ASSERT_FALSE(overlay->texts().empty());
  EXPECT_EQ(overlay->texts().back().text, "Fused!");
}

// The toast layer's match banners read the program's match: none before a
// duel, one in it; a skill offer on the screen holds the phase banner back and
// an open popup of the match screen is cut out of where banners are drawn.
TEST_F(ProgramWiring, TheToastLayersBannersFollowTheProgramsMatchAndItsPopups) {
  NotificationManager& layer = program->notifications();
  layer.on_phase_changed("buy");
  EXPECT_FALSE(layer.phase_toast()) << "a banner without a match";
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  ASSERT_TRUE(layer.sounds());
  ASSERT_TRUE(layer.banner_gate());
  // The round's skill offer stands open: it holds the banner back and is cut out of it.
  QWidget* offer = board->skill_pick_popup.data();
  ASSERT_TRUE(offer && offer->isVisible());
  EXPECT_TRUE(layer.banner_gate()->phase_banner_blocked());
  EXPECT_FALSE(layer.banner_cover().isEmpty());
  layer.on_phase_changed("buy");
  EXPECT_FALSE(layer.phase_toast()) << "a banner over the skill offer";
  offer->hide();
  EXPECT_FALSE(layer.banner_gate()->phase_banner_blocked());
  EXPECT_TRUE(layer.banner_cover().isEmpty());
  layer.on_phase_changed("combat");
  EXPECT_TRUE(layer.phase_toast()) << "no banner in a running duel";
}

// Two elementals of the seat fused by a drag on the screen: the seat holds the
// fused card and the card shown for it says "Fused!" on the effect overlay.
TEST_F(ProgramWiring, AFusionDraggedOnTheScreenFusesTheSeatsPairAndFloatsFused) {
  GameBoard* board = start_duel("elementals", 12);
  ASSERT_TRUE(board);
  const std::string fused = ElementalFusion::result_id_for_cards("card_7001", "card_7002");
  ASSERT_FALSE(fused.empty());
  const std::string fire = place_squad("card_7001", 1);
  const std::string air = place_squad("card_7002", 1);
  ASSERT_FALSE(fire.empty());
  ASSERT_FALSE(air.empty());
  CardDropZone* zone = board->player_zone;
  CardUI* dragged = nullptr;
  CardUI* partner = nullptr;
  for (CardUI* c : zone->get_placed_cards()) {
    if (c->id == fire) dragged = c;
    if (c->id == air) partner = c;
  }
  ASSERT_TRUE(dragged && partner);
  DropSlot* onto = zone->get_slots()[size_t(zone->slot_index_of(partner))];
  auto* overlay = program->window().findChild<VFXOverlay*>(VFXOverlay::OBJECT_NAME);
  ASSERT_TRUE(overlay);
  const size_t floated = overlay->texts().size();
  zone->_swap_or_place(dragged, onto, CardDropZone::FUSE_NO);
  step(10);
  EXPECT_EQ(units_of(fused), 1) << "the seat never fused its pair";
  EXPECT_EQ(units_of("card_7001") + units_of("card_7002"), 0);
  bool shown = false;
  for (size_t i = floated; i < overlay->texts().size(); ++i) shown = shown || overlay->texts()[i].text == "Fused!";
  EXPECT_TRUE(shown) << "the fused card floated no \"Fused!\"";
}

// A board card dragged over the tavern shows the price the seat quotes for
// its sale: a squad sells for its copies as the seat counts them, whatever
// count the card on the screen holds.
TEST_F(ProgramWiring, TheSellHintShowsTheSeatsOwnPrice) {
  GameBoard* board = start_duel("humans", 40);
  ASSERT_TRUE(board);
  const std::string squad = place_squad("card_hum_militia", 2);
  ASSERT_FALSE(squad.empty());
  CardUI* card = nullptr;
  for (CardUI* c : board->player_zone->get_placed_cards())
    if (c->id == squad) card = c;
  ASSERT_TRUE(card);
  const int slot = board->player_zone->slot_index_of(card);
  const CombatUnit* unit = seat().unit_at(slot);
  ASSERT_TRUE(unit);
  ASSERT_EQ(unit->stack_count, 2);
  const int quoted = program->match().match()->local_seat()->sell_price(slot);
  EXPECT_EQ(quoted, ShopRules::sell_price(unit->card_data.get(), seat().modifier("SELL_BONUS"), 2));
  card->stack_count = 5;
  EXPECT_EQ(board->shop_zone->sell_price_for(card), quoted);
  card->stack_count = 2;
  // An empty slot has no price.
  int empty = 0;
  while (seat().unit_at(empty)) ++empty;
  EXPECT_EQ(program->match().match()->local_seat()->sell_price(empty), -1);
}

// The match services reach the program's screen and services through what
// the program hands them: the duel bot is the bots' layer's, the driver's
// targeting is the board's, the royale is the match's, the tavern's sounds
// are the audio service, and the tavern's, the driver's and the match's
// messages become toasts of the window.
TEST_F(ProgramWiring, TheMatchServicesReachTheProgramsScreenAndServices) {
  ASSERT_TRUE(start_duel());
  PhaseFlowServices& match = program->match();
  CombatController* driver = match.driver();
  GameManager* gm = match.match();
  EXPECT_TRUE(qobject_cast<AIController*>(gm->ai_controller())) << "no duel bot from the bots' layer";
  ASSERT_TRUE(match.targeting());
  EXPECT_EQ(driver->targeting(), static_cast<CombatTargetingOps*>(match.targeting()));
  EXPECT_EQ(gm->royale(), static_cast<RoyaleRounds*>(&program->royale()));
  EXPECT_EQ(match.shop()->sounds(), static_cast<PurchaseSounds*>(&program->audio()));

  auto toasted = [&](const QString& text) {
    for (const QPointer<ToastHolder>& toast : program->notifications().active_toasts())
      if (toast && toast->label() && toast->label()->text() == text) return true;
    return false;
  };
  const QString resume = QString::fromStdString(program->content().i18n()->t("ui.board.resume_buy"));
  ASSERT_TRUE(match.shop()->screen());
  match.shop()->screen()->show_warning("ui.board.resume_buy");
  EXPECT_TRUE(toasted(resume)) << "the tavern's warning";
  program->notifications().clear_all_toasts();
  ASSERT_TRUE(driver->presentation());
  driver->presentation()->show_info("The driver speaks", 1.0);
  EXPECT_TRUE(toasted("The driver speaks")) << "the driver's message";
  program->notifications().clear_all_toasts();
  ASSERT_TRUE(GameManagerTestAccess::notices(*gm));
  GameManagerTestAccess::notices(*gm)->notify("alert", "ui.board.resume_buy", "", Dict::object(), 1.0);
  EXPECT_TRUE(toasted(resume)) << "the match's notice";
}

// The record the player state, the hero pool, the shop, the driver and the
// abilities read is filled by the program's own services: the phase and the
// online flag are the match's, an intent sent as the screen sends it reaches
// the seat on the model, and the royale's falls are the program's royale
// (which answers only while a royale runs, so a duel's fall ends the duel).
// The online client is the links' watch mode and, through the screen's buy
// sync, their channel; a local duel neither watches nor sends to it.
TEST_F(ProgramWiring, TheMatchLinksAnswerFromTheProgramsMatchSeatAndRoyale) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  PhaseFlowServices& match = program->match();
  const MatchLinks& links = match.player()->links();
  EXPECT_EQ(&links, &match.heroes()->links());
  EXPECT_EQ(&links, &match.match_links());
  EXPECT_EQ(links.offline_royale_falls, static_cast<OfflineRoyaleFalls*>(&program->royale()));
  // The match learns from the online side (its channel, or the replays that feed it) when it is only watched.
  ASSERT_NE(links.watch, nullptr);
  EXPECT_FALSE(links.watch_only());
  ASSERT_NE(match.online_channel(), nullptr);
  EXPECT_EQ(links.online_channel, static_cast<OnlineMatchChannel*>(match.online_channel()));
  // The online royale decides the falls only while one is followed.
  ASSERT_NE(links.online_royale_falls, nullptr);
  EXPECT_FALSE(links.online_royale());
  EXPECT_EQ(links.phase(), MatchPhase::BUY);
  EXPECT_FALSE(links.online());
  EXPECT_FALSE(links.defers_player_elimination());
  ASSERT_TRUE(links.on_model());
  ASSERT_TRUE(links.sends_intents());
  const bool frozen = seat().economy.frozen;
  EXPECT_EQ(links.send_intent("freeze", Dict::object()), 0);
  EXPECT_NE(seat().economy.frozen, frozen) << "the freeze never reached the seat";
  EXPECT_EQ(links.seat_command("freeze", Dict::object()), "");
  EXPECT_EQ(seat().economy.frozen, frozen);
  // A refusal is the seat's own code.
  EXPECT_EQ(links.seat_command("split", Dict{{"slot", 6}}).empty(), false);
  GameManager* gm = match.match();
  gm->force_end_buy_phase();
  for (int i = 0; i < 900 && gm->current_phase() == MatchPhase::BUY; ++i) step();
  ASSERT_EQ(gm->current_phase(), MatchPhase::COMBAT);
  EXPECT_EQ(links.phase(), MatchPhase::COMBAT);
  // The seat's turn ended with the buy phase: a tavern action in the fight is refused, nothing paid.
  const int gold = gm->match_model()->seat(LocalSeat::SEAT).economy.gold;
  EXPECT_NE(links.seat_command("reroll", Dict::object()), "");
  EXPECT_EQ(gm->match_model()->seat(LocalSeat::SEAT).economy.gold, gold);
}

// The combat driver asks the program's display settings whether a phase
// change may skip waiting for the board's effects.
TEST_F(ProgramWiring, TheDriverSkipsTheEffectHoldWithSimplifiedEffects) {
  ASSERT_TRUE(start_duel());
  const EffectQuality* quality = program->match().driver()->effect_quality();
  ASSERT_TRUE(quality) << "the program leaves the driver's effect quality unset";
  program->display().set_vfx_quality(DisplaySettings::VFX_SIMPLIFIED, false);
  EXPECT_TRUE(quality->vfx_simplified());
  EXPECT_DOUBLE_EQ(program->match().driver()->phase_fx_hold_sec(), 0.0);
  program->display().set_vfx_quality(DisplaySettings::VFX_FULL, false);
  EXPECT_FALSE(quality->vfx_simplified());
}

TEST_F(ProgramWiring, TheBoardsCardsFollowTheProgramsEffectQuality) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  CardUI* card = program->match().view()->card_by_key(place_squad("card_hum_militia", 1));
  ASSERT_TRUE(card);
  EXPECT_EQ(DisplaySettings::of(card), &program->display());
  EXPECT_TRUE(HitJuice::impact(card, 6).played);
  program->display().set_vfx_quality("simplified");
  EXPECT_FALSE(HitJuice::impact(card, 6).played);
}

// A practice duel started from the play block, played until the match ends:
// the menu shown next offers the same mode and faction.
TEST_F(ProgramWiring, TheMenuAfterADuelOffersItsModeAndFactionAgain) {
  MainMenuUI* start = main_menu(*program);
  ASSERT_TRUE(start);
  QPointer<MainMenuUI> old(start);
  choose_play(start, "sp_1v1", "undeads");
  press_play(start);
  step(5);
  auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
  ASSERT_TRUE(board) << "Play did not start the duel";
  EXPECT_EQ(program->match().match()->match_config().player_faction, "undeads");

  Q_EMIT program->match().bus()->match_ended();
  step(5);
  MainMenuUI* next = main_menu(*program);
  ASSERT_TRUE(next);
  EXPECT_TRUE(old.isNull()) << "every mount is a new menu";
  EXPECT_EQ(next->hero()->current_mode_id(), "sp_1v1");
  EXPECT_EQ(next->hero()->choice().faction_id(), "undeads");
}

// Surrender from the in-match menu asks first; no keeps the duel going, yes
// ends it: the match services reset, the start window is back and a new
// duel starts from it.
TEST_F(ProgramWiring, SurrenderAsksThenEndsTheDuelAndTheMainMenuReturns) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board && board->overlays);
  InMatchMenu* menu = board->overlays->settings_menu();
  board->overlays->menu_button()->click();
  step();
  ASSERT_TRUE(menu->is_open());
  ASSERT_TRUE(menu->leave_button()->isVisibleTo(menu)) << "no surrender in the menu";

  // Asked, then answered no (the button, then Escape): the duel goes on.
  menu->leave_button()->click();
  step();
  ASSERT_TRUE(menu->confirming());
  EXPECT_TRUE(menu->confirm_panel()->isVisible());
  EXPECT_FALSE(menu->panel()->isVisible());
  menu->cancel_button()->click();
  step();
  EXPECT_FALSE(menu->confirming());
  EXPECT_TRUE(menu->is_open());
  menu->leave_button()->click();
  QTest::keyClick(menu->cancel_button(), Qt::Key_Escape);
  step();
  EXPECT_FALSE(menu->confirming());
  EXPECT_TRUE(menu->is_open());
  EXPECT_EQ(program->scenes().current_scene(), board);
  EXPECT_TRUE(program->match().match()->match_active());

  // Yes: the duel ends and the start window is back.
  QPointer<GameBoard> gone(board);
  menu->leave_button()->click();
  menu->confirm_button()->click();
  step(5);
  EXPECT_TRUE(main_menu(*program)) << "the main menu did not come back";
  EXPECT_FALSE(gone) << "the match screen outlived the surrender";
  EXPECT_FALSE(program->match().match()->match_active());
  EXPECT_EQ(program->match().match()->current_phase(), MatchPhase::GAME_OVER);

  // The services are ready for the next duel.
  ASSERT_TRUE(start_duel());
  EXPECT_TRUE(program->match().match()->match_active());
}

// Offline, the buy clock waits while the skill offer covers the tavern and
// while the in-match menu is open, and runs on once they close.
TEST_F(ProgramWiring, TheBuyClockWaitsUnderTheSkillOfferAndTheMenu) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board && board->overlays);
  PhaseTimer* timer = program->match().match()->phase_timer();
  ASSERT_TRUE(timer && timer->is_running());
  ASSERT_TRUE(board->skill_pick_popup && board->skill_pick_popup->isVisible()) << "no skill offer in the first buy phase";
  double left = timer->time_left();
  step_seconds(5.0);
  EXPECT_NEAR(timer->time_left(), left, 0.05) << "the clock ran under the skill offer";
  put_off_skill_offer(board);
  left = timer->time_left();
  step_seconds(2.0);
  EXPECT_LT(timer->time_left(), left - 1.5) << "the clock did not run on after the offer";

  InMatchMenu* menu = board->overlays->settings_menu();
  board->overlays->menu_button()->click();
  step();
  ASSERT_TRUE(menu->is_open());
  left = timer->time_left();
  step_seconds(5.0);
  EXPECT_NEAR(timer->time_left(), left, 0.05) << "the clock ran under the menu";
  board->overlays->menu_button()->click();
  step();
  ASSERT_FALSE(menu->is_open());
  left = timer->time_left();
  step_seconds(2.0);
  EXPECT_LT(timer->time_left(), left - 1.5) << "the clock did not run on after the menu";
}

// After the skill offer and the skill tree close, the focus stays on one of
// their controls; Space still ends the turn.
TEST_F(ProgramWiring, SpaceEndsTheTurnWhateverHeldTheFocusLast) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  QApplication::setActiveWindow(&program->window());
  // The skill offer of the first buy phase, put off.
  if (board->skill_pick_popup && board->skill_pick_popup->isVisible()) {
    auto* later = board->skill_pick_popup->findChild<QPushButton*>("LaterButton");
    ASSERT_TRUE(later);
    later->setFocus();
    later->click();
    step(10);
  }
  auto* tree_button = board->findChild<QPushButton*>("SkillTreeButton");
  ASSERT_TRUE(tree_button);
  tree_button->click();
  step(10);
  auto* tree = board->skill_tree();
  ASSERT_TRUE(tree && tree->isVisible()) << "the skill tree did not open";
  ASSERT_TRUE(QApplication::focusWidget() && tree->isAncestorOf(QApplication::focusWidget()));
  tree->close_tree();
  step(10);
  ASSERT_FALSE(board->popups_block_shortcuts()) << "a popup is still open";
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus) << "nothing holds the focus";
  ASSERT_NE(focus, board);
  ASSERT_FALSE(program->match().match()->has_local_player_ended_turn());

  QTest::keyClick(focus, Qt::Key_Space);
  step(5);
  EXPECT_TRUE(program->match().match()->has_local_player_ended_turn() ||
              program->match().match()->current_phase() != MatchPhase::BUY)
      << "Space went to " << focus->objectName().toStdString();
}

// The hero falls while a strike is still playing: the input is blocked at
// once, before the results wait for the strike to end.
TEST_F(ProgramWiring, GameOverBlocksTheInputBeforeTheLastBlowEnds) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  ASSERT_FALSE(place_squad("card_hum_militia", 1).empty());
  CombatController* driver = program->match().driver();
  CardPtr card = program->content().cards()->get_card("card_hum_militia");
  // The bot's turn plays while the squad is bought; a unit of its own stands in when it bought none.
  if (program->match().match()->match_model()->seat(GameManager::DUEL_BOT_SEAT).board.empty()) {
    ASSERT_TRUE(seat_unit(GameManager::DUEL_BOT_SEAT, card->id));
  }
  program->match().match()->force_end_buy_phase();
  for (int i = 0; i < 900 && !driver->is_presenting(); ++i) {
    if (strike_if_my_turn() && driver->is_presenting()) break;
    step();
  }
  ASSERT_TRUE(driver->is_presenting()) << "no strike to wait for";
  PhaseFlow* flow = program->match().flow();
  ASSERT_TRUE(flow);
  ASSERT_FALSE(flow->input_blocked());

  PlayerState* player = program->match().player();
  player->show_hp(0);
  EXPECT_TRUE(flow->game_over_shown());
  EXPECT_TRUE(flow->input_blocked()) << "the input is open while the last blow plays";
  auto* blocker = board->findChild<QWidget*>("PhaseFxInputBlocker");
  ASSERT_TRUE(blocker);
  EXPECT_TRUE(blocker->isVisible());
  EXPECT_FALSE(board->findChild<QWidget*>("GameOverLayer")) << "the results did not wait for the strike";

  // Nothing the match does during the wait lifts the block.
  flow->set_input_blocked(false);
  EXPECT_TRUE(flow->input_blocked());
  step_seconds(6.5);
  EXPECT_TRUE(flow->input_blocked());
  EXPECT_TRUE(board->findChild<QWidget*>("GameOverLayer")) << "no results after the wait";
}

// While a fight's start waits for the buy phase's effects the match blocks
// the input through the screen it registered: the program's screen hands it
// to the phase flow's blocker.
TEST_F(ProgramWiring, TheMatchBlocksTheScreensInputThroughThePhaseFlow) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  PhaseFlow* flow = program->match().flow();
  ASSERT_TRUE(flow);
  ASSERT_FALSE(flow->input_blocked());
  MatchScreen* screen = program->match().match()->game_board();
  ASSERT_TRUE(screen);
  ASSERT_EQ(screen->screen_object(), board);
  screen->set_input_blocked(true);
  EXPECT_TRUE(flow->input_blocked());
  auto* blocker = board->findChild<QWidget*>("PhaseFxInputBlocker");
  ASSERT_TRUE(blocker);
  EXPECT_TRUE(blocker->isVisible());
  screen->set_input_blocked(false);
  EXPECT_FALSE(flow->input_blocked());
}

// A duel's fatigue is the round's settlement on the match model: the seats
// lose it after the fight, the blood tallies count it, and the screen's
// heroes stand at the seats' hit points.
TEST_F(ProgramWiring, TheDuelsFatigueIsTheSeatsAndTheScreenShowsIt) {
  std::ifstream in(Paths::content_path(GameRules::RULES_PATH));
  Dict rules = Dict::parse(in, nullptr, false);
  rules["fatigue_from_round"] = 1;
  rules["fatigue_step"] = 3;
  const std::string path = user_data.filePath("test_rules.json").toStdString();
  std::ofstream(path) << rules.dump();
  program->match().match()->rules_source().set_path(path);
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  GameManager* match = program->match().match();
  const MatchModel* model = match->match_model();
  ASSERT_TRUE(model);
  match->force_end_buy_phase();
  for (int i = 0; i < 900 && match->current_phase() == MatchPhase::BUY; ++i) step();
  fight_to_the_tavern(4000);
  ASSERT_EQ(match->current_phase(), MatchPhase::BUY);
  Dict settled = Dict::object();
  for (const Command& c : model->log())
    if (c.kind == CommandKind::SETTLE) settled = c.data;
  const int fatigue = dict_int(settled, "fatigue", 0);
  EXPECT_EQ(fatigue, ShopRules::fatigue_damage(match->match_round() - 1, 1, 3)) << "the round before the one now open";
  ASSERT_GT(fatigue, 0);
  const SeatState& own = model->seat(LocalSeat::SEAT);
  const SeatState& foe = model->seat(GameManager::DUEL_BOT_SEAT);
  EXPECT_EQ(program->match().player()->current_hp(), own.hero.hp);
  EXPECT_EQ(program->match().heroes()->enemy_health(), foe.hero.hp);
  EXPECT_GE(own.economy.tally.get("blood"), fatigue);
  EXPECT_GE(foe.economy.tally.get("blood"), fatigue);
  EXPECT_EQ(program->match().player()->tally_value("blood"), own.economy.tally.get("blood"));
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/fatigue_1280x720.png");
}

// The fight's notes (who strikes first) are information in gold, not
// warnings with the error sound, and a fight shorter than them leaves none
// standing over the tavern.
TEST_F(ProgramWiring, TheFightsFirstStrikerNoteIsInformationAndLeavesWithTheFight) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  GameManager* match = program->match().match();
  NotificationManager& toasts = program->notifications();
  QStringList warnings;
  QObject::connect(&toasts, &NotificationManager::action_error, [&warnings](const QString& t) { warnings << t; });
  QStringList notes;
  for (const char* key : {"ui.combat.first_lots_you", "ui.combat.first_lots_enemy", "ui.combat.first_more_you",
                          "ui.combat.first_more_enemy"})
    notes << QString::fromStdString(program->content().i18n()->t(key));
  auto first_striker_note = [&toasts, &notes]() -> ToastHolder* {
    for (const QPointer<ToastHolder>& h : toasts.active_toasts())
      if (h && notes.contains(h->label()->text())) return h.data();
    return nullptr;
  };
  match->force_end_buy_phase();
  ToastHolder* seen = nullptr;
  for (int i = 0; i < 900 && !seen && match->match_active(); ++i) {
    step();
    seen = first_striker_note();
  }
  ASSERT_TRUE(seen) << "no first-striker note in the fight";
  EXPECT_EQ(seen->label()->palette().color(QPalette::WindowText), UITokens::GOLD);
  for (const QString& w : warnings) EXPECT_FALSE(w == seen->label()->text()) << "shown as a warning";
  fight_to_the_tavern(4000);
  ASSERT_EQ(match->current_phase(), MatchPhase::BUY);
  step();
  EXPECT_FALSE(first_striker_note()) << "the fight's note stands over the tavern";
}

// The buy phase ends in the seats: the round's closing board steps run once,
// on the model, and the fight on the screen begins from the seats they left.
// A squire's end-of-round buff is on the seat, on the fight's unit and on the
// card the player sees alike.
TEST_F(ProgramWiring, TheFightBeginsFromTheSeatsAfterTheRoundsClosingSteps) {
  GameBoard* board = start_duel("humans", 40);
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  GameManager* match = program->match().match();
  const MatchModel* model = match->match_model();
  ASSERT_TRUE(model);
  ASSERT_FALSE(place_squad("card_hum_squire", 1).empty());
  ShopController* shop = program->match().shop();
  for (int i = 0; i < shop->rows().row(ShopRowKind::RACIAL).max_slots() && seat().board.size() < 2; ++i) {
    const ShopOffer* o = shop->rows().row(ShopRowKind::RACIAL).offer_at(i);
    if (o && o->card && !o->card->is_consumable && o->card->id != "card_hum_squire" &&
        o->card->cost <= seat().economy.gold) {
      EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, i, -1), "");
    }
    step(30);
  }
  ASSERT_EQ(seat().board.size(), 2u);
  int bought = 0;
  for (const CombatUnit& u : seat().board) bought += u.attack + u.health;
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/round_end_before.png");
  CombatController* driver = program->match().driver();
  // The fight's opening state, unit by unit, before its start-of-fight effects.
  std::vector<Dict> opened;
  QObject::connect(driver, &CombatController::combat_opened, driver, [&opened](const std::vector<Dict>& events) {
    for (const Dict& e : events)
      if (opened.empty() && dict_str(e, "type") == "combat_started") opened = dict::get(e, "units").get<std::vector<Dict>>();
  });
  match->force_end_buy_phase();
  for (int i = 0; i < 900 && !driver->is_combat_active(); ++i) step();
  ASSERT_TRUE(driver->is_combat_active());
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/round_end_fight.png");
  int closed = 0;
  for (const CombatUnit& u : seat().board) closed += u.attack + u.health;
  EXPECT_GT(closed, bought) << "the squire's buff is the seat's as the fight begins";
  CardDropZone* zone = board->player_zone;
  for (int s : {LocalSeat::SEAT, GameManager::DUEL_BOT_SEAT}) {
    const int side = s == LocalSeat::SEAT ? driver->local_side : CombatState::opponent(driver->local_side);
    std::vector<Dict> fought;
    for (const Dict& u : opened)
      if (dict_int(u, "side", -1) == side) fought.push_back(u);
    std::sort(fought.begin(), fought.end(),
              [](const Dict& x, const Dict& y) { return dict_int(x, "slot", 0) < dict_int(y, "slot", 0); });
    const std::vector<CombatUnit>& held = model->seat(s).board;
    ASSERT_EQ(fought.size(), held.size()) << "seat " << s;
    for (size_t i = 0; i < held.size(); ++i) {
      EXPECT_EQ(dict_str(fought[i], "instance_key"), held[i].instance_key) << "seat " << s;
      EXPECT_EQ(dict_int(fought[i], "attack", -1), held[i].attack) << "seat " << s << " " << held[i].card_id;
      EXPECT_EQ(dict_int(fought[i], "health", -1), held[i].health) << "seat " << s << " " << held[i].card_id;
    }
  }
  for (const CombatUnit& u : seat().board) {
    CardUI* c = zone->get_card_in_slot(zone->get_slots()[size_t(u.slot)]);
    ASSERT_TRUE(c) << "nothing in slot " << u.slot;
    EXPECT_EQ(c->attack, u.attack) << u.card_id;
    EXPECT_EQ(c->health, u.health) << u.card_id;
  }
  EXPECT_EQ(program->match().player()->gold(), seat().economy.gold);
  fight_to_the_tavern(4000);
  if (!match->match_active()) return;
  ASSERT_EQ(match->current_phase(), MatchPhase::BUY);
  expect_screen_shows_seat("the next round");
}

// The tavern asks the driver which of the player's units an item may aim at,
// on the board the seat drew: with no unit the item is refused, with one it
// waits for its target, and aimed at the unit the seat spends it there.
TEST_F(ProgramWiring, AnItemAimsAtTheUnitsTheSeatDrewOnTheBoard) {
  GameBoard* board = start_duel("humans", 40);
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  ShopController* shop = program->match().shop();
  const MatchModel* model = program->match().match()->match_model();
  ASSERT_TRUE(shop && model);
  auto [row, index] = offer_of("card_neu_whetstone");
  ASSERT_GE(index, 0) << "no whetstone offered";
  EXPECT_EQ(shop->buy_card(row, index, -1, -1), "no_target");
  ASSERT_FALSE(place_squad("card_hum_militia", 1).empty());
  step(30);
  std::tie(row, index) = offer_of("card_neu_whetstone");
  ASSERT_GE(index, 0) << "no whetstone offered";
  const std::vector<CombatUnit>& units = model->seat(LocalSeat::SEAT).board;
  ASSERT_EQ(units.size(), 1u);
  const int slot = units.front().slot;
  const int attack = units.front().attack;
  EXPECT_EQ(shop->buy_card(row, index, -1, -1), ShopController::TARGETING);
  EXPECT_EQ(model->seat(LocalSeat::SEAT).board.front().attack, attack) << "the question changed the unit";
  EXPECT_EQ(shop->buy_card(row, index, -1, slot), "");
  step(30);
  EXPECT_EQ(model->seat(LocalSeat::SEAT).board.front().attack, attack + 2);
}

// The match screen reaches the shop and the combat driver only through the
// links the program's wiring fills: the blood-price switch shows the shop's
// state, the in-match menu holds the fight's action clock, and the HUD's
// clock counts the action timer down during the player's turn.
TEST_F(ProgramWiring, TheMatchScreenReadsTheShopAndTheDriverThroughItsLinks) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board && board->overlays);
  ShopController* shop = program->match().shop();
  PlayerState* player = program->match().player();
  CombatController* driver = program->match().driver();
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/duel_buy_phase.png");

  show_seat(*player, [](OwnSeatView& s) {
    s.hero.skills.push_back(CompiledSkill::compile(Dict{
        {"id", "test_blood_price"}, {"type", "passive"}, {"effect", "BLOOD_PRICE"}, {"value", "2"}, {"value2", "2"}}));
  });
  board->apply_phase_layout(phase_value(MatchPhase::BUY));
  ASSERT_TRUE(board->blood_price_button()->isVisible());
  EXPECT_FALSE(board->blood_price_button()->isChecked());
  shop->toggle_blood_price();
  ASSERT_TRUE(shop->blood_price_armed());
  board->refresh_tool_displays();
  EXPECT_TRUE(board->blood_price_button()->isChecked()) << "the switch does not show the shop's armed state";
  shop->toggle_blood_price();
  board->refresh_tool_displays();
  EXPECT_FALSE(board->blood_price_button()->isChecked());

  board->overlays->menu_button()->click();
  step();
  ASSERT_TRUE(board->overlays->settings_menu()->is_open());
  EXPECT_TRUE(driver->has_clock_hold(MatchOverlays::HOLD_MENU)) << "the menu left the action clock running";
  board->overlays->settings_menu()->close_menu();
  step();
  EXPECT_FALSE(driver->has_clock_hold(MatchOverlays::HOLD_MENU));

  // Units on each side, so the fight has turns; the player's outnumber the
  // bot's (what its seat bought and one more) two to one, so the fight opens
  // on the player's turn.
  program->match().match()->ai_controller()->ensure_buy_complete();
  ASSERT_TRUE(seat_unit(GameManager::DUEL_BOT_SEAT, "card_hum_militia"));
  const int enemies = static_cast<int>(program->match().match()->match_model()->seat(GameManager::DUEL_BOT_SEAT).board.size());
  for (int i = 0; i < std::min(CombatState::DEFAULT_SLOTS, 2 * enemies + 1); ++i)
    ASSERT_TRUE(seat_unit(LocalSeat::SEAT, "card_hum_militia"));
  program->match().match()->force_end_buy_phase();
  for (int i = 0; i < 900 && !(driver->is_local_turn() && driver->action_timer_running()); ++i) step();
  ASSERT_TRUE(driver->action_timer_running()) << "the player's turn never came";
  step();
  const QString shown = board->match_hud()->phase_timer_label()->text();
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/duel_fight.png");
  EXPECT_EQ(shown, QString::number(int(std::ceil(driver->action_time_left() - 1e-9))))
      << "the HUD shows " << shown.toStdString();
}

// The largest difference of one colour channel between two pictures of one size.
static int max_channel_difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 255;
  const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
  int most = 0;
  for (int row = 0; row < x.height(); ++row) {
    const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      most = std::max({most, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                       std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
    }
  }
  return most;
}

// A banner ("Level 2!") showing when the menu opens lies under the menu: the window
// looks the same with the banner as without it; once the menu closes, the
// banner shows again.
TEST_F(ProgramWiring, ThePauseMenuStandsAboveBanners) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  // The skill offer, which also stands above banners, put off first.
  if (board->skill_pick_popup && board->skill_pick_popup->isVisible()) {
    auto* later = board->skill_pick_popup->findChild<QPushButton*>("LaterButton");
    ASSERT_TRUE(later);
    later->click();
    step(10);
  }
  ASSERT_FALSE(board->popups_block_shortcuts());
  QPointer<ToastHolder> banner(program->notifications().show_alert("Level 2!", 2.0));
  step(20);  // the banner is fully in
  ASSERT_TRUE(banner && banner->isVisible());
  board->overlays->menu_button()->click();
  ASSERT_TRUE(board->overlays->settings_menu()->is_open());

  QWidget& window = program->window();
  const QRect area(banner->pos(), banner->size());
  auto look = [&] { return window.grab(area).toImage(); };
  const QImage with_banner = look();
  window.grab().save(QString::fromStdString(shot_dir()) + "/paused_menu_over_banner.png");
  banner->hide();
  const QImage without_banner = look();
  banner->show();
  // The menu's glass blurs what lies behind it, so the hidden banner may
  // shift a pixel by a shade; a banner drawn over the menu changes far more.
  EXPECT_LE(max_channel_difference(with_banner, without_banner), 3) << "the banner is drawn over the menu";

  board->overlays->settings_menu()->close_menu();
  const QImage shown = look();
  banner->hide();
  const QImage hidden = look();
  banner->show();
  EXPECT_NE(shown, hidden) << "the banner stays hidden after the menu closed";
}

// A right click, a long press and a hover on a real tavern card of the duel
// open the program's own inspection popup and tooltip.
TEST_F(ProgramWiring, RightClickLongPressAndHoverOnACardOpenItsInspection) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board && board->shop_zone);
  const auto offers = board->shop_zone->get_placed_cards();
  ASSERT_FALSE(offers.empty());
  CardUI* card = offers.front();
  CardPreviewPopup& popup = program->preview();
  CardHoverTooltip& tooltip = program->tooltip();
  ASSERT_EQ(popup.parentWidget(), &program->window());
  EXPECT_EQ(popup.objectName(), "PreviewManager");

  QTest::mouseClick(card, Qt::RightButton, {}, QPoint(20, 20));
  step(20);
  ASSERT_TRUE(popup.shown()) << "a right click opened nothing";
  EXPECT_EQ(popup.current_card_id(), card->card_data->id);
  EXPECT_TRUE(popup.sticky());
  EXPECT_FALSE(popup.lines().empty());
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/inspection_in_duel.png");
  QTest::keyClick(&popup, Qt::Key_Escape);
  step(20);
  EXPECT_FALSE(popup.isVisible());

  QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
  step_seconds(0.6);
  EXPECT_TRUE(popup.shown()) << "a long press opened nothing";
  QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(20, 20));
  step();
  EXPECT_TRUE(popup.shown()) << "the release after a long press closed the popup";
  CardPreviewPopup::close_now(&program->window());
  EXPECT_FALSE(popup.isVisible());

  const QPointF inside(20, 20);
  QEnterEvent enter(inside, card->mapTo(&program->window(), inside), card->mapToGlobal(inside));
  QApplication::sendEvent(card, &enter);
  step_seconds(0.3);
  EXPECT_FALSE(tooltip.isVisible()) << "the tooltip did not wait";
  step_seconds(0.4);
  ASSERT_TRUE(tooltip.isVisible()) << "a hover opened no tooltip";
  EXPECT_EQ(tooltip.card(), card);
  EXPECT_TRUE(program->window().rect().contains(tooltip.geometry()));
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/hover_tooltip_in_duel.png");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(card, &leave);
  step();
  EXPECT_FALSE(tooltip.isVisible());
}

// In a duel the popup counts a card's per-fallen ability with the local
// player's own tally.
TEST_F(ProgramWiring, ThePopupCountsTheLocalPlayersFallenInADuel) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board && board->shop_zone);
  const auto offers = board->shop_zone->get_placed_cards();
  ASSERT_FALSE(offers.empty());
  CardPreviewPopup& popup = program->preview();
  // A right click on a tavern card opens the popup as in a match.
  QTest::mouseClick(offers.front(), Qt::RightButton, {}, QPoint(20, 20));
  step(20);
  ASSERT_TRUE(popup.shown());
  CardPtr lich = program->content().cards()->get_card("card_und_lich");
  ASSERT_TRUE(lich);
  show_seat(*program->match().player(), [](OwnSeatView& s) { s.economy.tally.set("fallen", 3); });
  popup.show_preview(CardPreviewContent::card_to_dictionary(*lich), true);
  const std::string now = program->content().i18n()->t("ui.card_preview.fallen_now", Dict{{"n", 3}}, "Now: {n}");
  bool counted = false;
  for (const PreviewLine& line : popup.lines()) counted = counted || line.plain == now;
  EXPECT_TRUE(counted) << "no \"" << now << "\" line";
  CardPreviewPopup::close_now(&program->window());
}

// Every card of the pack opens in the popup without clipping, in both
// languages, at the window sizes players use; three cards with long texts
// are photographed at each.
void check_every_card_fits(Program& program, const char* lang, const std::function<void(int)>& step) {
  CardPreviewPopup& popup = program.preview();
  const std::vector<QSize> sizes = {{1280, 720}, {720, 1520}, {1920, 1080}};
  const std::vector<std::string> shots = {"card_evo_plague_bloom", "card_und_grim_herald", "card_hum_knight_commander"};
  program.content().i18n()->switch_language(lang, false);
  for (const QSize& size : sizes) {
    program.window().resize(size);
    step(1);
    const bool every_card = size.width() <= 1280;  // the tight sizes; the large one for the photographs
    for (const CardPtr& card : program.content().cards()->get_all_cards()) {
      const bool shot = std::find(shots.begin(), shots.end(), card->id) != shots.end();
      if (!every_card && !shot) continue;
      popup.show_preview(CardPreviewContent::card_to_dictionary(*card), true);
      popup.fit_now();
      const QRect panel = popup.panel()->geometry();
      ASSERT_TRUE(QRect(QPoint(), size).contains(panel))
          << card->id << " " << lang << " " << size.width() << "x" << size.height();
      EXPECT_EQ(popup.rules_area()->horizontalScrollBar()->maximum(), 0) << card->id;
      if (shot) {
        step(20);
        program.window().grab().save(QString::fromStdString(shot_dir() + "/inspection_" + card->id + "_" + lang + "_" +
                                                             std::to_string(size.width()) + "x" +
                                                             std::to_string(size.height()) + ".png"));
      }
    }
  }
  // A card of the bots' strategies names them, from the program's own hints.
  popup.show_preview(CardPreviewContent::card_to_dictionary(*program.content().cards()->get_card("card_hum_militia")), true);
  const QString strategies = card_t(program.content().i18n(), "ui.card_preview.strategies", "Strategies");
  EXPECT_TRUE(std::any_of(popup.lines().begin(), popup.lines().end(),
                          [&](const PreviewLine& l) { return QString::fromStdString(l.plain) == strategies; }))
      << "no strategy hints in the popup";
  CardPreviewPopup::close_now(&program.window());
}

TEST_F(ProgramWiring, EveryCardOfThePackFitsThePopupInRussian) {
  check_every_card_fits(*program, "ru", [this](int n) { step(n); });
}

TEST_F(ProgramWiring, EveryCardOfThePackFitsThePopupInEnglish) {
  check_every_card_fits(*program, "en", [this](int n) { step(n); });
}

// A fight played on the screen is counted by the match's statistics, which
// the results screen shows.
TEST_F(ProgramWiring, AFightPlayedOnTheScreenIsCountedForTheResults) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  ASSERT_FALSE(place_squad("card_hum_militia", 1).empty());
  GameManager* match = program->match().match();
  match->force_end_buy_phase();
  for (int i = 0; i < 600 && match->current_phase() != MatchPhase::COMBAT; ++i) step();
  ASSERT_EQ(match->current_phase(), MatchPhase::COMBAT);
  // The fight played to its end: the player attacks whenever it is its turn.
  fight_to_the_tavern(3000);
  ASSERT_EQ(match->current_phase(), MatchPhase::BUY) << "the fight did not end";
  MatchStats* stats = match->match_stats();
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->rounds, 1);
  EXPECT_EQ(stats->fights_won + stats->fights_lost + stats->fights_drawn, 1);

  // The program's duel bot plays its seat of the match model: the fight was
  // settled into the seat, the model opened the second round, and the enemy
  // board on screen is the seat's board.
  const MatchModel* model = match->match_model();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->state().round, 2);
  EXPECT_EQ(model->state().phase, MatchPhase::BUY);
  const SeatState& bot = model->seat(1);
  EXPECT_EQ(program->match().heroes()->enemy_health(), bot.hero.hp);
  std::vector<std::string> shown, held;
  for (CardUI* c : board->enemy_zone->get_placed_cards()) shown.push_back(c->id);
  for (const CombatUnit& u : bot.board) held.push_back(u.instance_key);
  std::sort(shown.begin(), shown.end());
  std::sort(held.begin(), held.end());
  EXPECT_EQ(shown, held);
  bool bot_commands = false;
  for (const Command& c : model->log()) bot_commands |= c.seat == 1 && c.kind != CommandKind::END_TURN;
  EXPECT_TRUE(bot_commands) << "the bot's turn went through the model";
}

// Every gold the player's seat pays is counted for the results: a purchase,
// a reroll, a tavern upgrade and a hero skill that costs gold in the buy
// phase, each as the model counts it, and the results screen shows the sum.
TEST_F(ProgramWiring, EveryGoldPaidInTheTavernReachesTheResultsScreen) {
  std::ifstream in(Paths::content_path(GameRules::RULES_PATH));
  Dict rules = Dict::parse(in, nullptr, false);
  rules["starting_gold"] = 30;
  const std::string path = user_data.filePath("test_rules.json").toStdString();
  std::ofstream(path) << rules.dump();
  program->match().match()->rules_source().set_path(path);
  Dict config = {{"mode", "1v1"},          {"player_faction", "humans"},   {"enemy_faction", "undeads"},
                 {"ai_difficulty", "easy"}, {"player_hero", "hero_hum_king"}, {"enemy_hero", "hero_und_shadow"}};
  program->scenes().start_game(config);
  auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
  ASSERT_TRUE(board);
  step_seconds(3.0);
  GameManager* match = program->match().match();
  ASSERT_EQ(match->current_phase(), MatchPhase::BUY);
  put_off_skill_offer(board);
  MatchStats* stats = match->match_stats();
  ASSERT_TRUE(stats);
  const MatchLinks& links = program->match().player()->links();
  auto counted = [&](const std::string& where) {
    EXPECT_EQ(stats->gold_spent, seat().stats.gold_spent) << where;
  };
  ASSERT_FALSE(place_squad("card_hum_militia", 1).empty());
  counted("a purchase");
  const int before_reroll = seat().stats.gold_spent;
  ASSERT_TRUE(program->match().shop()->request_reroll());
  step();
  EXPECT_GT(seat().stats.gold_spent, before_reroll);
  counted("a reroll");
  const int before_upgrade = seat().stats.gold_spent;
  QTest::mouseClick(board->upgrade_button(), Qt::LeftButton);
  step();
  ASSERT_EQ(seat().economy.tavern_tier, 2) << "the upgrade button did not upgrade";
  EXPECT_GT(seat().stats.gold_spent, before_upgrade);
  counted("an upgrade");
  ASSERT_EQ(links.seat_command("unlock_skill", Dict{{"skill_id", "hero_hum_king_tier_1_1"}}), "");
  step();
  const int before_skill = seat().stats.gold_spent;
  const int gold_before_skill = seat().economy.gold;
  ASSERT_EQ(links.seat_command("cast_skill", Dict{{"skill_id", "hero_hum_king_tier_1_1"},
                                                  {"target", Dict{{"kind", "unit"}, {"slot", seat().board.front().slot}}}}),
            "");
  step(10);
  ASSERT_LT(seat().economy.gold, gold_before_skill) << "the skill cost no gold";
  EXPECT_EQ(seat().stats.gold_spent - before_skill, gold_before_skill - seat().economy.gold);
  counted("a hero skill paid in gold");

  // The duel lost: the results screen shows the gold the model counted.
  const int spent = seat().stats.gold_spent;
  PlayerState* player = program->match().player();
  player->show_hp(0);
  step_seconds(2.0);
  auto* results = board->findChild<GameOverScreen*>("GameOverLayer");
  ASSERT_TRUE(results && results->isVisible());
  const QList<QLabel*> values = results->findChildren<QLabel*>("SummaryValue");
  ASSERT_EQ(values.size(), 6);
  EXPECT_EQ(values[4]->text(), QString::number(spent));
}

// A duel that ends on the screen ends on the results screen, and Play again
// starts a new duel with the same set-up.
TEST_F(ProgramWiring, ADuelEndsOnTheResultsScreenAndPlayAgainStartsANewOne) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  ASSERT_FALSE(place_squad("card_hum_militia", 1).empty());
  GameManager* match = program->match().match();
  const std::string enemy_faction = match->match_config().enemy_faction;
  MatchStats* stats = match->match_stats();
  ASSERT_TRUE(stats);
  PlayerState* player = program->match().player();
  player->show_hp(0);
  step_seconds(2.0);
  auto* results = board->findChild<GameOverScreen*>("GameOverLayer");
  ASSERT_TRUE(results) << "the duel did not end on the results screen";
  EXPECT_TRUE(results->isVisible());
  EXPECT_FALSE(results->victory());
  EXPECT_EQ(results->text_of("PlaceNumeral"), "2");
  EXPECT_TRUE(results->block_visible("Summary"));
  EXPECT_FALSE(results->block_visible("RatingBox"));
  EXPECT_TRUE(stats->is_finished());
  ASSERT_EQ(stats->final_board.size(), 1u) << "the final board is the player's";
  EXPECT_EQ(dict_str(stats->final_board[0], "card_id"), "card_hum_militia");
  EXPECT_DOUBLE_EQ(results->content_opacity(), 1.0);
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/results_after_duel_1280x720.png");

  // The results offer the feedback form, and it opens over them.
  auto* feedback = results->findChild<QPushButton*>("FeedbackButton");
  ASSERT_TRUE(feedback && feedback->isVisible()) << "the results offer no feedback form";
  feedback->click();
  step(20);
  auto* form = program->window().findChild<FeedbackDialog*>("FeedbackDialog");
  ASSERT_TRUE(form) << "the feedback button opened nothing";
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->context(), "result");
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/results_feedback_1280x720.png");
  form->close_form();
  step(2);

  QPointer<GameBoard> old_board(board);
  auto* again = results->findChild<QPushButton*>("PlayAgainButton");
  ASSERT_TRUE(again && again->isVisible());
  again->click();
  step(5);
  EXPECT_FALSE(old_board) << "the finished match screen outlived play again";
  auto* next = qobject_cast<GameBoard*>(program->scenes().current_scene());
  ASSERT_TRUE(next) << "play again did not start a new duel";
  step_seconds(3.0);
  EXPECT_TRUE(program->match().match()->match_active());
  EXPECT_EQ(program->match().match()->match_config().enemy_faction, enemy_faction);
  ASSERT_NE(program->match().match()->match_stats(), nullptr);
  EXPECT_FALSE(program->match().match()->match_stats()->is_finished()) << "the new duel counts afresh";
}

// Five seconds before the buy phase ends the timer's number beats: it grows
// to 1.15 and back about twice a second, at full opacity.
TEST_F(ProgramWiring, TheTimerNumberBeatsInScaleInTheLastSeconds) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  OutlinedLabel* number = board->match_hud()->phase_timer_label();
  ASSERT_TRUE(number);
  step(5);
  EXPECT_DOUBLE_EQ(number->scale(), 1.0) << "no beat with the whole phase ahead";
  program->match().match()->phase_timer()->start(5.0);
  double largest = 1.0;
  int beats = 0;
  bool grown = false;
  for (int i = 0; i < 60; ++i) {
    step();
    largest = std::max(largest, number->scale());
    EXPECT_DOUBLE_EQ(number->color().alphaF(), 1.0);
    if (number->scale() > 1.0 && !grown) ++beats;
    grown = number->scale() > 1.0;
  }
  EXPECT_NEAR(largest, MatchHUD::BEAT_SCALE, 0.01);
  EXPECT_EQ(beats, 2) << "beats in one second";
  program->match().match()->phase_timer()->start(30.0);
  step(2);
  EXPECT_DOUBLE_EQ(number->scale(), 1.0);
}

// Holding a tavern card shows its text (no inspection popup is there to
// open), and the drag that follows the hold still starts; letting go after
// the hold buys nothing.
TEST_F(ProgramWiring, AHoldShowsTheCardsTextAndNeverEatsTheDrag) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  QApplication::setActiveWindow(&program->window());
  CardUI* card = tavern_card();
  ASSERT_TRUE(card);
  const int gold = program->match().player()->gold();
  const QPoint middle = card->rect().center();
  // The hold opens the card's full text in the program's inspection popup.
  QTest::mousePress(card, Qt::LeftButton, {}, middle);
  step_seconds(0.6);
  EXPECT_TRUE(program->preview().shown()) << "a hold showed nothing";
  EXPECT_EQ(program->preview().current_card_id(), card->card_data->id);
  // A hold let go where it began is no click: nothing is bought.
  QTest::mouseRelease(card, Qt::LeftButton, {}, middle);
  step(5);
  EXPECT_EQ(program->match().player()->gold(), gold);
  CardPreviewPopup::close_now(&program->window());

  // A press that moves on before the hold fires is a drag, and the drag is not eaten.
  card = tavern_card();
  ASSERT_TRUE(card);
  QTest::mousePress(card, Qt::LeftButton, {}, middle);
  QTest::mouseMove(card, middle + QPoint(0, 30));
  QTest::mouseMove(card, middle + QPoint(0, 60));
  step_seconds(0.6);
  EXPECT_TRUE(card->is_dragging) << "the hold ate the drag";
  EXPECT_FALSE(program->preview().shown());
  QTest::mouseRelease(card, Qt::LeftButton, {}, middle + QPoint(0, 60));
  step(5);
}

// The pointer over a card grows it to 1.1 above its neighbours: a copy on
// the window draws it there, and it goes when the pointer leaves.
TEST_F(ProgramWiring, AHoveredCardIsDrawnLiftedAboveItsNeighbours) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  CardUI* card = tavern_card();
  ASSERT_TRUE(card);
  QWidget& window = program->window();
  const QRect place(card->mapTo(&window, QPoint(0, 0)), card->size());
  // A band just above the card, where only the lifted card can reach.
  const QRect band(place.left() + place.width() / 4, place.top() - 4, place.width() / 2, 3);
  const QImage before = window.grab(band).toImage();

  QEnterEvent enter(card->rect().center(), card->mapTo(&window, card->rect().center()), QCursor::pos());
  QApplication::sendEvent(card, &enter);
  step(20);
  EXPECT_NEAR(card->hover_scale(), CardUI::HOVER_SCALE, 1e-3);
  QWidget* lift = card->hover_lift();
  ASSERT_TRUE(lift);
  EXPECT_TRUE(lift->isVisible());
  EXPECT_EQ(lift->parentWidget(), &window);
  const QRect lifted(lift->pos(), lift->size());
  EXPECT_NEAR(lifted.width(), place.width() * CardUI::HOVER_SCALE, 4);  // a pixel of room each side
  EXPECT_NEAR(lifted.center().x(), place.center().x(), 2);
  EXPECT_NEAR(lifted.center().y(), place.center().y(), 2);
  EXPECT_NE(window.grab(band).toImage(), before) << "the lift is not drawn";
  window.grab().save(QString::fromStdString(shot_dir()) + "/hover_lift.png");

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(card, &leave);
  step(20);
  EXPECT_DOUBLE_EQ(card->hover_scale(), 1.0);
  EXPECT_FALSE(card->hover_lift());
  EXPECT_EQ(window.grab(band).toImage(), before);
}

// A hit turns the card on the board and it eases back upright.
TEST_F(ProgramWiring, AHitKicksTheCardAndItEasesBack) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  CardUI* card = program->match().view()->card_by_key(place_squad("card_hum_militia", 1));
  ASSERT_TRUE(card);
  const QImage upright = card->grab().toImage();
  HitJuice::Impact hit = HitJuice::impact(card, 10);
  ASSERT_TRUE(hit.played);
  EXPECT_DOUBLE_EQ(std::abs(hit.kick_deg), 4.0);
  EXPECT_DOUBLE_EQ(card->rotation_degrees(), hit.kick_deg);
  EXPECT_NE(card->grab().toImage(), upright) << "the kick is not drawn";
  step_seconds(1.0);
  EXPECT_DOUBLE_EQ(card->rotation_degrees(), 0.0);
}

// With the "auto" skin saved, a duel wears the player's faction skin (the
// faction given in its older spelling) and the menu the base skin again.
class ProgramWithAutoSkin : public ProgramWiring {
 protected:
  void SetUp() override {
    QFile cfg(user_data.path() + "/settings.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("[display]\nui_skin=\"auto\"\nui_skin_version=4\n");
    cfg.close();
    ProgramWiring::SetUp();
  }
};

TEST_F(ProgramWithAutoSkin, TheSkinFollowsThePlayersFactionDuringADuel) {
  ThemeManager& theme = program->theme();
  ASSERT_EQ(program->display().ui_skin(), "auto");
  const std::string base = theme.current_skin();
  EXPECT_EQ(base, theme.base_skin());
  QSignalSpy changes(&program->display(), &DisplaySettings::ui_skin_changed);
  ASSERT_TRUE(start_duel("Humans"));
  EXPECT_EQ(theme.match_faction(), "humans");
  EXPECT_EQ(theme.current_skin(), "faction_humans");
  EXPECT_GE(changes.count(), 1) << "the skinned parts were not told";

  Q_EMIT program->match().bus()->match_ended();
  step(5);
  EXPECT_EQ(theme.match_faction(), "");
  EXPECT_EQ(theme.current_skin(), base);
}

// A hero skill's tooltip on the bottom bar stands inside the window, above
// its slot, in the theme's light text on the dark tooltip panel.
TEST_F(ProgramWiring, ASkillSlotsTooltipStaysInsideTheWindowAndReads) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  auto* slot = board->findChild<HeroSkillSlot*>();
  ASSERT_TRUE(slot);
  slot->setToolTip("Rally\nFriendly units gain +1 attack.\nLine three\nLine four\nLine five\nLine six");
  const QPoint at = slot->mapToGlobal(slot->rect().center());
  QHelpEvent help(QEvent::ToolTip, slot->rect().center(), at);
  QApplication::sendEvent(slot, &help);
  QWidget* tip = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
  ASSERT_TRUE(tip) << "no tooltip";
  QWidget& window = program->window();
  const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
  EXPECT_TRUE(inside.contains(tip->frameGeometry())) << "the tooltip leaves the window";
  EXPECT_LE(tip->frameGeometry().bottom(), slot->mapToGlobal(QPoint(0, 0)).y()) << "not above the slot";
  const QColor text = tip->palette().color(QPalette::Active, tip->foregroundRole());
  EXPECT_GT(text.lightnessF(), 0.7) << "dark text on the dark panel";
  QToolTip::hideText();
}

// A hero skill in the player's combat turn leaves the turn going: the units
// that can still attack keep their "can act" outline.
TEST_F(ProgramWiring, AfterAHeroSkillTheUnitsThatCanActKeepTheirOutline) {
  GameBoard* board = start_duel("humans", 20);
  ASSERT_TRUE(board);
  const std::string key = place_squad("card_hum_militia", 3);
  ASSERT_FALSE(key.empty());
  CombatController* driver = program->match().driver();
  CardPtr card = program->content().cards()->get_card("card_hum_militia");
  // The bot's turn plays while the squad is bought; a unit of its own stands in when it bought none.
  if (program->match().match()->match_model()->seat(GameManager::DUEL_BOT_SEAT).board.empty()) {
    ASSERT_TRUE(seat_unit(GameManager::DUEL_BOT_SEAT, card->id));
  }
  program->match().match()->force_end_buy_phase();
  for (int i = 0; i < 900 && !(driver->is_combat_active() && driver->is_local_turn() && !driver->is_presenting()); ++i)
    step();
  step(5);
  ASSERT_TRUE(driver->is_combat_active() && driver->is_local_turn()) << "no turn of the player's";
  const int side = driver->local_side;
  const std::vector<const CombatUnit*> ready = CombatRules::ready_attackers(*driver->get_state(), side);
  ASSERT_FALSE(ready.empty());
  CardUI* unit_card = program->match().view()->card_by_key(key);
  ASSERT_TRUE(unit_card);
  ASSERT_TRUE(unit_card->ready_frame_visible());

  const Dict heal = {{"id", "test_heal"},         {"type", "active"}, {"usable_phase", CombatRules::PHASE_COMBAT},
                     {"effect", "HEAL"},           {"target", "FRIENDLY_UNIT"}, {"value", 1}};
  // The fight takes a skill the seat's hero holds.
  MatchModel& model = *const_cast<MatchModel*>(program->match().match()->match_model());
  MatchModelTestAccess::seat(model, LocalSeat::SEAT).hero.skills.push_back(CompiledSkill::compile(heal));
  ASSERT_EQ(driver->submit_action(CombatAction::hero_skill(side, heal, CombatAction::target_unit(ready.front()->uid))), "");
  for (int i = 0; i < 600 && driver->is_presenting(); ++i) step();
  step(5);
  ASSERT_TRUE(driver->is_local_turn()) << "the skill ended the turn";
  EXPECT_FALSE(CombatRules::ready_attackers(*driver->get_state(), side).empty());
  EXPECT_TRUE(unit_card->ready_frame_visible()) << "the outline went with the skill";
}

// In Russian a skill tree header ("[Пассивное] Цена: 1") is long: it keeps
// to one line, so the cost stays on the line of its label.
TEST_F(ProgramWiring, TheSkillTreesCostStaysBesideItsLabel) {
  program->content().i18n()->switch_language("ru", false);
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  auto* tree_button = board->findChild<QPushButton*>("SkillTreeButton");
  ASSERT_TRUE(tree_button);
  tree_button->click();
  step(10);
  auto* tree = board->skill_tree();
  ASSERT_TRUE(tree && tree->isVisible());
  const QString label = QString::fromUtf8("Цена:");
  int checked = 0;
  for (SkillTreeButton* b : tree->all_buttons()) {
    QLabel* header = b->header_label();
    const QString text = header->text();
    const int at = text.indexOf(label);
    ASSERT_GE(at, 0) << text.toStdString();
    // The header keeps to one line at the width the tree gives it.
    EXPECT_FALSE(header->wordWrap()) << text.toStdString();
    EXPECT_LE(header->fontMetrics().horizontalAdvance(text), header->contentsRect().width())
        << "the header does not fit its line: " << text.toStdString();
    // The header's lines as the label lays them out at its width.
    QTextLayout layout(text, header->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(header->contentsRect().width());
      const int end = line.textStart() + line.textLength();
      if (at >= line.textStart() && at < end) {
        EXPECT_GT(end, at + label.size() + 1) << "the cost left its label: " << text.toStdString();
        ++checked;
      }
    }
    layout.endLayout();
  }
  EXPECT_GT(checked, 0);
  board->grab().save(QString::fromStdString(shot_dir()) + "/skill_tree_ru.png");
}

// Counts the paint events of widgets under a root while it is installed.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* root) : _root(root) { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  int of(const QString& name) const { return _by_name.value(name); }
  int cards() const { return _cards; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w != _root && !_root->isAncestorOf(w)) return false;
    _by_name[w->objectName()] += 1;
    if (qobject_cast<CardUI*>(w)) ++_cards;
    return false;
  }

 private:
  QWidget* _root;
  QHash<QString, int> _by_name;
  int _cards = 0;
};

// Nothing moves in the buy phase but the clock's ring: the table under it is
// repainted as the ring's end moves a pixel, not every frame, and the cards
// not at all. Living card art animates on purpose; the player has it off here.
TEST_F(ProgramWiring, AnIdleBuyPhaseRepaintsOnlyAsTheClockRingMoves) {
  for (const LivingArtItem& item : program->cosmetics().items()) program->cosmetics().set_enabled(item.id, false);
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  step(60);
  const int frames = 120;
  PaintCounter paints(&program->window());
  step(frames);
  EXPECT_GT(paints.of("EndTurnButton"), 0) << "the ring never moved";
  EXPECT_LT(paints.of("background_rect"), frames / 4) << "the table is repainted nearly every frame";
  EXPECT_EQ(paints.cards(), 0);
}

// In the fight at 1280 x 720 both boards, every slot and both portraits lie
// inside the window; the eighth slot keeps the board's pad from the edge.
TEST_F(ProgramWiring, TheFightAt1280x720KeepsBothBoardsInsideTheWindow) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  ASSERT_EQ(program->window().size(), QSize(1280, 720));
  ASSERT_FALSE(place_squad("card_hum_militia", 1).empty());
  program->match().match()->force_end_buy_phase();
  CombatController* driver = program->match().driver();
  for (int i = 0; i < 600 && !driver->is_combat_active(); ++i) step();
  ASSERT_TRUE(driver->is_combat_active());
  step(30);
  QWidget& window = program->window();
  const QRect inside(QPoint(0, 0), window.size());
  // The board area keeps its right pad from the window's edge.
  const QRect area(QPoint(0, 0), window.size() - QSize(BoardLayout::BOARD_RIGHT_PAD, 0));
  for (CardDropZone* zone : {board->enemy_zone, board->player_zone}) {
    ASSERT_TRUE(zone->isVisible()) << zone->objectName().toStdString();
    for (DropSlot* slot : zone->get_slots()) {
      const QRect r(slot->mapTo(&window, QPoint(0, 0)), slot->size());
      EXPECT_TRUE(area.contains(r)) << zone->objectName().toStdString() << " slot at x " << r.left() << "-" << r.right();
    }
  }
  for (QWidget* portrait : {static_cast<QWidget*>(board->enemy_hero_ui), static_cast<QWidget*>(board->player_hero_ui)})
    EXPECT_TRUE(inside.contains(QRect(portrait->mapTo(&window, QPoint(0, 0)), portrait->size())));
  window.grab().save(QString::fromStdString(shot_dir()) + "/fight_1280x720.png");
}

// Escape opens the in-match menu during the buy phase, but never over the
// hero draft nor once the match is over: the draft and the results keep it.
TEST_F(ProgramWiring, EscapeOpensTheMenuNeitherOverTheHeroDraftNorAfterGameOver) {
  Dict config = {{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"}, {"ai_difficulty", "easy"}};
  program->scenes().start_game(config);
  auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
  ASSERT_TRUE(board && board->overlays);
  QApplication::setActiveWindow(&program->window());
  step_seconds(1.0);
  ASSERT_EQ(program->match().match()->current_phase(), MatchPhase::HERO_SELECT);
  auto* draft = qobject_cast<HeroDraftPopup*>(board->hero_draft_popup.data());
  ASSERT_TRUE(draft && draft->isVisible()) << "no hero draft";
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/hero_draft_1280x720.png");
  InMatchMenu* menu = board->overlays->settings_menu();
  ASSERT_TRUE(menu);
  auto press_escape = [&] {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &program->window();
    QTest::keyClick(target, Qt::Key_Escape);
    step(3);
  };
  press_escape();
  EXPECT_FALSE(menu->is_open()) << "the menu opened over the hero draft";
  EXPECT_TRUE(draft->isVisible());

  draft->pick_random();
  step_seconds(2.0);
  ASSERT_EQ(program->match().match()->current_phase(), MatchPhase::BUY);
  put_off_skill_offer(board);
  press_escape();
  EXPECT_TRUE(menu->is_open()) << "Escape does not open the menu in the buy phase";
  press_escape();
  EXPECT_FALSE(menu->is_open()) << "Escape does not close the menu";

  PlayerState* player = program->match().player();
  player->show_hp(0);
  step(3);
  ASSERT_TRUE(program->match().flow()->game_over_shown());
  press_escape();
  EXPECT_FALSE(menu->is_open()) << "the menu opened after game over";
}

}  // namespace

// The program as it runs: its window shows the screens on a stage of design
// pixels stretched to the window, whatever the window's shape.
class ProgramOnStage : public ProgramWiring {
 protected:
  bool on_stage() const override { return true; }
  StageView& view() { return *program->stage_view(); }
  void show_at(QSize size) {
    // The window is drawn for the photographs only (save): input and layout
    // need no painting, and a whole duel drawn frame by frame takes minutes.
    view().setUpdatesEnabled(false);
    view().resize(size);
    step(3);
  }
  QRect in_stage(const QWidget* w) { return QRect(w->mapTo(&program->window(), QPoint(0, 0)), w->size()); }
  // Every part of the match screen a player uses lies inside the window.
  void expect_all_inside(GameBoard* board, const std::string& where) {
    const QRect stage(QPoint(0, 0), program->window().size());
    const char* const names[] = {"BottomHUD",   "SkillTreeButton", "HeroNameLabel", "GoldLabel",   "TierDial",
                                 "EndTurnButton", "ActiveSkillSlots", "RoundBanner", "RerollButton", "UpgradeButton",
                                 "FreezeShopButton", "OpponentRosterBar", "PlayerHeroUI", "EnemyHeroUI"};
    int checked = 0;
    for (const char* name : names) {
      for (QWidget* w : board->findChildren<QWidget*>(name)) {
        if (!w->isVisibleTo(board)) continue;
        ++checked;
        EXPECT_TRUE(stage.contains(in_stage(w)))
            << where << ": " << name << " at " << in_stage(w).left() << "," << in_stage(w).top() << " "
            << in_stage(w).width() << "x" << in_stage(w).height() << " outside " << stage.width() << "x" << stage.height();
      }
    }
    EXPECT_GE(checked, 10) << where << ": the screen's parts were not found";
    for (CardDropZone* zone : {board->racial_zone, board->shop_zone, board->enemy_zone, board->player_zone}) {
      if (!zone->isVisibleTo(board)) continue;
      for (DropSlot* slot : zone->get_slots())
        EXPECT_TRUE(stage.contains(in_stage(slot)))
            << where << ": " << zone->objectName().toStdString() << " slot at x " << in_stage(slot).left() << "-"
            << in_stage(slot).right();
    }
  }
  void expect_stage_fills(QSize size) {
    EXPECT_EQ(program->window().size(), StageView::stage_size_for(size));
    const QPointF corner = view().to_window(QPointF(program->window().width(), program->window().height()));
    EXPECT_NEAR(corner.x(), size.width(), 1.0);
    EXPECT_NEAR(corner.y(), size.height(), 1.0);
  }
  void save(const std::string& name) {
    const bool drawing = view().updatesEnabled();
    view().setUpdatesEnabled(true);
    view().grab().save(QString::fromStdString(shot_dir() + "/" + name + ".png"));
    view().setUpdatesEnabled(drawing);
  }
  // Drags with the pointer on the window, as a player's hand would.
  void drag(QPoint from, QPoint to) {
    QWidget* vp = view().viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    step(2);
    for (int i = 1; i <= 12; ++i) {
      const QPoint at = from + (to - from) * i / 12;
      QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
      QApplication::sendEvent(vp, &move);
      step(1);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    step(10);
  }
  QPoint on_window(const QWidget* w) {
    return view().to_window(QPointF(in_stage(w).center())).toPoint();
  }
  // Taps the middle of a widget with the pointer on the window, as a finger would.
  void tap(const QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, on_window(w));
    step();
  }
  // The card a tavern row shows in a slot.
  CardUI* offer_card(ShopRowKind kind, int slot) {
    GameBoard* board = program->match().board();
    CardDropZone* row = kind == ShopRowKind::RACIAL ? board->racial_zone : board->shop_zone;
    return row->get_card_in_slot(row->get_slots()[size_t(slot)]);
  }
  // The player's seat took a command of this kind last, and the screen shows the seat.
  void expect_command(CommandKind kind, const std::string& where) {
    const std::optional<CommandKind> last = last_seat_command();
    ASSERT_TRUE(last) << where;
    EXPECT_EQ(*last, kind) << where << ": " << command_name(*last);
    expect_screen_shows_seat(where);
  }
};

TEST(StageViewSize, TheShortSideKeepsTheDesignSize) {
  struct Case {
    QSize window;
    QSize stage;
    double stretch;
  } cases[] = {
      {{1152, 648}, {1152, 648}, 1.0},     {{1920, 1080}, {1152, 648}, 1920.0 / 1152},
      {{1280, 720}, {1152, 648}, 1280.0 / 1152}, {{960, 540}, {1152, 648}, 960.0 / 1152},
      {{720, 1520}, {1152, 2432}, 0.625},  {{1024, 768}, {1152, 864}, 1024.0 / 1152},
      {{0, 0}, {1152, 648}, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StageView::stage_size_for(c.window), c.stage) << c.window.width() << "x" << c.window.height();
    EXPECT_DOUBLE_EQ(StageView::stretch_for(c.window), c.stretch);
  }
}

// A phone held upright: the whole board, its tools and the bar inside the
// window, and a round played there with the pointer and the keyboard.
TEST_F(ProgramOnStage, APhoneWindowHoldsEveryZoneAndToolAndPlaysARound) {
  const QSize phone(720, 1520);
  show_at(phone);
  expect_stage_fills(phone);
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  step(5);
  expect_all_inside(board, "buy phase 720x1520");
  // The rail's title: its box and its letter-spaced text inside the window.
  auto* title = board->findChild<QLabel*>("RosterTitle");
  ASSERT_TRUE(title && title->isVisibleTo(board) && !title->text().isEmpty());
  const QRect title_box = in_stage(title);
  EXPECT_GE(view().to_window(QPointF(title_box.topLeft())).x(), 0.0) << "the rail's title starts left of the window";
  EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width())
      << title->text().toStdString() << " is cut";
  put_off_skill_offer(board);
  save("stage_buy_720x1520");

  // Buy: the first offer dragged onto the board through the window.
  CardUI* offer = tavern_card();
  ASSERT_TRUE(offer);
  const int gold_before = program->match().player()->gold();
  drag(on_window(offer), on_window(board->player_zone->get_slots()[3]));
  step(40);  // the bought card flies to its slot
  EXPECT_LT(program->match().player()->gold(), gold_before) << "the drag bought nothing";
  EXPECT_FALSE(board->player_zone->get_placed_cards().empty());

  // End the turn with Space on the window; the fight follows.
  QApplication::setActiveWindow(&view());
  view().setFocus();
  QTest::keyClick(&view(), Qt::Key_Space);
  step(5);
  GameManager* match = program->match().match();
  EXPECT_TRUE(match->has_local_player_ended_turn() || match->current_phase() != MatchPhase::BUY)
      << "Space on the window did not end the turn";
  match->force_end_buy_phase();
  CombatController* driver = program->match().driver();
  for (int i = 0; i < 600 && !driver->is_combat_active(); ++i) step();
  ASSERT_TRUE(driver->is_combat_active());
  step(30);
  // A screen shake moves the whole screen for a moment; the layout is measured at rest.
  for (int i = 0; i < 30 && program->wiring().vfx()->shaking(); ++i) step();
  ASSERT_FALSE(program->wiring().vfx()->shaking());
  expect_all_inside(board, "fight 720x1520");
  save("stage_fight_720x1520");
  fight_to_the_tavern(4000);
  EXPECT_EQ(match->current_phase(), MatchPhase::BUY) << "the round did not come back to the tavern";
  step(30);
  expect_all_inside(board, "second buy phase 720x1520");
}

// The live window, repainted part by part as the screens change, shows what a
// fresh picture of the stage shows: the hero draft's portraits, names and
// title, the buy phase with its skill offer, a fight and the results. (The
// offscreen screen hands back the window's own backing store.)
class LiveStage : public ProgramOnStage {
 protected:
  void expect_whole(const std::string& where) {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    const QImage live = view().screen()->grabWindow(view().winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = view().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(live.size(), fresh.size()) << where;
    // The turn clock's ring is drawn anew only once its end has moved a
    // pixel, so a fresh picture may show it a hair further on.
    QRegion skipped;
    for (QWidget* clock : program->window().findChildren<QWidget*>("EndTurnButton"))
      if (clock->isVisible())
        skipped += QRectF(view().to_window(QPointF(in_stage(clock).topLeft())),
                          view().to_window(QPointF(in_stage(clock).bottomRight() + QPoint(1, 1))))
                       .toAlignedRect()
                       .adjusted(-2, -2, 2, 2);
    int wrong = 0;
    for (int y = 0; y < live.height(); ++y)
      for (int x = 0; x < live.width(); ++x) {
        if (skipped.contains(QPoint(x, y))) continue;
        const QRgb a = live.pixel(x, y), b = fresh.pixel(x, y);
        if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24)
          ++wrong;
      }
    EXPECT_EQ(wrong, 0) << where << ": pixels of the live window differ from a fresh picture";
    if (wrong) live.save(QString::fromStdString(shot_dir() + "/live_" + where + ".png"));
  }
  // Steps until the condition holds (a frame limit keeps a fault from hanging).
  void step_until(const std::function<bool()>& done, int limit = 600) {
    for (int i = 0; i < limit && !done(); ++i) step();
  }
  void play_through(QSize size) {
    const std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
    view().resize(size);
    view().show();
    step(5);
    expect_whole("start_" + name);

    Dict config = {{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"},
                   {"ai_difficulty", "easy"}};
    program->scenes().start_game(config);
    auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
    ASSERT_TRUE(board);
    auto* draft = qobject_cast<HeroDraftPopup*>(board->hero_draft_popup.data());
    ASSERT_TRUE(draft);
    step_until([&] { return draft->isVisible(); });
    step(40);  // the cards' entrance has played
    expect_whole("hero_draft_" + name);

    GameManager* match = program->match().match();
    draft->pick_random();
    step_until([&] { return match->current_phase() == MatchPhase::BUY && board->skill_pick_popup &&
                            board->skill_pick_popup->isVisible(); });
    step(40);
    expect_whole("skill_offer_" + name);
    put_off_skill_offer(board);
    step(20);
    expect_whole("buy_" + name);

    match->force_end_buy_phase();
    CombatController* driver = program->match().driver();
    step_until([&] { return driver->is_combat_active(); });
    ASSERT_TRUE(driver->is_combat_active());
    step(30);
    expect_whole("fight_" + name);

    PlayerState* player = program->match().player();
    player->show_hp(0);
    GameOverScreen* results = nullptr;
    step_until([&] {
      results = board->findChild<GameOverScreen*>("GameOverLayer");
      return results && results->isVisible() && results->content_opacity() >= 1.0;
    });
    ASSERT_TRUE(results && results->isVisible()) << "no results screen";
    step(10);
    expect_whole("results_" + name);
  }
};

TEST_F(LiveStage, APhoneWindowShowsEveryScreenWhole) { play_through({720, 1520}); }

TEST_F(LiveStage, AFullHdWindowShowsEveryScreenWhole) { play_through({1920, 1080}); }

// A small landscape window keeps the round banner and the hero's whole name;
// a large one shows the start window and the popups grown with it.
// Every tavern action the player takes on the screen is a command of the
// player's seat in the match model, and after each one the screen shows the
// seat: its gold, tier and freeze, both rows and the board card by card.
TEST_F(ProgramOnStage, EveryTavernActionIsACommandOfThePlayersSeatAndTheScreenShowsTheSeat) {
  show_at({1280, 720});
  GameBoard* board = start_duel("humans", 40);
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  ASSERT_NE(program->match().match()->local_seat(), nullptr);
  expect_screen_shows_seat("the round opened");
  CardDropZone* zone = board->player_zone;
  auto slot_widget = [zone](int i) { return zone->get_slots()[size_t(i)]; };
  auto card_in = [zone](int i) { return zone->get_card_in_slot(zone->get_slots()[size_t(i)]); };

  // Bought by dragging an offer onto a slot: twice the militia, once another unit.
  const auto [kind, offer] = offer_of("card_hum_militia");
  ASSERT_GE(offer, 0);
  drag(on_window(offer_card(kind, offer)), on_window(slot_widget(0)));
  step(30);
  expect_command(CommandKind::BUY, "bought into slot 0");
  ASSERT_TRUE(card_in(0));
  const auto [kind2, offer2] = offer_of("card_hum_militia");
  ASSERT_GE(offer2, 0);
  drag(on_window(offer_card(kind2, offer2)), on_window(slot_widget(2)));
  step(30);
  expect_command(CommandKind::BUY, "bought into slot 2");
  ASSERT_TRUE(card_in(2));

  // Moved onto an empty slot, then merged onto its copy, then split again.
  drag(on_window(card_in(2)), on_window(slot_widget(5)));
  expect_command(CommandKind::MOVE, "moved to slot 5");
  ASSERT_TRUE(card_in(5));
  drag(on_window(card_in(5)), on_window(card_in(0)));
  expect_command(CommandKind::MOVE, "merged onto slot 0");
  ASSERT_TRUE(card_in(0));
  EXPECT_EQ(card_in(0)->stack_count, 2);
  save("seat_merged_1280x720");
  card_in(0)->split_card();
  step(10);
  expect_command(CommandKind::SPLIT, "split");
  EXPECT_EQ(units_of("card_hum_militia"), 2);

  // Two different units swap places.
  int other_slot = -1;
  const ShopRow& racial = program->match().shop()->rows().racial();
  for (int i = 0; i < racial.max_slots(); ++i)
    if (const ShopOffer* o = racial.offer_at(i); o && o->card && o->card->id != "card_hum_militia" && !o->card->is_consumable)
      other_slot = i;
  ASSERT_GE(other_slot, 0);
  drag(on_window(offer_card(ShopRowKind::RACIAL, other_slot)), on_window(slot_widget(6)));
  step(30);
  expect_command(CommandKind::BUY, "another unit bought");
  ASSERT_TRUE(card_in(6));
  const std::string moving = card_in(6)->id;
  drag(on_window(card_in(6)), on_window(card_in(0)));
  expect_command(CommandKind::MOVE, "swapped");
  ASSERT_TRUE(card_in(0));
  EXPECT_EQ(card_in(0)->id, moving);

  // Sold by dragging it back onto the tavern.
  drag(on_window(card_in(0)), on_window(board->shop_zone));
  step(5);
  expect_command(CommandKind::SELL, "sold");

  // The tavern's tools.
  QTest::mouseClick(board->freeze_button(), Qt::LeftButton);
  step();
  expect_command(CommandKind::FREEZE, "frozen");
  EXPECT_TRUE(seat().economy.frozen);
  QTest::mouseClick(board->freeze_button(), Qt::LeftButton);
  step();
  expect_command(CommandKind::FREEZE, "thawed");
  QTest::mouseClick(board->reroll_button(), Qt::LeftButton);
  step();
  expect_command(CommandKind::REROLL, "rerolled");
  const int tier = seat().economy.tavern_tier;
  QTest::mouseClick(board->upgrade_button(), Qt::LeftButton);
  step();
  expect_command(CommandKind::UPGRADE, "upgraded");
  EXPECT_EQ(seat().economy.tavern_tier, tier + 1);

  // A skill of the hero's tree learnt on the screen.
  const Dict hero = program->content().heroes()->get_hero(seat().hero.hero_id);
  Dict skill;
  for (const Dict& s : dict::get(dict::get(hero, "skills"), "tier_1"))
    if (skill.empty() && s.is_object()) skill = s;
  ASSERT_FALSE(skill.empty());
  EXPECT_TRUE(program->match().player()->unlock_skill(skill));
  step();
  expect_command(CommandKind::UNLOCK_SKILL, "a skill learnt");
  save("seat_actions_1280x720");
}

// With tap controls on a handheld screen a first tap selects a card (lit as
// a friendly target) and the second says where it goes: a tavern card then a
// slot buys into that slot, an own card then a slot moves it, the selected
// squad tapped again splits, an own card then the tavern sells it. Each is a
// command of the player's seat.
TEST_F(ProgramOnStage, TapModeSelectsACardAndTheNextTapBuysMovesSplitsOrSellsIt) {
  show_at({1280, 720});
  program->display().handheld_override = true;
  program->display().set_touch_controls("tap");
  GameBoard* board = start_duel("humans", 40);
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  ShopController* shop = program->match().shop();
  CardDropZone* zone = board->player_zone;
  auto slot_widget = [zone](int i) { return zone->get_slots()[size_t(i)]; };
  auto card_in = [zone](int i) { return zone->get_card_in_slot(zone->get_slots()[size_t(i)]); };

  // A tavern card, then an empty slot: bought into that slot.
  const auto [kind, offer] = offer_of("card_hum_militia");
  ASSERT_GE(offer, 0);
  CardUI* picked = offer_card(kind, offer);
  const int gold = seat().economy.gold;
  tap(picked);
  EXPECT_TRUE(shop->has_tap_selection()) << "the tap did not select the tavern card";
  EXPECT_EQ(seat().economy.gold, gold) << "the first tap bought at once";
  ASSERT_TRUE(picked);
  EXPECT_TRUE(picked->highlight_visible()) << "the selection is not lit";
  EXPECT_EQ(picked->highlight_color(), CardUI::TARGET_HIGHLIGHT_FRIENDLY);
  tap(slot_widget(3));
  step(30);
  EXPECT_FALSE(shop->has_tap_selection());
  expect_command(CommandKind::BUY, "tapped into slot 3");
  ASSERT_TRUE(card_in(3)) << "the purchase did not land in the tapped slot";

  // A second copy tapped onto the first joins its squad.
  const auto [kind2, offer2] = offer_of("card_hum_militia");
  ASSERT_GE(offer2, 0);
  tap(offer_card(kind2, offer2));
  tap(card_in(3));
  step(30);
  expect_command(CommandKind::BUY, "tapped onto its squad");
  ASSERT_TRUE(card_in(3));
  EXPECT_EQ(card_in(3)->stack_count, 2);

  // The own squad, then an empty slot: moved there.
  tap(card_in(3));
  ASSERT_TRUE(shop->has_tap_selection());
  tap(slot_widget(6));
  expect_command(CommandKind::MOVE, "tapped to slot 6");
  ASSERT_TRUE(card_in(6));
  EXPECT_FALSE(card_in(3));

  // The selected squad tapped again: split.
  tap(card_in(6));
  tap(card_in(6));
  step(10);
  expect_command(CommandKind::SPLIT, "tapped twice");
  EXPECT_EQ(units_of("card_hum_militia"), 2);
  EXPECT_FALSE(shop->has_tap_selection());

  // An own card, then the tavern: sold.
  tap(card_in(6));
  tap(board->shop_zone);
  step(5);
  expect_command(CommandKind::SELL, "tapped onto the tavern");
  EXPECT_EQ(units_of("card_hum_militia"), 1);
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/tap_mode_after_sale_1280x720.png");
  program->display().handheld_override.reset();
}

// The match screen's touch layout follows the display settings through the
// card hooks the program wires: on a handheld the end-turn button names no
// key and the skill slots keep their touch size (the screen's own links used
// to answer "no touch" whatever the device).
// Escape over a held-open card inspection closes the inspection, not the
// screen below it; the next Escape opens the menu. Once closed, nothing of
// the popup is left on the window the player sees.
TEST_F(ProgramOnStage, EscapeClosesTheCardInspectionFirstAndLeavesNothingOfItDrawn) {
  show_at({1280, 720});
  view().setUpdatesEnabled(true);
  GameBoard* board = start_duel();
  ASSERT_TRUE(board && board->overlays);
  put_off_skill_offer(board);
  QApplication::setActiveWindow(&view());
  view().setFocus();
  InMatchMenu* menu = board->overlays->settings_menu();
  CardPreviewPopup& popup = program->preview();
  CardUI* card = tavern_card();
  ASSERT_TRUE(card && menu);
  QTest::mouseClick(view().viewport(), Qt::RightButton, {}, on_window(card));
  step(30);
  ASSERT_TRUE(popup.shown() && popup.sticky()) << "a right click opened no inspection";
  save("inspection_open_1280x720");
  auto press_escape = [&] {
    QTest::keyClick(&view(), Qt::Key_Escape);
    step(30);
  };
  press_escape();
  EXPECT_FALSE(popup.isVisible()) << "Escape left the inspection open";
  EXPECT_FALSE(menu->is_open()) << "Escape opened the menu under the inspection";
  // What the window shows (its flushed picture) is what the stage draws now:
  // the popup's place was drawn again. Sampled every 4 px; a few differ by
  // the clock's ring and the card's idle motion.
  auto expect_nothing_left = [&](const std::string& name) {
    QApplication::processEvents();
    const QImage shown =
        QGuiApplication::primaryScreen()->grabWindow(view().winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = view().grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown.save(QString::fromStdString(shot_dir() + "/" + name + ".png"));
    ASSERT_EQ(shown.size(), fresh.size());
    int stale = 0;
    for (int y = 0; y < fresh.height(); y += 4)
      for (int x = 0; x < fresh.width(); x += 4) {
        const QColor a = shown.pixelColor(x, y), b = fresh.pixelColor(x, y);
        if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60) ++stale;
      }
    EXPECT_LT(stale, fresh.width() * fresh.height() / 16 / 200) << name << ": " << stale << " sampled pixels still show the closed popup";
  };
  expect_nothing_left("inspection_closed_by_escape_1280x720");
  press_escape();
  EXPECT_TRUE(menu->is_open()) << "the next Escape does not open the menu";
  press_escape();
  EXPECT_FALSE(menu->is_open());

  // The Close button closes it as well, and nothing of it stays drawn either.
  QTest::mouseClick(view().viewport(), Qt::RightButton, {}, on_window(tavern_card()));
  step(30);
  ASSERT_TRUE(popup.shown());
  auto* close = popup.findChild<QPushButton*>("PreviewClose");
  ASSERT_TRUE(close && close->isVisible());
  QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, on_window(close));
  step(30);
  EXPECT_FALSE(popup.isVisible());
  EXPECT_FALSE(menu->is_open());
  expect_nothing_left("inspection_closed_by_close_1280x720");
}

// The hero draft is modal: wherever the player looks on the screen, the
// draft or its veil is on top, the royale's fights button and the round
// banner included.
TEST_F(ProgramOnStage, TheHeroDraftLiesAboveEveryPartOfTheRoyalesScreen) {
  show_at({1280, 720});
  program->scenes().start_game(Dict{{"mode", "battle_royale"}, {"player_faction", "humans"},
                                    {"ai_difficulty", "easy"}, {"player_count", 10}});
  auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
  ASSERT_TRUE(board);
  step_seconds(1.0);
  ASSERT_EQ(program->match().match()->current_phase(), MatchPhase::HERO_SELECT);
  QWidget* draft = board->hero_draft_popup.data();
  ASSERT_TRUE(draft && draft->isVisible());
  QWidget* veil = board->draft_overlay();
  QWidget* fights = board->findChild<QWidget*>("RoyaleFightsButton");
  ASSERT_TRUE(fights && fights->isVisible()) << "no fights button in the royale";
  save("royale_hero_draft_1280x720");
  int uncovered = 0;
  std::string first;
  for (int y = 2; y < board->height(); y += 16)
    for (int x = 2; x < board->width(); x += 16) {
      QWidget* top = board->childAt(x, y);
      bool covered = false;
      for (QWidget* w = top; w && !covered; w = w->parentWidget()) covered = w == draft || w == veil;
      if (top && !covered) {
        if (first.empty()) first = top->objectName().toStdString() + " at " + std::to_string(x) + "," + std::to_string(y);
        ++uncovered;
      }
    }
  EXPECT_EQ(uncovered, 0) << "drawn above the draft: " << first;
}

// A purchase floats its price from the gold counter, and no float of a
// finished match is left over the next match's hero draft.
TEST_F(ProgramOnStage, GoldFloatsRiseFromTheGoldCounterAndEndWithTheMatch) {
  show_at({1280, 720});
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  CardUI* card = tavern_card();
  ASSERT_TRUE(card);
  const int gold = program->match().player()->gold();
  QWidget* counter = board->gold_anchor();
  ASSERT_TRUE(counter && counter->isVisible());
  drag(on_window(card), on_window(program->match().board()->player_zone->get_slots().front()));
  ASSERT_LT(program->match().player()->gold(), gold) << "nothing was bought";
  step_seconds(board->gold_hold_sec() + 0.05);
  VFXOverlay* overlay = VFXOverlay::of(&program->window(), false);
  ASSERT_TRUE(overlay);
  const QString price = QString("-%1").arg(gold - program->match().player()->gold());
  const VFXOverlay::FloatingText* floated = nullptr;
  for (const auto& t : overlay->texts())
    if (t.text == price) floated = &t;
  ASSERT_TRUE(floated) << "the price did not float";
  // It starts over the counter's number: between the digits' edges, at most a line above them.
  auto* label = qobject_cast<QLabel*>(counter);
  ASSERT_TRUE(label);
  const int digits = label->fontMetrics().horizontalAdvance(label->text());
  const QPointF left = QPointF(overlay->mapFromGlobal(label->mapToGlobal(label->contentsRect().topLeft())));
  EXPECT_GE(floated->start.x(), left.x()) << "the price floats left of the counter";
  EXPECT_LE(floated->start.x(), left.x() + std::max(digits, 1)) << "the price floats from x " << floated->start.x()
                                                                 << ", the number ends at " << left.x() + digits;
  EXPECT_GE(floated->start.y(), left.y() - label->height()) << "the price floats from y " << floated->start.y();
  EXPECT_LE(floated->start.y(), left.y() + label->height()) << "the price floats from y " << floated->start.y();
  save("gold_float_1280x720");

  // The match ends while a gain still floats; the next match's draft shows none.
  Q_EMIT program->match().bus()->gold_changed("player", program->match().player()->gold() + 5);
  PlayerState* player = program->match().player();
  player->show_hp(0);
  step(3);
  program->scenes().return_to_main_menu();
  step(3);
  program->scenes().start_game(Dict{{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"},
                                    {"ai_difficulty", "easy"}});
  step_seconds(0.5);
  ASSERT_EQ(program->match().match()->current_phase(), MatchPhase::HERO_SELECT);
  if (VFXOverlay* now = VFXOverlay::of(&program->window(), false)) {
    for (const auto& t : now->texts()) ADD_FAILURE() << "\"" << t.text.toStdString() << "\" floats over the new match's draft";
  }
  save("gold_float_next_draft_1280x720");
}

// Surrender from the in-match menu after the pointer grew a tavern card, or
// after a drag the game refused: the window goes on drawing the main menu and
// keeps nothing the match screen put on it.
TEST_F(ProgramOnStage, SurrenderAfterAHoverOrARefusedDragLeavesNothingOfTheMatchOnTheWindow) {
  show_at({1280, 720});
  view().setUpdatesEnabled(true);
  for (const bool refused_drag : {false, true}) {
    SCOPED_TRACE(refused_drag ? "after a refused drag" : "after a hover");
    GameBoard* board = start_duel();
    ASSERT_TRUE(board && board->overlays);
    put_off_skill_offer(board);
    CardUI* card = tavern_card();
    ASSERT_TRUE(card);
    if (refused_drag) {
      // Onto the enemy's board, which takes no purchase: the card goes back.
      const int gold = program->match().player()->gold();
      drag(on_window(card), on_window(board->enemy_zone->get_slots().front()));
      EXPECT_EQ(program->match().player()->gold(), gold) << "the drop was taken";
      card = tavern_card();
      ASSERT_TRUE(card);
    }
    QWidget& window = program->window();
    QEnterEvent enter(card->rect().center(), card->mapTo(&window, card->rect().center()), QCursor::pos());
    QApplication::sendEvent(card, &enter);
    step(20);
    ASSERT_TRUE(card->hover_lift() && card->hover_lift()->isVisible()) << "the card was not lifted";
    view().grab();

    // A banner of the match still up, as a fight's note would be.
    program->notifications().show_alert("Enemy turn", 5.0);
    QPointer<GameBoard> gone(board);
    InMatchMenu* menu = board->overlays->settings_menu();
    board->overlays->menu_button()->click();
    step();
    menu->leave_button()->click();
    menu->confirm_button()->click();
    // Every frame of the switch is drawn, as the window draws them.
    for (int i = 0; i < 5; ++i) {
      view().grab();
      step();
    }
    ASSERT_TRUE(main_menu(*program)) << "the main menu did not come back";
    EXPECT_FALSE(gone) << "the match screen outlived the surrender";
    for (const char* name : {CardHoverLift::OBJECT_NAME, "CardDragHolder", "TargetingArrowLayer"})
      EXPECT_TRUE(window.findChildren<QWidget*>(name).isEmpty()) << name << " outlived the match screen";
    for (ToastHolder* toast : window.findChildren<ToastHolder*>())
      EXPECT_FALSE(toast->isVisible()) << "a banner of the match over the menu: " << toast->label()->text().toStdString();
    save(refused_drag ? "surrender_after_refused_drag" : "surrender_after_hover");
  }
}

// A duel's buy phase as the player sees it in both languages, on the desktop
// and on an upright phone: a purchase's price floats from the gold counter,
// and the frozen tavern's frost lies on the cards' edges, leaving their faces
// readable.
TEST_F(ProgramOnStage, TheBuyPhaseShowsGoldFromTheCounterAndReadableFrozenCards) {
  for (const char* lang : {"en", "ru"}) {
    for (QSize size : {QSize(1280, 720), QSize(720, 1520)}) {
      const std::string tag = std::string(lang) + "_" + std::to_string(size.width()) + "x" + std::to_string(size.height());
      SCOPED_TRACE(tag);
      program->content().i18n()->switch_language(lang, false);
      show_at(size);
      GameBoard* board = start_duel();
      ASSERT_TRUE(board);
      put_off_skill_offer(board);
      CardUI* card = tavern_card();
      ASSERT_TRUE(card);
      const int gold = program->match().player()->gold();
      drag(on_window(card), on_window(board->player_zone->get_slots().front()));
      ASSERT_LT(program->match().player()->gold(), gold) << "nothing was bought";
      QTest::mouseClick(board->freeze_button(), Qt::LeftButton);
      step_seconds(board->gold_hold_sec() + 0.3);
      int frozen = 0;
      for (CardUI* offer : board->shop_zone->get_placed_cards()) {
        auto* frost = offer->findChild<QWidget*>("FrostOverlay", Qt::FindDirectChildrenOnly);
        if (!frost || !frost->isVisible()) continue;
        ++frozen;
        QImage picture(frost->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        frost->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_LT(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 48)
            << "the frost hides the card's face";
      }
      EXPECT_GT(frozen, 0) << "no frozen card";
      VFXOverlay* overlay = VFXOverlay::of(&program->window(), false);
      ASSERT_TRUE(overlay);
      const QRect counter = in_stage(board->gold_anchor());
      bool from_counter = false;
      for (const auto& t : overlay->texts())
        if (t.text.startsWith("-") && std::abs(t.start.x() - counter.center().x()) <= counter.width())
          from_counter = true;
      EXPECT_TRUE(from_counter) << "no price floats from the gold counter";
      save("buy_phase_gold_frozen_" + tag);
      program->scenes().return_to_main_menu();
      step(5);
    }
  }
}

TEST_F(ProgramOnStage, AHandheldGetsTheMatchScreensTouchLayout) {
  show_at({1280, 720});
  program->display().handheld_override = true;
  GameBoard* board = start_duel("humans", 40);
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  step(5);
  MatchHUD* hud = board->match_hud();
  ASSERT_TRUE(hud && hud->end_turn_button() && hud->skill_slots());
  EXPECT_FALSE(hud->end_turn_button()->toolTip().isEmpty());
  EXPECT_FALSE(hud->end_turn_button()->toolTip().contains("[Space]")) << hud->end_turn_button()->toolTip().toStdString();
  hud->skill_slots()->set_slot_px(HeroSkillSlots::MIN_TOUCH_PX / 2);
  const QList<HeroSkillSlot*> slots = hud->skill_slots()->findChildren<HeroSkillSlot*>();
  ASSERT_FALSE(slots.isEmpty());
  for (HeroSkillSlot* slot : slots) EXPECT_EQ(slot->width(), HeroSkillSlots::MIN_TOUCH_PX);
  // The tavern tools, the end-turn and skill-tree buttons and the menu button keep the touch size.
  const std::vector<std::pair<const char*, QWidget*>> controls = {
      {"reroll", board->reroll_button()},          {"upgrade", board->upgrade_button()},
      {"freeze", board->freeze_button()},          {"end turn", hud->end_turn_button()},
      {"skill tree", hud->skill_tree_button()},    {"menu", board->overlays->menu_button()}};
  for (const auto& [name, control] : controls) {
    ASSERT_TRUE(control) << name;
    EXPECT_GE(control->minimumWidth(), MatchHUD::MIN_TOUCH_PX) << name;
    EXPECT_GE(control->minimumHeight(), MatchHUD::MIN_TOUCH_PX) << name;
    EXPECT_GE(control->width(), MatchHUD::MIN_TOUCH_PX) << name;
    EXPECT_GE(control->height(), MatchHUD::MIN_TOUCH_PX) << name;
  }
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/handheld_touch_targets.png");
}

TEST_F(ProgramOnStage, SmallAndLargeWindowsStretchTheWholeScreen) {
  show_at({1920, 1080});
  expect_stage_fills({1920, 1080});
  auto* start = program->window().findChild<MainMenuUI*>();
  ASSERT_TRUE(start && start->isVisible());
  const QRect panel_rect = in_stage(start);
  save("stage_start_1920x1080");
  // The start window takes the same share of the window as at the design size.
  EXPECT_EQ(program->window().size(), QSize(1152, 648));
  EXPECT_NEAR(view().stretch(), 1920.0 / 1152, 1e-9);
  EXPECT_TRUE(QRect(QPoint(), program->window().size()).contains(panel_rect));

  for (QSize size : {QSize(960, 540), QSize(1920, 1080)}) {
    show_at(size);
    GameBoard* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
    if (!board) board = start_duel();
    ASSERT_TRUE(board);
    show_at(size);
    step(60);  // the skill offer's entrance has played
    const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height());
    expect_all_inside(board, where);
    auto* banner = board->findChild<QWidget*>("RoundBanner");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisibleTo(board)) << where << ": the round banner is gone";
    auto* name = board->findChild<QLabel*>("HeroNameLabel");
    ASSERT_TRUE(name && !name->text().isEmpty());
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width()) << where << ": the hero name is cut";
    if (board->skill_pick_popup && board->skill_pick_popup->isVisible()) {
      // The offer is laid out on the stage, so it grows with the window.
      const QRect offer = in_stage(board->skill_pick_popup);
      EXPECT_GE(offer.width(), 740 * std::min(1.0, 1152.0 / program->window().width()) - 1) << where;
      EXPECT_TRUE(QRect(QPoint(), program->window().size()).contains(offer)) << where;
    }
    save("stage_buy_" + where);
  }
}

// The bottom bar of the design-sized stage (a 1280 x 720 window) shows every
// hero's English name whole: a long name takes a smaller font before any "…".
// (The longest Russian names still need the ellipsis; the tooltip has them.)
TEST_F(ProgramOnStage, EveryHerosNameShowsWholeInTheBottomBar) {
  show_at({1280, 720});
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  step(5);
  auto* name = qobject_cast<OutlinedLabel*>(board->findChild<QLabel*>("HeroNameLabel"));
  ASSERT_TRUE(name && name->isVisibleTo(board));
  const int own_px = name->font().pixelSize();
  {
    const std::string lang = "en";
    program->content().i18n()->switch_language(lang, false);
    step(2);
    for (const HeroData& hero : program->content().heroes()->get_all_hero_data()) {
      QString shown = QString::fromStdString(hero.get_display_name(program->content().i18n()));
      const int cut = shown.indexOf(QStringLiteral(" \u2014 "));
      if (cut >= 0) shown = shown.mid(cut + 3);
      name->setText(shown);
      EXPECT_EQ(name->shown_text(), shown) << lang << ": " << shown.toStdString() << " is cut in a "
                                           << name->contentsRect().width() << " px bar";
      EXPECT_GE(name->shown_font().pixelSize(), int(own_px * MatchHUD::HERO_NAME_SHRINK_FLOOR)) << shown.toStdString();
    }
  }
}

// A filled skill slot tells the player to drag from it onto a target, in the
// player's language, on the program's own match screen.
TEST_F(ProgramWiring, ASkillSlotSaysToDragFromItInBothLanguages) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  put_off_skill_offer(board);
  PlayerState* player = program->match().player();
  // start_duel gives the player the first hero of the catalogue.
  const HeroEntry hero =
      program->content().heroes()->get_hero(program->content().heroes()->get_all_hero_data().front().id);
  Dict active;
  for (const auto& [tier, list] : hero["skills"].items())
    for (const Dict& s : list)
      if (active.empty() && dict_str(s, "type") == "active") active = s;
  ASSERT_FALSE(active.empty()) << "the hero has no active skill";
  ASSERT_TRUE(player->unlock_skill(active));
  step(5);
  auto* slot = board->findChild<HeroSkillSlot*>("active_slot_1");
  ASSERT_TRUE(slot && slot->filled);
  I18nManager* i18n = program->content().i18n();
  QString seen[2];
  int n = 0;
  for (const char* lang : {"ru", "en"}) {
    i18n->switch_language(lang, false);  // the slots follow the language at once
    step(2);
    ASSERT_TRUE(slot->filled);
    const QString hint = QString::fromStdString(i18n->t("ui.board.skill_slot_drag_hint", Dict::object(), ""));
    ASSERT_FALSE(hint.isEmpty()) << lang << ": no drag hint in the locale table";
    EXPECT_TRUE(slot->toolTip().endsWith("\n" + hint)) << lang << ": " << slot->toolTip().toStdString();
    EXPECT_EQ(slot->toolTip(), QString::fromStdString(HeroDatabase::skill_tooltip(i18n, slot->skill_data)) + "\n" + hint)
        << "the skill's own text goes first";
    seen[n++] = hint;
  }
  EXPECT_NE(seen[0], seen[1]) << "the hint is not translated";
}

// Tab moves a ring the player can see: on the start window's lists and
// button, and on the buttons of a popup in the match.
TEST_F(ProgramWiring, TabMovesAVisibleFocusRing) {
  QWidget& window = program->window();
  QApplication::setActiveWindow(&window);
  auto* start = window.findChild<MainMenuUI*>();
  ASSERT_TRUE(start && start->isVisible());
  // How many pixels of the control differ between focused and not.
  auto ring_pixels = [&](QWidget* control) {
    control->setFocus(Qt::TabFocusReason);
    step(2);
    const QImage focused = control->grab().toImage();
    control->clearFocus();
    step(2);
    const QImage plain = control->grab().toImage();
    int differ = 0;
    for (int y = 0; y < std::min(focused.height(), plain.height()); ++y)
      for (int x = 0; x < std::min(focused.width(), plain.width()); ++x)
        if (focused.pixel(x, y) != plain.pixel(x, y)) ++differ;
    return differ;
  };
  std::vector<QWidget*> chain;
  QWidget* first = start->hero()->faction_chip();
  ASSERT_TRUE(first);
  first->setFocus(Qt::TabFocusReason);
  step(2);
  for (int i = 0; i < 3; ++i) {
    QWidget* now = StageView::focused_in(start);
    ASSERT_TRUE(now && start->isAncestorOf(now)) << "Tab left the main menu";
    chain.push_back(now);
    QTest::keyClick(now, Qt::Key_Tab);
    step(2);
  }
  EXPECT_NE(chain[0], chain[1]) << "Tab did not move";
  for (QWidget* control : chain) {
    // A ring round a control of this size takes a few hundred pixels at least.
    EXPECT_GT(ring_pixels(control), 2 * (control->width() + control->height()))
        << control->objectName().toStdString() << ": no visible focus ring";
  }
  chain[0]->setFocus(Qt::TabFocusReason);
  step(2);
  window.grab().save(QString::fromStdString(shot_dir()) + "/focus_ring_start.png");

  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  ASSERT_TRUE(board->skill_pick_popup && board->skill_pick_popup->isVisible()) << "no skill offer to look at";
  auto* later = board->skill_pick_popup->findChild<QPushButton*>("LaterButton");
  ASSERT_TRUE(later);
  EXPECT_GT(ring_pixels(later), 2 * (later->width() + later->height())) << "the offer's button shows no focus ring";
  later->setFocus(Qt::TabFocusReason);
  step(2);
  window.grab().save(QString::fromStdString(shot_dir()) + "/focus_ring_offer.png");
}

// A skill slot's tooltip, a window of its own on the screen, stays inside
// the stretched window and above its slot at every stretch.
TEST_F(ProgramOnStage, ASkillSlotsTooltipStaysInsideTheStretchedWindow) {
  for (QSize size : {QSize(1920, 1080), QSize(720, 1520)}) {
    show_at(size);
    GameBoard* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
    if (!board) board = start_duel();
    ASSERT_TRUE(board);
    put_off_skill_offer(board);
    auto* slot = board->findChild<HeroSkillSlot*>("active_slot_3");
    ASSERT_TRUE(slot);
    slot->setToolTip("Rally\nFriendly units gain +1 attack.\nLine three\nLine four\nLine five\nLine six");
    QHelpEvent help(QEvent::ToolTip, slot->rect().center(), slot->mapToGlobal(slot->rect().center()));
    QApplication::sendEvent(slot, &help);
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
    ASSERT_TRUE(tip) << "no tooltip";
    const QRect window(view().mapToGlobal(QPoint(0, 0)), view().size());
    const QString where = QString("%1x%2").arg(size.width()).arg(size.height());
    EXPECT_TRUE(window.contains(tip->frameGeometry())) << where.toStdString() << ": the tooltip leaves the window";
    EXPECT_LE(tip->frameGeometry().bottom(), slot->mapToGlobal(QPoint(0, 0)).y()) << where.toStdString();
    QToolTip::hideText();
    step(2);
  }
}

// A whole duel played through the window, as a player would: offers dragged
// onto the board, Space to end the turn, attacks dragged from a unit onto the
// enemy hero (or onto the first enemy the rules allow), to the results screen.
class DuelOnStage : public ProgramOnStage {
 protected:
  struct Played {
    int rounds = 0;
    int drags_bought = 0;
    int strikes_dragged = 0;
    bool over = false;
  };
  CardUI* card_of_unit(int uid) {
    CombatView* fight = program->match().view();
    return fight ? fight->card_for(uid) : nullptr;
  }
  void buy_what_gold_allows(GameBoard* board, Played& played) {
    PlayerState* player = program->match().player();
    for (int tries = 0; tries < 4; ++tries) {
      CardUI* offer = nullptr;
      for (CardDropZone* zone : {board->racial_zone, board->shop_zone})
        for (CardUI* c : zone->get_placed_cards())
          if (!offer && c->card_data && c->card_data->cost <= player->gold()) offer = c;
      DropSlot* free_slot = nullptr;
      for (DropSlot* s : board->player_zone->get_slots())
        if (!free_slot && !s->card()) free_slot = s;
      if (!offer || !free_slot) return;
      const int gold = player->gold();
      drag(on_window(offer), on_window(free_slot));
      step(40);
      if (player->gold() >= gold) return;  // the drop did not buy: keep the gold
      ++played.drags_bought;
    }
  }
  void fight_my_turns(GameBoard* board, Played& played) {
    CombatController* driver = program->match().driver();
    GameManager* match = program->match().match();
    for (int i = 0; i < 6000 && match->match_active() && match->current_phase() == MatchPhase::COMBAT; ++i) {
      if (driver->is_combat_active() && driver->is_local_turn() && !driver->is_presenting()) {
        const CombatState* state = driver->get_state();
        for (const CombatUnit* u : CombatRules::ready_attackers(*state, driver->local_side)) {
          const std::vector<TargetRef> targets = CombatRules::attack_targets(*state, u);
          if (targets.empty()) continue;
          TargetRef pick = targets.front();
          for (const TargetRef& t : targets)
            if (t.kind == TargetRef::Kind::HERO) pick = t;
          CardUI* attacker = card_of_unit(u->uid);
          QWidget* target = pick.kind == TargetRef::Kind::HERO ? static_cast<QWidget*>(board->enemy_hero_ui)
                                                               : static_cast<QWidget*>(card_of_unit(int(pick.uid)));
          const int turn_before = state->turn_number;
          if (attacker && target) {
            drag(on_window(attacker), on_window(target));
            if (driver->get_state() && (driver->get_state()->turn_number != turn_before || driver->is_presenting() ||
                                        !driver->is_local_turn())) {
              ++played.strikes_dragged;
              break;
            }
          }
          // The aim missed (a card still moving): the same strike through the driver.
          if (driver->get_state() == state && driver->is_local_turn() && !driver->is_presenting())
            driver->submit_action(CombatAction::attack(driver->local_side, u->uid, pick));
          break;
        }
      }
      step();
    }
  }
  Played play_to_game_over(const std::string& size_name) {
    Played played;
    GameBoard* board = start_duel();
    EXPECT_TRUE(board);
    if (!board) return played;
    GameManager* match = program->match().match();
    QApplication::setActiveWindow(&view());
    for (int round = 0; round < 40 && match->match_active(); ++round) {
      for (int i = 0; i < 600 && match->match_active() && match->current_phase() != MatchPhase::BUY; ++i) step();
      if (!match->match_active()) break;
      step(10);
      put_off_skill_offer(board);
      ++played.rounds;
      // The round opened in the model after the last fight was settled into the seat.
      expect_screen_shows_seat("round " + std::to_string(played.rounds) + " opened");
      buy_what_gold_allows(board, played);
      expect_screen_shows_seat("round " + std::to_string(played.rounds) + " bought");
      expect_all_inside(board, size_name + " round " + std::to_string(played.rounds));
      if (played.rounds == 2) save("duel_" + size_name + "_buy");
      view().setFocus();
      QTest::keyClick(&view(), Qt::Key_Space);
      step(5);
      if (!match->has_local_player_ended_turn() && match->current_phase() == MatchPhase::BUY)
        match->force_end_buy_phase();  // Space was refused: the fight must still come
      for (int i = 0; i < 600 && match->match_active() && match->current_phase() == MatchPhase::BUY; ++i) step();
      step(30);
      if (played.rounds == 2) save("duel_" + size_name + "_fight");
      fight_my_turns(board, played);
    }
    for (int i = 0; i < 900; ++i) {
      auto* results = board->findChild<GameOverScreen*>("GameOverLayer");
      if (results && results->isVisible() && results->content_opacity() >= 1.0) {
        played.over = true;
        break;
      }
      step();
    }
    step(30);
    save("duel_" + size_name + "_game_over");
    std::printf("duel %s: %d rounds, %d bought by drag, %d strikes by drag\n", size_name.c_str(), played.rounds,
                played.drags_bought, played.strikes_dragged);
    return played;
  }
  // The duel at that window size, with the pointer doing the buying and the aiming.
  void play_through(QSize size) {
    show_at(size);
    const Played p = play_to_game_over(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    EXPECT_TRUE(p.over) << "no results after " << p.rounds << " rounds";
    EXPECT_GT(p.drags_bought, 0) << "nothing was bought by dragging";
    // Every purchase was a command of the player's seat.
    ASSERT_NE(program->match().match()->match_model(), nullptr);
    EXPECT_EQ(seat().stats.units_bought, p.drags_bought);
    EXPECT_GT(p.strikes_dragged, 0) << "no strike was aimed by dragging";
  }
};

TEST_F(DuelOnStage, APhoneHeldUprightPlaysADuelToTheResults) { play_through({720, 1520}); }

TEST_F(DuelOnStage, A1280x720WindowPlaysADuelToTheResults) { play_through({1280, 720}); }

TEST_F(DuelOnStage, AFullHdWindowPlaysADuelToTheResults) { play_through({1920, 1080}); }

// A story battle (a campaign fight or a trial): its fixed boards and heroes
// are the seats of the match model from the start, the screen draws the
// seats, the fight begins from them, and what the fight left is settled into
// the seats, which the screen shows afterwards.
TEST_F(ProgramWiring, AStoryBattleFightsFromItsSeatsFixedBoardsAndSettlesIntoThem) {
  const auto heroes = program->content().heroes()->get_all_hero_data();
  const std::string mine = heroes.front().id, theirs = heroes.back().id;
  Dict config = {{"mode", "1v1"},
                 {"story_battle", true},
                 {"player_faction", "humans"},
                 {"enemy_faction", "undeads"},
                 {"ai_difficulty", "hard"},
                 {"player_hero", mine},
                 {"enemy_hero", theirs},
                 {"story_rounds", 2},
                 {"player_board", Dict::array({"card_hum_militia", "card_no_such_card", "card_hum_squire"})},
                 {"enemy_board", Dict::array({"card_und_skeleton", "card_und_ghoul"})}};
  // A match seed whose first fight leaves both fixed boards standing.
  config["match_seed"] = 1;
  program->scenes().start_game(config);
  auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
  ASSERT_TRUE(board);
  step(2);
  GameManager* match = program->match().match();
  const MatchModel* model = match->match_model();
  ASSERT_TRUE(model) << "the story battle is not on the match model";
  auto ids = [](const SeatState& s) {
    std::vector<std::string> out;
    for (const CombatUnit& u : s.board) out.push_back(u.card_id);
    return out;
  };
  EXPECT_EQ(model->seat(0).hero.hero_id, mine);
  EXPECT_EQ(model->seat(1).hero.hero_id, theirs);
  EXPECT_EQ(ids(model->seat(0)), (std::vector<std::string>{"card_hum_militia", "card_hum_squire"}));
  EXPECT_EQ(ids(model->seat(1)), (std::vector<std::string>{"card_und_skeleton", "card_und_ghoul"}));
  // The seats are what the zones show (by unit key), before and after the fight.
  auto shows_seats = [&](const std::string& where) {
    for (auto [zone, seat] : {std::pair{board->player_zone, 0}, std::pair{board->enemy_zone, 1}}) {
      std::vector<std::string> shown, held;
      for (CardUI* c : zone->get_placed_cards()) shown.push_back(c->id);
      for (const CombatUnit& u : model->seat(seat).board) held.push_back(u.instance_key);
      std::sort(shown.begin(), shown.end());
      std::sort(held.begin(), held.end());
      EXPECT_EQ(shown, held) << where << ": seat " << seat;
    }
  };
  shows_seats("at the start");
  EXPECT_EQ(program->match().heroes()->enemy_health(), model->seat(1).hero.hp);
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/story_start.png");

  // The fights begin by themselves and are played to the battle's end.
  CombatController* driver = program->match().driver();
  for (int i = 0; i < 600 && !driver->is_combat_active(); ++i) step();
  ASSERT_TRUE(driver->is_combat_active()) << "the story battle's fight never began";
  EXPECT_EQ(match->current_phase(), MatchPhase::COMBAT);
  auto settlements = [&] {
    int n = 0;
    for (const Command& c : model->log()) n += c.kind == CommandKind::SETTLE ? 1 : 0;
    return n;
  };
  auto living = [](const SeatState& s) {
    int health = 0;
    for (const CombatUnit& u : s.board) health += u.health;
    return health;
  };
  bool shot = false;
  int seen = 0;
  for (int i = 0; i < 8000 && !model->game_over(); ++i) {
    if (!shot && driver->is_combat_active() && driver->is_local_turn() && !driver->is_presenting()) {
      program->window().grab().save(QString::fromStdString(shot_dir()) + "/story_fight.png");
      shot = true;
    }
    strike_if_my_turn();
    step();
    if (settlements() > seen && !model->game_over()) {
      // Settled, undecided: the seats are what the fight left, shown on the
      // zones, and the next fight begins from them (no buy phase between).
      seen = settlements();
      EXPECT_EQ(model->seat(0).hero.hp, program->match().player()->current_hp());
      EXPECT_EQ(model->seat(1).hero.hp, program->match().heroes()->enemy_health());
      EXPECT_GT(living(model->seat(0)), 0);
      EXPECT_GT(living(model->seat(1)), 0);
      shows_seats("after a fight");
      EXPECT_NE(match->current_phase(), MatchPhase::BUY);
    }
  }
  ASSERT_TRUE(model->game_over()) << "the story battle did not end";
  // The rounds were settled into the seats, the last one decided the battle
  // from them: the results are the model's.
  EXPECT_EQ(model->log().back().kind, CommandKind::CLOSE_MATCH);
  EXPECT_EQ(model->state().round, 1) << "a story battle opens no buy phase";
  const int own = living(model->seat(0)), foe = living(model->seat(1));
  // The first fight left both boards standing, so the second, the last of two rounds, decided.
  EXPECT_EQ(seen, 1) << "the first fight decided the battle: the next fight was never tried";
  EXPECT_EQ(settlements(), 2);
  int fallen = 0;
  for (int seat : {0, 1}) fallen += 2 - model->seat(seat).unit_count();
  EXPECT_GT(fallen, 0) << "the fights left both fixed boards whole";
  EXPECT_EQ(model->seat(0).hero.hp, program->match().player()->current_hp());
  ASSERT_TRUE(GameManagerTestAccess::last_result(*match).has_value());
  EXPECT_EQ(*GameManagerTestAccess::last_result(*match), foe <= 0 || own > foe);
  step(90);
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/story_after.png");
}

// The strategy hints name their strategies and the profile makes its names in
// the language of the program's texts, following a switch at once.
TEST_F(ProgramWiring, StrategyNamesAndGeneratedPlayerNamesFollowTheProgramsTexts) {
  I18nManager* i18n = program->content().i18n();
  const Dict list = Dict::parse(FileIO::read(Paths::content_path(StrategyHints::STRATEGIES_PATH)).data)["strategies"];
  ASSERT_FALSE(list.empty());
  const std::string id = list[0]["id"];
  const std::string card = list[0]["core"].empty() ? list[0]["support"][0] : list[0]["core"][0];
  std::string english;
  for (const char* lang : {"en", "ru"}) {
    i18n->switch_language(lang, false);
    bool found = false;
    for (const StrategyHints::Row& row : program->hints().for_card(card)) {
      if (row.id != id) continue;
      found = true;
      EXPECT_EQ(row.name, i18n->get_text_in(lang, "strategy." + id + ".name")) << lang;
      EXPECT_NE(row.name, id) << lang;
    }
    EXPECT_TRUE(found) << lang;
    // The Russian word lists are Cyrillic, the English ones plain letters.
    const QString name = program->profile().generate_numbered();
    bool cyrillic = false;
    for (QChar c : name) cyrillic = cyrillic || c.script() == QChar::Script_Cyrillic;
    EXPECT_EQ(cyrillic, std::string(lang) == "ru") << lang << " " << name.toStdString();
  }
}

// The effect player reads the match screen the program wires it to: a gold
// change floats at the duel's gold counter and a tier-up glows at its tavern tier.
TEST_F(ProgramWiring, TheEffectPlayerPlaysAtTheDuelsGoldCounterAndTavernTier) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  step_seconds(1.0);
  EventBus* bus = program->match().bus();
  VFXOverlay* before = VFXOverlay::of(&program->window(), false);
  const size_t texts_before = before ? before->texts().size() : 0;
  const int gold = program->match().player()->gold();
  Q_EMIT bus->gold_changed("player", gold + 4);
  step_seconds(board->gold_hold_sec() + 0.05);
  VFXOverlay* overlay = VFXOverlay::of(&program->window(), false);
  ASSERT_TRUE(overlay) << "no effect overlay over the program's window";
  bool floated = false;
  for (const auto& t : overlay->texts()) floated = floated || t.text == "+4";
  EXPECT_TRUE(floated) << "the gold gain did not float (" << overlay->texts().size() - texts_before << " new texts)";

  const size_t effects_before = overlay->effects().size();
  pool_played.clear();
  Q_EMIT bus->tavern_upgraded(2);
  step();
  EXPECT_GT(overlay->effects().size(), effects_before) << "the tier-up played no effect at the tavern tier";
  // The glow's recipe sounds its bell through the program's audio service.
  const bool bell = std::any_of(pool_played.begin(), pool_played.end(),
                                [](const std::string& f) { return f.find("impactBell_heavy_001") != std::string::npos; });
  EXPECT_TRUE(bell) << "the tier-up glow played no sound; played: " << pool_played.size();
}

// The hover tooltip reads the program's strategy hints and its touch layout:
// a card of the bots' strategies names them, and a touch layout shows none.
TEST_F(ProgramWiring, TheHoverTooltipNamesTheProgramsStrategiesAndKeepsOffATouchLayout) {
  auto* card = new CardUI(&program->window());
  card->setup(program->content().cards()->get_card("card_hum_militia"));
  card->resize(120, 174);
  card->show();
  CardHoverTooltip& tooltip = program->tooltip();
  tooltip.show_card(card);
  const std::string caption =
      card_t(program->content().i18n(), "ui.card_preview.strategies", "Strategies").toStdString();
  const auto& lines = tooltip.shown_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), caption), lines.end()) << "no strategy hints in the tooltip";
  tooltip.hide_tooltip();

  program->display().handheld_override = true;
  tooltip.show_card(card);
  EXPECT_FALSE(tooltip.isVisible()) << "a tooltip on a touch layout";
  delete card;
}
