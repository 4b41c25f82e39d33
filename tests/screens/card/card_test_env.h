/*
 * Gives card tests a gtest fixture that loads the content before a test and releases it
 * afterwards, plus a drop target without game rules. CardEnv leaves loading to UiContentTest and
 * adds helpers to fetch a card, build one by hand and save a picture of a widget. FakeZone answers
 * from public fields that a test sets or reads directly. A fixture derived from CardEnv that
 * overrides SetUp or TearDown has to call the ones here.
 */
#pragma once
// Shared set-up of the card widget tests: the packaged content (cards,
// factions, Russian texts), a manual frame clock, a temporary user-data
// folder, clean match hooks and a stand-in drop zone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "../ui_content_test.h"
#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_art_manager.h"
#include "screens/card/card_ui.h"
#include "screens/card/card_zone.h"
#include "services/app/frame_clock.h"

class CardEnv : public UiContentTest {
 protected:
  void SetUp() override {
    set_up_content("card", "ru", "ru_RU");
  }
  void TearDown() override {
    tear_down_content();
  }

  CardPtr card(const std::string& id) {
    // An unknown id marks the test as failed but does not stop it, so the caller can still receive
    // null.
    CardPtr c = cards.get_card(id);
    EXPECT_TRUE(c) << id;
    return c;
  }
  static CardData plain_card(const std::string& id = "card_test_plain") {
    CardData c;
    c.id = id;
    c.card_name = "Plain";
    c.faction = "humans";
    c.tier = 2;
    c.cost = 3;
    c.base_attack = 2;
    c.base_health = 4;
    c.max_health = 4;
    return c;
  }
  static void save_shot(QWidget& w, const QString& name) {
    // Saving an image does not create missing folders, so the path is made first.
    QDir().mkpath(QUORVAL_SHOTS_DIR "/card-shots");
    w.grab().toImage().save(QUORVAL_SHOTS_DIR "/card-shots/" + name + ".png");
  }

};

// A zone that only says what it is and records drops.
class FakeZone : public QWidget, public CardZone {
 public:
  explicit FakeZone(ZoneType type, QWidget* parent = nullptr) : QWidget(parent), type(type) {}
  ZoneType zone_type() const override { return type; }
  // Only the card's direct parent counts: a card nested deeper inside a slot, or a null card,
  // gives -1.
  int slot_index_of(const CardUI* card) const override {
    for (int i = 0; i < int(slot_list.size()); ++i) {
      if (card && card->parentWidget() == slot_list[size_t(i)]) return i;
    }
    return -1;
  }
  bool has_empty_slot() const override { return empty_slot; }
  // The position is ignored; a valid payload is accepted anywhere in the zone.
  bool can_drop_card(const QPoint&, const CardDragPayload& payload) override { return payload.valid(); }
  void drop_card(const QPoint& at, const CardDragPayload& payload) override {
    ++drops;
    last_drop = at;
    last_payload = payload;
  }
  void drag_hover(const QPoint&, const CardDragPayload&) override { ++hovers; }
  QWidget* zone_widget() override { return this; }
  QWidget* add_slot(int x, int y, int w = 120, int h = 174) {
    // The zone owns the slot as its parent, and slot_list just points to it. Slots are numbered in
    // the order they are added.
    auto* s = new QWidget(this);
    s->setGeometry(x, y, w, h);
    slot_list.push_back(s);
    return s;
  }

  ZoneType type;
  bool empty_slot = true;
  int drops = 0;
  int hovers = 0;
  QPoint last_drop;
  CardDragPayload last_payload;
  std::vector<QWidget*> slot_list;
};
