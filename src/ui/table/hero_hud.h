#pragma once
// The hero portrait beside a board: a round portrait in a hit-point ring with
// the hero's name and the faction emblem. The match screen places two.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <string>

#include "core/dict.h"

class HeroHUD : public QWidget {
  Q_OBJECT
 public:
  static constexpr int HERO_UI_SIZE = 110;
  explicit HeroHUD(QWidget* parent = nullptr);

  bool is_player_side = false;
  std::string faction;
  void setup(const Dict& hero);
  void set_faction(const std::string& faction_id);
  void set_health(int current, int max);
  std::string hero_id() const { return _hero_id; }
  QString hero_name() const { return _name; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _hero_id;
  QString _name;
  QImage _portrait;
  QColor _faction_colour;
  int _hp = 40;
  int _max_hp = 40;
};
