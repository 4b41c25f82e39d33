/*
 * Keeps the match figures on a hero portrait current: hit points on the ring, level and heart
 * charges on pills, and a faction emblem. The player's side listens to PlayerState signals
 * connected in _enter_tree, while the opponent's side is fed through _on_hero_health_changed. Both
 * end in show_hp, which sets the ring at once or tweens it with a floating number and perhaps an
 * effect. Heart charges are polled on the frame clock instead. Signals report only later changes,
 * so sync_from_match reads the present values on entering the tree and again after setup.
 */
#include "screens/table/hero_hud.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "core/saturating.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_match_hooks.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/table/floating_text.h"
#include "screens/table/portrait_ring.h"
#include "screens/table/rail_style.h"
#include "screens/table/table_fx_links.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/app/ui_asset_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"

namespace {

// A small rounded pill behind a label.
class Pill : public QWidget {
 public:
  Pill(QWidget* parent, const char* name, QColor fill, QColor border) : QWidget(parent), _fill(fill), _border(border) {
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(7, 1, 7, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(_fill);
    p.setPen(QPen(_border, 1));
    // The half-pixel inset puts the centre of the one-pixel outline inside the widget, so its
    // outer half is not cut off.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Low pills get fully round ends: at a height of 16 the rectangle is 15 high and the radius
    // 7.5, while tall ones stop at 10.
    double radius = std::min(10.0, r.height() / 2);
    p.drawRoundedRect(r, radius, radius);
  }

 private:
  QColor _fill, _border;
};

QColor with_alpha(QColor c, double a) {
  c.setAlphaF(float(a));
  return c;
}

}  // namespace

HeroHUD::HeroHUD(MatchScreenServices services, QWidget* parent) : HeroUI(std::move(services), parent) {}

HeroHUD::~HeroHUD() {
  // The slot id belongs to one manager only. The stored raw pointer is followed only if the scope
  // still hands out that same manager.
  if (_language_texts && ContentScope::of(this).i18n == _language_texts)
    _language_texts->language_changed.disconnect(_language_slot);
}

bool HeroHUD::in_screen() const { return isVisible(); }

void HeroHUD::_enter_tree() {
  HeroUI::_enter_tree();
  make_pills();
  // Lambda connections cannot be made unique by Qt, so the flag keeps a second entry into the tree
  // from connecting again and doubling each float.
  if (is_player_side && !_player_listeners) {
    _player_listeners = true;
    if (PlayerState* ps = _services.player.data()) {
      // Until a hero is shown, a change is the pick of one (its hit points
      // replacing the placeholder's), not damage or healing: no float.
      connect(ps, &PlayerState::hp_changed, this,
              [this](int o, int n, int m) { show_hp(o, n, m, hero_data.has_value()); });
      connect(ps, &PlayerState::level_up, this, [this](int level) { on_level_up(level); });
    }
    // The level's short form is a text of the interface's language.
    if (I18nManager* i18n = ContentScope::of(this).i18n) {
      _language_texts = i18n;
      // This connection does not end by itself with the widget, so the callback checks a guarded
      // pointer before touching it.
      QPointer<HeroHUD> self(this);
      _language_slot = i18n->language_changed.connect([self](const std::string&) {
        if (self && self->_services.player) self->set_level_text(self->_services.player->hero_level());
      });
    }
  }
  if (FrameClock* clock = FrameClock::of(this))
    connect(clock, &FrameClock::ticked, this, [this](double) { on_frame(); });
  sync_from_match();
}

void HeroHUD::setup(const HeroData* hero) {
  HeroUI::setup(hero);
  ring()->set_ring_color(is_player_side ? RailStyle::RING_SELF : RailStyle::RING_FOE);
  make_pills();
  // The bound hero decides the opponent's full value, so the ring is set again once it is known.
  sync_from_match();
}

void HeroHUD::make_pills() {
  // Both _enter_tree and setup call this, in either order; the level pill doubles as the mark that
  // everything is built.
  if (_level_pill) return;
  _level_pill = new Pill(this, "LevelPill", QColor::fromRgbF(0.035f, 0.03f, 0.038f, 0.94f),
                         with_alpha(UITokens::GOLD, 0.62));
  level_label = RailStyle::label("LevelLabel", 9, UITokens::GOLD_HOVER, "body", 800, 1);
  _level_pill->layout()->addWidget(level_label);
  _heart_pill = new Pill(this, "HeartPill", QColor::fromRgbF(0.32f, 0.03f, 0.06f, 0.94f),
                         QColor::fromRgbF(1.0f, 0.42f, 0.45f, 0.8f));
  _heart_label = RailStyle::label("HeartLabel", 11, QColor::fromRgbF(1.0f, 0.86f, 0.86f), "body", 800, 1);
  _heart_pill->layout()->addWidget(_heart_label);
  _heart_pill->hide();
  _level_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
  _level_pill->setVisible(is_player_side);
  set_level_text(1);
  _layout_parts();
}

// Runs after each text change, because the pills take their size from their labels' hints. The
// null checks cover a layout before the pills or the emblem exist.
void HeroHUD::_layout_parts() {
  HeroUI::_layout_parts();
  QRect sq = square();
  if (_level_pill) {
    QSize s = _level_pill->sizeHint();
    // QRect::right() is the last pixel inside, hence the + 1; the pill then overhangs by 2. With a
    // square from 0 to 109 and a pill 30 wide, x is 82.
    _level_pill->setGeometry(sq.right() + 1 + 2 - s.width(), sq.top(), s.width(), s.height());
    _level_pill->raise();
  }
  if (_heart_pill) {
    QSize s = _heart_pill->sizeHint();
    _heart_pill->setGeometry(sq.left() - 2, sq.bottom() + 1 - s.height(), s.width(), s.height());
    _heart_pill->raise();
  }
  if (_emblem) _emblem->setGeometry(sq.left(), sq.top(), FACTION_EMBLEM_SIZE, FACTION_EMBLEM_SIZE);
}

void HeroHUD::set_level_text(int level) {
  if (!level_label) return;
  level_label->setText(card_t(this, "ui.hero.level_short", Dict{{"level", level}}, "Lv {level}").toUpper());
  _layout_parts();
}

int HeroHUD::opponent_max() const {
  if (hero_data) return hero_data->max_health;
  if (HeroManager* hm = _services.heroes.data(); hm && hm->enemy_hero) return hm->enemy_hero->max_health;
  return OPPONENT_DEFAULT_MAX;
}

void HeroHUD::sync_from_match() {
  if (is_player_side) {
    if (PlayerState* ps = _services.player.data()) {
      show_hp(ps->current_hp(), ps->current_hp(), ps->get_max_hp(), false);
      set_level_text(ps->hero_level());
    }
  } else if (HeroManager* hm = _services.heroes.data()) {
    // With neither a bound nor an enemy hero the ring is left alone, rather than measured against
    // the default maximum.
    if (hero_data || hm->enemy_hero) show_hp(hm->enemy_health(), hm->enemy_health(), opponent_max(), false);
  }
}

void HeroHUD::show_hp(int old_val, int new_val, int max_val, bool animate) {
  // A maximum of zero or less becomes 1, so the ring is never given an empty range.
  int m = std::max(1, max_val);
  set_health_text(QString::number(new_val));
  if (!animate) {
    ring()->set_hp(new_val, m);
    return;
  }
  ring()->tween_hp(old_val, new_val, m, RING_TWEEN_SEC);
  // The subtraction saturates, so extreme values cannot overflow. From 30 to 24 gives -6, whose
  // text already has its sign; a gain needs the plus added.
  const int d = sat::sub(new_val, old_val);
  if (d < 0) float_text(QString::number(d), DAMAGE_COLOR);
  else if (d > 0) float_text("+" + QString::number(d), HEAL_COLOR);
  const TableEffects* fx = TableFx::effects_of(this);
  int phase = fx ? fx->current_phase() : CardMatchHooks::of(this).phase();
  // In combat the combat presentation plays its own effects.
  if (d != 0 && in_screen() && phase == phase_value(MatchPhase::BUY)) play_effect(d < 0 ? "blood_splash" : "heal_glow");
}

void HeroHUD::_on_hero_health_changed(bool is_player, int current_health) {
  HeroUI::_on_hero_health_changed(is_player, current_health);
  // The player's own changes arrive through hp_changed; handling them here too would show each one
  // twice.
  if (is_player != is_player_side || is_player_side) return;
  // Only the new value is passed in, so the ring's own value, cut to an integer, serves as the old
  // one.
  show_hp(int(ring()->hp_value()), current_health, opponent_max(), true);
}

void HeroHUD::float_text(const QString& text, const QColor& color) {
  if (!isVisible()) return;
  // A child of the window is not clipped to the portrait, so the number can drift beyond it.
  auto* ft = new FloatingText(window());
  ft->setup(mapToGlobal(square().center()), text, color, 22);
}

void HeroHUD::play_effect(const std::string& id) {
  if (TableEffects* fx = TableFx::effects_of(this)) fx->play_vfx(id, this);
}

void HeroHUD::on_level_up(int new_level) {
  set_level_text(new_level);
  float_text(card_t(this, "ui.hero.level_up_float", "Level up!"), UITokens::GOLD);
  if (in_screen()) play_effect("level_up");
}

void HeroHUD::on_frame() {
  if (!_heart_pill) return;
  int charges = 0;
  if (is_player_side)
    if (PlayerState* ps = _services.player.data()) charges = ps->tally_value("heart");
  // Runs every frame, so unchanged counts stop here. The initial -1 matches no count of zero or
  // more, so the first frame fills in the texts even for zero charges.
  if (charges == _heart_shown) return;
  _heart_shown = charges;
  _heart_pill->setVisible(charges > 0);
  _heart_label->setText(card_t(this, "ui.hero.heart_charges_short", Dict{{"n", charges}}, "♥ {n}"));
  _heart_pill->setToolTip(card_t(this, "ui.hero.heart_charges_hint", Dict{{"n", charges}}, "Heart charges: {n}"));
  _layout_parts();
}

void HeroHUD::set_faction(const std::string& faction_id) {
  faction = faction_id;
  if (!_emblem) {
    _emblem = new QLabel(this);
    _emblem->setObjectName("FactionEmblem");
    _emblem->setAttribute(Qt::WA_TransparentForMouseEvents);
    _emblem->setScaledContents(true);
    _layout_parts();
  }
  QImage tex;
  // An empty id skips the lookup and leads to the branch below that clears and hides the emblem,
  // as do a missing asset manager and a missing picture.
  std::string id = faction_id.empty() ? std::string() : FactionDatabase::resolve_in(ContentScope::of(this).factions, faction_id);
  if (UIAssetManager* assets = UIAssetManager::of(this); assets && !id.empty()) {
    std::string key = "faction_" + id;
    if (assets->has_asset(key))
      if (auto t = assets->get_crisp_texture(key, FACTION_EMBLEM_SIZE)) tex = *t;
  }
  if (tex.isNull()) {
    _emblem->clear();
    _emblem->hide();
    return;
  }
  _emblem->setPixmap(QPixmap::fromImage(tex));
  _emblem->show();
  _emblem->raise();
}
