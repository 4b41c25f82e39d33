// Card widget: state, set-up, snapshots and lifecycle (the marks of the moment are CardFaceMarks).
#include "screens/card/card_ui.h"

#include <QEvent>
#include <QTimer>
#include <atomic>

#include "core/outside_values.h"
#include "core/saturating.h"
#include "model/combat/combat_unit.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_defender_shield.h"
#include "screens/card/card_face_marks.h"
#include "screens/card/card_face_painter.h"
#include "screens/card/card_hover_lift.h"
#include "screens/card/card_pointer_input.h"
#include "screens/card/card_services.h"
#include "screens/card/frame_timer.h"
#include "screens/card/living_art_layer.h"
#include "screens/card/status_badge_bar.h"
#include "screens/theme/tween.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/app/ui_asset_manager.h"
#include "services/app/ui_settings.h"
#include "services/match/event_bus.h"

namespace {

// Starts at 1 and goes up by one per widget made in the process. The number ends up in the card's
// id, so two widgets showing the same card can be told apart; the atomic keeps numbers distinct
// even across threads.
uint64_t next_widget_number() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

// Reads an int out of loosely typed data. Integers are clamped to plus or minus 1000000000, so
// 5000000000 becomes 1000000000 instead of wrapping in the cast; booleans count as 1 or 0; a
// missing key, a string or a null gives the fallback.
int int_or(const Dict& d, const char* key, int fallback) {
  if (!d.is_object() || !d.contains(key)) return fallback;
  const Dict& v = d[key];
  if (v.is_number_integer()) return int(std::clamp<int64_t>(v.get<int64_t>(), -1000000000, 1000000000));
  if (v.is_number()) return static_cast<int>(dict::whole_in(v, -sat::LIMIT, sat::LIMIT).value_or(fallback));
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  return fallback;
}

}  // namespace

const CardMatchHooks& CardUI::hooks() const { return CardMatchHooks::of(this); }

// Made on first use and not deleted, so cards that die late in shutdown still have a live hub
// behind their connection.
CardUISignals* CardUI::signals_hub() {
  static CardUISignals* hub = new CardUISignals();
  return hub;
}

// The base gets no parent because a parent change during QWidget's own constructor would not reach
// CardUI::event. The setParent at the end does reach it and runs _enter_tree, by which time the
// helpers exist and the face has a first layout.
CardUI::CardUI(QWidget* parent)
    : QWidget(nullptr),
      _face(std::make_unique<CardFacePainter>(*this)),
      _layout(std::make_unique<CardFaceLayout>(*this)),
      _marks(std::make_unique<CardFaceMarks>(*this)),
      _shield(std::make_unique<CardDefenderShield>(*this)),
      _input(std::make_unique<CardPointerInput>(*this)),
      _number(next_widget_number()) {
  setMinimumSize(CARD_MIN_W, CARD_MIN_H);
  resize(CARD_MIN_W, CARD_MIN_H);
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
  _layout->lay_out();
  connect(signals_hub(), &CardUISignals::drag_ended, this, [this] { _input->on_any_drag_ended(); });
  // Built before it joins its parent, so the parent change counts as the entry.
  if (parent) setParent(parent);
}

void CardUI::adopt_services_of(const QObject* owner) { CardServices::of(owner).attach_to(this); }

CardUI::~CardUI() {
  // Both may already be gone with another owner; the QPointers are null then, so nothing is
  // deleted twice.
  if (_drag_holder) delete _drag_holder.data();
  if (_hover_lift) delete _hover_lift.data();
  // Has to run in the destructor body, while _input and the id it uses still exist.
  if (_in_tree) _exit_tree();
  I18nManager* i18n = ContentScope::of(this).i18n;
  // The stored source is compared by address and not dereferenced. If the card now finds another
  // manager, the handler stays connected to the old one but does nothing, since its QPointer to
  // the card is null.
  if (_language_conn && i18n && i18n == _language_source) i18n->language_changed.disconnect(_language_conn);
}

void CardUI::setup(const CardPtr& data) { setup(data.get()); }

// Works on a private copy, so later changes to max_health or attacks do not reach the caller's
// CardData. Null makes an empty card. A card set up outside a tree is announced by its first
// _enter_tree; one already inside is announced here, under its new id.
void CardUI::setup(const CardData* data) {
  card_data = data ? std::make_shared<CardData>(*data) : nullptr;
  _runtime_init();
  if (has_tag("inspiration") && card_data) {
    max_attacks = 2;
    card_data->max_attacks = 2;
  }
  _apply_card_data();
  _refresh_double_attack_mark();
  if (_in_tree) _announce_ready();
}

// Rebuilds the live state from card_data and drops what an earlier card or fight left behind. It
// must run before the face is filled, and before a snapshot is laid over it.
void CardUI::_runtime_init() {
  tags.clear();
  statuses = Dict::object();
  poison_stacks.clear();
  stack_count = 1;
  attacks_left = 0;
  // The empty id also keeps _announce_ready and _exit_tree from sending events for a card that
  // shows nothing.
  if (!card_data) {
    id.clear();
    health = 0;
    attack = 0;
    max_attacks = 1;
    return;
  }
  CardData& c = *card_data;
  if (c.max_health < c.base_health) c.max_health = c.base_health;
  // Card "wolf" in the seventh widget made gets "card_wolf_7". The number stays with the widget,
  // so setting up another card changes the middle part alone.
  id = "card_" + c.id + "_" + std::to_string(_number);
  health = c.base_health;
  attack = c.base_attack;
  poison_stacks = c.poison_stacks;
  for (const auto& raw : c.tags) {
    std::string t = CardData::normalize_tag(raw);
    // Tags are compared after normalising, so two spellings that normalise alike give one entry.
    // Each kept tag is mirrored as a true status.
    if (t.empty() || has_tag(t)) continue;
    tags.push_back(t);
    statuses[t] = true;
  }
  // Innate keywords may be known to the card without being listed in its tags; they are entered in
  // both places so has_tag and the statuses agree.
  for (const auto& key : CardData::INNATE_STATUS_KEYS) {
    if (!c.has_keyword_status(key)) continue;
    statuses[key] = true;
    if (std::find(tags.begin(), tags.end(), key) == tags.end()) tags.push_back(key);
  }
  max_attacks = std::max(1, c.max_attacks);
  if (has_tag("inspiration")) {
    max_attacks = 2;
    c.max_attacks = 2;
  }
  if (has_tag(CombatUnit::CARAPACE_TAG)) statuses[CombatUnit::CARAPACE_UP] = true;
}

// Lays a unit's state from the match over the widget. Numbers and statuses missing from the
// snapshot keep their present values, but missing tags or poison stacks are taken as none.
// Anything but a non-empty object is ignored.
void CardUI::apply_combat_snapshot(const Dict& snapshot) {
  if (!snapshot.is_object() || snapshot.empty()) return;
  std::string snap_card = snapshot.contains("card_id") && snapshot["card_id"].is_string()
                              ? snapshot["card_id"].get<std::string>()
                              : "";
  // The swap to another card comes first, because setup resets the live values that the lines
  // below fill in. Without a card table, or when the card is not found, the present definition
  // stays.
  if (!snap_card.empty() && (!card_data || card_data->id != snap_card) && ContentScope::of(this).cards) {
    if (CardPtr fresh = ContentScope::of(this).cards->get_card(snap_card)) setup(fresh);
  }
  attack = int_or(snapshot, "attack", attack);
  health = int_or(snapshot, "health", health);
  max_attacks = int_or(snapshot, "max_attacks", max_attacks);
  attacks_left = int_or(snapshot, "attacks_left", attacks_left);
  stack_count = int_or(snapshot, "stack_count", stack_count);
  tags.clear();
  if (snapshot.contains("tags") && snapshot["tags"].is_array()) {
    for (const Dict& t : snapshot["tags"]) tags.push_back(t.is_string() ? t.get<std::string>() : t.dump());
  }
  if (snapshot.contains("statuses") && snapshot["statuses"].is_object()) statuses = snapshot["statuses"];
  poison_stacks.clear();
  if (snapshot.contains("poison_stacks") && snapshot["poison_stacks"].is_array()) {
    for (const Dict& s : snapshot["poison_stacks"]) {
      if (s.is_object()) poison_stacks.push_back(s);
    }
  }
  // The definition copy follows the snapshot too, so readers of card_data see the same limits and
  // poison as readers of the widget.
  if (card_data) {
    card_data->max_health = int_or(snapshot, "max_health", card_data->max_health);
    card_data->base_attack = int_or(snapshot, "base_attack", card_data->base_attack);
    card_data->base_health = int_or(snapshot, "base_health", card_data->base_health);
    card_data->max_attacks = max_attacks;
    card_data->poison_stacks = poison_stacks;
  }
  sync_combat_labels();
  _refresh_double_attack_mark();
  _refresh_status_visual();
  // In combat a living unit with no attacks left is greyed: attacks_left 0 with health 3 is
  // exhausted, with health 0 it is not. A dying card keeps the look it has.
  if (!_dying) set_exhausted(hooks().combat_active() && attacks_left <= 0 && health > 0);
}

// Uses the keys apply_combat_snapshot reads but leaves out card_id and the base and maximum stats,
// so applying it elsewhere carries over the live state without changing which card is shown.
Dict CardUI::live_snapshot() const {
  Dict d = Dict::object();
  d["attack"] = attack;
  d["health"] = health;
  d["max_attacks"] = max_attacks;
  d["attacks_left"] = attacks_left;
  d["stack_count"] = stack_count;
  d["tags"] = tags;
  d["statuses"] = statuses;
  d["poison_stacks"] = poison_stacks;
  return d;
}

void CardUI::sync_combat_labels() {
  // During a hold the new numbers are already in attack and health; just the shown texts lag, and
  // the end of the last hold calls this again.
  if (_holds > 0) return;
  _shown_attack = card_data ? QString::number(attack) : QString();
  _shown_health = card_data ? QString::number(health) : QString();
  _refresh_stack_visual();
  _layout->lay_out();
  update();
}

// Holds overlap by counting. Two begun together for 0.5 and 0.8 seconds make _holds 2; at 0.5 it
// drops to 1 and the old numbers stay, at 0.8 it reaches 0 and the labels catch up. A zero or
// negative time, or a card outside a tree, starts no hold.
void CardUI::hold_stat_labels(double seconds) {
  if (seconds <= 0 || !_in_tree) return;
  ++_holds;
  auto* timer = new FrameTimer(seconds, this);
  connect(timer, &FrameTimer::timeout, this, [this, timer] {
    // Deleted later because this runs inside the timer's own signal.
    timer->deleteLater();
    _holds = std::max(0, _holds - 1);
    if (_holds == 0) sync_combat_labels();
  });
  timer->start();
}

void CardUI::reset_combat_visuals() {
  if (_dying) return;
  set_target_highlight(false);
  set_ready_frame(false);
  set_exhausted(false);
  _refresh_double_attack_mark();
}

// Closes the card to input before its death plays: the drag flag, pending inspection and lifted
// copy go, and clicks pass through to what lies below. Later resets and kicks check _dying and
// leave the card alone.
void CardUI::mark_dying() {
  _dying = true;
  is_dragging = false;
  _input->cancel_inspection_preview();
  if (_hover_lift) _hover_lift->deleteLater();
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Lifts a card out of its board slot onto the flight host, or its window, at the same place on
// screen. Cards in a strike flight, and cards not sitting in a zone's slot, stay where they are.
void CardUI::detach_from_slot() {
  QWidget* slot = parentWidget();
  if (!slot || _strike_flight) return;
  // A slot is a panel whose zone is its parent or grandparent.
  QWidget* p1 = slot->parentWidget();
  QWidget* p2 = p1 ? p1->parentWidget() : nullptr;
  // A card directly inside a zone is not in a slot. The casts accept a null p1 or p2 and then give
  // null.
  bool in_slot = !dynamic_cast<CardZone*>(slot) && (dynamic_cast<CardZone*>(p1) || dynamic_cast<CardZone*>(p2));
  if (!in_slot) return;
  QWidget* host = hooks().flight_host();
  if (!host) host = window() != this ? window() : nullptr;
  if (!host || host == slot) return;
  // Position and size are taken before the parent changes, since the card's coordinates mean
  // something else under the new one.
  QPoint global = mapToGlobal(QPoint(0, 0));
  QSize size = this->size();
  setParent(host);
  setMinimumSize(size);
  resize(size);
  move(host->mapFromGlobal(global));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Qt hides a widget when its parent changes, so it must be shown again.
  show();
}

bool CardUI::_on_player_board() const {
  CardZone* z = enclosing_zone();
  return z && z->zone_type() == CardZone::PLAYER_BOARD;
}

void CardUI::split_card() {
  // Needs a squad of at least two, the buy phase, and a free slot on the player's own board.
  // stack_count is left untouched here; the request just names the slot.
  if (stack_count <= 1 || hooks().phase() != phase_value(MatchPhase::BUY)) return;
  CardZone* z = enclosing_zone();
  if (!z || z->zone_type() != CardZone::PLAYER_BOARD || !z->has_empty_slot()) return;
  // Only the seat (on the match model or on the server) splits a squad.
  if (hooks().intents()) hooks().send_buy_intent("split", Dict{{"slot", z->slot_index_of(this)}});
}

void CardUI::set_exhausted(bool is_exhausted) { _marks->set_exhausted(is_exhausted); }

void CardUI::set_selected(bool is_selected) { _marks->set_selected(is_selected); }

void CardUI::set_ready_frame(bool enabled, bool own) { _marks->set_ready_frame(enabled, own); }

void CardUI::set_target_highlight(bool enabled, TargetKind kind) { _marks->set_target_highlight(enabled, kind); }

bool CardUI::ready_frame_visible() const { return _marks->ready_on(); }
QColor CardUI::ready_frame_color() const { return _marks->ready_color(); }
bool CardUI::highlight_visible() const { return _marks->highlight_on(); }
QColor CardUI::highlight_color() const { return _marks->highlight_color(); }
double CardUI::highlight_alpha() const { return _marks->highlight_alpha(); }
CardTint CardUI::tint() const { return _marks->tint(); }

// The asked name is normalised but the stored tags are compared as they are, so code filling tags
// should store the normalised form.
bool CardUI::has_tag(const std::string& tag) const {
  std::string key = CardData::normalize_tag(tag);
  if (key.empty()) return false;
  return std::find(tags.begin(), tags.end(), key) != tags.end();
}

// Looks in the tags, then for a status that is boolean true, then in the card's own keywords if
// the name is innate. A status holding a number or an object does not count as true here.
bool CardUI::has_status(const std::string& name) const {
  std::string key = CardData::normalize_tag(name);
  if (key.empty()) return false;
  if (has_tag(key)) return true;
  if (statuses.is_object() && statuses.contains(key)) {
    const Dict& v = statuses[key];
    if (v.is_boolean() && v.get<bool>()) return true;
  }
  if (CardData::is_innate_status(key) && card_data) return card_data->has_keyword_status(key);
  return false;
}

void CardUI::_refresh_double_attack_mark() { update(); }

// Fades the second attack mark once at most one attack remains of a larger allowance. With
// max_attacks 2, two left gives 1.0 and one left gives 0.3; with 3, two left is still 1.0. Outside
// combat it stays at 1.0.
double CardUI::second_mark_alpha() const {
  bool spent = hooks().combat_active() && attacks_left >= 0 && attacks_left < max_attacks && attacks_left <= 1;
  return spent ? SPENT_MARK_ALPHA : 1.0;
}

void CardUI::_refresh_tag_visuals() { _marks->refresh_resting_tint(); }

// Pointer input (CardPointerInput).

void CardUI::mousePressEvent(QMouseEvent* event) { _input->press(event); }
void CardUI::mouseMoveEvent(QMouseEvent* event) { _input->move(event); }
void CardUI::mouseReleaseEvent(QMouseEvent* event) { _input->release(event); }

void CardUI::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  _input->enter();
}

void CardUI::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  _input->leave();
}

void CardUI::clear_stale_hover() { _input->clear_stale_hover(); }
void CardUI::end_hover() { _input->end_hover(); }

QWidget* CardUI::hover_lift() const { return _hover_lift; }

// Sets the angle instead of adding to it, so a second hit restarts the tilt. Refused while the
// card dies or flies.
void CardUI::kick(double degrees) {
  if (_dying || _strike_flight) return;
  _rotation = degrees;
  update();
}

// Lifecycle.

bool CardUI::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::ParentChange:
      // A move to another parent is an exit and an entry.
      if (_in_tree) _exit_tree();
      if (parentWidget()) {
        _enter_tree();
        QPointer<CardUI> self(this);
        // Deferred to the event loop, so the marks and zone chrome are worked out after the code
        // that moved the card has finished placing it.
        QTimer::singleShot(0, this, [self] {
          if (!self) return;
          self->_refresh_outer_marks();
          self->_refresh_zone_chrome();
          if (self->has_tag("invisible") && self->hooks().phase() != phase_value(MatchPhase::COMBAT)) {
            self->_refresh_tag_visuals();
          }
          self->update();
        });
      }
      break;
    case QEvent::Show:
      // A card shown as its own window gets no parent change, so its first show counts as the
      // entry.
      if (!parentWidget() && !_in_tree) _enter_tree();
      // The shield is drawn by a separate widget beyond the card's edge and has to be placed again
      // whenever the card shows, hides, moves or resizes.
      _shield->place();
      break;
    case QEvent::Hide:
      // Hidden with its screen (a screen switch hides it before it is let
      // go): the copies drawn on the window for it go now, not with the card.
      _input->drop_window_copies();
      _shield->place();
      break;
    case QEvent::Move:
    case QEvent::Resize:
      _shield->place();
      break;
    default:
      break;
  }
  return QWidget::event(e);
}

// Runs on every entry. The clock and display options belong to the tree and are taken afresh; the
// block under _entered_once makes timers and connections that last as long as the widget, and
// repeating it would double the handlers.
void CardUI::_enter_tree() {
  _in_tree = true;
  // The tilt eases on the clock of the tree the card joined.
  if (FrameClock* clock = FrameClock::of(this); clock != _frame_source) {
    disconnect(_frame_conn);
    _frame_source = clock;
    _frame_conn = clock ? connect(clock, &FrameClock::ticked, this, [this](double delta) { _input->tick(delta); })
                        : QMetaObject::Connection();
  }
  _ui_settings = ContentScope::of(this).ui_settings;
  // Paired with the unsubscribe in _exit_tree, which must come before the card joins another tree.
  if (_ui_settings)
    _ui_settings->subscribe(this, [this] {
      _sync_ability_bar();
      _sync_face_layout(true);
      update();
    });
  if (!_entered_once) {
    _entered_once = true;
    // Read just once, so preview_mode has to be set before the card first gets a parent; a preview
    // then has no hold or hover timers.
    if (!preview_mode) {
      _long_press_timer = new FrameTimer(LONG_PRESS_SEC, this);
      connect(_long_press_timer, &FrameTimer::timeout, this, [this] { _input->on_long_press(); });
      _hover_timer = new FrameTimer(HOVER_TOOLTIP_SEC, this);
      connect(_hover_timer, &FrameTimer::timeout, this, [this] { _input->on_hover_timeout(); });
    }
    if (const I18nManager* i18n = ContentScope::of(this).i18n) {
      // The model's signal has no owner; the widget checks it still exists.
      QPointer<CardUI> self(this);
      _language_source = i18n;
      _language_conn = const_cast<I18nManager*>(i18n)->language_changed.connect([self](const std::string&) {
        if (!self || !self->card_data) return;
        self->_name = QString::fromStdString(self->card_data->get_display_name(ContentScope::of(self).i18n));
        self->_layout->fit_name();
        self->update();
      });
    }
    if (ArtManager* art = ArtManager::of(this)) {
      // A stored or loaded atlas: cards showing that item apply it again.
      connect(art, &ArtManager::card_atlas_arrived, this, [this](const QString& path) {
        if (_living && _living->remembered().frames && _living->remembered().frames->path == path) _apply_living_art();
      });
      connect(art, &ArtManager::art_generated, this, [this](const QString& card_id, ArtTexture t) {
        // The signal covers all cards; art for other ids is ignored.
        if (!card_data || card_id.toStdString() != card_data->id) return;
        _art = t;
        _refresh_stack_visual();
        update();
      });
    }
    if (UIAssetManager* assets = UIAssetManager::of(this)) {
      connect(assets, &UIAssetManager::assets_updated, this, [this] {
        _face->invalidate();
        update();
      });
    }
    _sync_face_layout();
    if (card_data) _apply_card_data();
    // Announces a card that was set up before it was placed. One without data has an empty id and
    // is announced by setup later.
    _announce_ready();
  }
}

// Undoes what _enter_tree took from the tree, but leaves the lasting timers and connections in
// place for the next entry.
void CardUI::_exit_tree() {
  _in_tree = false;
  if (_ui_settings) _ui_settings->unsubscribe(this);
  _ui_settings = nullptr;
  _input->stop_hover_tooltip();
  if (preview_mode || id.empty()) return;
  // The popup is closed if it shows this very card and is not sticky; one opened for another card
  // stays.
  if (hooks().popup_visible() && !hooks().popup_sticky() && hooks().popup_card_id() == id) hooks().hide_popup();
  if (EventBus* bus = CardServices::bus_of(this)) Q_EMIT bus->card_ui_removed(id);
}

void CardUI::_announce_ready() {
  if (preview_mode || id.empty()) return;
  if (EventBus* bus = CardServices::bus_of(this)) Q_EMIT bus->card_ui_ready(id, this);
}

void CardUI::_announce_clicked() {
  if (EventBus* bus = CardServices::bus_of(this)) Q_EMIT bus->card_clicked(this);
}

// Stops after three parents, so a card nested deeper counts as having no zone for its face, though
// enclosing_zone may still find one.
CardZone* CardUI::_zone_ancestor() const {
  QWidget* w = parentWidget();
  for (int i = 0; i < 3 && w; ++i, w = w->parentWidget()) {
    if (auto* z = dynamic_cast<CardZone*>(w)) return z;
  }
  return nullptr;
}

CardZone* CardUI::enclosing_zone() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* z = dynamic_cast<CardZone*>(w)) return z;
  }
  return nullptr;
}
