/*
 * Stacks a portrait ring, a target border and a hit-point badge in one widget and lines them up on
 * a centred square. Binding a hero copies its record, finds and crops its picture, and starts the
 * number and ring at full health. Later health changes arrive over the event bus, joined on the
 * first show and filtered by side. Badge text goes through one setter that lays the parts out
 * again, because the badge widens with its text.
 */
#include "screens/table/hero_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "core/dict.h"
#include "model/data/hero_database.h"
#include "screens/card/card_ui.h"
#include "screens/table/portrait_ring.h"
#include "screens/table/rail_style.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/ui_asset_manager.h"
#include "services/match/event_bus.h"

namespace {

// The permitted-target circle round the portrait: 3 px, no pulse.
class TargetBorder : public QWidget {
 public:
  explicit TargetBorder(QWidget* parent) : QWidget(parent) {
    setObjectName("TargetBorder");
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QColor color = CardUI::TARGET_HIGHLIGHT_NORMAL;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, HeroUI::BORDER_PX));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so without this 1.5 px inset the outer half of the line
    // would be clipped at the widget's edge.
    double inset = HeroUI::BORDER_PX / 2.0;
    p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
  }
};

// The hit-point badge: a near-black pill with a faint warm border.
class HealthBadge : public QWidget {
 public:
  explicit HealthBadge(QWidget* parent) : QWidget(parent) {
    setObjectName("HealthBadge");
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromRgbF(0.035f, 0.03f, 0.038f, 0.94f));
    p.setPen(QPen(QColor::fromRgbF(1.0f, 0.9f, 0.75f, 0.3f), 1));
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    double radius = std::min(13.0, r.height() / 2);
    p.drawRoundedRect(r, radius, radius);
  }
};

}  // namespace

HeroUI::HeroUI(MatchScreenServices services, QWidget* parent) : QWidget(parent), _services(std::move(services)) {
  const int side = PORTRAIT_SIZE + 2 * OVERHANG;
  setMinimumSize(side, side);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  _ring = new PortraitRing(this);
  _ring->setObjectName("PortraitRing");
  _ring->ring_width = RING_WIDTH;
  _border = new TargetBorder(this);
  _border->hide();
  _badge = new HealthBadge(this);
  auto* row = new QHBoxLayout(_badge);
  row->setContentsMargins(9, 0, 9, 0);
  _health = RailStyle::label("HealthLabel", 20, UITokens::TEXT_PRIMARY, "numeral", 600);
  _health->setAlignment(Qt::AlignCenter);
  row->addWidget(_health);
  // Needs the ring, border and badge to exist, since setting the text runs the layout. During
  // construction that virtual call reaches HeroUI's own _layout_parts, not an override.
  set_health_text(QString::fromUtf8("—"));
  _layout_parts();
}

QRect HeroUI::square() const {
  // A 120 px widget gives a side of 110 starting at 5, 5; a smaller widget keeps 110, so the
  // square then reaches closer to or past its edges.
  int side = std::max(PORTRAIT_SIZE, std::min(width(), height()) - 2 * OVERHANG);
  return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void HeroUI::_layout_parts() {
  QRect sq = square();
  _ring->setGeometry(sq);
  _border->setGeometry(sq);
  QSize hint = _badge->sizeHint();
  int w = std::max(BADGE_MIN_W, hint.width());
  int h = std::max(BADGE_MIN_H, hint.height());
  // QRect's bottom() is the last pixel inside, hence the + 1. With the square at 5, 5 and a 44 x
  // 26 badge this gives x 38, y 92: the badge ends 3 px below the square, within OVERHANG.
  _badge->setGeometry(sq.center().x() - w / 2 + 1, sq.bottom() + 1 + BADGE_HANG - h, w, h);
  _badge->raise();
}

void HeroUI::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layout_parts();
}

void HeroUI::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown many times; without this guard each show would add another bus
  // connection.
  if (_entered) return;
  _entered = true;
  _enter_tree();
}

void HeroUI::_enter_tree() {
  if (EventBus* bus = _services.bus.data())
    connect(bus, &EventBus::hero_health_changed, this,
            [this](bool is_player, int hp) { _on_hero_health_changed(is_player, hp); });
}

void HeroUI::_on_hero_health_changed(bool is_player, int current_health) {
  if (is_player != is_player_side) return;
  set_health_text(QString::number(current_health));
}

void HeroUI::set_health_text(const QString& text) {
  _health->setText(text);
  _layout_parts();
}

// The first non-empty source wins: the override, the database record's trimmed path, then the
// default directory plus id. With neither override nor id the result is empty.
std::string HeroUI::portrait_path_for(const HeroData& hero, const HeroDatabase* heroes) {
  if (!hero.portrait_override.empty()) return hero.portrait_override;
  std::string path;
  if (const HeroDatabase* db = heroes; db && !hero.id.empty())
    path = QString::fromStdString(dict_str(db->get_hero(hero.id), "portrait_path", "")).trimmed().toStdString();
  if (path.empty() && !hero.id.empty()) path = std::string(HERO_PORTRAIT_DIR) + hero.id + ".png";
  return path;
}

void HeroUI::setup(const HeroData* hero) {
  if (!hero) {
    hero_data.reset();
    set_health_text(QString::fromUtf8("—"));
    _ring->set_texture(QImage());
    return;
  }
  hero_data = *hero;
  set_health_text(QString::number(hero->max_health));
  _ring->set_hp(hero->max_health, hero->max_health);
  // Packaged, "user://" (art made in the editor) or absolute paths, as the hero draft reads them.
  QImage picture = UIAssetManager::load_image_from_path(portrait_path_for(*hero, ContentScope::of(this).heroes));
  if (!picture.isNull()) picture = portrait_crop(picture);
  else picture = QImage();  // the ring draws the dark disc
  _ring->set_texture(picture);
}

void HeroUI::setup(const Dict& hero_entry) {
  std::optional<HeroData> hero;
  if (hero_entry.is_object() && !hero_entry.empty()) hero = HeroDatabase::create_hero_from_dictionary(hero_entry, ContentScope::of(this).factions);
  // The pointer refers to a local and is good only during this call; the bound hero is kept as a
  // copy.
  setup(hero ? &*hero : nullptr);
}

void HeroUI::set_target_highlight(bool enabled, bool friendly) {
  // Stays false while the border is off, even if the caller passes friendly as true.
  _friendly = enabled && friendly;
  auto* border = static_cast<TargetBorder*>(_border);
  border->color = friendly ? CardUI::TARGET_HIGHLIGHT_FRIENDLY : CardUI::TARGET_HIGHLIGHT_NORMAL;
  border->setVisible(enabled);
  border->update();
}

void HeroUI::flash_hit(double peak, double rise, double fall) { _ring->flash_hit(peak, rise, fall); }

void HeroUI::kick(double degrees, double back_sec) {
  _ring->set_kick_deg(degrees);
  auto* t = new Tween(_ring);
  t->track([this] { return _ring->kick_deg(); }, [this](double v) { _ring->set_kick_deg(v); }, 0.0, back_sec,
           Tween::Ease::QuadOut);
  connect(t, &Tween::finished, t, &QObject::deleteLater);
  t->start();
}

QImage HeroUI::portrait_crop(const QImage& texture) {
  const int w = texture.width();
  const int h = texture.height();
  // Pictures up to 1.2 times as high as wide pass unchanged. A 400 x 800 one yields the 400 px
  // square from y 48; above that ratio the square always fits inside the picture.
  if (h <= 1.2 * w) return texture;
  return texture.copy(0, int(h * 0.06), w, w);
}
