#pragma once
// The one widget that shows a card anywhere: tavern rows, both boards, drag
// previews, menus and galleries. It carries the view-side state of the unit
// it stands for (live stats, attacks, squad size, tags, statuses, poison),
// paints its face from an em unit derived from its width, and is the source
// of card drags. The drop side lives in the zones (CardZone).
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/data/card_data.h"
#include "screens/card/card_art_manager.h"
#include "screens/card/card_face_layout.h"
#include "screens/card/card_match_hooks.h"
#include "screens/card/card_zone.h"

class UISettings;
class CardStatusAura;
class CardHoverLift;
class FrameClock;
class FrameTimer;
class AbilityIconBar;
class StatusBadgeBar;
class SigilRow;
class Tween;
class CardUI;
class CardFacePainter;
class CardFaceMarks;
class CardDefenderShield;
class CardPointerInput;

// The end of a card drag, announced to every card and drop zone: they clear
// their drag marks. One pointer drags at most one card in the process, and
// a card or zone connects when it is made, before it joins a screen, so this
// stays one hub of the process; it carries no match state.
class CardUISignals : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void drag_ended();
};

// RGBA factors of the whole-card tint; values above 1 brighten.
struct CardTint {
  double r = 1, g = 1, b = 1, a = 1;
  bool operator==(const CardTint& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

class CardUI : public QWidget {
  Q_OBJECT
 public:
  enum TargetKind { ENEMY, DEFENDER, FRIENDLY };

  // Widget state.
  static constexpr int CARD_MIN_W = 120;
  static constexpr int CARD_MIN_H = 174;
  static constexpr double EXHAUST_TWEEN_SEC = 0.18;
  static constexpr double SPENT_MARK_ALPHA = 0.3;
  static constexpr double LONG_PRESS_SEC = 0.45;
  static constexpr int LONG_PRESS_MOVE_PX = 12;
  static constexpr double HOVER_TOOLTIP_SEC = 0.6;
  static inline const CardTint EXHAUSTED_MODULATE{0.5, 0.5, 0.5, 1.0};
  static inline const CardTint POISONED_EXHAUSTED{0.4, 0.55, 0.4, 1.0};
  static inline const CardTint SELECTED_MODULATE{1.15, 1.05, 0.55, 1.0};
  static inline const QColor READY_FRAME_OWN = QColor::fromRgbF(0.25f, 0.85f, 0.3f, 1.0f);
  static inline const QColor READY_FRAME_ENEMY = QColor::fromRgbF(0.95f, 0.25f, 0.2f, 1.0f);
  static inline const QColor TARGET_HIGHLIGHT_NORMAL = QColor::fromRgbF(0.2f, 0.9f, 1.0f, 1.0f);
  static inline const QColor TARGET_HIGHLIGHT_DEFENDER = QColor::fromRgbF(1.0f, 0.7f, 0.1f, 1.0f);
  static inline const QColor TARGET_HIGHLIGHT_FRIENDLY = QColor::fromRgbF(0.35f, 1.0f, 0.45f, 1.0f);

  // Face constants.
  static constexpr double FACE_EM_DIVISOR = 9.375;
  static constexpr double CORNER_EM = 0.65;
  static constexpr int NAME_FONT_MIN = 8;
  static constexpr int STACK_EDGE_OFFSET = 6;
  static constexpr double STACK_SIDE_RATIO = 0.25;
  static constexpr int EDGE_COLUMN_GAP = 2;
  static constexpr double HOVER_SCALE = 1.1;
  static constexpr int HOVER_Z_BOOST = 10;
  static constexpr double HOVER_TWEEN_SEC = 0.12;
  static constexpr int FACTION_RIM_WIDTH = 2;
  static constexpr double FACTION_RIM_ALPHA = 0.32;
  static constexpr double DEFENDER_SHIELD_WIDTH = 0.42;
  static constexpr int DEFENDER_SHIELD_OVERLAP = 2;
  struct TierRim {
    QColor a, b;
    int glow;
  };
  static const TierRim TIER_RIMS[7];
  static inline const QColor GLYPH_ATK_COLOR = QColor::fromRgbF(0.914f, 0.769f, 0.486f);
  static inline const QColor GLYPH_HP_COLOR = QColor::fromRgbF(1.0f, 0.545f, 0.471f);
  static inline const QColor GLYPH_COIN_COLOR = QColor::fromRgbF(0.914f, 0.725f, 0.353f);
  static inline const QColor MARK_POISON_COLOR = QColor::fromRgbF(0.55f, 0.95f, 0.32f);
  static inline const QColor MARK_VAMPIRE_COLOR = QColor::fromRgbF(0.93f, 0.17f, 0.24f);
  static inline const QColor MARK_INSPIRE_COLOR = QColor::fromRgbF(1.0f, 0.82f, 0.38f);
  static inline const QColor MARK_REGEN_COLOR = QColor::fromRgbF(0.45f, 0.95f, 0.5f);
  static inline const QColor POISON_ATTACK_COLOR = QColor::fromRgbF(0.7f, 1.0f, 0.5f);
  static inline const QColor CARAPACE_SPENT_COLOR = QColor::fromRgbF(0.62f, 0.66f, 0.66f, 0.35f);
  static inline const QColor CARAPACE_CRACK_COLOR = QColor::fromRgbF(0.86f, 0.96f, 0.93f, 0.7f);
  static inline const std::vector<std::string> OUTER_MARK_TRIGGERS = {
      "ON_DEATH",        "ON_DEATH_CREATURE", "ON_TAKE_DAMAGE",       "ON_CARAPACE_BROKEN",
      "ON_FRIENDLY_HIT", "ON_ANY_DEATH",      "ON_ANY_DEATH_CREATURE"};

  explicit CardUI(QWidget* parent = nullptr);
  ~CardUI() override;
  // A card is set up before it is placed: it takes the art table and card
  // art of the screen that makes it (owner) before setup reads any art.
  void adopt_services_of(const QObject* owner);

  // The match services as the card sees them: the hooks attached nearest up its parents.
  const CardMatchHooks& hooks() const;
  static CardUISignals* signals_hub();
  static QString tier_numeral(int tier);

  // Public state.
  std::shared_ptr<CardData> card_data;
  std::string id;
  int attack = 0;
  int health = 0;
  int max_attacks = 1;
  int attacks_left = 0;
  int stack_count = 1;
  std::vector<std::string> tags;
  Dict statuses = Dict::object();
  std::vector<Dict> poison_stacks;
  bool preview_mode = false;
  bool preview_lite = false;
  bool hide_price = false;
  bool compact_stats = false;
  std::string living_item_override;
  bool is_dragging = false;

  // Set-up and runtime.
  void setup(const CardPtr& data);
  void setup(const CardData* data);
  void apply_combat_snapshot(const Dict& snapshot);
  Dict live_snapshot() const;  // CardLiveSnapshot
  void sync_combat_labels();
  void hold_stat_labels(double seconds);
  void reset_combat_visuals();
  void detach_from_slot();
  void split_card();
  void set_exhausted(bool is_exhausted);
  void set_selected(bool is_selected);
  void set_ready_frame(bool enabled, bool own = true);
  void set_target_highlight(bool enabled, TargetKind kind = ENEMY);
  bool has_tag(const std::string& tag) const;
  bool has_status(const std::string& name) const;
  void mark_dying();  // the death animation makes this final
  // Strike and death (card_strike_anim.cpp): landed runs once the hit has
  // landed and settled; the flight back goes on by itself.
  void animate_melee_attack(const QRectF& target_rect, std::function<void()> landed = {});
  bool is_in_melee_flight() const;
  void play_death_animation();
  void show_floating_text(const QString& display_text, const QColor& color = QColor(255, 0, 0));
  bool is_dying() const { return _dying; }
  void clear_stale_hover();
  // Ends the hover at once, wherever the pointer is: a screen now covers the
  // card, so its lifted copy must not stay drawn above that screen.
  void end_hover();

  // The face as laid out now (for hosts and tests).
  using FaceMetrics = CardFaceMetrics;

  // A hidden widget gets no resize events; the face catches up when asked.
  void _ensure_layout() const {
    if (_layout->stale()) const_cast<CardUI*>(this)->_sync_face_layout();
  }
  const FaceMetrics& metrics() const { _ensure_layout();
    return _layout->metrics(); }
  QRectF cost_badge_rect() const { _ensure_layout();
    return _layout->cost(); }
  QRectF tier_plate_rect() const { _ensure_layout();
    return _layout->tier(); }
  QRectF name_band_rect() const { _ensure_layout();
    return _layout->name_band(); }
  QRectF attack_badge_rect() const { _ensure_layout();
    return _layout->attack(); }
  QRectF health_badge_rect() const { _ensure_layout();
    return _layout->health(); }
  QRectF status_column_rect() const { return _layout->status_column(); }
  QRectF art_rect() const;
  // The face's painter, which keeps the face's layers over and under the living art.
  CardFacePainter& face_painter() const { return *_face; }
  // The living-art layer over the art, or null while the card shows none.
  class LivingArtLayer* living_art() const { return _living; }
  int name_font_px() const { _ensure_layout();
    return _layout->name_px(); }
  QString name_text() const { return _name; }
  QString shown_name() const { _ensure_layout();
    return _layout->shown_name(); }  // elided when it still did not fit
  bool cost_badge_visible() const;
  bool stack_badge_visible() const;
  bool tier_plate_visible() const;
  bool ready_frame_visible() const;
  QColor ready_frame_color() const;
  bool highlight_visible() const;
  QColor highlight_color() const;
  double highlight_alpha() const;
  double second_mark_alpha() const;
  std::vector<std::string> keyword_marks() const;  // "poison", "vampirism", "inspiration"
  std::vector<std::string> outer_mark_stems() const;
  bool has_outer_marks() const;
  bool defender_shield_visible() const;
  // The widget that draws the shield beyond the card's edge (none until it shows).
  QWidget* defender_shield_mark() const;
  int board_side() const;
  int chrome_zone_type() const { return _chrome_zone_type; }
  CardTint tint() const;
  double paint_alpha() const { return _paint_alpha; }
  const ArtTexture& art() const { return _art; }
  StatusBadgeBar* status_bar() const { return _status_bar; }
  // The column of ability chips on the left edge; none while the face setting is off.
  AbilityIconBar* ability_bar() const { return _ability_bar; }
  CardStatusAura* status_aura() const { return _aura; }
  SigilRow* sigil_row() const { return _sigils; }
  QWidget* stack_badge() const { return _stack_badge; }
  int stat_hold_count() const { return _holds; }
  QString shown_attack() const { return _shown_attack; }
  QString shown_health() const { return _shown_health; }
  bool hovered() const { return _hovered; }
  double hover_scale() const { return _hover_scale; }
  // The grown copy drawn above the neighbours while the hover lift shows.
  QWidget* hover_lift() const;
  // A hit turns the card by this many degrees; it eases back by its own tilt.
  void kick(double degrees);
  // A hold without an inspection popup to open showed the card's text instead.
  bool hold_tip_shown() const { return _hold_tip_shown; }
  double shine_progress() const { return _shine; }
  double rotation_degrees() const { return _rotation; }
  bool in_tree() const { return _in_tree; }
  // The zone among parent, grandparent and great-grandparent (face rules).
  CardZone* _zone_ancestor() const;
  // The nearest enclosing zone at any depth (input rules).
  CardZone* enclosing_zone() const;
  // The drag preview while a drag runs from this card.
  CardUI* drag_preview() const { return _drag_preview; }

  // Face refreshes (also called by the combat view and drop zones).
  void pulse_health(const QColor& colour);
  void play_carapace_break();
  void _sync_face_layout(bool force = false);
  void _apply_card_data();
  void _refresh_stack_visual();
  void _refresh_status_visual();
  void _refresh_tag_visuals();
  void _refresh_zone_chrome();
  void _refresh_outer_marks();
  void _refresh_elemental_sigils();
  void _sync_ability_bar();

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  friend class CardStackBadge;
  friend class CardStrikeAnim;
  friend class CardFacePainter;
  friend class CardFaceLayout;
  friend class CardPointerInput;
  void _runtime_init();
  void _clear_display();
  void _refresh_double_attack_mark();
  void _refresh_faction_visual();
  void _enter_tree();
  void _exit_tree();
  void _announce_ready();
  void _announce_clicked();
  bool _on_player_board() const;
  QColor _faction_color() const;

  std::unique_ptr<CardFacePainter> _face;
  // Where everything on the face goes.
  std::unique_ptr<CardFaceLayout> _layout;
  // The tint, frames, highlight and pulses the face wears for the moment.
  std::unique_ptr<CardFaceMarks> _marks;
  // The defender's shield beside the card.
  std::unique_ptr<CardDefenderShield> _shield;
  std::unique_ptr<CardPointerInput> _input;

  // Layout state.
  int _chrome_zone_type = -1;
  QString _name, _cost_text, _tier_text, _shown_attack, _shown_health;
  ArtTexture _art;
  class LivingArtLayer* _living = nullptr;
  void _apply_living_art();
  void _fit_living_art();
  std::vector<std::string> _outer_stems;
  double _paint_alpha = 1.0;

  // Widget state.
  uint64_t _number;
  int _holds = 0;
  bool _dying = false;
  bool _in_tree = false;
  bool _entered_once = false;
  bool _strike_flight = false;

  // Children.
  StatusBadgeBar* _status_bar = nullptr;
  AbilityIconBar* _ability_bar = nullptr;
  CardStatusAura* _aura = nullptr;
  SigilRow* _sigils = nullptr;
  QWidget* _stack_badge = nullptr;

  // Input.
  FrameTimer* _long_press_timer = nullptr;
  FrameTimer* _hover_timer = nullptr;
  bool _hold_tip_shown = false;
  bool _hovered = false;
  double _hover_scale = 1.0;
  double _shine = 0.0;
  Tween* _hover_tween = nullptr;
  QPointer<QWidget> _hover_lift;  // a CardHoverLift
  double _rotation = 0.0;
  QPointer<QWidget> _drag_holder;
  QPointer<CardUI> _drag_preview;
  QMetaObject::Connection _frame_conn;
  QPointer<FrameClock> _frame_source;
  uint64_t _language_conn = 0;
  const void* _language_source = nullptr;
  UISettings* _ui_settings = nullptr;  // the display options subscribed to while in a tree
};
