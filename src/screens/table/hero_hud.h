#pragma once
// The hero portrait the match screen places beside each board. Beyond the
// base portrait it follows the match: hit points with an animated ring and
// floating numbers (plus a blood or heal effect in the buy phase), the
// player's level and heart charges on small pills, and a faction emblem.
#include <string>

#include "screens/table/hero_ui.h"

class I18nManager;
class QLabel;

class HeroHUD : public HeroUI {
  Q_OBJECT
 public:
  static constexpr int HUD_SIZE = 110;
  static constexpr int HERO_UI_SIZE = HUD_SIZE;
  static constexpr double RING_TWEEN_SEC = 0.3;
  static constexpr int FACTION_EMBLEM_SIZE = 30;
  static constexpr int OPPONENT_DEFAULT_MAX = 100;
  static inline const QColor HEAL_COLOR = QColor::fromRgbF(0.45f, 0.95f, 0.5f);
  static inline const QColor DAMAGE_COLOR = QColor::fromRgbF(1.0f, 0.32f, 0.28f);

  explicit HeroHUD(MatchScreenServices services = {}, QWidget* parent = nullptr);
  ~HeroHUD() override;

  std::string faction;
  QLabel* level_label = nullptr;

  using HeroUI::setup;
  void setup(const HeroData* hero) override;
  void set_faction(const std::string& faction_id);
  // Shows hit points n of m coming from o; animated with numbers and effects, or at once.
  void show_hp(int old_val, int new_val, int max_val, bool animate);
  // The opponent's full value: the bound hero, else the enemy hero, else 100.
  int opponent_max() const;

  QWidget* level_pill() const { return _level_pill; }
  QWidget* heart_pill() const { return _heart_pill; }
  QLabel* heart_label() const { return _heart_label; }
  QLabel* faction_emblem() const { return _emblem; }
  int heart_shown() const { return _heart_shown; }

 protected:
  void _enter_tree() override;
  void _on_hero_health_changed(bool is_player, int current_health) override;
  void _layout_parts() override;

 private:
  void make_pills();
  void sync_from_match();
  void on_frame();
  void on_level_up(int new_level);
  void set_level_text(int level);
  void float_text(const QString& text, const QColor& color);
  void play_effect(const std::string& id);
  bool in_screen() const;

  QWidget* _level_pill = nullptr;
  QWidget* _heart_pill = nullptr;
  QLabel* _heart_label = nullptr;
  QLabel* _emblem = nullptr;
  int _heart_shown = -1;
  bool _player_listeners = false;
  size_t _language_slot = 0;
  I18nManager* _language_texts = nullptr;  // whose language change _language_slot follows
};
