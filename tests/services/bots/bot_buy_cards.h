#pragma once
// A small card file for the seat tests, written to a temporary folder so the
// test shows which cards it plays with, and a fixture that plays with them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "core/dict_fwd.h"
#include "model/combat/combat_catalog.h"
#include "model/data/card_database.h"
#include "model/match/rules/shop_rules.h"

namespace bot_test {

inline Dict card(const std::string& id, const std::string& faction, int tier, int cost, const Dict& abilities = Dict::array(),
                 const Dict& tags = Dict::array()) {
  return Dict{{"id", id},           {"card_name", id}, {"faction", faction}, {"tier", tier},
              {"cost", cost},       {"base_attack", 2}, {"base_health", 3},   {"tags", tags},
              {"abilities", abilities}};
}

inline Dict on_play(const std::string& effect, int value) {
  return Dict::array({Dict{{"trigger", "ON_PLAY"}, {"effect", effect}, {"value", value}, {"target", "SELF"}}});
}

// Humans: a plain card, a card whose entry discounts the next upgrade by 2 and
// one whose entry grants 1 gold; neutral: a tier-1 and a tier-3 card.
inline Dict economy_cards() {
  return Dict::array({card("card_t_plain", "humans", 1, 3), card("card_t_discount", "humans", 1, 3, on_play("UPGRADE_DISCOUNT", 2)),
                      card("card_t_gold", "humans", 1, 3, on_play("ADD_GOLD", 1)), card("card_t_neutral", "neutral", 1, 3),
                      card("card_t_neutral_high", "neutral", 3, 3)});
}

inline void load_cards(CardDatabase& db, const Dict& cards, const std::string& name) {
  // ctest runs every test as its own process, many at once: each process
  // writes and reads its own folder, or one could read another's half-written file.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quorval_bot_tests_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / (name + ".json");
  std::ofstream(file) << cards.dump();
  db.load_database_from_json(file.string());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The economy cards as the content's cards, their catalogue and an empty
// shared pool.
class EconomyCardsTest : public ::testing::Test {
 protected:
  explicit EconomyCardsTest(std::string file) : _file(std::move(file)) {}
  void SetUp() override {
    load_cards(db, economy_cards(), _file);
    catalog = CombatCatalog::from_database(db);
  }
  void TearDown() override {}

  CardDatabase db;
  std::shared_ptr<const CombatCatalog> catalog;
  CardPool pool;

 private:
  std::string _file;
};

}  // namespace bot_test
