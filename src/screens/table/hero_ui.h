#pragma once
// A hero's portrait on the board: a round picture in a hit-point ring, the
// hit points on a badge below it, a border that marks it as a permitted
// target while the player aims, and a red flash when it is hit. The base of
// HeroHUD; it is not placed on its own.
#include <QImage>
#include <QWidget>
#include <optional>
#include <string>

#include "core/dict_fwd.h"
#include "model/data/hero_data.h"
#include "screens/table/match_screen_services.h"

class HeroDatabase;
class PortraitRing;
class QLabel;

class HeroUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr int PORTRAIT_SIZE = 110;
  static constexpr const char* HERO_PORTRAIT_DIR = "assets/images/heroes/";
  static constexpr double RING_WIDTH = 4.0;
  // Room around the square for the badge and pills that hang over its edges.
  static constexpr int OVERHANG = 5;
  static constexpr int BADGE_MIN_W = 44;
  static constexpr int BADGE_MIN_H = 26;
  static constexpr int BADGE_HANG = 3;
  static constexpr int BORDER_PX = 3;

  explicit HeroUI(MatchScreenServices services = {}, QWidget* parent = nullptr);

  bool is_player_side = true;  // set before the widget enters the screen
  std::optional<HeroData> hero_data;

  virtual void setup(const HeroData* hero);
  void setup(const HeroData& hero) { setup(&hero); }
  // A hero object of the hero file; an empty object unbinds.
  void setup(const Dict& hero_entry);
  void set_target_highlight(bool enabled, bool friendly);
  void flash_hit(double peak, double rise, double fall);
  // Turns the portrait by degrees and back to 0 over the given time.
  void kick(double degrees, double back_sec);
  static QImage portrait_crop(const QImage& texture);

  std::string hero_id() const { return hero_data ? hero_data->id : std::string(); }
  PortraitRing* ring() const { return _ring; }
  QLabel* health_label() const { return _health; }
  QWidget* health_badge() const { return _badge; }
  QWidget* target_border() const { return _border; }
  bool target_friendly() const { return _friendly; }
  // The portrait square within the widget.
  QRect square() const;
  // The portrait's path for a hero (record, default path, story override).
  static std::string portrait_path_for(const HeroData& hero, const HeroDatabase* heroes);

 protected:
  MatchScreenServices _services;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Entering the screen (first show).
  virtual void _enter_tree();
  virtual void _on_hero_health_changed(bool is_player, int current_health);
  virtual void _layout_parts();
  void set_health_text(const QString& text);

 private:
  PortraitRing* _ring = nullptr;
  QWidget* _border = nullptr;
  QWidget* _badge = nullptr;
  QLabel* _health = nullptr;
  bool _entered = false;
  bool _friendly = false;
};
