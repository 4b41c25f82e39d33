/*
 * Builds the picker where a player chooses an avatar and a frame, and sends the choice to the
 * server. The tiles are thrown away and remade from the shared look state, so what is on screen
 * follows that state rather than the last tap. A tap runs from the tile's signal through wear()
 * and send_look() to the server, and the answer brings either a new set of tiles or an error text
 * in the status line. One busy flag lets a single change run at a time. Callbacks that may outlive
 * the panel hold a QPointer to it and do nothing once it is gone.
 */
#include "screens/cosmetics/appearance_panel.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "model/data/card_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/cosmetics/appearance.h"
#include "screens/cosmetics/avatar_frame.h"
#include "screens/cosmetics/cosmetics_catalog.h"
#include "screens/cosmetics/look_chip.h"
#include "screens/cosmetics/look_pictures.h"
#include "screens/table/portrait_ring.h"
#include "screens/theme/ui_tokens.h"
#include "screens/theme/wrap_flow_layout.h"
#include "services/app/profile_manager.h"
#include "services/app/server_api.h"
#include "services/match/event_bus.h"
#include "screens/theme/clear_scroll.h"

namespace {

// Works for any colour, not just gold. HexArgb writes the alpha first, as #AARRGGBB, so
// translucent theme colours keep their alpha in the style sheet.
QString gold_style(const QColor& c) { return QString("color: %1;").arg(c.name(QColor::HexArgb)); }

QString tr_of(const I18nManager& i18n, const char* key) { return QString::fromStdString(i18n.t(key)); }

// The default avatar as other players see it: the name's initial on a dark disc.
class InitialDisc : public QWidget {
 public:
  explicit InitialDisc(QString name) : _name(std::move(name)) { setObjectName("DefaultAvatarDisc"); }
  const QString& name() const { return _name; }

 protected:
  // The empty look and the null image leave the chip only the name to draw from; a player without
  // a name gets "?".
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    LookChip::draw_chip(p, size(), PlayerLook{}, _name.isEmpty() ? QStringLiteral("?") : _name, QImage());
  }

 private:
  QString _name;
};

}  // namespace

// The state is fixed at construction: a tile has no setters, and a changed look means a new tile.
// The #LookTile selector keeps the background and border off the labels inside, which would
// otherwise inherit a bare QFrame rule.
LookTile::LookTile(QString item_id, bool is_frame, bool locked, bool selected, QWidget* parent)
    : QFrame(parent), _id(std::move(item_id)), _is_frame(is_frame), _locked(locked), _selected(selected) {
  setObjectName("LookTile");
  setMinimumWidth(AppearancePanel::TILE);
  setCursor(Qt::PointingHandCursor);
  // A locked tile stays out of the tab order, so the keyboard passes over it, while the mouse can
  // still tap it for its hint.
  setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
  const QColor border = selected ? UITokens::GOLD : UITokens::BORDER_SUBTLE;
  setStyleSheet(QString("#LookTile { background: %1; border: %2px solid %3; border-radius: %4px; }"
                        " #LookTile:focus { border-color: %5; }")
                    .arg(UITokens::SURFACE.name(QColor::HexArgb))
                    .arg(selected ? 2 : 1)
                    .arg(border.name(QColor::HexArgb))
                    .arg(UITokens::RADIUS_MD)
                    .arg(UITokens::GOLD_HOVER.name(QColor::HexArgb)));
  // The effect sits on the tile itself, so picture and label fade together to half opacity.
  if (locked) {
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.5);
    setGraphicsEffect(fade);
  }
}

// Qt keeps sending mouse events to the widget that was pressed, even when the pointer has left it.
// The rect() test therefore lets a player cancel by dragging off the tile before letting go.
void LookTile::mouseReleaseEvent(QMouseEvent* event) {
  // Only the release of the left button wears; presses and other buttons do nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    if (_locked) Q_EMIT locked_tapped();
    else Q_EMIT tapped();
  }
  event->accept();
}

void LookTile::keyPressEvent(QKeyEvent* event) {
  const int k = event->key();
  if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && !_locked) {
    Q_EMIT tapped();
    event->accept();
    return;
  }
  // Other keys, and the wearing keys on a locked tile, go to the base class, so they can travel on
  // to the parent widgets.
  QFrame::keyPressEvent(event);
}

// Lays out the hint, a scroll area with the two tile groups, and the status line below it. The
// status stays outside the scroll area, so an error is visible wherever the player has scrolled
// to. The bus is connected before the first rebuild(), and from then on each announced look
// remakes the tiles.
AppearancePanel::AppearancePanel(Links links, QWidget* parent) : QWidget(parent), _l(links) {
  setObjectName("LookPanel");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(UITokens::SPACE_SM);
  _hint = new QLabel(this);
  _hint->setWordWrap(true);
  _hint->setStyleSheet(gold_style(UITokens::TEXT_SECONDARY));
  column->addWidget(_hint);

  auto* scroll = ClearScroll::make(this);
  auto* body = new QWidget(scroll);
  auto* inner = new QVBoxLayout(body);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(UITokens::SPACE_SM);
  auto title = [&] {
    auto* label = new QLabel(body);
    QFont f = label->font();
    f.setPixelSize(UITokens::FONT_BODY + 4);
    label->setFont(f);
    label->setStyleSheet(gold_style(UITokens::GOLD_HOVER));
    return label;
  };
  _avatars_title = title();
  inner->addWidget(_avatars_title);
  _avatar_flow = new QWidget(body);
  // The layout installs itself on the widget given to it; add_tile() later reaches it through
  // flow->layout().
  new WrapFlowLayout(_avatar_flow);
  inner->addWidget(_avatar_flow);
  _frames_title = title();
  inner->addWidget(_frames_title);
  _frame_flow = new QWidget(body);
  new WrapFlowLayout(_frame_flow);
  inner->addWidget(_frame_flow);
  // The stretch takes up spare height, so a short list stays at the top of the scroll area.
  inner->addStretch(1);
  scroll->setWidget(body);
  column->addWidget(scroll, 1);

  _status = new QLabel(this);
  _status->setWordWrap(true);
  QFont sf = _status->font();
  sf.setPixelSize(UITokens::FONT_BODY - 1);
  _status->setFont(sf);
  _status->setStyleSheet(gold_style(UITokens::GOLD));
  column->addWidget(_status);

  retranslate();
  connect(&_l.bus, &EventBus::appearance_changed, this, &AppearancePanel::rebuild);
  rebuild();
}

// Covers just the fixed labels. Tile names and tooltips are translated while the tiles are made,
// so a language change needs a rebuild() as well.
void AppearancePanel::retranslate() {
  _hint->setText(tr_of(_l.i18n, "ui.appearance.hint"));
  _avatars_title->setText(tr_of(_l.i18n, "ui.appearance.avatars"));
  _frames_title->setText(tr_of(_l.i18n, "ui.appearance.frames"));
}

// When a read is needed, the old tiles stay up until it ends. The callback ignores its result:
// after a failed read the tiles are still rebuilt, from the unchanged state.
void AppearancePanel::refresh() {
  if (_l.server.has_account() && !_l.look.synced_once()) {
    // The answer can arrive after the panel was destroyed; the QPointer is null by then.
    QPointer<AppearancePanel> self(this);
    _l.look.sync([self](bool) {
      if (self) self->rebuild();
    });
    return;
  }
  rebuild();
}

// The returned widget has no parent yet. add_tile() takes it into the tile, which then owns it.
QWidget* AppearancePanel::avatar_picture(const QImage& texture) {
  if (texture.isNull()) {
    auto* disc = new InitialDisc(_l.profile.local_name());
    disc->setFixedSize(CIRCLE, CIRCLE);
    return disc;
  }
  auto* ring = new PortraitRing;
  ring->setFixedSize(CIRCLE, CIRCLE);
  ring->set_ring_color(UITokens::GOLD);
  ring->ring_width = 2;
  ring->set_hp(1, 1);
  ring->set_texture(texture);
  return ring;
}

// Like avatar_picture(), returns a widget without a parent for add_tile() to take over. The empty
// id stands for wearing no frame and shows a dash instead of a portrait.
QWidget* AppearancePanel::frame_picture(const QString& frame_id, const QImage& preview) {
  if (frame_id.isEmpty()) {
    auto* dash = new QLabel(QString::fromUtf8("\u2014"));
    QFont f = dash->font();
    f.setPixelSize(26);
    dash->setFont(f);
    dash->setAlignment(Qt::AlignCenter);
    dash->setStyleSheet(gold_style(UITokens::TEXT_SECONDARY));
    dash->setFixedSize(CIRCLE, CIRCLE);
    return dash;
  }
  auto* host = new QWidget;
  host->setFixedSize(CIRCLE, CIRCLE);
  // The picture lets mouse input through, so a tap on it counts as a tap on the tile beneath.
  host->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* ring = new PortraitRing(host);
  ring->setGeometry(0, 0, CIRCLE, CIRCLE);
  // The portrait's own ring is switched off, leaving the edge to the frame that attach() lays over
  // it. The portrait is made first, so the frame ends up on top; an unknown style leaves the
  // portrait bare.
  ring->set_ring_color(Qt::transparent);
  ring->ring_width = 0;
  ring->set_hp(1, 1);
  ring->set_texture(preview);
  AvatarFrame::attach(host, frame_id.toStdString(), _l.i18n);
  return host;
}

// Takes ownership of the picture and hooks the tile up to the panel. The handlers capture the id
// and tooltip by value, so they don't depend on the tile, which a rebuild deletes.
LookTile* AppearancePanel::add_tile(QWidget* flow, const QString& id, bool is_frame, bool locked, bool selected,
                                    const QString& label, const QString& tooltip, QWidget* picture) {
  auto* tile = new LookTile(id, is_frame, locked, selected, flow);
  tile->setToolTip(tooltip);
  auto* box = new QVBoxLayout(tile);
  box->setContentsMargins(UITokens::SPACE_SM, UITokens::SPACE_SM, UITokens::SPACE_SM, UITokens::SPACE_SM);
  box->setSpacing(UITokens::SPACE_XS);
  picture->setParent(tile);
  box->addWidget(picture, 0, Qt::AlignHCenter);
  auto* text = new QLabel(label, tile);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  text->setStyleSheet(gold_style(UITokens::GOLD_HOVER));
  text->setTextFormat(Qt::PlainText);  // names and frame ids are shown as they are
  box->addWidget(text);
  flow->layout()->addWidget(tile);
  QPointer<AppearancePanel> self(this);
  connect(tile, &LookTile::tapped, this, [self, id, is_frame] {
    if (self) self->wear(id, is_frame);
  });
  // A finger has no hover: the tap on a locked tile shows its hint where the status goes.
  connect(tile, &LookTile::locked_tapped, this, [self, tooltip] {
    // While a change is under way the status line is left alone, since the coming answer will
    // write to it.
    if (self && !self->_busy) self->_status->setText(tooltip);
  });
  // A child made after its parent was shown starts out hidden, so a rebuild on screen has to show
  // it.
  tile->show();
  return tile;
}

// Deletes the old tiles at once rather than later, so avatar_tiles() and frame_tiles() don't find
// old and new tiles side by side. Locked avatars are left out altogether, whereas locked frames
// are shown faded with a hint on how to earn them.
void AppearancePanel::rebuild() {
  for (QWidget* flow : {_avatar_flow, _frame_flow})
    for (LookTile* tile : flow->findChildren<LookTile*>(QString(), Qt::FindDirectChildrenOnly)) delete tile;
  _l.catalog.load();
  const QStringList unlocked_avatars = _l.look.unlocked_avatars();
  const QStringList unlocked_frames = _l.look.unlocked_frames();
  const QString avatar = _l.look.avatar(), frame = _l.look.frame();
  // Without a picture source each id yields a null image, which avatar_picture() turns into the
  // initial disc.
  auto picture_of = [this](const QString& id) {
    return _l.pictures ? _l.pictures->portrait_texture(id) : QImage();
  };

  add_tile(_avatar_flow, "", false, false, avatar.isEmpty(), tr_of(_l.i18n, "ui.appearance.default"),
           tr_of(_l.i18n, "ui.appearance.default_avatar_hint"), avatar_picture(QImage()));
  // Noted before the unlock test below, so the frame previews have a portrait to fall back on even
  // when the account has no hero unlocked.
  QString first_hero;
  for (const Dict& hero : _l.heroes.get_all_heroes()) {
    const std::string hero_id = hero.contains("id") && hero["id"].is_string() ? hero["id"].get<std::string>() : "";
    // The campaign's own heroes are nobody's avatar.
    if (hero_id.empty() || !HeroDatabase::is_drawable(hero)) continue;
    if (first_hero.isEmpty()) first_hero = "hero:" + QString::fromStdString(hero_id);
    const QString id = "hero:" + QString::fromStdString(hero_id);
    if (!unlocked_avatars.contains(id)) continue;
    // Through the panel's own locale tables: the text of the hero's name key, else its id.
    const QString name = QString::fromStdString(_l.i18n.t("hero." + hero_id + ".name", Dict::object(), hero_id));
    add_tile(_avatar_flow, id, false, false, avatar == id, name, name, avatar_picture(picture_of(id)));
  }
  for (const std::string& card_id : _l.catalog.card_avatar_ids()) {
    const QString id = "card:" + QString::fromStdString(card_id);
    if (!unlocked_avatars.contains(id)) continue;
    // The prefixed id, such as "card:" plus the card id, is what the look stores and what the
    // pictures are looked up by; the card database takes the bare id. A card missing there is
    // labelled with its id.
    const QImage art = picture_of(id);
    CardPtr card = _l.catalog.cards().get_card(card_id);
    const QString name = QString::fromStdString(card ? card->get_display_name(&_l.i18n) : card_id);
    add_tile(_avatar_flow, id, false, false, avatar == id, name, name, avatar_picture(art));
  }

  // The frames show the player's own avatar, else the first hero's portrait.
  QImage preview = avatar.isEmpty() ? QImage() : picture_of(avatar);
  // Covers both an empty avatar and an avatar whose picture can't be found.
  if (preview.isNull() && !first_hero.isEmpty()) preview = picture_of(first_hero);
  add_tile(_frame_flow, "", true, false, frame.isEmpty(), tr_of(_l.i18n, "ui.appearance.default"),
           tr_of(_l.i18n, "ui.appearance.default_frame_hint"), frame_picture("", preview));
  for (const Dict& entry : _l.catalog.frames_catalog()) {
    const QString id = QString::fromStdString(entry["id"].get<std::string>());
    // Locked and selected are decided separately: the worn frame gets the gold border whether or
    // not it is in the unlocked list.
    const bool open = unlocked_frames.contains(id);
    add_tile(_frame_flow, id, true, !open, frame == id, Appearance::frame_label(id, _l.i18n),
             open ? QString() : CosmeticsCatalog::lock_hint(entry, _l.i18n), frame_picture(id, preview));
  }
  // Tells the surrounding layouts that the flows' size hints have changed with their tiles.
  for (QWidget* flow : {_avatar_flow, _frame_flow}) flow->updateGeometry();
}

// The server takes a whole look, so the half that was not tapped is filled in from the current
// one. Tapping frame "podium" while wearing avatar "hero:x" sends "hero:x" with "podium". Further
// taps are dropped until send_look() gets its answer and clears the flag.
void AppearancePanel::wear(const QString& item_id, bool is_frame) {
  if (_busy) return;
  _busy = true;
  const QString avatar = is_frame ? _l.look.avatar() : item_id;
  const QString frame = is_frame ? item_id : _l.look.frame();
  if (_l.server.has_account()) return send_look(avatar, frame);
  // A guest account is made first when none exists.
  QPointer<AppearancePanel> self(this);
  // The callback's argument is not looked at. If there is still no account, equip() answers with
  // the error "no_account", which clears the busy flag and shows the reason.
  _l.server.ensure_account(_l.profile.display_name(), true, [self, avatar, frame](const QString&) {
    if (self) self->send_look(avatar, frame);
  });
}

// The busy flag is cleared before the answer is examined, so a refused change can be tried again.
// On an error the tiles stay as they are, because the look did not change.
void AppearancePanel::send_look(const QString& avatar, const QString& frame) {
  QPointer<AppearancePanel> self(this);
  _l.look.equip(avatar, frame, [self](const Dict& answer) {
    if (!self) return;
    self->_busy = false;
    auto error = answer.find("error");
    if (answer.is_object() && error != answer.end()) {
      // An error that is not text is shown as its JSON form.
      const std::string reason = error->is_string() ? error->get<std::string>() : error->dump();
      self->_status->setText(
          QString::fromStdString(self->_l.i18n.t("ui.appearance.equip_failed", Dict{{"reason", reason}})));
      return;
    }
    self->_status->clear();
    self->rebuild();
  });
}

// Tiles come in the order they were made: the default first, then heroes, then cards.
std::vector<LookTile*> AppearancePanel::avatar_tiles() const {
  auto list = _avatar_flow->findChildren<LookTile*>(QString(), Qt::FindDirectChildrenOnly);
  return {list.begin(), list.end()};
}

std::vector<LookTile*> AppearancePanel::frame_tiles() const {
  auto list = _frame_flow->findChildren<LookTile*>(QString(), Qt::FindDirectChildrenOnly);
  return {list.begin(), list.end()};
}

QString AppearancePanel::status_text() const { return _status->text(); }
