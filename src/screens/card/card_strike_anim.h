#pragma once
// A card widget's own strike and death: the melee flight from its slot into
// a target and back, the burn-away death after which the widget frees
// itself, and short floating texts at its centre. One animator per card,
// stepped by the frame clock so tests move time by hand.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <functional>

class CardUI;
class CardBurnOverlay;

// The maker of the floating texts of the cards under a window (the match
// screen's effect overlay, or a plain label): attached to the window or
// board by whoever paints them; without one no text shows.
class CardTextMaker : public QObject {
  Q_OBJECT
 public:
  using Make = std::function<void(QWidget* host, QPoint global_centre, const QString& text, const QColor& color,
                                  int font_px)>;
  explicit CardTextMaker(Make make, QObject* parent = nullptr);
  void attach_to(QObject* root);
  // The maker attached nearest to the object; null outside any such tree.
  static CardTextMaker* of(const QObject* object);

  const Make make;
};

class CardStrikeAnim : public QObject {
  Q_OBJECT
 public:
  static constexpr double MELEE_WINDUP_PX = 28;
  static constexpr double MELEE_WINDUP_SEC = 0.1;
  static constexpr double MELEE_STRIKE_SEC = 0.22;
  static constexpr double MELEE_HIT_SQUASH_SEC = 0.05;
  static constexpr double MELEE_RECOVER_SEC = 0.08;
  static constexpr double MELEE_RETURN_SEC = 0.26;
  static constexpr double MELEE_EDGE_OVERSHOOT_PX = 16;
  static constexpr double MELEE_SIDE_EXTRA_OVERSHOOT_PX = 18;
  static constexpr double STRIKE_SCALE = 1.08;
  static constexpr double SQUASH_SCALE_X = 1.12;
  static constexpr double SQUASH_SCALE_Y = 0.92;
  static constexpr double TARGET_EXTENT_FACTOR = 0.9;
  static constexpr double TILT_PER_X_DEG = 8;
  static constexpr double TILT_MAX_DEG = 10;
  static constexpr int FLIGHT_Z = 90;
  static constexpr double DEATH_BURN_SEC = 0.5;
  static constexpr double DEATH_FINAL_ALPHA = 0.35;
  static constexpr const char* BURN_SHADER_PATH = "assets/shaders/card_burn";
  static constexpr int NOISE_SIZE = 128;
  static constexpr double NOISE_FREQUENCY = 0.08;
  static constexpr double BURN_EDGE_THICKNESS = 0.05;
  static inline const QColor BURN_COLOR = QColor::fromRgbF(1.0f, 0.3f, 0.0f, 1.0f);
  static inline const QSizeF FALLBACK_SIZE{120, 174};

  // Where a strike goes, in the coordinates of the start point.
  struct Plan {
    QPointF direction{0, -1};
    double travel = 0;
    QPointF impact;  // top-left at impact
    QPointF windup;  // top-left at the end of the wind-up
    double tilt = 0;
  };
  static Plan plan(QPointF start, QSizeF card_size, QRectF target);
  // A seamless 128x128 field of smooth noise in 0..1.
  static QImage make_noise(uint32_t seed);

  // The animator of a card, made on first need.
  static CardStrikeAnim* of(CardUI* card);
  // The card's animator, or nullptr when it never animated.
  static CardStrikeAnim* find(const CardUI* card);

  void strike(QRectF target_global, std::function<void()> landed);
  bool in_flight() const { return _in_flight; }
  // Ends a strike in flight at once: the card is back in its slot at rest and
  // the caller's wait ends. A dying card is left to burn where it is.
  void land_now();
  // Lands every card in flight under root (the window: a flying card rides on
  // its flight host), or only those whose slot lies in homes_within: a fight
  // cut short or a board rebuilt leaves no card lifted off its slot.
  static void land_all(QObject* root, const QWidget* homes_within = nullptr);
  void die();
  bool burning() const { return _burn_running; }

  // For hosts and tests.
  enum class Stage { HOME, WINDUP, STRIKE, SQUASH, RECOVER, RETURN };
  Stage stage() const { return _stage; }
  double scale_x() const { return _sx; }
  double scale_y() const { return _sy; }
  double rotation() const;
  double burn_progress() const { return _burn; }
  bool has_burn_material() const { return _burn_material; }
  QWidget* home_slot() const { return _home; }
  // The card's top-left as if unscaled, in its current parent's coordinates.
  QPointF logical_pos() const { return _pos; }

 private:
  explicit CardStrikeAnim(CardUI* card);
  ~CardStrikeAnim() override;
  void listen(bool on);
  void tick(double delta);
  void step_strike(double delta);
  void step_burn(double delta);
  void apply_pose();
  void restore();
  void set_rotation(double degrees);

  CardUI* _card;
  QMetaObject::Connection _conn;
  // Strike.
  bool _in_flight = false;
  Stage _stage = Stage::HOME;
  double _t = 0;
  QPointer<QWidget> _home;
  QSizeF _size;
  QPointF _start, _windup, _impact, _pos, _from;
  double _tilt = 0, _rot_from = 0, _sx = 1, _sy = 1, _sx_from = 1, _sy_from = 1;
  std::function<void()> _landed;
  // Death.
  bool _burn_running = false;
  bool _burn_material = false;
  double _burn = 0, _burn_t = 0;
  QPointer<CardBurnOverlay> _overlay;
};

// The burn look over a dying card: the art dissolves where the noise lies
// below the progress, with an orange rim, and the badges fade into the plate.
class CardBurnOverlay : public QWidget {
  Q_OBJECT
 public:
  CardBurnOverlay(CardUI* card, QImage noise);
  double progress = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CardUI* _card;
  QImage _noise;
};
