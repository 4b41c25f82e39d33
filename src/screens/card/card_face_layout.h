#pragma once
// Where everything on a card's face goes, from one em unit derived from its
// width: the face's measures, the badge rectangles (cost, squad, tier, name
// band, attack, health, emblem), the name fitted to its band (a smaller
// size, else cut short) and the places of the children the face holds
// (sigils, status column, squad badge, ability chips). Laid out again when
// the card's size changes, and once more at that frame's end, when children
// sized by their content have their final sizes. The face painter reads it.
#include <QRectF>
#include <QSize>
#include <QString>

class CardUI;

// The face's measures, in the card's pixels.
struct CardFaceMetrics {
  double corner = 10, margin = 7, stat = 28, name = 17, chip = 25, tier = 27, bottom_zone = 56, emblem = 22;
  double em = 12.8;  // a card of the least width
  int status_badge = 19, status_gap = 4;
  double status_top = 0, ability_top = 0, column_bottom_inset = 0, mark_size = 0;
  int chip_font = 10, tier_font = 12;
  bool operator==(const CardFaceMetrics&) const = default;
};

class CardFaceLayout {
 public:
  explicit CardFaceLayout(CardUI& card) : _card(card) {}
  CardFaceLayout(const CardFaceLayout&) = delete;
  CardFaceLayout& operator=(const CardFaceLayout&) = delete;

  // Lays the face out when the size changed (always when forced), then
  // fits the name and the columns to it.
  void sync(bool force = false);
  void lay_out();
  void fit_name();
  void sync_ability_glyph_size();
  void place_ability_bar();
  void sync_status_column();
  // Laid out for another size than the card has now (a hidden card gets no resize).
  bool stale() const;

  const CardFaceMetrics& metrics() const { return _m; }
  QRectF status_column() const;
  const QRectF& cost() const { return _r_cost; }
  const QRectF& stack() const { return _r_stack; }
  const QRectF& tier() const { return _r_tier; }
  const QRectF& name_band() const { return _r_name; }
  const QRectF& attack() const { return _r_attack; }
  const QRectF& health() const { return _r_health; }
  const QRectF& emblem() const { return _r_emblem; }
  int name_px() const { return _name_px; }
  const QString& shown_name() const { return _shown_name; }
  void clear_name() { _shown_name.clear(); }

 private:
  void queue_settle();

  CardUI& _card;
  CardFaceMetrics _m;
  QSize _key;
  bool _settle_queued = false;
  QRectF _r_cost, _r_tier, _r_name, _r_attack, _r_health, _r_emblem, _r_stack;
  QString _shown_name;
  int _name_px = 14;
};
