#pragma once
// The showcase on the right of the home screen: three large cards fanned out
// over a warm glow, bobbing gently and shifting with the pointer. It prefers
// high-tier cards with a living-art face and avoids the cards the previous
// fan showed. A press on a card opens the card inspection popup for it.
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class RandomSource;
class CardDatabase;
class CardPreviewPopup;
class CardUI;
class QInputEvent;
class QPainter;
struct PixelPlacement;

struct FanPick {
  std::string card_id;
  std::string item_id;  // "" for the card's own look
};

// The living-art faces the player has switched on, in catalogue order: what
// the fan prefers to show. Until card cosmetics exist the program has none.
class LivingArtItems {
 public:
  virtual ~LivingArtItems() = default;
  struct Item {
    std::string item_id, card_id;
  };
  virtual std::vector<Item> enabled_items() const = 0;
};

// The cards the most recent fan showed; owned by the program, so it outlives
// each home screen for the whole run.
struct FanHistory {
  std::vector<std::string> shown_last;
};

class MenuCardFan : public QWidget {
  Q_OBJECT
 public:
  static constexpr int BOX_W = 660, BOX_H = 640;
  static constexpr int CENTER_W = 290, CENTER_H = 420;
  static constexpr int SIDE_W = 232, SIDE_H = 336;
  static constexpr double SIDE_ANGLE = 12.0;
  static constexpr double PARALLAX_PX = 9.0;
  static constexpr double BOB_PX = 11.0;
  static constexpr double BOB_LEG = 3.4;
  static constexpr double OVERHANG = 60.0;  // design px of room round the box for the tilted cards

  // random: the program's cosmetic generator, which shuffles the picks.
  MenuCardFan(const CardDatabase& cards, FanHistory& history, RandomSource& random, const LivingArtItems* living,
              CardPreviewPopup* popup, QWidget* parent = nullptr);

  // Up to three cards; records them as the ones shown last time.
  static std::vector<FanPick> pick_cards(const CardDatabase& cards, FanHistory& history, RandomSource& random,
                                         const LivingArtItems* living,
                                         bool simplified);

  void layout_fan(double k);
  void set_pointer(QPointF pointer);
  void position_offset_update();
  double cards_foot() const;
  // Where the box stands inside the widget; the menu places the box, not the widget.
  QPoint box_origin() const { return QPoint(_margin, _margin); }
  QSize box_size() const { return size() - QSize(2 * _margin, 2 * _margin); }
  bool try_preview(QInputEvent* event, QPointF screen_pos);
  CardUI* card_at(QPointF screen_pos) const;

  const std::vector<FanPick>& picks() const { return _picks; }
  const std::vector<CardUI*>& cards() const { return _cards; }
  QWidget* slot(int i) const { return _slots[size_t(i)]; }
  double bob_of(int i) const { return _bob[size_t(i)]; }
  // The glow and the cards drawn straight onto p, as the kept picture holds them.
  void paint_fan(QPainter& p) const;
  // How many times the kept picture of the fan was drawn whole, for the tests.
  int whole_redraws() const { return _whole_redraws; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void fill();
  void step_bob(double dt);
  void bring_picture_up_to_date(const PixelPlacement& at);

  const CardDatabase& _db;
  FanHistory& _history;
  RandomSource& _random;
  const LivingArtItems* _living;
  QPointer<CardPreviewPopup> _popup;
  bool _filled = false;
  double _k = 1.0;
  int _margin = 0;
  QPointF _pointer;
  std::vector<FanPick> _picks;
  std::vector<CardUI*> _cards;
  std::vector<int> _card_slot;
  std::vector<QImage> _faces;  // each card's picture at its slot's size
  QWidget* _slots[3] = {nullptr, nullptr, nullptr};
  QPointF _base[3];
  double _bob[3] = {0, 0, 0};
  double _bob_time[3] = {0, 0, 0};
  QMetaObject::Connection _tick;
  // The glow and the tilted cards as last drawn, at the device's pixels: the
  // embers rising behind the fan repaint it every frame, and copying the
  // kept pixels costs far less than turning three large cards again. Only
  // the parts a card moved over are drawn anew.
  QImage _picture;
  double _picture_scale = 0;
  QPointF _picture_fraction;
  QRegion _picture_stale;  // fan coordinates
  bool _picture_whole_stale = true;
  int _whole_redraws = 0;
};
