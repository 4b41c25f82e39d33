/*
 * Builds and paints the picture tiles and arranges them in a grid that follows its own width.
 * TrialTiles::setup drops the old tiles, has TileFace::from_entry resolve each entry's texts,
 * marks, state and art once, and makes a button that paints from that result and its lit flag. A
 * click on a button leaves the grid as picked, carrying the tile's entry. Positions come from
 * TileGridMetrics::for_width, run again after each setup and resize, and the height it needs
 * becomes the grid's minimum height.
 */
#include "screens/home/trial_tiles.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/paths.h"
#include "model/data/card_database.h"
#include "screens/card/card_art_manager.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/ui_asset_manager.h"

namespace {
const QColor PLATE = QColor::fromRgbF(0.055f, 0.047f, 0.055f, 1.0f);
const QColor RIM_WON = QColor::fromRgbF(0.906f, 0.714f, 0.361f, 0.55f);
const QColor RIM_REST = QColor::fromRgbF(1.0f, 0.94f, 0.82f, 0.16f);
const QColor RIM_LIT = QColor::fromRgbF(0.906f, 0.714f, 0.361f, 0.9f);
constexpr double ART_SHARE = 0.62;
constexpr int SIDE = 18, FOOT = 16, LINE_GAP = 6;

// The pattern must hold "%s": without it find returns npos and replace throws std::out_of_range.
// Only the first one is replaced, so id "duel" turns "ui.menu.challenge.%s.title" into
// "ui.menu.challenge.duel.title".
QString with_id(const std::string& pattern, const std::string& id) {
  std::string out = pattern;
  out.replace(out.find("%s"), 2, id);
  return QString::fromStdString(out);
}

// Reports the picture's source through kind, which starts as None so that the early returns leave
// it right. An "image" that is refused or fails to load does not fall back to the card under
// "art".
QImage tile_art(const Dict& entry, const CardDatabase* cards, const I18nManager* i18n, ArtManager* art, TileArt& kind) {
  kind = TileArt::None;
  if (entry.contains("image")) {
    // A present key decides, even empty: chapters without a cover show none.
    const std::string path = dict_str(entry, "image", "");
    if (path.empty() || !Paths::is_safe_relative(path)) return QImage();
    QImage img = UIAssetManager::load_image_from_path(path);
    if (!img.isNull()) kind = TileArt::Image;
    return img;
  }
  const std::string card_id = dict_str(entry, "art", "");
  if (card_id.empty() || !cards || !art) return QImage();
  CardPtr card = cards->get_card(card_id);
  if (!card) return QImage();
  ArtTexture tex = art->get_card_art(card_id, card->get_display_name(i18n), card->faction);
  // Card is reported even when the texture is missing or a placeholder; the image is then null and
  // paintEvent draws no art.
  kind = TileArt::Card;
  return tex && !tex->placeholder ? tex->image : QImage();
}
}  // namespace

// The number is the entry's place among the non-tutorial entries, counted by setup. Texts in the
// entry win over the translated ones only when they are strings; a number or null under the key
// falls back.
TileFace TileFace::from_entry(const Dict& entry, const Dict& done, int number, const HomeTexts& texts,
                              const CardDatabase* cards, ArtManager* art) {
  TileFace f;
  const std::string id = dict_str(entry, "id", "");
  const bool tutorial = dict_bool(entry, "tutorial", false);
  f.number = tutorial ? 0 : number;
  // The id being a key of done is enough, whatever its value.
  f.won = (done.is_object() && done.contains(id)) || dict_bool(entry, "won", false);
  f.locked = dict_bool(entry, "locked", false);
  auto text_or = [&](const char* key, const QString& fallback) {
    return entry.contains(key) && entry[key].is_string() ? QString::fromStdString(entry[key].get<std::string>())
                                                         : fallback;
  };
  f.title = text_or("title", texts.text(with_id("ui.menu.challenge.%s.title", id).toStdString()));
  f.blurb = text_or("blurb", texts.text(with_id("ui.menu.challenge.%s.blurb", id).toStdString()));
  const QString eyebrow = tutorial ? texts.text("ui.trials.tutorial")
                                   : texts.text("ui.trials.number", Dict{{"n", f.number}});
  f.eyebrow = text_or("eyebrow", eyebrow).toUpper();
  f.state = text_or("state", texts.text(f.won ? "ui.trials.won" : "ui.trials.play")).toUpper();
  // Clamping keeps both repeat counts from going negative: 2 gives two filled marks and one
  // hollow, 5 gives three filled, and 0 or less leaves marks empty.
  const int stars = std::clamp(int(dict_int(entry, "stars", 0)), 0, 3);
  if (stars > 0) f.marks = QString(stars, QChar(0x25C6)) + QString(3 - stars, QChar(0x25C7));
  f.art = tile_art(entry, cards, texts.i18n, art, f.art_kind);
  return f;
}

// A locked tile is disabled, so it emits no clicked and the grid no picked. The face is fixed
// here; a changed entry needs a new tile through setup.
TrialTile::TrialTile(Dict entry, TileFace face, QWidget* parent)
    : QAbstractButton(parent), _entry(std::move(entry)), _face(std::move(face)) {
  setObjectName("TrialTile");
  setFocusPolicy(Qt::StrongFocus);
  setToolTip(_face.blurb);
  setEnabled(!_face.locked);
  setCursor(_face.locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

QColor TrialTile::rim_colour() const { return _lit ? RIM_LIT : (_face.won ? RIM_WON : RIM_REST); }

void TrialTile::set_lit(bool lit) {
  if (lit == _lit) return;
  _lit = lit;
  update();
}

void TrialTile::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  set_lit(true);
}
void TrialTile::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  // Keyboard focus keeps the rim lit after the pointer has left.
  set_lit(hasFocus());
}
void TrialTile::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  set_lit(true);
}
void TrialTile::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  set_lit(false);
}

void TrialTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The half pixel inset keeps the outer edge of the one pixel rim inside the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath plate;
  plate.addRoundedRect(r, RADIUS, RADIUS);
  p.fillPath(plate, PLATE);
  p.save();
  p.setClipPath(plate);
  if (!_face.art.isNull()) {
    // Cover the upper part, keeping the aspect and cropping the rest.
    const QRectF box(0, 0, width(), height() * ART_SHARE);
    const QSizeF src = _face.art.size();
    // The larger ratio fills the box both ways. A 1000 x 1000 picture in a 300 x 400 tile gets a
    // 300 x 248 box, so scale is 0.3, shown is 1000 x 827, and about 87 source pixels are cut at
    // the top and at the bottom.
    const double scale = std::max(box.width() / src.width(), box.height() / src.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF from((src.width() - shown.width()) / 2, (src.height() - shown.height()) / 2, shown.width(),
                      shown.height());
    p.setOpacity(_face.art_opacity());
    p.drawImage(box, _face.art, from);
    // Black at alpha 0.55 leaves locked art at 0.45 of its brightness. Locked art has opacity 1.0,
    // so the veil is drawn at full strength.
    if (_face.locked) p.fillRect(box, QColor::fromRgbF(0, 0, 0, float(1.0 - _face.art_brightness())));
    p.setOpacity(1.0);
  }
  QLinearGradient shade(0, 0, 0, height());
  shade.setColorAt(0.0, QColor::fromRgbF(0, 0, 0, 0));
  shade.setColorAt(1.0 / 3.0, QColor::fromRgbF(0, 0, 0, 0.08f));
  shade.setColorAt(0.6, QColor::fromRgbF(0.02f, 0.018f, 0.024f, 0.96f));
  shade.setColorAt(1.0, QColor::fromRgbF(0.02f, 0.018f, 0.024f, 1.0f));
  p.fillRect(rect(), shade);

  // The text block stands on the foot and grows upwards.
  const int inner = width() - 2 * SIDE;
  const QFont head_font = MenuStyle::body_font(700, 11, 1);
  const QFont title_font = MenuStyle::display_font(600, 24);
  const QFont blurb_font = MenuStyle::body_font(500, 13);
  const QFont state_font = MenuStyle::body_font(700, 11, 1);
  const QStringList title = wrap_lines(_face.title, title_font, inner, 2);
  const QStringList blurb = wrap_lines(_face.blurb, blurb_font, inner, 2);
  const QStringList state = wrap_lines(_face.state, state_font, inner, 2);
  const QFontMetrics hm(head_font), tm(title_font), bm(blurb_font), sm(state_font);
  // The block is measured first so that its top can be worked out from the foot. These sums must
  // match the steps of y below, or the text drifts; the gap draw_lines adds after the last block
  // is left out, as nothing follows it.
  int block = hm.height() + LINE_GAP + int(title.size()) * tm.height() + LINE_GAP + int(blurb.size()) * bm.height() +
              LINE_GAP + int(state.size()) * sm.height();
  int y = height() - FOOT - block;
  auto draw_lines = [&](const QStringList& lines, const QFont& font, const QColor& colour, double opacity) {
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(colour);
    p.setOpacity(opacity);
    for (const QString& line : lines) {
      p.drawText(QRect(SIDE, y, inner, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += fm.height();
    }
    p.setOpacity(1.0);
    y += LINE_GAP;
  };
  p.setFont(head_font);
  p.setPen(UITokens::GOLD_DIM);
  // Reserves the marks' width plus 8 pixels, so a long eyebrow is elided before it reaches them.
  const int marks_w = _face.marks.isEmpty() ? 0 : hm.horizontalAdvance(_face.marks) + 8;
  p.drawText(QRect(SIDE, y, inner - marks_w, hm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             hm.elidedText(_face.eyebrow, Qt::ElideRight, inner - marks_w));
  if (marks_w) p.drawText(QRect(SIDE, y, inner, hm.height()), Qt::AlignRight | Qt::AlignVCenter, _face.marks);
  y += hm.height() + LINE_GAP;
  draw_lines(title, title_font, MenuStyle::TITLE, _face.locked ? 0.55 : 1.0);
  draw_lines(blurb, blurb_font, UITokens::TEXT_PRIMARY, 0.72);
  if (_face.won) draw_lines(state, state_font, MenuStyle::CHAMPAGNE, 1.0);
  else draw_lines(state, state_font, UITokens::TEXT_PRIMARY, 0.5);
  // Drops the clip, which would cut off the outer half of the rim.
  p.restore();
  p.setPen(QPen(rim_colour(), 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawPath(plate);
}

// Since n columns have n - 1 gaps, one GAP is added to the width before dividing. Width 1048 gives
// 1064 / 266 = 4 columns of 250, height 295; 1047 gives 3 columns of 338, height 399. Below one
// minimum tile, the clamp keeps a single column that shrinks with the width.
TileGridMetrics TileGridMetrics::for_width(int width, int tiles) {
  using T = TrialTiles;
  TileGridMetrics m;
  m.columns = std::clamp((width + T::GAP) / (T::MIN_TILE_W + T::GAP), 1, T::MAX_COLUMNS);
  m.tile_width = std::max(0, int(std::floor(double(width - T::GAP * (m.columns - 1)) / m.columns)));
  m.tile_height = int(std::lround(std::clamp(m.tile_width * T::ASPECT, double(T::MIN_TILE_H), double(T::MAX_TILE_H))));
  // Rounds up: 5 tiles in 4 columns take 2 rows, which at height 295 need 2 * 295 + 16 = 606. No
  // tiles give 0 rows and height 0.
  m.rows = (tiles + m.columns - 1) / m.columns;
  m.needed_height = m.rows * m.tile_height + std::max(0, m.rows - 1) * T::GAP;
  return m;
}

TrialTiles::TrialTiles(HomeTexts texts, const CardDatabase* cards, QWidget* parent)
    : QWidget(parent), _texts(texts), _cards(cards) {
  setObjectName("TrialTiles");
  setMinimumWidth(0);
}

void TrialTiles::setup(const Dict& entries, const Dict& done) {
  for (TrialTile* t : _tiles) {
    t->hide();
    t->setParent(nullptr);
    // Deletion waits for the event loop, because a picked handler may call setup while the clicked
    // tile is still on the call stack. Hiding and unparenting take the old tiles off the grid at
    // once.
    t->deleteLater();
  }
  _tiles.clear();
  _entries = entries.is_array() ? entries : Dict::array();
  _done = done.is_object() ? done : Dict::object();
  ArtManager* art = ArtManager::of(this);
  int counter = 0;
  for (const Dict& entry : _entries) {
    if (!entry.is_object()) continue;
    const bool tutorial = dict_bool(entry, "tutorial", false);
    // Tutorials use up no number: tutorial, A, B are numbered 0, 1, 2.
    if (!tutorial) ++counter;
    auto* tile = new TrialTile(entry, TileFace::from_entry(entry, _done, counter, _texts, _cards, art), this);
    connect(tile, &QAbstractButton::clicked, this, [this, tile] { Q_EMIT picked(tile->entry()); });
    // A child added to an already visible parent stays hidden until it is shown.
    tile->show();
    _tiles.push_back(tile);
  }
  relayout();
}

void TrialTiles::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void TrialTiles::relayout() {
  const TileGridMetrics m = metrics();
  for (size_t i = 0; i < _tiles.size(); ++i) {
    const int col = int(i) % m.columns, row = int(i) / m.columns;
    _tiles[i]->setGeometry(col * (m.tile_width + GAP), row * (m.tile_height + GAP), m.tile_width, m.tile_height);
  }
  // A new minimum height can resize the grid and lead back here through resizeEvent. Storing the
  // value first and acting only on a change ends that loop. The initial -1 lets a height of 0 be
  // set too.
  if (m.needed_height != _needed_height) {
    _needed_height = m.needed_height;
    setMinimumHeight(m.needed_height);
  }
}
