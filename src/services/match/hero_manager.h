#pragma once
// The two heroes of the match on this client: the local player's and the
// opponent's currently shown (the duel bot, a royale round's opponent, the
// online opponent). It owns the shuffled pool bots take a hero from when none
// was chosen for them. Both heroes' hit points are the local seat's view's
// (the player state's): its own and the rival shown across the table.
// The pool and both heroes are per match: refilled at every match start and
// cleared at the start and at the teardown.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "model/data/hero_data.h"
#include "services/match/match_links.h"

class EventBus;
class PlayerState;

class HeroManager : public QObject {
  Q_OBJECT
 public:
  HeroManager(EventBus* bus, PlayerState* player, QObject* parent = nullptr);
  ~HeroManager() override;

  void set_links(MatchLinksPtr links) { _links = std::move(links); }
  const MatchLinks& links() const;

  std::optional<HeroData> player_hero;
  std::optional<HeroData> enemy_hero;
  // The player's hit points as the player state draws them; 0 with no hero chosen.
  int player_hero_health() const;
  // The shown opponent's hit points, as the local seat's view holds them; 0 without one.
  int enemy_health() const;
  // The seat of the view shown as the opponent (PlayerState::opponent_seat).
  int enemy_seat() const;

  // Uniform whole number in [lo, hi].
  using Picker = std::function<int64_t(int64_t lo, int64_t hi)>;
  // Empties the pool, adds every hero with an id and shuffles them with the
  // picker (the match's hero stream).
  void initialize_pool(const std::vector<HeroData>& all_heroes, const Picker& pick);
  // Takes up to amount heroes off the end of the pool; none is handed out twice.
  std::vector<HeroData> get_draft_choices(int amount);
  // Sets a side's hero at its full health; nullptr logs a warning.
  void select_hero(bool is_player, const HeroData* hero);
  void select_hero(bool is_player, const HeroData& hero) { select_hero(is_player, &hero); }
  void clear_heroes();
  void apply_damage(bool is_player, int amount);
  // Draws the enemy hero at the hit points its seat holds (no rule runs).
  void show_enemy_health(int hp);
  // Shows seat of the view (PlayerState::WATCHED_SIDE: a watched fight's side) as the
  // opponent at hp and announces it.
  void show_enemy_seat(int seat, int hp);
  // Moves the shown opponent's hit points to hp and announces it.
  void move_enemy_health(int hp);

  size_t pool_size() const { return _pool.size(); }
  const std::vector<HeroData>& pool() const { return _pool; }

 private:
  QPointer<EventBus> _bus;
  QPointer<PlayerState> _player;
  MatchLinksPtr _links;
  std::vector<HeroData> _pool;
};
