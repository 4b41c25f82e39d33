/*
 * Keeps the pool of heroes and the two heroes on show, and passes their hit points on to the
 * player state, which holds the numbers. Choosing a hero or changing the opponent's health first
 * updates the player state and then announces it on the bus, so receivers read the new value.
 * Damage to the opponent can end the match from here, while the player's own fall is left to the
 * player state. Bus and player state may be absent, and the calls then do what they can without
 * them.
 */
#include "services/match/hero_manager.h"

#include <algorithm>
#include <utility>

#include "core/log.h"
#include "core/random_source.h"
#include "core/saturating.h"
#include "services/match/event_bus.h"
#include "services/match/player_state.h"

namespace {

// Stands in until set_links is called, so links() can return a reference at any time.
const MatchLinks& no_links() {
  static const MatchLinks links;
  return links;
}

}  // namespace

HeroManager::HeroManager(EventBus* bus, PlayerState* player, QObject* parent)
    : QObject(parent), _bus(bus), _player(player) {
  setObjectName("HeroManager");
  if (_player) _player->set_hero_manager(this);
}

HeroManager::~HeroManager() = default;

const MatchLinks& HeroManager::links() const { return _links ? *_links : no_links(); }

void HeroManager::initialize_pool(const std::vector<HeroData>& all_heroes, const Picker& pick) {
  _pool.clear();
  for (const HeroData& hero : all_heroes) {
    if (!hero.id.empty()) _pool.push_back(hero);
  }
  // Fisher-Yates on the match's hero stream; no picker keeps the order.
  for (size_t i = _pool.size(); i > 1; --i) {
    // With 4 heroes the picks range over 0 to 3, 0 to 2 and 0 to 1. The result indexes the pool
    // directly, so a picker must stay within its bounds. Without one, each hero is swapped with
    // itself.
    const int64_t hi = static_cast<int64_t>(i) - 1;
    const auto j = static_cast<size_t>(pick ? pick(0, hi) : hi);
    std::swap(_pool[i - 1], _pool[j]);
  }
}

std::vector<HeroData> HeroManager::get_draft_choices(int amount) {
  std::vector<HeroData> choices;
  if (amount <= 0) return choices;
  // A pool smaller than the amount gives what it has, possibly nothing.
  const size_t take = std::min(static_cast<size_t>(amount), _pool.size());
  for (size_t i = 0; i < take; ++i) {
    choices.push_back(std::move(_pool.back()));
    _pool.pop_back();
  }
  return choices;
}

void HeroManager::select_hero(bool is_player, const HeroData* hero) {
  if (!hero) {
    Log::warning("HeroManager.select_hero: hero is null.");
    return;
  }
  // Copy first: the caller may hand in one of our own records.
  const HeroData chosen = *hero;
  int health = chosen.max_health;
  if (is_player) {
    player_hero = chosen;
    if (_player) _player->show_hp(health);
  } else {
    enemy_hero = chosen;
    if (_player) _player->show_opponent_hp(health);
  }
  if (_bus) {
    Q_EMIT _bus->hero_selected(is_player, chosen.id);
    // The player state has announced the player's own hit points.
    if (!is_player || !_player) Q_EMIT _bus->hero_health_changed(is_player, health);
  }
}

void HeroManager::clear_heroes() {
  player_hero.reset();
  enemy_hero.reset();
  if (_player) _player->show_opponent(-1, 0);
}

int HeroManager::player_hero_health() const { return player_hero && _player ? _player->current_hp() : 0; }

int HeroManager::enemy_health() const { return _player ? _player->opponent_hp() : 0; }

int HeroManager::enemy_seat() const { return _player ? _player->opponent_seat() : -1; }

void HeroManager::show_enemy_health(int hp) {
  // Unlike move_enemy_health, this stays silent when the number is unchanged or no enemy hero is
  // set.
  if (!enemy_hero || !_player || enemy_health() == hp) return;
  _player->show_opponent_hp(hp);
  if (_bus) Q_EMIT _bus->hero_health_changed(false, hp);
}

void HeroManager::move_enemy_health(int hp) {
  if (_player) _player->show_opponent_hp(hp);
  if (_bus) Q_EMIT _bus->hero_health_changed(false, hp);
}

void HeroManager::show_enemy_seat(int seat, int hp) {
  if (_player) _player->show_opponent(seat, hp);
  if (_bus) Q_EMIT _bus->hero_health_changed(false, hp);
}

void HeroManager::apply_damage(bool is_player, int amount) {
  if (amount <= 0) return;
  if (is_player) {
    // The player state ends the match itself when the hero falls.
    if (_player) _player->show_hp(sat::sub(_player->current_hp(), amount));
    return;
  }
  if (!enemy_hero || !_player) return;
  const int before = enemy_health();
  // Held at 0: a blow of 35 against 30 hit points leaves 0, not -5.
  _player->show_opponent_hp(std::max(0, sat::sub(before, amount)));
  if (_bus) Q_EMIT _bus->hero_health_changed(false, enemy_health());
  // Only the blow that fells the hero decides the match; hitting a hero
  // already at 0 ends nothing a second time.
  if (enemy_health() > 0 || before <= 0) return;
  // An offline royale hears of the kill and goes on. In an online royale or a watched match the
  // outcome comes from elsewhere, so only the remaining matches end here as a win.
  if (links().offline_royale()) {
    links().opponent_killed();
  } else if (links().online_royale() || links().watch_only()) {
    return;
  } else if (_player) {
    Q_EMIT _player->game_over(true);
  }
}
