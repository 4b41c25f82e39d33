/*
 * Shows the header of a player's profile: avatar with league medal, name, season line, chips and
 * rating tiles. The constructor builds the lasting widgets once; show_profile stores a record and
 * render fills them from it, while chips and tiles are deleted and built anew each time. render
 * also works out the ring colours, portrait and initial that the avatar disc reads from its owner
 * when it paints, so a change to them needs an update of the disc. Sizes are set separately by
 * apply_sizes, which must run before render because the medal's texture and the tiles depend on
 * them.
 */
#include "screens/profile/profile_hero.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "model/data/i18n_manager.h"
#include "screens/theme/wrap_flow_layout.h"
#include "screens/cosmetics/avatar_frame.h"
#include "screens/cosmetics/look_pictures.h"
#include "screens/theme/menu_style.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/ranked_manager.h"
#include "services/app/server_api.h"
#include "services/app/ui_asset_manager.h"

namespace {

QColor faded(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
  return c;
}

// Mixes all four channels linearly, alpha included: t = 0 gives a, t = 1 gives b, and 0.25 moves a
// quarter of the way towards b.
QColor blend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                          static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Takes fill, border and radius from tile_style at each paint; the margins in that style are for
// the layout placed inside, which make_tile sets.
class TilePanel : public QWidget {
 public:
  explicit TilePanel(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ProfileHero::TileStyle s = ProfileHero::tile_style();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.border, 1.0));
    p.setBrush(s.fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s.radius, s.radius);
  }
};

// A pill with its text in its own colour.
class Chip : public QLabel {
 public:
  Chip(const QString& text, const QColor& color, QWidget* parent) : QLabel(text, parent), _color(color) {
    MenuStyle::style_text(this, MenuStyle::body(600), 13, color);
    // The margins are the pill's padding: the label's size hint includes them, so the text keeps
    // clear of the rounded ends.
    setContentsMargins(12, 4, 12, 4);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(faded(_color, 0.45), 1.0));
    p.setBrush(QColor::fromRgbF(0.07f, 0.06f, 0.065f, 0.7f));
    // Half the height caps the radius: a chip 24 px high gets 12 and so fully round ends, and
    // anything above 28 px stays at 14.
    const double r = std::min(14.0, height() / 2.0);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    // Ends this painter before the base class opens its own, because a widget can have only one
    // active painter. The text is drawn afterwards and so lies over the pill.
    p.end();
    QLabel::paintEvent(e);
  }

 private:
  QColor _color;
};

// A thin progress line. Only the lowest 2 of its 8 px are painted, so the other 6 act as a gap
// below the text above it.
class ProgressStrip : public QWidget {
 public:
  // Clamping keeps the filled part within the track whatever fraction the caller computes; 0.4 on
  // a strip 120 px wide fills 48.
  ProgressStrip(double fraction, QWidget* parent) : QWidget(parent), _fraction(std::clamp(fraction, 0.0, 1.0)) {
    setFixedHeight(8);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRectF line(0, height() - 2, width(), 2);
    p.fillRect(line, QColor::fromRgbF(1.0f, 0.92f, 0.78f, 0.14f));
    if (_fraction > 0) p.fillRect(QRectF(0, line.top(), width() * _fraction, 2), MenuStyle::CHAMPAGNE);
  }

 private:
  double _fraction;
};

}  // namespace

// Paints the avatar from its owner's fields and holds no copy of them. It goes from back to front:
// glow, dark disc, rings, then the portrait or the initial. A chosen frame replaces the glow and
// the rings.
class ProfileHero::AvatarDisc : public QWidget {
 public:
  explicit AvatarDisc(ProfileHero* hero) : QWidget(hero), _hero(hero) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = std::min(width(), height());
    const QPointF c(s / 2, s / 2);
    const double r = s / 2;
    const bool framed = _hero->has_chosen_frame();
    p.setBrush(Qt::NoBrush);
    if (!framed) {
      p.setPen(Qt::NoPen);
      p.setBrush(faded(_hero->_ring, 0.16));
      p.drawEllipse(c, r + 4, r + 4);
      if (_hero->_outer.alpha() > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(_hero->_outer, 3.0));
        p.drawEllipse(c, r + 5, r + 5);
      }
    }
    p.setPen(QPen(QColor(255, 255, 255, 28), 1.0));
    p.setBrush(QColor::fromRgbF(0.075f, 0.064f, 0.07f, 0.96f));
    p.drawEllipse(c, r - 3, r - 3);
    if (!framed) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(_hero->_ring, 3.0));
      p.drawEllipse(c, r - 1.5, r - 1.5);
      p.setPen(QPen(faded(_hero->_ring, 0.35), 1.0));
      p.drawEllipse(c, r - 8, r - 8);
    }
    if (!_hero->_portrait.isNull()) {
      // Without a frame the rim spans r - 3 to r, so a portrait of radius r - 4 leaves a thin dark
      // line inside it. A chosen frame gets 10 px of room. On a 100 px disc that makes radius 46
      // or 40.
      const double pr = framed ? r - 10 : r - 4;
      QPainterPath clip;
      clip.addEllipse(c, pr, pr);
      p.setClipPath(clip);
      // Fills the circle's bounding square without distortion; what sticks out on the longer side
      // is removed by the clip.
      const QSizeF fit = QSizeF(_hero->_portrait.size()).scaled(QSizeF(2 * pr, 2 * pr), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(c.x() - fit.width() / 2, c.y() - fit.height() / 2, fit.width(), fit.height()),
                  _hero->_portrait);
      // The initial is only a substitute, so it is never drawn together with a portrait.
      return;
    }
    QFont f = MenuStyle::display(600)->to_qfont(static_cast<int>(s * 0.52));
    // Sets the size in pixels so that the letter follows the disc and not the screen's DPI; Qt
    // requires a pixel size above zero, hence the lower bound.
    f.setPixelSize(std::max(1, static_cast<int>(s * 0.52)));
    p.setFont(f);
    p.setPen(MenuStyle::CHAMPAGNE);
    const QFontMetricsF fm(f);
    const double x = c.x() - fm.horizontalAdvance(_hero->_initial) / 2;
    // Baseline that centres the font's ascent and descent on the disc. With ascent 40 and descent
    // 10 it lies 15 below the centre, so the text box reaches 25 both ways.
    const double y = c.y() + (fm.ascent() - fm.descent()) / 2;
    p.drawText(QPointF(x, y), _hero->_initial);
  }

 private:
  ProfileHero* _hero;
};

// Builds the widgets that live as long as the header; texts and pictures stay empty until render
// runs.
ProfileHero::ProfileHero(Links links, QWidget* parent) : QWidget(parent), _links(links), _ring(UITokens::GOLD) {
  setObjectName("ProfileHero");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(26);
  _avatar = new AvatarDisc(this);
  _avatar->setObjectName("Avatar");
  row->addWidget(_avatar, 0, Qt::AlignVCenter);
  // The medal overhangs the disc, so it sits on the header, kept over the disc's corner.
  _medal = new QLabel(this);
  // The filter is installed once the medal exists, because each move or resize of the disc makes
  // place_medal use it.
  _avatar->installEventFilter(this);
  _medal->setObjectName("LeagueMedal");
  _medal->setScaledContents(true);

  auto* info = new QWidget(this);
  auto* col = new QVBoxLayout(info);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  col->addStretch();
  _season = MenuStyle::make_label({}, MenuStyle::body(700, 3), 12, UITokens::GOLD_DIM, info);
  _season->setObjectName("SeasonLine");
  col->addWidget(_season);
  _name = MenuStyle::make_label({}, MenuStyle::display(600), 50, MenuStyle::TITLE, info);
  _name->setObjectName("PlayerName");
  _name->setMinimumWidth(1);
  // With its size hint ignored and a minimum width of 1, a long name cannot push the header wider
  // or squeeze out the tiles.
  _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  col->addWidget(_name);
  _chips = new QWidget(info);
  // Long league names and Russian labels run past a narrow header: the chips wrap.
  _chips_row = new WrapFlowLayout(_chips, 8);
  _chips_row->setContentsMargins(0, 0, 0, 0);
  col->addWidget(_chips);
  col->addStretch();
  row->addWidget(info, 1);

  _tiles = new QWidget(this);
  _tiles->setObjectName("RatingTiles");
  _tiles_row = new QHBoxLayout(_tiles);
  _tiles_row->setContentsMargins(0, 0, 0, 0);
  _tiles_row->setSpacing(12);
  row->addWidget(_tiles, 0, Qt::AlignVCenter);
  // Comes last because it touches the avatar, the name and the medal, which must all exist by
  // then.
  apply_sizes();
}

ProfileHero::TileStyle ProfileHero::tile_style() {
  TileStyle s;
  s.fill = QColor::fromRgbF(0.07f, 0.06f, 0.065f, 0.78f);
  s.border = QColor::fromRgbF(1.0f, 0.9f, 0.75f, 0.13f);
  s.radius = 14;
  s.margins = QMargins(16, 10, 16, 10);
  return s;
}

// The bare panel without a layout; the caller adds one, normally with the margins from tile_style.
QWidget* ProfileHero::tile_panel(QWidget* parent) {
  auto* panel = new TilePanel(parent);
  panel->setObjectName("Tile");
  panel->setContentsMargins(0, 0, 0, 0);
  return panel;
}

// Puts the medal over the disc's lower right corner, in the header's coordinates, as both are its
// children. With a disc of 100 and a medal of 40 the offset is 68 and 65, so the medal overhangs
// by 8 and 5 px.
void ProfileHero::place_medal() {
  const int s = _avatar->width(), m = _medal_side;
  const QPoint at = _avatar->pos() + QPoint(static_cast<int>(s - 0.78 * m), static_cast<int>(s - 0.86 * m));
  _medal->setGeometry(at.x(), at.y(), m, m);
  _medal->raise();
}

// The header's layout moves the disc without knowing about the medal, so the medal follows from
// here. The event is passed on, not consumed.
bool ProfileHero::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _avatar && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) place_medal();
  return QWidget::eventFilter(watched, event);
}

// Splits a number into groups of three: 1234567 becomes "1 234 567" and -1500 becomes "-1 500".
QString ProfileHero::group_digits(long long value) {
  // The magnitude is taken in unsigned arithmetic, since negating the smallest long long would
  // overflow.
  const unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  QString digits = QString::number(magnitude);
  // Works from the right, so an insertion never shifts the positions still to come; stopping above
  // 0 avoids a leading gap for 3 or 6 digits.
  for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(' '));
  return value < 0 ? QStringLiteral("-") + digits : digits;
}

QString ProfileHero::tr_key(const std::string& key, const Dict& values) const {
  return QString::fromStdString(_links.i18n.t(key, values));
}

// The client's table derives its label from the rating alone. If that leads to a league other than
// the given id, the plain league name is used, so no division of a wrong league appears.
QString ProfileHero::league_label(const std::string& league_id, int mmr) const {
  const Dict data = _links.ranks.get_league_data(mmr);
  // A division numeral only where the server's league and the client's agree.
  if (dict_str(data, "id") == league_id) return QString::fromStdString(dict_str(data, "label"));
  return tr_key("ui.league." + league_id);
}

void ProfileHero::show_profile(const Dict& profile) {
  // Anything that is not a record becomes an empty one, so render falls back to its defaults, such
  // as "?" for the initial.
  _profile = profile.is_object() ? profile : Dict::object();
  render();
}

// The two flags work differently: compact changes sizes, very_narrow only hides the tiles.
void ProfileHero::set_compact(bool compact, bool very_narrow) {
  const bool changed = compact != _compact;
  _compact = compact;
  _very_narrow = very_narrow;
  _tiles->setVisible(!very_narrow);
  // Runs before render, which asks for the medal texture at the side stored here.
  apply_sizes();
  // Tiles take their fonts, medal and minimum width from _compact when they are built, so a change
  // needs new ones. A change of very_narrow alone needs no rebuild.
  if (changed) render();
}

// Compact mode scales the disc and the medal to 70 percent and sets the name in 36 instead of 50.
void ProfileHero::apply_sizes() {
  const int s = _compact ? static_cast<int>(std::lround(AVATAR * 0.7)) : AVATAR;
  _avatar->setFixedSize(s, s);
  MenuStyle::style_text(_name, MenuStyle::display(600), _compact ? 36 : 50, MenuStyle::TITLE);
  const int m = _compact ? static_cast<int>(std::lround(MEDAL * 0.7)) : MEDAL;
  _medal_side = m;
  // The resize above can already have run the event filter with the previous medal side, so the
  // medal is placed again now that the new one is stored.
  place_medal();
  // The medal overhangs the disc: the disc keeps room for it.
  _avatar->setMinimumSize(s, s);
  _avatar->setContentsMargins(0, 0, 0, 0);
}

// Rebuilds everything visible from _profile. The order matters: league texts and the ring colour
// are settled before chips and tiles use them, and the pass over the labels comes last so that it
// reaches the new ones.
void ProfileHero::render() {
  const Dict& pr = _profile;
  const std::string username = dict_str(pr, "username");
  _name->setText(QString::fromStdString(username));
  const QString name_q = QString::fromStdString(username);
  _initial = name_q.isEmpty() ? QStringLiteral("?") : name_q.left(1).toUpper();
  // The lookup answers with an empty string for an unknown key, so season_line can tell a missing
  // text from a real one. An empty line is hidden and takes no height.
  const QString season = ServerPlayerData::season_line(dict_obj(pr, "season"), [this](const std::string& k, const Dict& v) {
                           return _links.i18n.has_key(k) ? _links.i18n.t(k, v) : std::string();
                         }).toUpper();
  _season->setText(season);
  _season->setVisible(!season.isEmpty());

  LeagueShown online, solo;
  online.id = dict_str(dict_obj(pr, "rank"), "id", "bronze");
  // The default above covers a missing id; this line covers one that is present but empty.
  if (online.id.empty()) online.id = "bronze";
  online.rating = static_cast<int>(std::lround(dict_double(pr, "mmr", 0.0)));
  online.text = league_label(online.id, online.rating);
  solo.rating = static_cast<int>(std::lround(dict_double(pr, "solo_mmr", 0.0)));
  // The online league id comes from the server's record, while the solo id is worked out here from
  // the rounded rating.
  solo.id = _links.ranks.get_league_id(solo.rating);
  solo.text = league_label(solo.id, solo.rating);
  online.placement = RankedManager::qualifying_label(_links.i18n, dict_int(pr, "qualifying_left", 0),
                                                     _links.ranks.online_qualifying_games());
  solo.placement = RankedManager::qualifying_label(_links.i18n, dict_int(pr, "solo_qualifying_left", 0),
                                                   _links.ranks.solo_qualifying_games());
  // A non-empty placement text means the qualifying games are not finished; it then takes the
  // place of the league name.
  if (!online.placement.isEmpty()) online.text = online.placement;
  if (!solo.placement.isEmpty()) solo.text = solo.placement;

  const bool solo_established = dict_int(pr, "solo_games", 0) > 0 && solo.placement.isEmpty();
  const bool online_placing = !online.placement.isEmpty();
  // The solo league leads only once it is established, and then either by a higher rating or
  // because the online one is still being placed. Solo 1350 beats online 1200; at equal ratings
  // online leads.
  const bool solo_best = solo_established && (solo.rating > online.rating || online_placing);
  const LeagueShown& best = solo_best ? solo : online;
  _ring = RankedManager::get_league_color(best.id);
  const int medal_px = _medal_side;
  UIAssetManager::Texture icon =
      _links.assets ? _links.assets->get_crisp_texture("icon_league_" + best.id, medal_px * 2) : nullptr;
  _medal->setPixmap(icon ? QPixmap::fromImage(*icon) : QPixmap());
  _medal->setToolTip(best.text);
  _medal->setVisible(true);
  // With neither league settled there is no rank to show, so the medal is hidden and the ring
  // falls back to a neutral gold.
  if (online_placing && !solo_established) {
    _medal->setVisible(false);
    _ring = UITokens::GOLD_DIM;
  }

  const Dict look = dict_obj(pr, "appearance");
  const std::string frame = dict_str(look, "frame");
  // A frame id this client does not know counts as none, and the disc draws its own rings instead.
  _chosen_frame = AvatarFrame::is_known(frame) ? frame : std::string();
  AvatarFrame::attach(_avatar, _chosen_frame, _links.i18n);
  // Raised again so that the medal stays on top whatever attaching a frame did to the stacking
  // order.
  _medal->raise();
  const std::string decorative = _chosen_frame.empty() ? dict_str(dict_obj(pr, "tournaments"), "frame") : _chosen_frame;
  _outer = Qt::transparent;
  // The extra outer ring is for frames without the "league_" prefix. The disc draws it only when
  // no frame is chosen, so in effect it shows a tournament frame. The is_known test comes first
  // because at() needs an existing key.
  if (AvatarFrame::is_known(decorative) && decorative.rfind("league_", 0) != 0)
    _outer = AvatarFrame::styles().at(decorative).outer;
  const QString avatar_id = QString::fromStdString(dict_str(look, "avatar"));
  // No avatar id or no picture source gives a null image, which makes the disc paint the initial.
  _portrait = avatar_id.isEmpty() || !_links.pictures ? QImage() : _links.pictures->portrait_texture(avatar_id);
  // The disc reads the fields set above only while painting, so without this call it could keep
  // showing the old state.
  _avatar->update();

  render_chips(best.text);
  // The presence of the key decides, not its value: a solo rating of 0 still gets its tile.
  render_tiles(online, solo, dict::has(pr, "solo_mmr"));
  // Names and words from the server are shown as written, never as markup.
  for (QLabel* label : findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

void ProfileHero::render_chips(const QString& league_text) {
  // takeAt hands over the layout item but not the widget, so both are deleted, the widget first
  // because it is reached through the item. Deletion is immediate, so render must not be called
  // from an event handler of a chip or tile.
  while (QLayoutItem* item = _chips_row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const Dict& pr = _profile;
  auto add = [this](const QString& text, const QColor& color) {
    auto* chip = new Chip(text, color, _chips);
    chip->setObjectName("Chip");
    _chips_row->addWidget(chip);
  };
  // Uses the ring colour of this render, lightened a quarter of the way towards the title colour.
  add(league_text, blend(_ring, MenuStyle::TITLE, 0.25));
  const Dict account = dict_obj(pr, "account");
  if (!account.empty())
    add(tr_key("ui.profile.account_level", {{"level", dict_int(account, "level", 1)},
                                            {"into", dict_int(account, "into", 0)},
                                            {"need", dict_int(account, "need", 1)}}),
        UITokens::GOLD);
  // Positions count from 1; 0 or a missing field means no place and no chip.
  if (const int pos = dict_int(pr, "leaderboard_position", 0); pos > 0)
    add(tr_key("ui.profile.leaderboard_pos", {{"n", pos}}), UITokens::TEXT_SECONDARY);
  // At most one of the two hints appears: games left for qualifying hide the calibration count.
  if (const int q = dict_int(pr, "qualifying_left", 0); q > 0)
    add(tr_key("ui.league.qualifying_hint", {{"n", q}}), UITokens::GOLD);
  else if (const int cal = dict_int(pr, "calibration_left", 0); cal > 0)
    add(tr_key("ui.profile.calibration_left", {{"n", cal}}), UITokens::GOLD);
}

// Builds one rating tile and appends its description to _tile_info as a side effect, so
// render_tiles clears that list first. During placement the number is a dash, and medal and
// progress line are left out.
QWidget* ProfileHero::make_tile(const QString& caption, const LeagueShown& league) {
  const bool placing = !league.placement.isEmpty();
  TileInfo info;
  info.value = placing ? QStringLiteral("—") : group_digits(league.rating);
  info.sub = placing ? league.placement : league.text;
  info.medal = !placing;
  info.bar = !placing;
  info.progress = placing ? 0.0 : _links.ranks.get_elo_progress(league.rating);
  info.min_width = _compact ? 118 : 150;
  const QColor accent = placing ? UITokens::GOLD : RankedManager::get_league_color(league.id);

  QWidget* tile = tile_panel(_tiles);
  // Replaces the general name given by tile_panel, so rating tiles can be found separately.
  tile->setObjectName("RatingTile");
  tile->setMinimumWidth(info.min_width);
  auto* v = new QVBoxLayout(tile);
  v->setContentsMargins(tile_style().margins);
  v->setSpacing(2);
  v->addWidget(MenuStyle::make_label(caption.toUpper(), MenuStyle::body(700, 2), 11, faded(QColor(255, 250, 240), 0.55), tile));
  auto* line = new QHBoxLayout();
  line->setSpacing(8);
  QLabel* value = MenuStyle::make_label(info.value, MenuStyle::display(600), _compact ? 30 : 40, MenuStyle::TITLE, tile);
  value->setObjectName("TileValue");
  line->addWidget(value);
  line->addStretch();
  if (info.medal) {
    const int side = _compact ? static_cast<int>(std::lround(TILE_MEDAL * 0.8)) : TILE_MEDAL;
    auto* medal = new QLabel(tile);
    medal->setObjectName("TileMedal");
    // The fixed size keeps the medal's place in the line even when no icon can be loaded.
    medal->setFixedSize(side, side);
    medal->setScaledContents(true);
    if (_links.assets)
      if (auto icon = _links.assets->get_crisp_texture("icon_league_" + league.id, side * 2))
        medal->setPixmap(QPixmap::fromImage(*icon));
    medal->setToolTip(info.sub);
    line->addWidget(medal);
  }
  v->addLayout(line);
  QLabel* sub = MenuStyle::make_label(info.sub, MenuStyle::body(600), 12, faded(accent, 0.9), tile);
  sub->setObjectName("TileSub");
  v->addWidget(sub);
  if (info.bar) v->addWidget(new ProgressStrip(info.progress, tile));
  _tile_info.push_back(info);
  return tile;
}

// Deletes the old tiles, then adds online before solo; _tile_info receives its entries in the same
// order.
void ProfileHero::render_tiles(const LeagueShown& online, const LeagueShown& solo, bool has_solo) {
  while (QLayoutItem* item = _tiles_row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  _tile_info.clear();
  _tiles_row->addWidget(make_tile(tr_key("ui.profile.rating.online_play"), online));
  if (has_solo) _tiles_row->addWidget(make_tile(tr_key("ui.profile.rating.solo_play"), solo));
}

// Reads the texts from the live chips instead of a stored list. The name and the direct-child
// option keep other labels out.
QStringList ProfileHero::chip_texts() const {
  QStringList out;
  for (QLabel* chip : _chips->findChildren<QLabel*>("Chip", Qt::FindDirectChildrenOnly)) out << chip->text();
  return out;
}

// Returns a copy, so a later render does not change what the caller holds.
std::vector<ProfileHero::TileInfo> ProfileHero::tile_info() const { return _tile_info; }
