/*
 * Shows the player's name, league icon and two ratings, duel in row 0 and solo in row 1. The
 * widgets are built in the constructor, while the service signals are connected at the first show.
 * Nearly every change then runs through show_state(), which rewrites all texts, colours and the
 * icon from the duel rating it is given and the current state of the services. A rank change
 * instead starts pulse(), which animates only the icon's scale, so the two paths do not disturb
 * each other.
 */
#include "screens/social/player_profile_ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "core/log.h"
#include "model/data/i18n_manager.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "services/app/server_api.h"
#include "services/app/ui_asset_manager.h"
#include "services/match/online_rating_texts.h"

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The league icon, drawn scaled about its centre and faded during placement.
class LeagueIcon : public QWidget {
 public:
  explicit LeagueIcon(QWidget* parent) : QWidget(parent) {
    setObjectName("LeagueIcon");
    setFixedSize(PlayerProfileUI::ICON, PlayerProfileUI::ICON);
  }
  void set_image(const QImage& image) {
    _image = image;
    update();
  }
  void set_opacity(double o) {
    _opacity = o;
    update();
  }
  void set_scale(double s) {
    _scale = s;
    update();
  }
  double opacity() const { return _opacity; }
  double scale() const { return _scale; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (_image.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(_opacity);
    // Moves the origin to the centre, scales, and moves it back, so the centre stays fixed. In a
    // 40 px wide widget at scale 1.5 the left edge lands at (0 - 20) * 1.5 + 20 = -10; what falls
    // outside the widget is clipped.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(_scale, _scale);
    p.translate(-width() / 2.0, -height() / 2.0);
    // Keeps the aspect ratio and centres the rest: a 100 by 50 image in a 40 by 40 widget becomes
    // 40 by 20 and is drawn 10 px down.
    const QImage fitted = _image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawImage(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0), fitted);
  }

 private:
  QImage _image;
  double _opacity = 1.0, _scale = 1.0;
};

PlayerProfileUI::PlayerProfileUI(Links links, QWidget* parent) : QWidget(parent), _links(std::move(links)) {
  setObjectName("PlayerProfileUI");
  build();
}

PlayerProfileUI::~PlayerProfileUI() {
  // The language signal is not a Qt connection that ends with the receiver, so it is disconnected
  // by its stored id. A zero id means the widget was never shown and has nothing to undo.
  if (_language_conn) _links.i18n.language_changed.disconnect(_language_conn);
}

QString PlayerProfileUI::t(const std::string& key, const Dict& values) const { return qs(_links.i18n.t(key, values)); }

void PlayerProfileUI::build() {
  // refresh() calls this again after the constructor, and a second run would add a second set of
  // labels.
  if (_built) return;
  _built = true;
  setMinimumHeight(MIN_HEIGHT);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAttribute(Qt::WA_NoMousePropagation);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  _icon = new LeagueIcon(this);
  row->addWidget(_icon, 0, Qt::AlignVCenter);
  auto* text = new QVBoxLayout();
  text->setSpacing(2);
  _name = new QLabel(this);
  _name->setObjectName("PlayerName");
  _name->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(UITokens::TEXT_PRIMARY.name()).arg(UITokens::FONT_BODY + 1));
  text->addWidget(_name);
  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(0);
  // The order of KINDS fixes the rows: show_state() writes the duel value to index 0 and the solo
  // value to index 1, so KINDS must keep that order.
  for (int i = 0; i < 2; ++i) {
    _captions[i] = new QLabel(this);
    _captions[i]->setObjectName(QStringLiteral("RatingCaption_%1").arg(KINDS[i]));
    _captions[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    _captions[i]->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(UITokens::TEXT_SECONDARY.name()).arg(UITokens::FONT_CAPTION));
    _values[i] = new QLabel(this);
    _values[i]->setObjectName(QStringLiteral("RatingValue_%1").arg(KINDS[i]));
    _values[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    grid->addWidget(_captions[i], i, 0);
    grid->addWidget(_values[i], i, 1);
  }
  grid->setColumnStretch(2, 1);
  text->addLayout(grid);
  row->addLayout(text, 1);
}

void PlayerProfileUI::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Connecting before the refresh leaves no gap in which a change is missed. The refresh runs at
  // every show and so also picks up what changed before the first one.
  connect_services();
  refresh();
}

void PlayerProfileUI::connect_services() {
  // Later shows must not connect again, or each signal would be handled several times and the
  // language id would be overwritten.
  if (_connected) return;
  _connected = true;
  RankedManager* ranks = &_links.ranks;
  connect(ranks, &RankedManager::elo_updated, this, [this](int elo) { show_state(elo); });
  // A change of 0 counts as upward. The log adds only the plus sign, since a negative number
  // brings its own minus: 1 gives "+1", -2 gives "-2".
  connect(ranks, &RankedManager::rank_changed, this, [this](const QString& from, const QString& to, int change) {
    pulse(change >= 0);
    Log::info(QStringLiteral("PlayerProfileUI: rank %1 → %2 (%3%4)")
                  .arg(from, to, change >= 0 ? QStringLiteral("+") : QString())
                  .arg(change)
                  .toStdString());
  });
  // These signals bring no rating along, so the current one is read anew when they fire.
  auto again = [this] { show_state(_links.ranks.current_elo()); };
  if (_links.assets) connect(_links.assets, &UIAssetManager::assets_updated, this, again);
  connect(&_links.server, &ServerAPI::account_ready, this, again);
  connect(&_links.profile, &ProfileManager::name_changed, this, again);
  // The captions and league texts follow a language change at once.
  QPointer<PlayerProfileUI> self(this);
  _language_conn = _links.i18n.language_changed.connect([self](const std::string&) {
    if (self) self->show_state(self->_links.ranks.current_elo());
  });
}

void PlayerProfileUI::refresh() {
  build();
  show_state(_links.ranks.current_elo());
}

// The argument is the duel rating; the solo rating is read from the account further down. Needs
// the labels and icon from build().
void PlayerProfileUI::show_state(int r) {
  RankedManager& ranks = _links.ranks;
  const Dict league = ranks.get_league_data(r);
  const std::string id = dict_str(league, "id", "bronze");
  // The league text falls back from "label" to "name" to the translated bronze name, so it is not
  // left empty just because the league data lacks both fields.
  std::string label = dict_str(league, "label");
  if (label.empty()) label = dict_str(league, "name");
  if (label.empty()) label = _links.i18n.t("ui.league.bronze");
  _icon_key = qs(dict_str(league, "icon", "icon_league_bronze"));
  const QColor color = RankedManager::get_league_color(id);
  _name->setText(_links.profile.display_name());
  for (int i = 0; i < 2; ++i) {
    const QString kind_name = qs(OnlineRatingTexts::rating_kind_name(&_links.i18n, KINDS[i]));
    _captions[i]->setText(t(std::string("ui.rating.short.") + KINDS[i]));
    _captions[i]->setToolTip(kind_name);
  }
  const int duel_left = ranks.online_qualifying_left();
  const QString duel_place = RankedManager::qualifying_label(_links.i18n, duel_left, ranks.online_qualifying_games());
  auto set_value = [](QLabel* l, const QString& text, const QColor& c) {
    l->setText(text);
    // The colour is also kept as a property, because value_color() reads it from there and not out
    // of the style sheet text.
    l->setProperty("value_color", c);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(c.name()).arg(UITokens::FONT_CAPTION + 1));
  };
  const QString duel_name = qs(OnlineRatingTexts::rating_kind_name(&_links.i18n, "duel"));
  // An empty placement label means the rating itself is shown, in its league's colour. Otherwise
  // the label takes its place in gold, and the solo row below follows the same rule.
  if (duel_place.isEmpty()) {
    set_value(_values[0], QString::number(r), color);
    _values[0]->setToolTip(QStringLiteral("%1 — %2").arg(duel_name, qs(label)));
  } else {
    set_value(_values[0], duel_place, UITokens::GOLD);
    _values[0]->setToolTip(QStringLiteral("%1 — %2").arg(duel_name, t("ui.league.qualifying_hint", Dict{{"n", duel_left}})));
  }
  // Rounds to the nearest whole number, halves away from zero, so 1249.5 shows as 1250 and also
  // picks its league colour as 1250.
  const int s = static_cast<int>(std::lround(_links.server.account().solo_mmr));
  const QString solo_place =
      RankedManager::qualifying_label(_links.i18n, ranks.solo_qualifying_left(), ranks.solo_qualifying_games());
  if (solo_place.isEmpty()) set_value(_values[1], QString::number(s), RankedManager::get_league_color(ranks.get_league_id(s)));
  else set_value(_values[1], solo_place, UITokens::GOLD);
  _values[1]->setToolTip(_captions[1]->toolTip());
  QImage icon;
  if (_links.assets) {
    const UIAssetManager::Texture tex = _links.assets->get_crisp_texture(_icon_key.toStdString(), ICON);
    if (tex) icon = *tex;
  }
  // Without assets or a texture the image is null; setting it anyway clears the former league's
  // icon instead of leaving it beside the new rating.
  _icon->set_image(icon);
  // Only the duel placement dims the icon, as the icon stands for the duel league; an open solo
  // placement has no effect on it.
  _icon->set_opacity(duel_place.isEmpty() ? 1.0 : PLACEMENT_OPACITY);
}

void PlayerProfileUI::pulse(bool upward) {
  // A running pulse is stopped first, since two tweens would write the same scale. The reset to
  // 1.0 then lets the new pulse start from normal size, not from where the old one broke off.
  if (_pulse) {
    _pulse->kill();
    _pulse->deleteLater();
  }
  _icon->set_scale(1.0);
  LeagueIcon* icon = _icon;
  auto* tw = new Tween(icon, _links.frames);
  auto get = [icon] { return icon->scale(); };
  auto set = [icon](double v) { icon->set_scale(v); };
  tw->track(get, set, upward ? PULSE_UP : PULSE_DOWN, PULSE_OUT_SEC, Tween::Ease::QuadOut);
  // The way back is given PULSE_OUT_SEC, the length of the way out, as its last argument, so both
  // tracks must keep using the same constant. Its target of 1.0 brings the icon back to normal
  // size.
  tw->track(get, set, 1.0, PULSE_BACK_SEC, Tween::Ease::QuadIn, PULSE_OUT_SEC);
  connect(tw, &Tween::finished, tw, &QObject::deleteLater);
  tw->start();
  _pulse = tw;
}

bool PlayerProfileUI::pulsing() const { return _pulse && _pulse->running(); }
QString PlayerProfileUI::name_text() const { return _name->text(); }
// The row is used as an index without a check, here and in the two accessors like it: it must be 0
// for duel or 1 for solo.
QString PlayerProfileUI::value_text(int row) const { return _values[row]->text(); }
QColor PlayerProfileUI::value_color(int row) const { return _values[row]->property("value_color").value<QColor>(); }
QString PlayerProfileUI::value_tooltip(int row) const { return _values[row]->toolTip(); }
double PlayerProfileUI::icon_opacity() const { return _icon->opacity(); }
double PlayerProfileUI::icon_scale() const { return _icon->scale(); }
