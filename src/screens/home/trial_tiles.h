#pragma once
// The responsive grid of picture tiles of the campaign and challenges
// sections: one tile per entry (a dictionary; only "id" is needed), up to
// four columns, each tile a button with art, an eyebrow, a title, a blurb and
// a status line. Pressing a tile that is not locked emits picked with the
// grid's copy of its entry; what that means is the main menu's business.
#include <QAbstractButton>
#include <QImage>
#include <vector>

#include "core/dict.h"
#include "screens/home/home_texts.h"
#include "screens/theme/menu_style.h"

class CardDatabase;

// A tile's art: a packaged picture, the card art of a card, or none.
enum class TileArt { None, Image, Card };

// What one entry shows, resolved once when the tile is built.
struct TileFace {
  QString eyebrow;  // upper case
  QString title;
  QString blurb;
  QString state;  // upper case
  QString marks;  // "◆◆◇", "" for no stars
  int number = 0;  // 0 for the tutorial tile
  bool won = false;
  bool locked = false;
  TileArt art_kind = TileArt::None;
  QImage art;

  // locked decides the art's dimming and the title; won the state line and rim.
  double art_opacity() const { return won && !locked ? 0.92 : 1.0; }
  double art_brightness() const { return locked ? 0.45 : 1.0; }

  static TileFace from_entry(const Dict& entry, const Dict& done, int number, const HomeTexts& texts,
                             const CardDatabase* cards, class ArtManager* art);
};

class TrialTile : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int RADIUS = 16;

  TrialTile(Dict entry, TileFace face, QWidget* parent);

  const Dict& entry() const { return _entry; }
  const TileFace& face() const { return _face; }
  bool rim_lit() const { return _lit; }
  QColor rim_colour() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void set_lit(bool lit);
  Dict _entry;
  TileFace _face;
  bool _lit = false;
};

struct TileGridMetrics {
  int columns = 1;
  int tile_width = 0;
  int tile_height = 0;
  int rows = 0;
  int needed_height = 0;

  static TileGridMetrics for_width(int width, int tiles);
};

class TrialTiles : public QWidget {
  Q_OBJECT
 public:
  static constexpr int MIN_TILE_W = 250;
  static constexpr int MAX_COLUMNS = 4;
  static constexpr int GAP = 16;
  static constexpr double ASPECT = 1.18;
  static constexpr int MIN_TILE_H = 280;
  static constexpr int MAX_TILE_H = 420;

  TrialTiles(HomeTexts texts, const CardDatabase* cards, QWidget* parent = nullptr);

  void setup(const Dict& entries, const Dict& done);
  int tile_count() const { return int(_tiles.size()); }
  TrialTile* tile(int i) const { return _tiles.at(size_t(i)); }
  TileGridMetrics metrics() const { return TileGridMetrics::for_width(width(), tile_count()); }

 Q_SIGNALS:
  void picked(const Dict& entry);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();

  HomeTexts _texts;
  const CardDatabase* _cards = nullptr;
  Dict _entries = Dict::array();
  Dict _done = Dict::object();
  std::vector<TrialTile*> _tiles;
  int _needed_height = -1;
};
