/*
 * Turns one record of a finished match into the texts, colours and widgets of a history row.
 * make_row is the main path: it asks the text and colour helpers for each part, builds the disc,
 * the text block, the board strip and the rating column, and finally makes the children ignore the
 * pointer and show plain text. The helpers keep no state and read the record with defaults, so
 * missing fields give shorter texts or neutral colours. Catalogues, tables and the clock come from
 * the context, and most of them may be null. The only thing kept between calls is the scaled hero
 * picture in Qt's application-wide pixmap cache.
 */
#include "screens/profile/history_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_art_manager.h"
#include "screens/theme/elided_label.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/menu_style.h"
#include "services/app/profile_history.h"

namespace {

// The length test comes first because s.size() - tail.size() is unsigned and would wrap round for
// a tail longer than s.
bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
// rfind with position 0 can match only at the very start, so the rest of the string is not
// searched.
bool starts_with(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

// Multiplies the alpha the colour already has instead of replacing it: a colour at 0.5 faded by
// 0.8 ends at 0.4.
QColor faded(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
  return c;
}

// A calendar date and time without a zone; when_text shifts the seconds to local time before the
// conversion.
struct Civil {
  int64_t year;
  int month, day, hour, minute, second;
};

// Converts Unix seconds to a proleptic Gregorian date with integer arithmetic only, independent of
// the system's time zone. For t = 0 it yields 1970-01-01 00:00:00.
Civil civil_from_seconds(int64_t t) {
  // Rounds down for negative times too, so rest stays within 0 to 86399. With t = -1 days is -1
  // and rest is 86399, the last second of 1969-12-31; plain division would give day 0 and a
  // negative rest.
  int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
  int64_t rest = t - days * 86400;
  // Moves day zero from 1970-01-01 to 0000-03-01. With years starting in March the leap day falls
  // at the end of the year, and the calendar repeats every 146097 days, an era of 400 years.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so January is 10 and February is 11. For t = 0, doy is 306, mp
  // is 1532 / 153 = 10, and the next two lines give day 1 of month 1.
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year that began before them, hence the added
  // one: 369 + 4 * 400 + 1 = 1970.
  return {yoe + era * 400 + (m <= 2), m, d, static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60),
          static_cast<int>(rest % 60)};
}

// An empty id gives an empty text, which join drops; without a catalogue the raw id is shown.
std::string faction_name(const HistoryContext& c, const std::string& faction) {
  if (faction.empty()) return {};
  return c.factions ? c.factions->get_display_name(faction) : faction;
}

std::string hero_name(const HistoryContext& c, const std::string& hero_id) {
  if (hero_id.empty()) return {};
  return HeroDatabase::hero_name(c.i18n, hero_id);
}

// Leaves out empty parts, so an unknown hero or faction never leaves a separator hanging at either
// end or doubled in the middle.
QString join(const QStringList& parts, const QString& sep) {
  QStringList kept;
  for (const QString& p : parts)
    if (!p.isEmpty()) kept << p;
  return kept.join(sep);
}

// The row: a plate that brightens under the pointer or while pressed, no focus ring.
class HistoryRowButton : public QPushButton {
 public:
  HistoryRowButton(QColor accent, QWidget* parent) : QPushButton(parent), _accent(accent) {}

 protected:
  // The base class's paintEvent is not called, so no native button face, text or focus ring is
  // drawn; the visible content comes from the child widgets.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HistoryPlate plate = HistoryView::plate(_accent, underMouse() || isDown());
    p.setPen(QPen(plate.rim, 1.0));
    p.setBrush(plate.fill);
    // The half-pixel inset puts the centre of the 1 px pen on pixel centres, which keeps the rim
    // sharp and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), plate.radius, plate.radius);
  }

 private:
  QColor _accent;
};

class Stripe : public QWidget {
 public:
  Stripe(QColor color, QWidget* parent) : QWidget(parent), _color(color) { setFixedWidth(3); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(faded(_color, 0.85));
    p.drawRoundedRect(rect(), 1.5, 1.5);
  }

 private:
  QColor _color;
};

// Shows the hero's picture, else the faction emblem, else a bare dark disc, always under the same
// rim.
class HeroDisc : public QWidget {
 public:
  HeroDisc(QImage picture, QImage emblem, QColor rim, int side, QWidget* parent)
      : QWidget(parent), _picture(std::move(picture)), _emblem(std::move(emblem)), _rim(rim) {
    setFixedSize(side, side);
  }
  bool has_picture() const { return !_picture.isNull(); }
  bool has_emblem() const { return !_emblem.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The 2 px rim is drawn centred on this box, so one pixel of margin keeps its outer half
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath circle;
    circle.addEllipse(box);
    p.fillPath(circle, QColor::fromRgbF(0.07f, 0.06f, 0.065f, 0.95f));
    p.save();
    p.setClipPath(circle);
    if (!_picture.isNull()) {
      // Scales the picture until it covers the box and lets the clip cut the excess. On a 52 px
      // disc the box is 50 by 50, so a 256 by 384 picture becomes 50 by 75 and loses 12.5 at the
      // top and at the bottom.
      const QSizeF fit = QSizeF(_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(box.center().x() - fit.width() / 2, box.center().y() - fit.height() / 2, fit.width(),
                         fit.height()),
                  _picture);
    } else if (!_emblem.isNull()) {
      // The emblem is not cropped but drawn into a centred square of 60 percent: 31.2 px on a 52
      // px disc, with 10.4 px on each side.
      const double e = width() * 0.6;
      p.drawImage(QRectF((width() - e) / 2, (height() - e) / 2, e, e), _emblem);
    }
    // Drops the clip before the rim is drawn; otherwise the outer half of the rim would be cut
    // off.
    p.restore();
    p.setPen(QPen(faded(_rim, 0.75), 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box);
  }

 private:
  QImage _picture, _emblem;
  QColor _rim;
};

// A thumbnail of a unit with its attack and health over the lower edge; without art the dark plate
// stays visible behind the numbers.
class MiniCard : public QWidget {
 public:
  MiniCard(QImage art, QString stats, QWidget* parent) : QWidget(parent), _art(std::move(art)), _stats(stats) {
    setFixedSize(34, 48);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.fillPath(shape, QColor::fromRgbF(0.04f, 0.035f, 0.04f, 1.0f));
    if (!_art.isNull()) {
      p.save();
      p.setClipPath(shape);
      const QSizeF fit = QSizeF(_art.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF((width() - fit.width()) / 2, (height() - fit.height()) / 2, fit.width(), fit.height()), _art);
      p.restore();
    }
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    QPainterPath text;
    const QFontMetrics fm(f);
    const double x = (width() - fm.horizontalAdvance(_stats)) / 2.0;
    text.addText(QPointF(x, height() - 4), f, _stats);
    // The outline goes under the fill: half of the 4 px stroke lies outside the glyphs and frames
    // them, and the fill then covers the half that lies inside.
    p.strokePath(text, QPen(QColor(0, 0, 0, 220), 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(text, HistoryView::INK);
  }

 private:
  QImage _art;
  QString _stats;
};

// Loads a hero's portrait from the content folder, or returns a null image when the id, catalogue,
// path or file is missing. Failures are not cached, so a missing file is tried again for each row.
// It uses QPixmap and therefore belongs on the GUI thread.
QImage hero_picture(const HistoryContext& c, const std::string& hero_id) {
  if (hero_id.empty() || !c.heroes) return {};
  const std::string path = c.heroes->portrait_path(hero_id);
  if (path.empty()) return {};
  // The pixmap cache is shared by the whole application; the prefix keeps these shrunken copies
  // apart from entries that use the plain path as their key.
  const QString key = QStringLiteral("history_hero:") + QString::fromStdString(path);
  QPixmap cached;
  if (QPixmapCache::find(key, &cached)) return cached.toImage();
  QImage image(QString::fromStdString(Paths::content_path(path)));
  if (image.isNull()) return {};
  // Discs are small: keep a copy at a size they never exceed.
  if (image.width() > 256) image = image.scaledToWidth(256, Qt::SmoothTransformation);
  // Qt may evict the entry at any time, in which case the next call simply reads the file again.
  QPixmapCache::insert(key, QPixmap::fromImage(image));
  return image;
}

void pass_pointer(QWidget* w) { w->setAttribute(Qt::WA_TransparentForMouseEvents); }

}  // namespace

// Without tables the fallback is filled with the values here, so "#{n}" with n = 3 still reads
// "#3"; with no fallback either, the key itself is shown.
QString HistoryContext::text(const std::string& key, const Dict& values, const std::string& fallback) const {
  if (i18n) return QString::fromStdString(i18n->t(key, values, fallback));
  return QString::fromStdString(fallback.empty() ? key : I18nManager::format(fallback, values));
}

// Without tables only the bare number remains, as there is no word to inflect.
QString HistoryContext::plural(const std::string& key, int64_t n) const {
  if (i18n) return QString::fromStdString(i18n->plural(key, n));
  return QString::number(n);
}

int64_t HistoryContext::now() const { return now_unix ? now_unix() : 0; }

// The order of the tests matters: offline and lobby games are settled by the queue before anyone
// asks about bots, and a game against a bot is settled before the ranked suffix is looked at.
std::string HistoryView::kind_of(const Dict& item) {
  const std::string queue = dict_str(item, "queue");
  if (queue == "offline") return "offline";
  if (ends_with(queue, "lobby")) return "lobby";
  const int humans = dict_int(item, "humans", -1);
  // The count of humans decides when the record has one. Otherwise the vs_bot flag does, except in
  // royale queues, where that flag is not taken to mean that the player was alone.
  const bool alone = humans >= 0 ? humans == 1 : dict_bool(item, "vs_bot", false) && !starts_with(queue, "royale");
  // A missing vs_bot counts as true here, so humans = 1 is enough for a bot game, while an
  // explicit false sends the record on to ranked or casual. The rating's kind then tells the two
  // bot types apart.
  if (alone && dict_bool(item, "vs_bot", true))
    return dict_str(dict_obj(item, "rating"), "kind") == "solo" ? "ranked_bot" : "casual_bot";
  return ends_with(queue, "ranked") ? "ranked" : "casual";
}

bool HistoryView::is_royale(const Dict& item) { return ends_with(dict_str(item, "mode"), "royale"); }

// A royale shows its place when one is recorded, unless the player left; everything else shows the
// result word, with the raw result as the fallback.
QString HistoryView::outcome_text(const HistoryContext& c, const Dict& item) {
  const std::string result = dict_str(item, "result");
  const int place = dict_int(item, "placement", 0);
  const int players = dict_int(item, "players", 2);
  if (is_royale(item) && place > 0 && result != "left") {
    // players defaults to 2 when the record lacks it, so the total is shown only when it is above
    // 2 and not below the place: 3 of 8 gives "#3 / 8", 3 without a total gives "#3".
    if (place > players || players <= 2) return c.text("ui.history.place_only", {{"n", place}}, "#{n}");
    return c.text("ui.history.place", {{"n", place}, {"of", players}}, "#{n} / {of}");
  }
  return c.text("ui.history.result." + result, Dict::object(), result);
}

// A royale's first place gets the win colour whatever its result says; results other than a win or
// a loss stay a muted ink.
QColor HistoryView::outcome_color(const Dict& item) {
  const std::string result = dict_str(item, "result");
  if (result == "win" || (is_royale(item) && dict_int(item, "placement", 0) == 1)) return MenuStyle::CHAMPAGNE;
  if (result == "loss") return LOSS;
  return faded(INK, 0.6);
}

// Joins the kind of match with its size. An offline royale names no player count.
QString HistoryView::type_text(const HistoryContext& c, const Dict& item) {
  const std::string kind = kind_of(item);
  QString size;
  if (!is_royale(item))
    size = c.text("ui.history.kind.1v1", Dict::object(), "1v1");
  else if (kind == "offline")
    size = c.text("ui.history.kind.royale_any", Dict::object(), "royale");
  else
    size = c.text("ui.history.kind.royale", {{"n", dict_int(item, "players", 2)}}, "royale {n}");
  return QStringLiteral("%1 · %2").arg(c.text("ui.history.type." + kind, Dict::object(), kind), size);
}

// Own side first, then the opponent's. A royale has no single opponent, so only the own side
// appears there.
QString HistoryView::who_text(const HistoryContext& c, const Dict& item) {
  const Dict me = dict_obj(item, "me");
  const QString own = join({QString::fromStdString(faction_name(c, dict_str(me, "faction"))),
                            QString::fromStdString(hero_name(c, dict_str(me, "hero_id")))},
                           QStringLiteral(" · "));
  if (is_royale(item)) return own;
  const Dict opp = dict_obj(item, "opponent");
  QString name = QString::fromStdString(dict_str(opp, "name"));
  // Only a game on the device keeps a bot's own name.
  if (dict_bool(opp, "is_bot", false) && (name.isEmpty() || dict_str(item, "queue") != "offline"))
    name = c.text("ui.profile.bot", Dict::object(), "Bot");
  // Without a name the opponent's faction and hero are left out as well.
  if (name.isEmpty()) return own;
  const QString theirs = join({c.text("ui.history.vs", {{"name", name.toStdString()}}, "vs {name}"),
                               QString::fromStdString(faction_name(c, dict_str(opp, "faction"))),
                               QString::fromStdString(hero_name(c, dict_str(opp, "hero_id")))},
                              QStringLiteral(" · "));
  if (own.isEmpty()) return theirs;
  return QStringLiteral("%1   ·   %2").arg(own, theirs);
}

bool HistoryView::parse_utc(const std::string& text, int64_t* seconds) {
  return ProfileHistory::parse_utc(text, seconds);
}

std::string HistoryView::iso_utc(int64_t seconds) { return ProfileHistory::iso_utc(seconds); }

// An end time that cannot be parsed gives an empty text, and rating_column then adds no time
// label.
QString HistoryView::when_text(const HistoryContext& c, const Dict& item) {
  int64_t utc = 0;
  if (!parse_utc(dict_str(item, "ended_at"), &utc)) return {};
  // The bias is added, so positive minutes lie east of UTC: with 180, 22:30 on 31 December becomes
  // 01:30 on 1 January. Today gets the same shift, so both years are compared in local time.
  const int64_t shift = static_cast<int64_t>(c.bias()) * 60;
  const Civil local = civil_from_seconds(utc + shift);
  const Civil today = civil_from_seconds(c.now() + shift);
  QString date = QString::asprintf("%02d.%02d", local.day, local.month);
  // The year appears only when it differs from the current one. Without a clock now() is 0, so the
  // comparison is with a date around 1970 and the year is normally shown.
  if (local.year != today.year) date += QString::asprintf(".%lld", static_cast<long long>(local.year));
  return QString::asprintf("%s · %02d:%02d", date.toUtf8().constData(), local.hour, local.minute);
}

QString HistoryView::length_text(const HistoryContext& c, const Dict& item) {
  QStringList parts{c.plural("ui.result.rounds", dict_int(item, "rounds", 0))};
  // Rounds to the nearest minute: 90 seconds give 2, 29 seconds give 0, and a zero is left out
  // instead of being shown.
  const int64_t minutes = std::llround(dict_double(item, "duration_sec", 0.0) / 60.0);
  if (minutes > 0) parts << c.plural("ui.result.minutes", minutes);
  return parts.join(QStringLiteral(" · "));
}

// Brings two record shapes to one: the rating record when present, otherwise one built from the
// mmr fields under "me". An empty object means that the match has no rating change to show.
Dict HistoryView::rating_of(const Dict& item) {
  const Dict rating = dict_obj(item, "rating");
  if (!rating.empty()) return rating;
  const Dict me = dict_obj(item, "me");
  // Both the change and the new value are required, since the column shows them together.
  if (!dict::has(me, "mmr_delta") || !dict::has(me, "mmr_after")) return Dict::object();
  return Dict{{"kind", is_royale(item) ? "royale" : "duel"},
              {"delta", dict_double(me, "mmr_delta")},
              {"after", dict_double(me, "mmr_after")},
              {"before", dict_double(me, "mmr_before", 0.0)}};
}

// The sign is chosen after rounding, so -0.4 reads "+0".
QString HistoryView::signed_delta(double delta) {
  const long long n = std::llround(delta);
  return QString::asprintf("%+lld", n);
}

void HistoryView::plain_texts(QWidget* root) {
  if (!root) return;
  // findChildren does not include root itself, so a root that is a label is handled separately.
  if (auto* self = qobject_cast<QLabel*>(root)) self->setTextFormat(Qt::PlainText);
  for (QLabel* label : root->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

HistoryPlate HistoryView::plate(const QColor& /*accent: the plate stays neutral*/, bool hover) {
  HistoryPlate p;
  p.fill = hover ? QColor::fromRgbF(0.13f, 0.115f, 0.11f, 0.92f) : QColor::fromRgbF(0.075f, 0.066f, 0.07f, 0.86f);
  p.rim = hover ? QColor::fromRgbF(1.0f, 0.92f, 0.78f, 0.22f) : QColor::fromRgbF(1.0f, 0.92f, 0.78f, 0.1f);
  return p;
}

// The object name records which of the three looks was chosen. The images are passed to the disc
// by value, so the null tests after its construction still see the local copies.
QWidget* HistoryView::portrait(const HistoryContext& c, const std::string& hero_id, const std::string& faction,
                               int side, QWidget* parent) {
  QImage picture = hero_picture(c, hero_id);
  QImage emblem;
  // The emblem is looked up only when there is no portrait, as the disc would never draw both.
  if (picture.isNull() && !faction.empty()) {
    if (auto e = FactionStyle::emblem(c.assets, faction, side)) emblem = *e;
  }
  auto* disc = new HeroDisc(picture, emblem, FactionStyle::color(faction), side, parent);
  disc->setObjectName(picture.isNull() ? (emblem.isNull() ? "HeroDiscEmpty" : "HeroDiscEmblem") : "HeroDiscPortrait");
  return disc;
}

QWidget* HistoryView::mini_card(const HistoryContext& c, const Dict& unit, QWidget* parent) {
  const std::string id = dict_str(unit, "card_id");
  QImage art;
  if (c.art && !id.empty()) {
    ArtTexture tex = c.art->get_card_art(id);
    if (tex && !tex->placeholder) art = tex->image;
  }
  const QString stats = QStringLiteral("%1/%2").arg(dict_int(unit, "attack")).arg(dict_int(unit, "health"));
  auto* card = new MiniCard(art, stats, parent);
  card->setObjectName("MiniCard");
  CardPtr data = c.cards ? c.cards->get_card(id) : nullptr;
  card->setToolTip(QString::fromStdString(data ? data->get_display_name(c.i18n) : id));
  return card;
}

// Right-aligned labels held in the vertical middle by a stretch above and below. It is public and
// can be used without make_row, so it sets its labels to plain text itself.
QWidget* HistoryView::rating_column(const HistoryContext& c, const Dict& item, const QString& when, QWidget* parent) {
  auto* column = new QWidget(parent);
  column->setObjectName("RatingColumn");
  column->setMinimumWidth(150);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addStretch();
  const Dict rating = rating_of(item);
  auto add = [&](const QString& text, const MenuStyle::Font& font, int size, const QColor& color, const char* name) {
    QLabel* label = MenuStyle::make_label(text, font, size, color, column);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->addWidget(label);
  };
  if (rating.empty()) {
    add(c.text("ui.history.no_rating", Dict::object(), "—"), MenuStyle::body(500), 13, faded(INK, 0.45), "NoRating");
  } else {
    const double delta = dict_double(rating, "delta");
    // Tests the rounded value, so colour and number agree: -0.4 shows "+0" in the gain colour.
    const bool down = std::llround(delta) < 0;
    add(signed_delta(delta), MenuStyle::display(600), 26, down ? LOSS : MenuStyle::CHAMPAGNE, "RatingDelta");
    const std::string kind = dict_str(rating, "kind");
    const QString caption = QStringLiteral("%1 · %2").arg(
        c.text("ui.history.rating_short." + kind, Dict::object(), kind),
        QString::number(std::llround(dict_double(rating, "after"))));
    add(caption, MenuStyle::body(600, 1), 11, faded(INK, 0.55), "RatingCaption");
  }
  if (!when.isEmpty()) add(when, MenuStyle::body(500, 0, true), 12, faded(INK, 0.5), "RatingWhen");
  v->addStretch();
  plain_texts(column);
  return column;
}

// Builds the whole row as one button, with its child widgets owned by it. A narrow row leaves out
// the board strip.
QPushButton* HistoryView::make_row(const HistoryContext& c, const Dict& item, bool narrow, QWidget* parent) {
  const QColor accent = outcome_color(item);
  const QString when = when_text(c, item), type = type_text(c, item), outcome = outcome_text(c, item);
  auto* row = new HistoryRowButton(accent, parent);
  row->setObjectName("HistoryRow");
  row->setFocusPolicy(Qt::NoFocus);
  row->setCursor(Qt::PointingHandCursor);
  row->setMinimumHeight(ROW_MIN_HEIGHT);
  row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);  // a row never grows taller than its content
  row->setToolTip(QStringLiteral("%1 · %2 · %3").arg(when, type, outcome));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(10, 8, 16, 8);
  h->setSpacing(14);
  h->addWidget(new Stripe(accent, row));
  const Dict me = dict_obj(item, "me");
  h->addWidget(portrait(c, dict_str(me, "hero_id"), dict_str(me, "faction"), DISC, row));

  auto* text = new QWidget(row);
  auto* tv = new QVBoxLayout(text);
  tv->setContentsMargins(0, 0, 0, 0);
  tv->setSpacing(1);
  auto* head = new QHBoxLayout();
  head->setSpacing(10);
  QLabel* out = MenuStyle::make_label(outcome, MenuStyle::display(600), 26, accent, text);
  out->setObjectName("Outcome");
  head->addWidget(out);
  QLabel* kind = MenuStyle::make_label(type.toUpper(), MenuStyle::body(700, 2), 11, faded(MenuStyle::CHAMPAGNE, 0.8), text);
  kind->setObjectName("TypeCaption");
  kind->setMinimumWidth(1);
  // An ignored size hint and a minimum width of 1 let the caption give way, so a long type text
  // cannot force the row wider; the stretch factor then hands it the space left beside the
  // outcome.
  kind->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  head->addWidget(kind, 1, Qt::AlignVCenter);
  tv->addLayout(head);
  const QString who_line = who_text(c, item);
  auto* who = new ElidedLabel(who_line, text);
  MenuStyle::style_text(who, MenuStyle::body(500), 14, faded(INK, 0.82));
  who->setObjectName("Who");
  who->setToolTip(who_line);
  tv->addWidget(who);
  QLabel* length = MenuStyle::make_label(length_text(c, item), MenuStyle::body(500), 12, faded(INK, 0.5), text);
  length->setObjectName("Length");
  tv->addWidget(length);
  h->addWidget(text, 1);

  const Dict board = dict_arr(me, "final_board");
  if (!narrow && board.is_array() && !board.empty()) {
    auto* strip = new QWidget(row);
    strip->setObjectName("BoardStrip");
    auto* sh = new QHBoxLayout(strip);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(3);
    int shown = 0;
    for (const Dict& unit : board) {
      // The limit counts entries and not cards: if one of the first seven is no record, six cards
      // are shown and the eighth entry is not pulled in.
      if (shown >= BOARD_SHOWN) break;
      ++shown;  // the first seven entries; one that is not a record is skipped
      if (unit.is_object()) sh->addWidget(mini_card(c, unit, strip));
    }
    h->addWidget(strip, 0, Qt::AlignVCenter);
  }
  h->addWidget(rating_column(c, item, when, row));
  // Has to run after all children exist. Qt would otherwise deliver presses to the label or card
  // under the pointer, and underMouse and isDown of the row would not follow the pointer across
  // its content.
  for (QWidget* child : row->findChildren<QWidget*>()) pass_pointer(child);
  plain_texts(row);
  return row;
}
