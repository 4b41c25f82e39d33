#pragma once
// The row of three posters below the home play block that open the campaign,
// challenges and tournaments sections. The row is input-transparent itself;
// each poster is a button that reports its id.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <map>

#include "core/dict_fwd.h"

class MenuPosterTile;

class MenuPosters : public QWidget {
  Q_OBJECT
 public:
  static inline const QStringList IDS = {"campaign", "challenges", "tournaments"};
  static constexpr int DESIGN_W = 210;
  static constexpr int DESIGN_H = 196;
  static constexpr int DESIGN_GAP = 18;

  explicit MenuPosters(QWidget* parent = nullptr);

  // id -> poster, for the menu's navigation and texts.
  std::map<QString, MenuPosterTile*> tiles;

  void set_art(const std::map<QString, QImage>& art_for_id);
  void set_faction_tint(const QColor& faction_colour);
  void layout(double k, double max_width, double max_height);

  // The scale the posters were last laid out with.
  double tile_scale() const { return _tile_scale; }

  static QColor tint_for(const QColor& faction_colour);

 Q_SIGNALS:
  void tile_pressed(const QString& id);

 private:
  double _tile_scale = 1.0;
};
