// The hero skill slots: faces from the player state, tints by readiness,
// presses into targeting and the long press that explains a skill.
#include "screens/table/hero_skill_slots.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/text.h"
#include "model/data/hero_database.h"
#include "screens/card/ability_icons.h"
#include "screens/card/card_match_hooks.h"
#include "screens/card/card_text.h"
#include "screens/table/skill_tree_style.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/app/ui_asset_manager.h"
#include "services/match/player_state.h"

namespace {

std::string lower_trim(const std::string& s) { return text::lower(text::trim(s)); }
std::string upper_trim(const std::string& s) { return text::upper(text::trim(s)); }

// Type is compared trimmed and in lower case, so " Active " in the data counts as active.
bool is_active_skill(const Dict& skill) { return lower_trim(dict_str(skill, "type")) == "active"; }
std::string skill_id(const Dict& skill) { return text::trim(dict_str(skill, "id")); }
std::string twin_of(const Dict& skill) { return text::trim(dict_str(skill, "twin_of")); }
// A missing entry reads as ANY. That equals neither phase name used by the sync, so such a skill
// still has its twins searched.
std::string usable_phase(const Dict& skill) { return upper_trim(dict_str(skill, "usable_phase", "ANY")); }

}  // namespace

// Shows the text through QToolTip, then finds the resulting widget and moves it into the window.
// Returns null for a missing slot, blank text or when no tip became visible.
QWidget* HeroSkillSlots::show_tooltip(HeroSkillSlot* slot, const QString& text) {
  if (!slot || text.trimmed().isEmpty()) return nullptr;
  QToolTip::showText(slot->mapToGlobal(QPoint(slot->width() / 2, 0)), text, slot);
  QWidget* tip = nullptr;
  // Qt does not hand out its tip widget, so it is found by class name among the visible top-level
  // widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
  if (!tip) return nullptr;
  // The slots sit on the bottom bar: a tip the window's edge would cut
  // stands above the slot, and never leaves the window at the sides.
  // Both corners are mapped: on a stretched stage a design pixel is not a
  // screen pixel, and the tip lives on the screen.
  const QWidget* window = slot->window();
  // Built from the first and last pixel, because a QRect made of two points includes both; its
  // right() and bottom() then compare directly with the tip's.
  const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->mapToGlobal(QPoint(window->width() - 1, window->height() - 1)));
  const QRect anchor(slot->mapToGlobal(QPoint(0, 0)), slot->mapToGlobal(QPoint(slot->width() - 1, slot->height() - 1)));
  QRect r = tip->frameGeometry();
  // With the window ending at 1079, a slot top at 1000 and a tip reaching 1110, the tip's bottom
  // moves to 996. Left and top are corrected last, so a tip larger than the window keeps its
  // beginning visible.
  if (r.bottom() > inside.bottom()) r.moveBottom(anchor.top() - 4);
  if (r.right() > inside.right()) r.moveRight(inside.right());
  if (r.left() < inside.left()) r.moveLeft(inside.left());
  if (r.top() < inside.top()) r.moveTop(inside.top());
  tip->move(r.topLeft());
  return tip;
}

QString HeroSkillSlots::usage_hint(const QObject* from, bool tap) {
  return tap ? card_t(from, "ui.board.skill_slot_tap_hint", "Tap the slot, then a target.")
             : card_t(from, "ui.board.skill_slot_drag_hint", "Drag from the slot onto a target.");
}

QString HeroSkillSlots::slot_tooltip(const Dict& skill) const {
  return QString::fromStdString(HeroDatabase::skill_tooltip(ContentScope::of(this).i18n, skill)) + "\n" + usage_hint(this, tap_actions());
}

void HeroSkillSlots::retranslate() {
  // Empty slots keep their empty tooltip, which show_tooltip and the long press take as nothing to
  // explain.
  for (HeroSkillSlot* s : _slots)
    if (s->filled) s->setToolTip(slot_tooltip(s->skill_data));
}

bool HeroSkillSlot::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // Hover tips take the same placement as the long press. An empty slot also hides a tip left
    // over from a neighbour, and the event ends here so the button does not place its own.
    if (!HeroSkillSlots::show_tooltip(this, toolTip())) QToolTip::hideText();
    return true;
  }
  return QAbstractButton::event(event);
}

// ---------------------------------------------------------------- long press timer

LongPressTimer::LongPressTimer(QObject* parent) : QObject(parent) { setObjectName("LongPressTimer"); }

// The deadline is counted on the frame clock's time and checked at each tick. Starting again
// replaces both deadline and connection; keeping the old connection would run the check twice per
// tick.
void LongPressTimer::start(double seconds) {
  FrameClock* frames = FrameClock::of(this);
  if (!frames) return;  // outside a clock's tree a press never becomes long
  _due = frames->elapsed() + seconds;
  _active = true;
  if (_tick) disconnect(_tick);
  _tick = connect(frames, &FrameClock::ticked, this, [this, frames] { on_frame(frames->elapsed()); });
}

void LongPressTimer::stop() {
  _active = false;
  if (_tick) disconnect(_tick);
  _tick = {};
}

void LongPressTimer::on_frame(double now) {
  // The small tolerance absorbs rounding: 0.1 + 0.2 is stored slightly above 0.3, and a tick at
  // exactly 0.3 would otherwise come a frame late.
  if (!_active || now + 1e-9 < _due) return;
  // Stopping before the signal makes each start fire at most once and lets a handler start the
  // timer again without having that start cancelled.
  stop();
  Q_EMIT timeout();
}

// ---------------------------------------------------------------- one slot

HeroSkillSlot::HeroSkillSlot(int index, HeroSkillSlots* row)
    : QAbstractButton(row), _index(index), _row(row), _modulate(HeroSkillSlots::ACTIVE_SLOT_EMPTY_MODULATE) {
  setObjectName(QString("active_slot_%1").arg(index + 1));
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(HeroSkillSlots::ACTIVE_SLOT_PX, HeroSkillSlots::ACTIVE_SLOT_PX);
  _picture = HeroSkillSlots::blank_picture();
  ensure_placeholder();
}

void HeroSkillSlot::set_look(const QColor& modulate, bool ready) {
  // Refreshes run over the whole row, so a slot whose look did not change skips the repaint.
  if (modulate == _modulate && ready == _ready) return;
  _modulate = modulate;
  _ready = ready;
  update();
}

void HeroSkillSlot::set_picture(const QImage& picture, bool has_icon) {
  _picture = picture;
  _has_icon = has_icon;
  update();
}

// The label exists only while a slot has no art: it is built on demand, removed by
// free_placeholder, and built anew when letters are needed again.
QLabel* HeroSkillSlot::ensure_placeholder() {
  if (!_placeholder) {
    auto* label = new QLabel(this);
    label->setObjectName("PlaceholderLabel");
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    if (auto face = UITokens::make_body_font(false, 700, 1)) f = face->to_qfont(HeroSkillSlots::PLACEHOLDER_PX);
    else f.setPixelSize(HeroSkillSlots::PLACEHOLDER_PX);
    label->setFont(f);
    SkillTreeStyle::set_colour(label, UITokens::GOLD);  // also as button text: it sits in a button
    label->setGeometry(rect());
    label->show();
    _placeholder = label;
  }
  return _placeholder;
}

void HeroSkillSlot::free_placeholder() {
  if (_placeholder) delete _placeholder.data();
}

void HeroSkillSlot::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  if (_placeholder) _placeholder->setGeometry(rect());
}

void HeroSkillSlot::paintEvent(QPaintEvent*) {
  // The round-slot look: the picture in a disc, tinted, inside a rim that
  // glows while the skill is ready.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double side = std::min(width(), height());
  // The rim is a sixteenth of the side but at least 2. A side of 64 gives a rim of 4 and a disc 56
  // across; a side of 24 would give 1.5 and gets 2.
  const double rim = std::max(2.0, side / 16.0);
  QRectF disc((width() - side) / 2 + rim, (height() - side) / 2 + rim, side - 2 * rim, side - 2 * rim);
  if (_ready) {
    QRadialGradient glow(disc.center(), side / 2);
    QColor g = UITokens::GOLD_HOVER;
    g.setAlphaF(0.0f);
    // The stops are fractions of half the side. At a side of 64 the glow begins near 25 from the
    // centre, peaks at 28.8, just outside the disc's radius of 28, and fades out at 32.
    glow.setColorAt(0.78, g);
    g.setAlphaF(0.55f);
    glow.setColorAt(0.9, g);
    g.setAlphaF(0.0f);
    glow.setColorAt(1.0, g);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
  }
  QPainterPath clip;
  clip.addEllipse(disc);
  // The saved state brings back both the clip and the normal composition mode; without the restore
  // the rim would be cut at the disc's edge and multiplied into the background.
  p.save();
  p.setClipPath(clip);
  p.fillPath(clip, UITokens::SURFACE_SOLID);
  if (_has_icon && !_picture.isNull()) {
    // The whole picture is fitted and centred: 100 by 50 in a disc 56 across is drawn 56 by 28,
    // with the surface colour filling the rest.
    QSizeF s = QSizeF(_picture.size()).scaled(disc.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(disc.center().x() - s.width() / 2, disc.center().y() - s.height() / 2, s.width(), s.height()),
                _picture);
  }
  // The tint multiplies what is drawn.
  p.setCompositionMode(QPainter::CompositionMode_Multiply);
  p.fillPath(clip, _modulate);
  p.restore();
  QColor ring = _ready ? UITokens::GOLD_HOVER : UITokens::GOLD_DIM;
  if (!filled) ring = UITokens::BORDER_SUBTLE;
  p.setPen(QPen(ring, _ready ? rim : rim * 0.6));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(disc);
}

void HeroSkillSlot::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  _armed = true;
  _fired = false;
  _press_pos = event->position().toPoint();
  if (!_timer) {
    _timer = new LongPressTimer(this);
    connect(_timer, &LongPressTimer::timeout, this, [this] { on_long_press(); });
  }
  // Each left press arms the long press, on empty slots too; whether there is something to explain
  // is decided when it fires.
  _timer->start(HeroSkillSlots::LONG_PRESS_SEC);
  setDown(true);
  // Dragging needs the aim from the moment of the press. In tap mode the press must first prove
  // not to be a long one, so the release decides.
  if (!_row->tap_actions()) _row->_on_active_slot_pressed(this);
}

void HeroSkillSlot::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!_armed || !_timer) return;
  QPoint d = event->position().toPoint() - _press_pos;
  // Moving too far rules out the long press only. The press stays armed, so in tap mode a release
  // inside the slot still counts.
  if (std::hypot(d.x(), d.y()) > HeroSkillSlots::LONG_PRESS_MOVE_PX) _timer->stop();
}

void HeroSkillSlot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  setDown(false);
  // The state is taken and cleared before the early return below, so no path leaves the slot armed
  // for a later release.
  const bool was_armed = _armed;
  _armed = false;
  if (_timer) _timer->stop();
  if (_fired) {
    _fired = false;  // the release that ends a fired long press is consumed
    return;
  }
  // Sliding off the slot before letting go cancels a tap. In drag mode the skill was already
  // handed over at the press.
  if (was_armed && _row->tap_actions() && rect().contains(event->position().toPoint())) _row->_on_active_slot_pressed(this);
}

void HeroSkillSlot::on_long_press() {
  if (!_armed) return;
  // Marks the coming release as used up, so explaining a skill does not also start aiming it in
  // tap mode.
  _fired = true;
  _row->_on_long_press(this);
}

// ---------------------------------------------------------------- the row

HeroSkillSlots::HeroSkillSlots(MatchScreenServices services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName("ActiveSkillSlots");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(SLOT_GAP);
  for (int i = 0; i < SLOT_COUNT; ++i) {
    _slots[size_t(i)] = new HeroSkillSlot(i, this);
    row->addWidget(_slots[size_t(i)], 0, Qt::AlignVCenter);
  }
  active_slot_1 = _slots[0];
  active_slot_2 = _slots[1];
  active_slot_3 = _slots[2];
  for (HeroSkillSlot* s : _slots) _refresh_active_slot_visual(s);
}

void HeroSkillSlots::connect_player_state() {
  PlayerState* ps = _services.player.data();
  if (!ps) return;
  // Member functions are connected rather than lambdas because Qt::UniqueConnection can recognise
  // them; calling this again for the same player state adds no second handler.
  connect(ps, &PlayerState::skill_unlocked, this, &HeroSkillSlots::_on_skill_unlocked, Qt::UniqueConnection);
  connect(ps, &PlayerState::skill_used, this, &HeroSkillSlots::_refresh_all_active_slot_visuals, Qt::UniqueConnection);
  connect(ps, &PlayerState::skill_cooldowns_reset, this, &HeroSkillSlots::_refresh_all_active_slot_visuals,
          Qt::UniqueConnection);
}

int HeroSkillSlots::slot_px_for_ring(int ring) {
  return std::clamp(int(std::lround(ring * RING_SHARE)), ACTIVE_SLOT_COMPACT_PX, ACTIVE_SLOT_PX);
}

void HeroSkillSlots::set_slot_px(int px) {
  // The requested size is kept as given; the touch minimum only widens the slots themselves.
  _slot_px = px;
  const bool touch = _hud && _hud->is_touch_ui();
  const int side = touch ? std::max(px, MIN_TOUCH_PX) : px;
  for (HeroSkillSlot* s : _slots) s->setFixedSize(side, side);
}

const QImage& HeroSkillSlots::blank_picture() {
  static const QImage blank = [] {
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
  }();
  // One shared white image that lives until the program ends, so returning a reference is valid.
  return blank;
}

QImage HeroSkillSlots::skill_icon(const Dict& skill) {
  // The skill's own art only: without it the slot shows the effect's letters.
  const std::string key = text::trim(dict_str(skill, "icon_path")) + "|" + skill_id(skill);
  // Looked up again at every re-sync; keep each skill's answer once.
  static std::map<std::string, QImage> cache;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // An empty answer is stored as well, so a skill without art is not searched for again at every
  // sync.
  return cache[key] = AbilityIcons::hero_skill_art(skill);
}

QString HeroSkillSlots::placeholder_text(const Dict& skill) {
  std::string effect = upper_trim(dict_str(skill, "effect"));
  if (effect.empty()) return "SK";
  // An effect of "stun" becomes "STU"; a skill without an effect shows "SK".
  return QString::fromStdString(effect).left(3);
}

// The hud's phase goes first, then the player state's. With neither, the answer is GAME_OVER,
// which the sync treats like any phase other than BUY.
int HeroSkillSlots::phase() const {
  if (_hud) return _hud->current_phase();
  if (PlayerState* ps = _services.player.data()) return phase_value(ps->links().phase());
  return phase_value(MatchPhase::GAME_OVER);
}

bool HeroSkillSlots::can_use(const Dict& skill) const {
  PlayerState* ps = _services.player.data();
  return ps && skill.is_object() && ps->skill_usable(skill_id(skill));
}

bool HeroSkillSlots::tap_actions() const { return _touch && _touch->prefer_tap_actions(); }

void HeroSkillSlots::_assign_skill_to_slot(HeroSkillSlot* slot, const Dict& skill) {
  if (!slot) return;
  slot->skill_data = skill;  // Dict copies are deep
  slot->filled = true;
  slot->setToolTip(slot_tooltip(skill));
  QImage icon = skill_icon(skill);
  // Without art the blank picture goes in flagged as no icon, so the paint code leaves it out and
  // the letters stand on the plain disc.
  slot->set_picture(icon.isNull() ? blank_picture() : icon, !icon.isNull());
  if (!icon.isNull()) {
    slot->free_placeholder();
  } else {
    slot->ensure_placeholder()->setText(placeholder_text(skill));
  }
  // Comes last because the tint is worked out from the skill data and the filled flag set above.
  _refresh_active_slot_visual(slot);
}

void HeroSkillSlots::_sync_active_slots_from_state() {
  // All slots are emptied first, since the placement below looks for slots not yet filled; without
  // a player state the row simply stays empty.
  for (HeroSkillSlot* s : _slots) {
    s->skill_data = Dict::object();
    s->filled = false;
    s->set_picture(blank_picture(), false);
    s->setToolTip(QString());
    s->ensure_placeholder()->clear();
    _refresh_active_slot_visual(s);
  }
  PlayerState* ps = _services.player.data();
  if (!ps) return;
  const std::string phase_name = phase() == phase_value(MatchPhase::BUY) ? "BUY_PHASE" : "COMBAT_PHASE";
  const std::vector<Dict> actives = ps->unlocked_active_skills();
  for (const Dict& skill : actives) {
    // A twin gets no slot of its own; it can only appear as the face of the skill it names.
    if (!twin_of(skill).empty()) continue;
    Dict face = skill;
    // Say skill "a" is usable in BUY_PHASE and its twin in COMBAT_PHASE: the slot shows "a" while
    // buying and the twin otherwise. With no fitting twin the skill keeps its own face; with
    // several, the last one wins.
    if (usable_phase(skill) != phase_name) {
      const std::string id = skill_id(skill);
      for (const Dict& twin : actives) {
        if (!id.empty() && twin_of(twin) == id && usable_phase(twin) == phase_name) face = twin;
      }
    }
    // The tier is read from the skill, not from the face shown, so swapping to a twin does not
    // move it along the row.
    int tier = dict_int(skill, "tier", 0);
    HeroSkillSlot* target = nullptr;
    // Tier 2 goes to the second slot if that is free. A missing tier, one out of range or a taken
    // slot falls back to the first free slot.
    if (tier >= 1 && tier <= SLOT_COUNT && !_slots[size_t(tier - 1)]->filled) target = _slots[size_t(tier - 1)];
    if (!target) {
      for (HeroSkillSlot* s : _slots) {
        if (!s->filled) {
          target = s;
          break;
        }
      }
    }
    if (!target) break;  // more than three are not shown
    _assign_skill_to_slot(target, face);
  }
}

void HeroSkillSlots::_refresh_active_slot_visual(HeroSkillSlot* slot) {
  if (!slot) return;
  if (!slot->filled) {
    slot->set_look(ACTIVE_SLOT_EMPTY_MODULATE, false);
    return;
  }
  // The face's own id is asked about, so a slot showing a twin is tinted by the twin's readiness.
  const bool usable = can_use(slot->skill_data);
  slot->set_look(usable ? ACTIVE_SLOT_READY_MODULATE : ACTIVE_SLOT_COOLDOWN_MODULATE, usable);
}

void HeroSkillSlots::_refresh_all_active_slot_visuals() {
  for (HeroSkillSlot* s : _slots) _refresh_active_slot_visual(s);
}

void HeroSkillSlots::_on_skill_unlocked(const Dict& skill) {
  if (!skill.is_object() || skill.empty()) return;
  // The economy display is refreshed for passive unlocks too, hence before the check for an active
  // skill.
  if (_hud) _hud->refresh_economy();
  if (!is_active_skill(skill)) return;
  // Takes the first free slot; with a full row the unlock changes no slot.
  for (HeroSkillSlot* s : _slots) {
    if (s->filled) continue;
    _assign_skill_to_slot(s, skill);
    return;
  }
}

void HeroSkillSlots::_on_active_slot_pressed(HeroSkillSlot* slot) {
  if (!slot || !slot->filled || !slot->skill_data.is_object() || slot->skill_data.empty()) return;
  // Asked anew at the press instead of trusting the tint, which dates from the last refresh.
  if (!can_use(slot->skill_data)) return;
  if (_aiming) _aiming->start_skill_targeting(slot, slot->skill_data);
}

// The index counts from zero; one outside the row is ignored. It passes the same checks as a mouse
// press but involves no long press.
void HeroSkillSlots::press_slot(int index) {
  if (index < 0 || index >= SLOT_COUNT) return;
  _on_active_slot_pressed(_slots[size_t(index)]);
}

void HeroSkillSlots::_on_long_press(HeroSkillSlot* slot) {
  const QString text = slot->toolTip();
  if (text.trimmed().isEmpty()) return;
  // In drag mode the press has already begun aiming, so that is called off before the explanation
  // appears. An empty slot returned above and leaves the aim alone.
  if (_aiming) _aiming->clear_targeting();
  QPoint anchor = slot->mapToGlobal(slot->rect().center());
  if (_tap_tooltip) _tap_tooltip->show_tap_tooltip(text, anchor);
  else show_tooltip(slot, text);
}
