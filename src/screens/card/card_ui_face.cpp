// Card widget: the face's refreshes and the marks beside it (CardFaceLayout lays the face out, CardFacePainter paints it).
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <QPainterPath>
#include <QResizeEvent>
#include <QtMath>
#include <cmath>
#include <optional>

#include "core/paths.h"
#include "model/combat/combat_unit.h"
#include "model/data/elemental_fusion.h"
#include "model/data/faction_database.h"
#include "screens/card/ability_icon_bar.h"
#include "screens/card/ability_icons.h"
#include "screens/card/card_cosmetics.h"
#include "screens/card/card_defender_shield.h"
#include "screens/card/card_face_marks.h"
#include "screens/card/card_face_painter.h"
#include "screens/card/card_face_style.h"
#include "screens/card/card_pointer_input.h"
#include "screens/card/card_glyphs.h"
#include "screens/card/card_status_aura.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/card/card_zone.h"
#include "screens/card/elemental_sigils.h"
#include "screens/card/living_art_layer.h"
#include "screens/card/outlined_text.h"
#include "screens/card/status_badge_bar.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"
#include "services/app/ui_asset_manager.h"
#include "services/app/ui_settings.h"

using namespace CardFaceStyle;

// Feeds the card's painted face and keeps its child widgets in step with the card's state.
// _apply_card_data copies data and live stats into cached texts, fetches the art, then runs the
// refreshes for stack, statuses, tags, faction, sigils and zone. Most child widgets are made on
// first need and then kept, hidden or emptied when they have nothing to show. The refreshes end in
// update(), so drawing happens later in paintEvent, which hands the prepared state to _face.
// Layout comes after content: a full refresh or a clear ends with a forced layout sync, a resize
// with a plain one.
const CardUI::TierRim CardUI::TIER_RIMS[7] = {
    {rgba(1.0, 0.92, 0.78, 0.36), rgba(1.0, 0.92, 0.78, 0.12), 0},
    {rgba(0.871, 0.706, 0.51, 0.6), rgba(0.471, 0.322, 0.196, 0.45), 0},
    {rgba(0.886, 0.91, 0.941, 0.7), rgba(0.471, 0.51, 0.588, 0.4), 0},
    {rgba(0.965, 0.824, 0.471, 0.85), rgba(0.667, 0.471, 0.157, 0.55), 0},
    {rgba(1.0, 0.627, 0.431, 0.85), rgba(0.667, 0.196, 0.157, 0.6), 0},
    {rgba(0.808, 0.627, 1.0, 0.9), rgba(0.392, 0.196, 0.667, 0.6), 0},
    {rgba(1.0, 0.91, 0.627, 1.0), rgba(1.0, 0.588, 0.235, 0.85), 1},
};

// Tiers 1 to 6 index the table at tier - 1, so 4 gives "IV"; anything else falls back to digits,
// so 0 gives "0" and 7 gives "7".
QString CardUI::tier_numeral(int tier) {
  static const char* NUMERALS[] = {"I", "II", "III", "IV", "V", "VI"};
  if (tier >= 1 && tier <= 6) return NUMERALS[tier - 1];
  return QString::number(tier);
}

// The squad badge: the one face element that takes presses (splitting).
class CardStackBadge : public QWidget {
 public:
  explicit CardStackBadge(CardUI* card) : QWidget(card), _card(card) {
    setObjectName("StackBadge");
    setToolTip(card_t(this, "ui.shop.split_hint", "Tap to split one creature off"));
    // Starts hidden; _refresh_stack_visual alone shows it, once the stack reaches two.
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel outline inside the widget, where it would otherwise
    // be cut at the edges.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(rgba(0.965, 0.863, 0.612, 0.55), 1));
    p.setBrush(rgba(0.03, 0.025, 0.03, 0.78));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    QFont f = CardFaceStyle::font("cost", _card->metrics().chip_font);
    QFontMetricsF fm(f);
    QString text = QString("×%1").arg(_card->stack_count);
    // Centres the text by its ascent and descent: with height 20, ascent 12 and descent 4 the
    // baseline is 14, so the glyphs span 2 to 18.
    QPointF base((width() - fm.horizontalAdvance(text)) / 2, (height() + fm.ascent() - fm.descent()) / 2);
    draw_outlined_text(p, base, f, text, UITokens::GOLD_HOVER, 3, 0.55, false);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // An ignored press goes on to the parent card, so where no split is possible the badge behaves
    // like the rest of the face.
    if (e->button() != Qt::LeftButton || !_card->_input->split_possible_here()) {
      e->ignore();
      return;
    }
    e->accept();
    _card->_input->stack_badge_pressed();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && _card->_input->split_possible_here()) e->accept(); else e->ignore();
  }

 private:
  CardUI* _card;
};

// Layout.

void CardUI::resizeEvent(QResizeEvent* event) {
  // Living art and layout take the new size first; the outer marks are refreshed after them.
  QWidget::resizeEvent(event);
  _fit_living_art();
  _sync_face_layout();
  _refresh_outer_marks();
}

// The card's living art: the item it was told to show, else its card's item
// (none on the enemy's board, none while effects are simplified).
void CardUI::_apply_living_art() {
  CardCosmetics* cosmetics = CardCosmetics::of(this);
  LivingArtItem item;
  if (cosmetics && card_data) {
    // The override is taken before the zone is looked at, so it applies on the enemy's board too;
    // a card outside any zone also gets its own item.
    if (!living_item_override.empty()) {
      item = cosmetics->item(QString::fromStdString(living_item_override));
    } else {
      const CardZone* zone = enclosing_zone();
      if (!zone || zone->zone_type() != CardZone::ENEMY_BOARD)
        item = cosmetics->animation_for_card(QString::fromStdString(card_data->id));
    }
  }
  // An existing layer is handed the empty item and hidden, not deleted, so a later item can use it
  // again.
  if (item.empty()) {
    if (_living) {
      if (cosmetics) cosmetics->apply(_living, item);
      _living->hide();
    }
    return;
  }
  if (!_living) {
    _living = new LivingArtLayer(this);
    _living->set_painted_by_owner(true);
  }
  _living->set_frame_clock(FrameClock::of(this));
  _living->setGeometry(art_rect().toAlignedRect());
  // Until the card's art is there, the layer is sized by the standard art dimensions, and a
  // placeholder is passed as a null image so that it is not animated as if it were the art.
  _living->set_art(_art ? _art->size() : QSize(ArtManager::ART_WIDTH, ArtManager::ART_HEIGHT), true);
  _living->set_art_image(_art && !_art->placeholder ? _art->image : QImage());
  _living->show();
  // No null check is needed: an item gets this far only if cosmetics supplied it.
  cosmetics->apply(_living, item);
}

void CardUI::_fit_living_art() {
  // A hidden layer may keep an outdated geometry, since _apply_living_art sets it again before
  // showing the layer.
  if (!_living || _living->isHidden()) return;
  _living->setGeometry(art_rect().toAlignedRect());
  CardCosmetics::fit(_living);
}

void CardUI::_sync_face_layout(bool force) { _layout->sync(force); }

QRectF CardUI::art_rect() const {
  // The art gives up its top and left to the stack's edges, one offset for two cards and two for
  // three or more. With an offset of 4, a side ratio of 0.5 and a 100 by 140 card, a stack of
  // three gives x 4, y 8, width 96, height 132: the right and bottom edges stay on the card's own.
  double inset = stack_count >= 3 ? 2 * STACK_EDGE_OFFSET : stack_count == 2 ? STACK_EDGE_OFFSET : 0;
  return QRectF(inset * STACK_SIDE_RATIO, inset, width() - inset * STACK_SIDE_RATIO, height() - inset);
}

void CardUI::_sync_ability_bar() {
  UISettings* settings = ContentScope::of(this).ui_settings;
  // Without settings the built-in default decides; a lite preview has no chips either way.
  const bool wanted = (settings ? settings->card_face_ability_chips() : UISettings::DEFAULT_FACE) && !preview_lite;
  if (!wanted) {
    delete _ability_bar;
    _ability_bar = nullptr;
    return;
  }
  if (!_ability_bar) {
    _ability_bar = new AbilityIconBar(this);
    _ability_bar->set_vertical_layout(true);
    // Badges stay above the chips.
    if (_stack_badge) _stack_badge->raise();
    if (_status_bar) _status_bar->raise();
  }
  _layout->sync_ability_glyph_size();
  _layout->place_ability_bar();
  // Runs on each sync, also for a bar that already exists, so changed abilities replace the old
  // ones and no card means an empty bar.
  _ability_bar->setup(card_data ? card_data->abilities : std::vector<AbilityData>{});
}

// Refreshes.

void CardUI::_apply_card_data() {
  if (!card_data) {
    _clear_display();
    return;
  }
  _name = QString::fromStdString(card_data->get_display_name(ContentScope::of(this).i18n));
  _cost_text = QString::number(card_data->cost);
  _tier_text = tier_plate_visible() ? tier_numeral(card_data->tier) : "";
  // These are the card's live values, not the printed ones in card_data, so changes to the stats
  // show on the face.
  _shown_attack = QString::number(attack);
  _shown_health = QString::number(health);
  ArtManager* art = ArtManager::of(this);
  // A preview only peeks at the art, while a real card asks for it with its name and faction. This
  // must come before _apply_living_art, which reads _art for its size and image.
  if (!art) _art.reset();
  else if (preview_mode) _art = art->peek_card_art(card_data->id);
  else _art = art->get_card_art(card_data->id, card_data->card_name, card_data->faction);
  _refresh_stack_visual();
  _apply_living_art();
  _refresh_status_visual();
  _sync_ability_bar();
  _refresh_tag_visuals();
  _refresh_faction_visual();
  _refresh_elemental_sigils();
  _refresh_zone_chrome();
  // Forced and last, so the layout is worked out from the texts, badges and sigils set above.
  _sync_face_layout(true);
}

void CardUI::_clear_display() {
  _name.clear();
  _layout->clear_name();
  _cost_text.clear();
  _tier_text.clear();
  _shown_attack.clear();
  _shown_health.clear();
  _art.reset();
  _refresh_faction_visual();
  if (_sigils) {
    // deleteLater frees the row only once control is back in the event loop, so it is hidden now
    // and the pointer cleared to keep later refreshes off it.
    _sigils->hide();
    _sigils->deleteLater();
    _sigils = nullptr;
  }
  if (_stack_badge) _stack_badge->hide();
  if (_status_bar) _status_bar->hide();
  if (_ability_bar) _ability_bar->setup(std::vector<AbilityData>{});
  _sync_face_layout(true);
}

bool CardUI::tier_plate_visible() const { return card_data && card_data->tier > 0 && !card_data->not_sold_in_tavern; }

QColor CardUI::_faction_color() const {
  // A fully transparent colour stands for "no faction colour" and is the answer for no card, a
  // neutral or unresolved faction, and a colour entry that is absent, not a string or not
  // parseable.
  if (!card_data) return QColor(0, 0, 0, 0);
  std::string fid = FactionDatabase::resolve_in(ContentScope::of(this).factions, card_data->faction);
  if (fid.empty() || fid == FactionDatabase::NEUTRAL_ID) return QColor(0, 0, 0, 0);
  if (const FactionDatabase* db = ContentScope::of(this).factions) {
    Dict f = db->get_faction(fid);
    if (f.is_object() && f.contains("color") && f["color"].is_string()) {
      QColor c(QString::fromStdString(f["color"].get<std::string>()));
      if (c.isValid()) return c;
    }
  }
  return QColor(0, 0, 0, 0);
}

void CardUI::_refresh_faction_visual() { update(); }

void CardUI::_refresh_stack_visual() {
  bool squad = stack_count >= 2;
  // Made for the first squad and then kept: a stack that falls from 2 to 1 hides the badge below.
  if (squad && !preview_lite && !_stack_badge) _stack_badge = new CardStackBadge(this);
  if (_stack_badge) {
    _stack_badge->setVisible(squad && !preview_lite);
    _stack_badge->setGeometry(_layout->stack().toAlignedRect());
    _stack_badge->update();
  }
  _refresh_zone_chrome();
  _refresh_status_visual();
  update();
}

void CardUI::_refresh_zone_chrome() {
  // Without a zone above it the card keeps the last type it had. The drag copy relies on this:
  // _start_drag sets its type by hand, and the refreshes must not lose it.
  if (CardZone* z = _zone_ancestor()) _chrome_zone_type = z->zone_type();
  update();
}

bool CardUI::cost_badge_visible() const {
  if (!card_data || hide_price) return false;
  if (_chrome_zone_type == CardZone::PLAYER_BOARD || _chrome_zone_type == CardZone::ENEMY_BOARD) return false;
  // Only squads are affected: with a negative zone type a stack of 3 hides its price, while a
  // single card still shows one.
  if (stack_count >= 2 && _chrome_zone_type < 0) return false;
  return true;
}

bool CardUI::stack_badge_visible() const { return _stack_badge && !_stack_badge->isHidden(); }

void CardUI::_refresh_status_visual() {
  const bool poisoned = !preview_lite && has_tag("poisoned");
  const bool drowned = !preview_lite && has_tag("drowned");
  // Once the aura exists it is updated on each refresh, even with both tags gone; otherwise it
  // would never be told to stop.
  if (poisoned || drowned || _aura) {
    if (!_aura) _aura = new CardStatusAura(this);
    const DisplaySettings* display = DisplaySettings::of(this);
    _aura->set_state(poisoned, drowned, display && display->is_vfx_simplified());
  }
  if (preview_lite) {
    if (_status_bar) _status_bar->hide();
  } else {
    if (!_status_bar) {
      _status_bar = new StatusBadgeBar(this);
      _status_bar->set_icon_size(_layout->metrics().status_badge, _layout->metrics().status_gap);
      _status_bar->setGeometry(status_column_rect().toAlignedRect());
    }
    _status_bar->refresh(tags, statuses, card_data ? card_data->tags : std::vector<std::string>{}, poison_stacks,
                         card_data ? card_data->blood_cost : 0);
    _layout->sync_status_column();
  }
  _refresh_outer_marks();
  update();
}

void CardUI::_refresh_elemental_sigils() {
  if (_sigils) {
    _sigils->hide();
    _sigils->deleteLater();
    _sigils = nullptr;
  }
  // Runs after the old row is gone, so a card that has lost its elements ends up with no sigils.
  if (!card_data || ElementalFusion::elements_of(card_data->id).empty()) return;
  _sigils = ElementalSigils::make_row(card_data->id, false, this);
  _sigils->show();
  // Badges stay above the sigils.
  if (_stack_badge) _stack_badge->raise();
  if (_status_bar) _status_bar->raise();
}

std::vector<std::string> CardUI::keyword_marks() const {
  // The marks follow the fixed order of the list below, not that of the card's tags.
  std::vector<std::string> marks;
  if (!card_data || _dying) return marks;
  for (const char* k : {"poison", "vampirism", "inspiration"}) {
    if (has_tag(k)) marks.push_back(k);
  }
  return marks;
}

std::vector<std::string> CardUI::outer_mark_stems() const {
  std::vector<std::string> stems;
  if (!card_data || preview_lite || _dying) return stems;
  for (const auto& a : card_data->abilities) {
    std::string label = a.get_trigger_label();
    if (std::find(OUTER_MARK_TRIGGERS.begin(), OUTER_MARK_TRIGGERS.end(), label) == OUTER_MARK_TRIGGERS.end()) continue;
    std::string stem = AbilityIcons::trigger_stem(label);
    // Two abilities with the same trigger share one mark; the marks keep the order in which the
    // abilities first need them.
    if (std::find(stems.begin(), stems.end(), stem) == stems.end()) stems.push_back(stem);
  }
  return stems;
}

bool CardUI::has_outer_marks() const { return _shield->shown() || !_outer_stems.empty(); }

bool CardUI::defender_shield_visible() const { return _shield->shown(); }
QWidget* CardUI::defender_shield_mark() const { return _shield->mark(); }
int CardUI::board_side() const { return _shield->board_side(); }

void CardUI::_refresh_outer_marks() {
  bool shown = card_data && !preview_lite && !_dying;
  _shield->refresh(shown && has_status("defender"));
  // Cached for has_outer_marks, which reads this list; call this method after abilities, statuses
  // or _dying change, or the marks go stale.
  _outer_stems = outer_mark_stems();
  update();
}

void CardUI::pulse_health(const QColor& colour) { _marks->pulse_health(colour); }

void CardUI::play_carapace_break() { _marks->play_carapace_break(); }

// Painting.

void CardUI::paintEvent(QPaintEvent*) {
  // Ancestors moving repaint the card but send it no move event.
  if (_shield->shown()) _shield->queue_place();
  // The source of a drag has alpha 0: it stays a visible widget but paints nothing.
  if (_paint_alpha <= 0.0) return;
  _ensure_layout();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The two alphas multiply: 0.9 with a tint of 0.5 draws at 0.45, and a tint above 1 counts as 1.
  p.setOpacity(_paint_alpha * std::clamp(_marks->tint().a, 0.0, 1.0));
  // Turns the face about its centre instead of its top left corner. Only this painter is turned;
  // child widgets paint themselves and stay upright.
  if (_rotation != 0.0) {
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(_rotation);
    p.translate(-width() / 2.0, -height() / 2.0);
  }
  _face->paint(p);
}
