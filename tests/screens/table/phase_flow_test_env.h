#pragma once
// The match screen with the real match services of a local duel (the bot's
// decisions on a synchronous pool), in a host window, on the packaged
// content. Time runs on a manual clock and the hand-stepped frame clock;
// sounds, music, toasts and effects are recorded instead of played.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "core/paths.h"
#include "core/random_source.h"
#include "match_screen_fakes.h"
#include "model/match/match_model.h"
#include "model/match/rules/game_rules.h"
#include "screens/table/combat_view.h"
#include "screens/table/phase_flow.h"
#include "screens/table/phase_flow_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/clock.h"
#include "services/app/content_scope.h"
#include "services/bots/ai_controller.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/local_seat.h"
#include "services/match/match_stats.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"
#include "table_test_env.h"

class PhaseFlowEnv : public TableEnv {
 protected:
  void SetUp() override {
    TableEnv::SetUp();
    clock.set_wall_clock(&time);
    services = std::make_unique<PhaseFlowServices>(&clock, false);
    services->match()->set_seed_source(&random);
    services->set_card_services({nullptr, nullptr, nullptr, nullptr, nullptr, &content_scope});
    services->set_sounds(&feedback);
    services->set_music_variants(&feedback);
    services->set_toasts(&feedback);
    services->set_effects(&feedback);
    host = std::make_unique<QWidget>();
    clock.attach_to(host.get());
    attach_content(host.get());
    host->resize(1280, 720);
  }
  void TearDown() override {
    services.reset();
    host.reset();
    TableEnv::TearDown();
  }

  GameBoard* open_board() {
    GameBoard* b = services->create_board();
    b->setParent(host.get());
    b->setGeometry(host->rect());
    host->show();
    b->show();
    settle();
    return b;
  }
  PhaseFlow* flow() const { return services->flow(); }
  GameManager* match() const { return services->match(); }
  PlayerState* player() const { return services->player(); }
  CombatController* driver() const { return services->driver(); }

  // A duel with both heroes chosen, so it opens with the buy phase.
  Dict duel_config(bool draft = false) const {
    Dict c = {{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"}, {"ai_difficulty", "easy"}};
    if (!draft) {
      c["player_hero"] = heroes.get_all_hero_data().front().id;
      c["enemy_hero"] = heroes.get_all_hero_data().back().id;
    }
    return c;
  }

  // Runs frames on the clock, turning the event loop after every events_every
  // frames and after the last.
  void run_frames(int frames, int events_every) {
    for (int i = 0; i < frames; ++i) {
      ++frames_stepped;
      time.advance(FrameClock::FRAME_SECONDS);
      clock.step();
      if ((i + 1) % events_every != 0 && i != frames - 1) continue;
      QApplication::processEvents();
      // What deleteLater frees once the event loop turns (processEvents alone keeps it).
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  void step(int frames = 1) { run_frames(frames, 1); }
  void step_seconds(double seconds) { step(int(seconds * 60.0 + 0.5)); }
  // Long waits: the event loop turns every tenth frame, so seconds of idle
  // screen cost milliseconds of test.
  void wait_seconds(double seconds) { run_frames(int(seconds * 60.0 + 0.5), 10); }

  // The next match opens with this purse (the rules' starting gold): the seat
  // shops through its commands like a player with that much gold.
  void purse(int gold) {
    std::ifstream in(Paths::content_path(GameRules::RULES_PATH));
    Dict rules = Dict::parse(in, nullptr, false);
    rules["starting_gold"] = gold;
    const std::string path = rules_dir.filePath("rules.json").toStdString();
    std::ofstream(path) << rules.dump();
    services->match()->rules_source().set_path(path);
  }
  // The player's seat of the running duel on the match model.
  const SeatState& seat() const { return services->match()->match_model()->seat(LocalSeat::SEAT); }
  CardUI* card_at(CardDropZone* zone, int slot) const {
    return zone->get_card_in_slot(zone->get_slots()[static_cast<size_t>(slot)]);
  }
  // The first unit of the racial row bought onto this slot; its card once it landed.
  CardUI* buy_unit(int slot) {
    ShopController* shop = services->shop();
    const ShopRow& row = shop->rows().racial();
    for (int i = 0; i < row.max_slots(); ++i) {
      const ShopOffer* o = row.offer_at(i);
      if (!o || !o->card || o->card->is_consumable) continue;
      EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, i, slot), "");
      step(30);
      return card_at(services->board()->player_zone, slot);
    }
    ADD_FAILURE() << "no unit to buy";
    return nullptr;
  }
  // Rerolls until a row offers the card; its row and slot (slot -1: never offered).
  std::pair<ShopRowKind, int> offer_of(const std::string& card_id) {
    ShopController* shop = services->shop();
    for (int tries = 0; tries < 80; ++tries) {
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
  // The general row's slot of the card after rerolls, or -1.
  int reroll_for(const std::string& card_id) {
    const auto [kind, slot] = offer_of(card_id);
    return kind == ShopRowKind::GENERAL ? slot : -1;
  }

  CardUI* first_card(CardDropZone* zone) const {
    std::vector<CardUI*> cards = zone->get_placed_cards();
    return cards.empty() ? nullptr : cards.front();
  }
  static QPoint centre_in(QWidget* w, QWidget* top) { return w->mapTo(top, w->rect().center()); }

  int frames_stepped = 0;
  ManualClock time{1000.0};
  RandomSource random{4242};  // the seed of a match given none
  std::unique_ptr<PhaseFlowServices> services;
  std::unique_ptr<QWidget> host;
  QTemporaryDir rules_dir;
  RecordedFeedback feedback;
  std::vector<std::string>& sfx = feedback.sfx;
  std::vector<std::string>& music = feedback.music;
  QStringList& warnings = feedback.warnings;
  QStringList& alerts = feedback.alerts;
  std::vector<std::pair<std::string, QWidget*>>& vfx = feedback.vfx;
};
