#pragma once
// The three round slots of the local hero's unlocked active skills in the
// HUD. A slot shows the skill's icon (or its three effect letters), glows
// while the skill can be used now and is dimmed while it cannot; a press
// starts the skill's targeting, a long press explains the skill. Slots are
// rebuilt from the player state at every phase switch and hero selection,
// and re-tinted on every use of a skill and every cooldown reset.
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <array>
#include <functional>
#include <string>

#include "core/dict.h"
#include "screens/card/touch_input.h"
#include "screens/table/match_screen_services.h"
#include "screens/table/skill_aiming.h"

class QLabel;
class HeroSkillSlots;

// A press held this long without moving further than the slop shows the tap tooltip.
class LongPressTimer : public QObject {
  Q_OBJECT
 public:
  explicit LongPressTimer(QObject* parent);
  void start(double seconds);
  void stop();
  bool is_active() const { return _active; }

 Q_SIGNALS:
  void timeout();

 private:
  void on_frame(double now);
  bool _active = false;
  double _due = 0.0;
  QMetaObject::Connection _tick;
};

class HeroSkillSlot : public QAbstractButton {
  Q_OBJECT
 public:
  explicit HeroSkillSlot(int index, HeroSkillSlots* row);

  int index() const { return _index; }
  Dict skill_data = Dict::object();  // a deep copy; empty on an empty slot
  bool filled = false;

  // The round-slot material's two parameters.
  bool ready() const { return _ready; }
  bool has_icon() const { return _has_icon; }
  QColor modulate() const { return _modulate; }
  void set_look(const QColor& modulate, bool ready);
  void set_picture(const QImage& picture, bool has_icon);
  const QImage& picture() const { return _picture; }
  QLabel* placeholder() const { return _placeholder; }
  // Makes the placeholder again when it was freed.
  QLabel* ensure_placeholder();
  void free_placeholder();
  LongPressTimer* long_press_timer() const { return _timer; }
  bool long_press_fired() const { return _fired; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void on_long_press();
  int _index;
  HeroSkillSlots* _row;
  QImage _picture;
  bool _has_icon = false;
  bool _ready = false;
  QColor _modulate;
  QPointer<QLabel> _placeholder;
  LongPressTimer* _timer = nullptr;
  bool _armed = false;
  bool _fired = false;
  QPoint _press_pos;
};

// What the slots ask of the HUD they sit in: the match phase, the touch
// layout and the economy shown beside them (none: the player state's phase,
// the desktop layout, nothing refreshed).
struct SkillSlotsHud {
  virtual ~SkillSlotsHud() = default;
  virtual int current_phase() const = 0;
  virtual bool is_touch_ui() const = 0;
  virtual void refresh_economy() = 0;
};

class HeroSkillSlots : public QWidget {
  Q_OBJECT
 public:
  static constexpr int SLOT_COUNT = 3;
  static constexpr int ACTIVE_SLOT_PX = 58;
  static constexpr int ACTIVE_SLOT_COMPACT_PX = 46;
  static constexpr int SLOT_GAP = 6;
  static constexpr double RING_SHARE = 0.58;
  static constexpr double LONG_PRESS_SEC = 0.45;
  static constexpr int LONG_PRESS_MOVE_PX = 12;
  static constexpr int MIN_TOUCH_PX = 40;
  static constexpr int PLACEHOLDER_PX = 10;
  static inline const QColor ACTIVE_SLOT_EMPTY_MODULATE = QColor::fromRgbF(0.3f, 0.3f, 0.3f);
  static inline const QColor ACTIVE_SLOT_READY_MODULATE = QColor::fromRgbF(1.0f, 1.0f, 1.0f);
  static inline const QColor ACTIVE_SLOT_COOLDOWN_MODULATE = QColor::fromRgbF(0.45f, 0.45f, 0.5f);
  // Shows the slot's tooltip inside its window; the tip widget, or none.
  static QWidget* show_tooltip(HeroSkillSlot* slot, const QString& text);
  // How a skill is used, the last line of every filled slot's tooltip (in the
  // texts of `from`'s window): aimed by dragging from the slot, or with tap
  // actions by a tap and then a target.
  static QString usage_hint(const QObject* from, bool tap);
  // The slot's tooltip: the skill's name and text, then the usage hint.
  QString slot_tooltip(const Dict& skill) const;
  // The filled slots' tooltips again, in the language now in force.
  void retranslate();

  explicit HeroSkillSlots(MatchScreenServices services = {}, QWidget* parent = nullptr);

  void set_hud(SkillSlotsHud* hud) { _hud = hud; }
  void set_aiming(SkillAiming* aiming) { _aiming = aiming; }
  SkillAiming* aiming() const { return _aiming; }
  // Tap actions follow touch (none: the desktop's); a long press shows the tap tooltip (none: the slot's own).
  void set_touch(TouchInput* touch) { _touch = touch; }
  void set_tap_tooltip(TapTooltip* tip) { _tap_tooltip = tip; }
  TouchInput* touch() const { return _touch; }
  TapTooltip* tap_tooltip() const { return _tap_tooltip; }

  HeroSkillSlot* active_slot_1 = nullptr;
  HeroSkillSlot* active_slot_2 = nullptr;
  HeroSkillSlot* active_slot_3 = nullptr;
  const std::array<HeroSkillSlot*, SLOT_COUNT>& active_slots() const { return _slots; }

  // Follows the player state's skill_unlocked, skill_used and skill_cooldowns_reset.
  void connect_player_state();

  // The slot side for an end-turn ring of r px.
  static int slot_px_for_ring(int ring);
  void set_slot_px(int px);
  int slot_px() const { return _slot_px; }

  void _assign_skill_to_slot(HeroSkillSlot* slot, const Dict& skill);
  void _sync_active_slots_from_state();
  void _refresh_active_slot_visual(HeroSkillSlot* slot);
  void _refresh_all_active_slot_visuals();
  void _on_skill_unlocked(const Dict& skill);
  void _on_active_slot_pressed(HeroSkillSlot* slot);
  // A hotkey 1 to 3 (index 0 to 2).
  void press_slot(int index);

  // The shared blank picture (4 x 4 white), made once.
  static const QImage& blank_picture();
  // The skill's icon: its icon_path, else the packaged skill icon of its id; null when none.
  static QImage skill_icon(const Dict& skill);
  static QString placeholder_text(const Dict& skill);

  // Pointer input of a slot (the rules of every small info widget).
  bool tap_actions() const;
  void _on_long_press(HeroSkillSlot* slot);

 private:
  MatchScreenServices _services;
  SkillSlotsHud* _hud = nullptr;
  SkillAiming* _aiming = nullptr;
  TouchInput* _touch = nullptr;
  TapTooltip* _tap_tooltip = nullptr;
  int phase() const;
  bool can_use(const Dict& skill) const;
  std::array<HeroSkillSlot*, SLOT_COUNT> _slots{};
  int _slot_px = ACTIVE_SLOT_PX;
};
