/*
 * Shows a shield picture at a card's edge as a separate widget parented to one of the card's
 * ancestors. A refresh works out the side and whether the shield is wanted, then placing creates,
 * moves or hides the widget. Placing can be repeated at any time and can be put off to the next
 * turn of the event loop.
 */
#include "screens/card/card_defender_shield.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "screens/card/card_ui.h"
#include "screens/card/card_zone.h"
#include "services/app/ui_asset_manager.h"

namespace {

// The shield's picture: the top half of the asset (mirrored on the enemy's side).
class DefenderShieldMark : public QWidget {
 public:
  explicit DefenderShieldMark(QWidget* parent) : QWidget(parent) {
    setObjectName("DefenderShield");
    // Lets clicks reach the card or board underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The asset's top half, made again only when the asset or the side changes.
  void set_picture(const UIAssetManager::Texture& source, bool upside_down) {
    if (source == _source && upside_down == _upside_down) return;
    _source = source;
    _upside_down = upside_down;
    _half = QImage();
    if (source && !source->isNull()) {
      // At least one row is kept, so a source one pixel high still gives a picture; 100 rows give
      // the top 50.
      _half = source->copy(0, 0, source->width(), std::max(1, source->height() / 2));
      if (upside_down) _half = _half.mirrored(false, true);
    }
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (_half.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), _half);
  }

 private:
  UIAssetManager::Texture _source;
  bool _upside_down = false;
  QImage _half;
};

}  // namespace

CardDefenderShield::~CardDefenderShield() {
  // The mark belongs to an ancestor and would outlive the card. The QPointer is null if that
  // ancestor went first.
  if (_mark) delete _mark.data();
}

void CardDefenderShield::refresh(bool is_defender) {
  CardZone* z = _card._zone_ancestor();
  // Without a zone above the card, the last known side is kept.
  if (z) {
    _board_side = z->zone_type() == CardZone::PLAYER_BOARD ? 1 : z->zone_type() == CardZone::ENEMY_BOARD ? -1 : 0;
  }
  UIAssetManager* assets = UIAssetManager::of(&_card);
  _on = is_defender && _board_side != 0 && assets && assets->has_asset("defender_shield");
  place();
}

void CardDefenderShield::queue_place() {
  if (_queued) return;
  _queued = true;
  // Several requests merge into one. With the card as context, the call is dropped if the card is
  // destroyed first.
  QTimer::singleShot(0, &_card, [this] {
    _queued = false;
    place();
  });
}

void CardDefenderShield::place() {
  UIAssetManager* assets = UIAssetManager::of(&_card);
  QWidget* parent = _card.parentWidget();
  if (!_on || !assets || !parent || !_card.isVisible()) {
    if (_mark) _mark->hide();
    return;
  }
  const double w = std::max(_card.width(), 60) * CardUI::DEFENDER_SHIELD_WIDTH;
  const double h = w / 2;
  // With h 40 and an overlap of 10, the player's shield spans -30 to 10 in card coordinates; the
  // enemy's starts 10 above the bottom edge.
  const double top = _board_side > 0 ? CardUI::DEFENDER_SHIELD_OVERLAP - h : _card.height() - CardUI::DEFENDER_SHIELD_OVERLAP;
  const QRect own = QRectF((_card.width() - w) / 2, top, w, h).toAlignedRect();
  // The nearest ancestor whose rectangle holds the whole shield.
  QWidget* host = parent;
  while (host->parentWidget() && !host->rect().contains(QRect(_card.mapTo(host, own.topLeft()), own.size())))
    host = host->parentWidget();
  // Deleting clears the QPointer, so the next line makes a new mark under the right host.
  if (_mark && _mark->parentWidget() != host) delete _mark.data();
  if (!_mark) _mark = new DefenderShieldMark(host);
  auto* mark = static_cast<DefenderShieldMark*>(_mark.data());
  mark->set_picture(assets->get_texture("defender_shield"), _board_side < 0);
  const QRect at(_card.mapTo(host, own.topLeft()), own.size());
  if (mark->geometry() != at) mark->setGeometry(at);
  // Raised only on becoming visible, so moving it does not change the stacking order.
  if (mark->isHidden()) {
    mark->show();
    mark->raise();
  }
}
