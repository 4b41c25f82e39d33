/*
 * Builds and runs the home screen's text and control block, from the title lines down through the
 * mode pickers and Play to the party row. The constructor creates the widgets once; layout() then
 * gives them texts, fonts, gaps and a size for one view and scale, and has to run again when
 * either changes. The picked mode, variant, seats and faction live in _choice, and the widgets are
 * refilled from it. A pick by the player goes into _choice, is saved and is then announced by a
 * signal. A running search is a state laid over this: set_searching() locks the pickers, turns
 * Play into a cancel button and lets the frame clock refresh the elapsed time.
 */
#include "screens/home/menu_hero.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "model/data/faction_database.h"
#include "screens/shell/notification_manager.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_effects.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"

namespace {

// Builds a text key by plain replacement, not printf formatting: "ui.home.seg.%s" with the id
// "solo" gives "ui.home.seg.solo".
QString with_id(const char* pattern, const std::string& id) {
  QString p = QString::fromLatin1(pattern);
  return p.replace("%s", QString::fromStdString(id));
}

// Sets three roles because Qt widgets differ in the one they write with: labels use WindowText,
// buttons ButtonText and item or entry fields Text. Starting from the widget's own palette keeps
// its other colours.
void colour_text(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::ButtonText, c);
  p.setColor(QPalette::Text, c);
  w->setPalette(p);
}

// The faction handed to _choice as its default: the first selectable one, or RANDOM_ID when there
// is no database or its list is empty.
std::string default_faction(const FactionDatabase* factions) {
  if (!factions) return FactionDatabase::RANDOM_ID;
  const std::vector<Dict> selectable = factions->get_selectable_factions();
  return selectable.empty() ? FactionDatabase::RANDOM_ID : dict_str(selectable.front(), "id", FactionDatabase::RANDOM_ID);
}

// The group switch: a faint line under the segments and a bright bar under the current one.
class ModeSwitch : public QWidget {
 public:
  using QWidget::QWidget;
  // Both fields are set by style_segments(), which places the segments by hand. At a height of 40
  // the line lies on row 39 and the bar on rows 38 and 39; the bar is painted second, so it covers
  // the line there.
  QRect bar;
  int line_y = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(0, line_y, width(), 1), QColor::fromRgbF(1.0f, 0.94f, 0.86f, 0.14f));
    p.fillRect(bar, MenuStyle::CHAMPAGNE);
  }
};

// A painted pill: the home's chips (variants, party members and links).
class Chip : public QPushButton {
 public:
  // bare_button() is applied first because paintEvent() below draws the whole chip itself, without
  // calling the button's own painting.
  explicit Chip(QWidget* parent) : QPushButton(parent) { MenuStyle::bare_button(this); }
  bool chosen = false;
  QColor ring = QColor::fromRgbF(1.0f, 0.92f, 0.78f, 0.18f);
  int ring_w = 1;
  QColor ink = UITokens::TEXT_SECONDARY;
  // False leaves out the fill and the ring and draws the text alone, as the segments and the links
  // need.
  bool pill = true;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    // A pen is centred on its path, so the outline is drawn in by half the ring's width; otherwise
    // its outer half would be cut off at the widget's edge. A ring of 2 moves it in by 1.
    const QRectF r = QRectF(rect()).adjusted(ring_w / 2.0, ring_w / 2.0, -ring_w / 2.0, -ring_w / 2.0);
    if (pill) {
      const double rad = r.height() / 2;
      p.setBrush(chosen ? QColor::fromRgbF(0.914f, 0.812f, 0.588f, 0.16f)
                        : (underMouse() ? QColor::fromRgbF(1, 1, 1, 0.06f) : QColor::fromRgbF(0, 0, 0, 0.28f)));
      p.setPen(QPen(chosen ? MenuStyle::CHAMPAGNE : ring, ring_w));
      p.drawRoundedRect(r, rad, rad);
    }
    p.setFont(font());
    p.setPen(chosen || underMouse() ? MenuStyle::TITLE : ink);
    // The text keeps 8 px free on either side and is elided at width() - 16. Code that sizes a
    // chip to its text must therefore add at least 16 to the measured width.
    p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter, elide_text(text(), font(), width() - 16));
  }
};

// Out of the row at once (its layout must not count it), freed afterwards.
void drop_chip(QPushButton* chip) {
  chip->hide();
  chip->setParent(nullptr);
  // Deletion waits for the event loop, so a chip can be dropped while its own clicked signal is
  // still being delivered.
  chip->deleteLater();
}

}  // namespace

HomeChipRow::HomeChipRow(QWidget* parent) : QWidget(parent) {}

// Like set_spacing(), this only stores the value; the chips move at the next relayout().
void HomeChipRow::set_wrap_width(int width) { _wrap_width = std::max(1, width); }
void HomeChipRow::set_spacing(int spacing) { _spacing = spacing; }

// Places the chips left to right in the order they were created and starts a new line when the
// next one would pass the wrap width. With a width of 200, a spacing of 8 and chips 90 wide, the
// first two stand at 0 and 98, and the third would end at 286, so it goes to the next line. The
// row then takes exactly the size it used, 0 by 0 without chips.
void HomeChipRow::relayout() {
  int x = 0, y = 0, line_h = 0, widest = 0;
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isHidden()) continue;
    const QSize s = w->size();
    // The test on x keeps a chip wider than the wrap width on the line it starts, instead of
    // leaving an empty line above it.
    if (x > 0 && x + s.width() > _wrap_width) {
      x = 0;
      y += line_h + _spacing;
      line_h = 0;
    }
    w->move(x, y);
    x += s.width() + _spacing;
    // x already includes the gap for a next chip, which is taken off again so the row does not end
    // in blank space.
    widest = std::max(widest, x - _spacing);
    line_h = std::max(line_h, s.height());
  }
  const QSize need(widest, y + line_h);
  // The chips are in no layout, so the enclosing layout learns the row's size from this minimum.
  setMinimumSize(need);
  resize(need);
  updateGeometry();
}

// _choice is built from _setup, not from the setup argument, which has been moved from by then;
// _setup must stay declared before _choice in the class.
MenuHero::MenuHero(MenuHeroSetup setup, QWidget* parent)
    : QWidget(parent),
      _setup(std::move(setup)),
      _choice(_setup.save_path, default_faction(_setup.factions), _setup.default_mode) {
  setObjectName("MenuHero");
  build();
  // Both calls hand _choice its own values back, just to fill the widgets: no fade and no write to
  // disk. The segments and links get their texts later, from layout().
  set_mode(_choice.mode_index(), false);
  set_faction(_choice.faction_id(), false);
}

MenuHero::~MenuHero() = default;

QPushButton* MenuHero::link(const QString& name) {
  auto* b = new Chip(this);
  static_cast<Chip*>(b)->pill = false;
  b->setObjectName(name);
  return b;
}

void MenuHero::build() {
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  // Keeps the block's minimum size equal to the column's, so a resize cannot push the rows into
  // each other.
  _column->setSizeConstraint(QLayout::SetMinimumSize);
  auto label = [this](const QString& name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  _eyebrow = label("HeroEyebrow");
  _eyebrow->hide();
  _title1 = label("HeroTitle1");
  _title2 = label("HeroTitle2");
  // The first line keeps a tight pitch in the column but draws at its full
  // height over it, so its descenders are not cut off by its own box.
  _title1_slot = new QWidget(this);
  _title1_slot->setObjectName("HeroTitle1Slot");
  _title1_slot->setAttribute(Qt::WA_TransparentForMouseEvents);
  // _title1 itself is in no layout. Watching the slot for moves and resizes is what keeps the
  // visible line over the place the column reserves for it.
  _title1_slot->installEventFilter(this);
  _tagline = label("HeroTagline");
  _tagline->setWordWrap(true);
  _switch = new ModeSwitch(this);
  _switch->setObjectName("ModeSwitch");
  for (size_t g = 0; g < HomeModeChoice::modes().size(); ++g) {
    auto* seg = new Chip(_switch);
    static_cast<Chip*>(seg)->pill = false;
    seg->setObjectName(QString::fromStdString("Segment_" + HomeModeChoice::modes()[g].id));
    connect(seg, &QPushButton::clicked, this, [this, g] { on_segment(int(g)); });
    _segments.push_back(seg);
  }
  _variants = new HomeChipRow(this);
  _variants->setObjectName("VariantRow");
  _hint = label("HeroHint");
  _hint->setWordWrap(true);

  auto* play_row = new QHBoxLayout;
  _play_row = play_row;
  _cta = new QPushButton(this);
  _cta->setObjectName("PlayButton");
  _cta->setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
  _cta->setFocusPolicy(Qt::StrongFocus);
  _cta->setCursor(Qt::PointingHandCursor);
  // The same button starts and cancels, so the state is read at the click rather than when the
  // connection is made.
  connect(_cta, &QPushButton::clicked, this, [this] {
    if (_searching) Q_EMIT cancel_pressed();
    else Q_EMIT play_pressed();
  });
  _settings = link("HeroSettings");
  connect(_settings, &QPushButton::clicked, this, &MenuHero::settings_pressed);
  _cancel = link("HeroCancel");
  _cancel->hide();
  connect(_cancel, &QPushButton::clicked, this, &MenuHero::cancel_pressed);
  // Beside Play: the links over the status, rating and chips, so the block
  // keeps one row for them and the posters below keep their room.
  auto* side = new QVBoxLayout;
  _side = side;
  side->setSpacing(2);
  auto* links_row = new QHBoxLayout;
  links_row->addWidget(_settings);
  links_row->addWidget(_cancel);
  links_row->addStretch(1);
  side->addLayout(links_row);
  play_row->addWidget(_cta, 0, Qt::AlignTop);
  play_row->addLayout(side);
  play_row->addStretch(1);

  _info = new QWidget(this);
  _info->setObjectName("HeroInfoRow");
  auto* info_row = new QHBoxLayout(_info);
  info_row->setContentsMargins(0, 0, 0, 0);
  _status = label("HeroStatus");
  _status->hide();
  _rating = new QLabel(this);
  _rating->setObjectName("HeroRating");
  _rating->hide();
  _faction = new QComboBox(this);
  _faction->setObjectName("FactionChip");
  _faction->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  _faction->setFocusPolicy(Qt::NoFocus);
  _faction->setCursor(Qt::PointingHandCursor);
  // activated() is sent for the player's picks and not for setCurrentIndex(), so refilling the
  // list neither saves nor emits faction_selected.
  connect(_faction, &QComboBox::activated, this, [this](int i) {
    const std::string id = _faction->itemData(i).toString().toStdString();
    _choice.set_faction(id);
    save();
    Q_EMIT faction_selected(QString::fromStdString(_choice.faction_id()));
  });
  _seats = new QComboBox(this);
  _seats->setObjectName("SeatChip");
  _seats->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  _seats->setFocusPolicy(Qt::NoFocus);
  _seats->setCursor(Qt::PointingHandCursor);
  connect(_seats, &QComboBox::activated, this, [this](int i) {
    const std::string mode = current_mode_id();
    const int n = _seats->itemData(i).toInt();
    // A count that _choice turns down is neither saved nor announced.
    if (!_choice.set_seats(mode, n)) return;
    save();
    Q_EMIT seats_selected(QString::fromStdString(mode), n);
  });
  info_row->addWidget(_status);
  info_row->addWidget(_rating);
  info_row->addWidget(_faction);
  info_row->addWidget(_seats);
  info_row->addStretch(1);
  side->addWidget(_info);
  side->addStretch(1);

  _party_row = new QWidget(this);
  _party_row->setObjectName("PartyRow");
  auto* party_layout = new QHBoxLayout(_party_row);
  party_layout->setContentsMargins(0, 0, 0, 0);
  _party_chips = new HomeChipRow(_party_row);
  _invite = new Chip(_party_row);
  _invite->setObjectName("InviteButton");
  connect(_invite, &QPushButton::clicked, this, &MenuHero::invite_pressed);
  _join = new Chip(_party_row);
  _join->setObjectName("JoinCodeButton");
  connect(_join, &QPushButton::clicked, this, &MenuHero::join_code_pressed);
  party_layout->addWidget(_party_chips);
  party_layout->addWidget(_invite);
  party_layout->addWidget(_join);
  party_layout->addStretch(1);

  _column->addWidget(_eyebrow);
  // The seven spacers added directly to _column are placeholders. layout() finds them by position
  // and gives them the heights in its gaps array, so a spacer added, removed or moved here needs
  // the same change there.
  _column->addSpacing(6);
  _column->addWidget(_title1_slot);
  _column->addWidget(_title2);
  _column->addSpacing(6);
  _column->addWidget(_tagline);
  _column->addSpacing(6);
  _column->addWidget(_switch);
  _column->addSpacing(6);
  _column->addWidget(_variants);
  _column->addSpacing(6);
  _column->addWidget(_hint);
  _column->addSpacing(6);
  _column->addLayout(play_row);
  // Empty while the info row stands beside Play; place_info() moves the row in here when it does
  // not fit there.
  _below = new QVBoxLayout;
  _below->setContentsMargins(0, 0, 0, 0);
  _column->addLayout(_below);
  _column->addSpacing(6);
  _column->addWidget(_party_row);
}

// Moves the info row between the column beside Play and the line below it. The row stays a child
// of the hero throughout; only the layout that places it changes.
void MenuHero::place_info(bool beside) {
  if (beside == _info_beside) return;
  _info_beside = beside;
  if (beside) {
    _below->removeWidget(_info);
    // Index 1 is the place between the links row and the closing stretch that build() added.
    _side->insertWidget(1, _info);
  } else {
    _side->removeWidget(_info);
    _below->addWidget(_info);
  }
}

// The player's way of changing the mode. set_mode() neither saves nor emits, so both happen here,
// and the signals go out last, when the widgets and the saved choice already agree. A click on the
// current segment ends at once.
void MenuHero::on_segment(int index) {
  if (index == _choice.mode_index()) return;
  set_mode(index, true);
  save();
  Q_EMIT mode_selected(_choice.mode_index());
  Q_EMIT choice_changed();
}

void MenuHero::set_mode(int index, bool animate) {
  // Has to come first: the group, the mode id and the variant read below all come from _choice.
  _choice.set_mode_index(index);
  const std::string gid = _choice.group().id;
  _title1->setText(_setup.texts.text(with_id("ui.home.mode.%s.line1", gid).toStdString()));
  _title2->setText(_setup.texts.text(with_id("ui.home.mode.%s.line2", gid).toStdString()));
  _tagline->setText(_setup.texts.text(with_id("ui.home.mode.%s.tag", gid).toStdString()));
  fit_first_title_line();
  rebuild_variants();
  _hint->setText(_setup.texts.text(with_id("ui.home.hint.%s", current_mode_id()).toStdString()));
  apply_lobby_look();
  refill_seats();
  update_party_visibility();
  style_segments();
  if (animate) fade_titles();
}

// Fades the three lines in from clear. They start together but take 0.28, 0.34 and 0.40 seconds,
// so they settle from top to bottom.
void MenuHero::fade_titles() {
  const double seconds[] = {0.28, 0.34, 0.40};
  QWidget* lines[] = {_title1, _title2, _tagline};
  for (int i = 0; i < 3; ++i) {
    QWidget* w = lines[i];
    // A quick second change of mode can arrive in the middle of a fade; the old tween is ended
    // first so that two of them do not write the same opacity.
    if (Tween* running = UIEffects::running(w)) running->kill();
    UIEffects::set_opacity(w, 0.0);
    // The tween's callbacks hold the line through a QPointer, so a step that comes after the line
    // is gone does nothing.
    QPointer<QWidget> guard = w;
    auto* t = new Tween(w);
    t->track([guard] { return guard ? UIEffects::opacity_of(guard) : 1.0; },
             [guard](double v) { if (guard) UIEffects::set_opacity(guard, v); }, 1.0, seconds[i]);
    // Each fade makes new tweens; without this they would pile up under the line until it is
    // destroyed.
    connect(t, &Tween::finished, t, &QObject::deleteLater);
    t->start();
  }
}

// Places the segments side by side and the bright bar under the current one. Widths are measured
// from the texts, so this must run after a change of text or scale, as layout() does.
void MenuHero::style_segments() {
  const int current = _choice.mode_index();
  const int trailing = int(MenuStyle::px(36, _k, 16));
  int x = 0;
  auto* sw = static_cast<ModeSwitch*>(_switch);
  const int seg_h = int(MenuStyle::px(40, _k, 28));
  for (size_t i = 0; i < _segments.size(); ++i) {
    auto* seg = static_cast<Chip*>(_segments[i]);
    const bool on = int(i) == current;
    QFont f = MenuStyle::body_font(on ? 800 : 600, MenuStyle::fs(15, _k, 12), 1);
    seg->setFont(f);
    seg->ink = on ? MenuStyle::TITLE : UITokens::TEXT_MUTED;
    seg->chosen = false;
    // A text 80 wide with a trailing space of 36 gives a segment of 132, and the bar below stops
    // 36 short of its end, at 96.
    const int w = QFontMetrics(f).horizontalAdvance(seg->text()) + 16 + trailing;
    seg->setGeometry(x, 0, w, seg_h);
    if (on) sw->bar = QRect(x, seg_h - 2, w - trailing, 2);
    x += w;
  }
  sw->line_y = seg_h - 1;
  // The segments are placed by hand, so the column knows the switch's size only through this
  // minimum.
  sw->setMinimumSize(x, seg_h);
  sw->update();
}

// Replaces the variant chips with those of the current group. A group with a single variant offers
// no choice: its row is hidden and shrinks to nothing.
void MenuHero::rebuild_variants() {
  for (QPushButton* b : _variant_buttons) drop_chip(b);
  _variant_buttons.clear();
  const HomeGroup& g = _choice.group();
  const bool shown = g.variants.size() > 1;
  _variants->setVisible(shown);
  if (!shown) {
    _variants->relayout();
    return;
  }
  const int chosen = _choice.variant_index();
  const QFont base = MenuStyle::body_font(600, MenuStyle::fs(13, _k, 11), 1);
  for (size_t i = 0; i < g.variants.size(); ++i) {
    auto* chip = new Chip(_variants);
    chip->setObjectName(QString::fromStdString("Variant_" + g.variants[i]));
    chip->setText(_setup.texts.text(with_id("ui.home.variant.%s", g.variants[i]).toStdString()).toUpper());
    chip->chosen = int(i) == chosen;
    QFont f = base;
    if (chip->chosen) f.setWeight(QFont::ExtraBold);
    chip->setFont(f);
    // Chips rebuilt during a search start out locked, as update_search_view() left the ones they
    // replace.
    chip->setEnabled(!_searching);
    chip->resize(QFontMetrics(f).horizontalAdvance(chip->text()) + int(MenuStyle::px(32, _k, 20)),
                 int(MenuStyle::px(36, _k, 26)));
    // A new child widget counts as hidden until it is shown, and relayout() skips hidden ones, so
    // this must come before it.
    chip->show();
    connect(chip, &QPushButton::clicked, this, [this, i] { set_variant(int(i)); });
    _variant_buttons.push_back(chip);
  }
  _variants->set_spacing(int(MenuStyle::px(8, _k, 6)));
  _variants->relayout();
}

// Restyles the existing chips instead of rebuilding them, since it runs from the click of one of
// them. The highlight follows the index _choice reports back, not the argument. Unlike set_mode(),
// it saves and emits by itself.
void MenuHero::set_variant(int index) {
  _choice.set_variant(index);
  const int chosen = _choice.variant_index();
  for (size_t i = 0; i < _variant_buttons.size(); ++i) {
    auto* chip = static_cast<Chip*>(_variant_buttons[i]);
    chip->chosen = int(i) == chosen;
    QFont f = chip->font();
    f.setWeight(chip->chosen ? QFont::ExtraBold : QFont::DemiBold);
    chip->setFont(f);
    chip->update();
  }
  _hint->setText(_setup.texts.text(with_id("ui.home.hint.%s", current_mode_id()).toStdString()));
  refill_seats();
  update_party_visibility();
  save();
  Q_EMIT choice_changed();
}

void MenuHero::apply_lobby_look() {
  const bool lobby = is_lobby_mode();
  _faction->setVisible(!lobby);
  // The rating is only hidden here; set_rating() or update_search_view() brings it back.
  if (lobby) _rating->hide();
  _settings->setVisible(!lobby && !_searching);
  update_play_text();
}

// Fills the list anew in the current language, with the random entry first. Each entry carries its
// faction id as item data, which the pick handler and findData() rely on.
void MenuHero::refill_factions() {
  _faction->clear();
  _faction->addItem(_setup.texts.text("ui.lobby.random_faction"), QString(FactionDatabase::RANDOM_ID));
  if (_setup.factions)
    for (const Dict& f : _setup.factions->get_selectable_factions()) {
      const std::string id = dict_str(f, "id", "");
      _faction->addItem(_setup.texts.text("faction." + id + ".name"), QString::fromStdString(id));
    }
  // The emblems go in with the entries, so the chip is measured with them.
  if (_setup.emblem) {
    _faction->setIconSize(QSize(_setup.emblem_px, _setup.emblem_px));
    for (int i = 0; i < _faction->count(); ++i) _faction->setItemIcon(i, _setup.emblem(_faction->itemData(i).toString().toStdString()));
  }
  const int at = _faction->findData(QString::fromStdString(_choice.faction_id()));
  _faction->setCurrentIndex(at);  // -1 for a stored id that names no entry: it stays the choice
  _faction->setToolTip(_setup.texts.text("ui.home.faction_tip"));
}

void MenuHero::set_faction(const std::string& id, bool save_now) {
  _choice.set_faction(id);
  refill_factions();
  if (save_now) save();
}

// Offers the mode's preset seat counts. A mode without a seat table gets a hidden, empty chip.
void MenuHero::refill_seats() {
  const std::string mode = current_mode_id();
  const SeatMode* sm = HomeModeChoice::seat_mode(mode);
  const bool shown = sm && !is_lobby_mode();
  _seats->setVisible(shown);
  _seats->clear();
  if (!sm) return;
  std::vector<int> counts = sm->presets;
  const int n = _choice.seats_for(mode);
  // A chosen count outside the presets is added in its place, so the chip can show it: presets 2,
  // 4 and 8 with a choice of 6 become 2, 4, 6, 8.
  if (std::find(counts.begin(), counts.end(), n) == counts.end()) {
    counts.push_back(n);
    std::sort(counts.begin(), counts.end());
  }
  for (int c : counts) _seats->addItem(_setup.texts.text("ui.home.seats", Dict{{"n", c}}), c);
  _seats->setCurrentIndex(_seats->findData(n));
  _seats->setToolTip(_setup.texts.text("ui.home.seats_tip"));
}

// Sets the seats from code, without a signal. The mode may be one that is not on screen; then the
// chip is left as it is.
void MenuHero::set_seats(const std::string& mode_id, int seats, bool save_now) {
  if (!_choice.set_seats(mode_id, seats)) return;
  if (mode_id == current_mode_id()) refill_seats();
  if (save_now) save();
}

// Puts a no-break space between groups of three, so the number cannot wrap. Working from the right
// keeps the remaining positions valid: 1234567 becomes 1234 567 and then 1 234 567, while 123 gets
// none.
QString MenuHero::group_digits(int value) {
  QString digits = QString::number(value);
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QChar(0x00A0));
  return digits;
}

// Whole seconds, rounded down, as minutes and two-digit seconds: 75.9 gives 1:15. Minutes run on
// past the hour, so 3725 gives 62:05, and a negative time gives 0:00.
QString MenuHero::elapsed_text(double seconds) {
  const int64_t s = std::max<int64_t>(0, int64_t(std::floor(seconds)));
  return QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}

void MenuHero::set_rating(int value, const QString& kind_name, const QColor& tint, const QString& label) {
  // Kept even when nothing is shown: a negative value means there is no rating, and
  // update_search_view() checks it before showing the label again after a search.
  _rating_value = value;
  if (value < 0) {
    _rating->clear();
    _rating->hide();
    return;
  }
  _rating->setText(label.isEmpty() ? _setup.texts.text("ui.home.rating", Dict{{"value", group_digits(value).toStdString()}})
                                   : label);
  _rating->setToolTip(kind_name);
  colour_text(_rating, tint);
  _rating->setVisible(!_searching);
}

void MenuHero::set_party(const std::vector<PartyMember>& members) {
  _party = members;
  rebuild_party_chips();
  update_party_visibility();
}

void MenuHero::rebuild_party_chips() {
  for (QPushButton* b : _member_chips) drop_chip(b);
  _member_chips.clear();
  const QFont f = MenuStyle::body_font(600, MenuStyle::fs(13, _k, 11));
  const int h = int(MenuStyle::px(34, _k, 26));
  for (const PartyMember& m : _party) {
    auto* chip = new Chip(_party_chips);
    chip->setObjectName("PartyMember");
    const QString name = m.name.isEmpty() ? QStringLiteral("?") : m.name;
    chip->setText(name);  // plain text: painted, never read as markup
    // Qt shows a tooltip that looks like rich text as markup, so the name passes through
    // plain_tooltip(). The tooltip also gives the full name when the chip elides it.
    chip->setToolTip(plain_tooltip(name));
    chip->setFont(f);
    chip->ring = m.host ? UITokens::GOLD : QColor::fromRgbF(1.0f, 0.92f, 0.78f, 0.18f);
    chip->ring_w = m.host ? 2 : 1;
    chip->ink = m.me ? MenuStyle::CHAMPAGNE : MenuStyle::TITLE;
    // The upper limit is itself held at 58, because std::clamp needs its limits in order: at a
    // scale of 0.3, 150 * _k is just 45. At a scale of 1 a name 40 wide gives a chip of 76, and
    // one 200 wide stops at 150.
    const double w = std::clamp(QFontMetrics(f).horizontalAdvance(name) + 20 * _k + 16, 58.0, std::max(58.0, 150 * _k));
    chip->resize(int(w), h);
    chip->show();
    connect(chip, &QPushButton::clicked, this, &MenuHero::party_pressed);
    _member_chips.push_back(chip);
  }
  _party_chips->set_spacing(int(MenuStyle::px(6, _k, 4)));
  _party_chips->relayout();
}

// The row shows in the first mode group, except for its ranked mode, and in any mode while the
// party has members.
void MenuHero::update_party_visibility() {
  const bool online_open = _choice.mode_index() == 0 && current_mode_id() != "mp_ranked";
  _party_row->setVisible(online_open || !_party.empty());
}

// May be called again during a search to change the status. The start time is taken only on the
// step from idle to searching, so the elapsed time runs on.
void MenuHero::set_searching(bool active, const QString& status) {
  if (active && !_searching) {
    const Clock* clock = _setup.clock ? _setup.clock : &FrameClock::wall_of(FrameClock::of(this));
    _search_started = clock->now_seconds();
  }
  _searching = active;
  _status->setText(status);
  update_search_view();
  // The old connection goes first, or each repeated call would add another refresh per frame.
  // Without a frame clock the time changes only when something else calls update_play_text().
  if (_search_tick) disconnect(_search_tick);
  _search_tick = {};
  if (active)
    if (FrameClock* frames = FrameClock::of(this))
      _search_tick = connect(frames, &FrameClock::ticked, this, [this] { update_play_text(); });
  update_play_text();
}

// Sets what is shown and what can be used from the search state and the lobby mode together. The
// pickers are locked so the mode cannot change under a running search; _cta stays enabled because
// it cancels.
void MenuHero::update_search_view() {
  _settings->setVisible(!_searching && !is_lobby_mode());
  _cancel->setVisible(_searching);
  _status->setVisible(_searching && !_status->text().isEmpty());
  _rating->setVisible(!_searching && _rating_value >= 0 && !is_lobby_mode());
  _faction->setEnabled(!_searching);
  _seats->setEnabled(!_searching);
  for (QPushButton* s : _segments) s->setEnabled(!_searching);
  for (QPushButton* v : _variant_buttons) v->setEnabled(!_searching);
  UIEffects::set_opacity(_switch, _searching ? 0.45 : 1.0);
}

void MenuHero::update_play_text() {
  QString text;
  if (_searching) {
    // Must be the clock set_searching() took the start from, or the difference between the two
    // times means nothing.
    const Clock* clock = _setup.clock ? _setup.clock : &FrameClock::wall_of(FrameClock::of(this));
    text = _setup.texts.text("ui.home.searching",
                             Dict{{"time", elapsed_text(clock->now_seconds() - _search_started).toStdString()}})
               .toUpper();
  } else {
    text = _setup.texts.text(is_lobby_mode() ? "ui.home.play_lobby" : "ui.home.play");
  }
  // This runs every frame during a search, while the text changes once a second; the comparison
  // spares the button a new layout and repaint in between.
  if (_cta->text() != text) _cta->setText(text);
}

void MenuHero::set_eyebrow(const QString& text, const QString& tip) {
  _eyebrow->setText(text);
  _eyebrow->setVisible(!text.isEmpty());
  _eyebrow->setToolTip(tip);
  // A label transparent to the mouse gets no hover and so shows no tooltip; it takes the mouse
  // only while there is a tip to show.
  _eyebrow->setAttribute(Qt::WA_TransparentForMouseEvents, tip.isEmpty());
}

// A failed write is logged and shown as a warning where a notification manager is found. _choice
// keeps its values, so the block works on as before.
void MenuHero::save() {
  int error = 0;
  if (_choice.save(&error)) return;
  Log::warning("MenuHero: could not write " + _choice.path() + " (error " + std::to_string(error) +
               "); the choices stay for this run");
  if (NotificationManager* toasts = NotificationManager::of(this))
    toasts->show_warning(_setup.texts.text("ui.home.save_failed"), 2.4);
}

// Sets the texts that follow the language. The hint and the two party buttons are left to
// layout(), which calls this before it measures anything.
void MenuHero::retranslate() {
  const std::string gid = _choice.group().id;
  _title1->setText(_setup.texts.text(with_id("ui.home.mode.%s.line1", gid).toStdString()));
  _title2->setText(_setup.texts.text(with_id("ui.home.mode.%s.line2", gid).toStdString()));
  _tagline->setText(_setup.texts.text(with_id("ui.home.mode.%s.tag", gid).toStdString()));
  for (size_t g = 0; g < _segments.size(); ++g)
    _segments[g]->setText(_setup.texts.text(with_id("ui.home.seg.%s", HomeModeChoice::modes()[g].id).toStdString()));
  rebuild_variants();
  _settings->setText(_setup.texts.text("ui.home.settings"));
  _cancel->setText(_setup.texts.text("ui.home.cancel"));
  if (!_choice.faction_id().empty()) refill_factions();
  refill_seats();
  update_play_text();
}

// Sizes the whole block for one view and scale. The order matters: texts and fonts first, then the
// gaps and widths measured from them, then the place of the info row, and the block's own size
// last.
void MenuHero::layout(QSize view, double k) {
  _k = k;
  retranslate();
  _hint->setText(_setup.texts.text(with_id("ui.home.hint.%s", current_mode_id()).toStdString()));
  _invite->setText(_setup.texts.text("ui.home.invite"));
  _invite->setToolTip(_setup.texts.text("ui.home.invite_tip"));
  _join->setText(_setup.texts.text("ui.home.join_by_code"));
  _join->setToolTip(_setup.texts.text("ui.home.join_by_code_tip"));
  rebuild_party_chips();
  // Wide, low views get a smaller block. At 1920 by 1080 the ratio is 0.5625 and the squeeze 1; at
  // 2560 by 1080 it is about 0.42 and the squeeze about 0.72, before _fit is applied.
  const double ratio = double(view.height()) / std::max(1, view.width());
  // The screen may fit the block tighter still, so what stands below it keeps its room.
  const double squeeze = (0.72 + 0.28 * std::clamp((ratio - 0.42) / (0.5625 - 0.42), 0.0, 1.0)) * _fit;
  const int title_px = int(std::lround(std::max(44.0, 128 * squeeze * k)));
  _title1->setFont(MenuStyle::display_font(600, title_px));
  _title2->setFont(MenuStyle::italic_font(500, title_px));
  _title1->setContentsMargins(0, 0, 0, 0);
  // The two title lines share 1.74 title sizes: 0.76 for the first line's slot and the rest for
  // the second. At 128 px that is 97 and 125.
  _title1_slot->setFixedHeight(int(title_px * 0.76));
  fit_first_title_line();
  _title2->setFixedHeight(int(title_px * (1.74 - 0.76)));
  colour_text(_title1, MenuStyle::TITLE);
  colour_text(_title2, MenuStyle::CHAMPAGNE_SOFT);
  // The tagline gives way less than the title: at a squeeze of 0.72 and a scale of 1 the title
  // falls from 128 to 92, the tagline only from 30 to 29.
  _tagline->setFont(MenuStyle::display_font(500, int(std::lround(std::max(15.0, 30 * (0.85 + 0.15 * squeeze) * k)))));

  colour_text(_tagline, UITokens::TEXT_SECONDARY);
  _eyebrow->setFont(MenuStyle::body_font(700, MenuStyle::fs(13, k, 11), 2));
  colour_text(_eyebrow, UITokens::GOLD_DIM);
  _hint->setFont(MenuStyle::body_font(500, MenuStyle::fs(15, k, 12)));
  colour_text(_hint, UITokens::TEXT_MUTED);
  const QFont small = MenuStyle::body_font(600, MenuStyle::fs(14, k, 12), 1);
  for (QWidget* w : {static_cast<QWidget*>(_settings), static_cast<QWidget*>(_cancel), static_cast<QWidget*>(_status),
                     static_cast<QWidget*>(_rating), static_cast<QWidget*>(_faction), static_cast<QWidget*>(_seats),
                     static_cast<QWidget*>(_invite), static_cast<QWidget*>(_join)})
    w->setFont(small);
  colour_text(_status, UITokens::TEXT_SECONDARY);
  for (QPushButton* b : {_settings, _cancel})
    b->setMinimumSize(QFontMetrics(small).horizontalAdvance(b->text()) + 20, int(MenuStyle::px(28, k, 22)));
  for (QPushButton* b : {_invite, _join})
    b->setMinimumSize(QFontMetrics(small).horizontalAdvance(b->text()) + int(MenuStyle::px(28, k, 18)),
                      int(MenuStyle::px(34, k, 26)));
  _cta->setFont(MenuStyle::body_font(800, MenuStyle::fs(22, k, 15), 2));
  _cta->setMinimumSize(int(MenuStyle::px(340, k, 200)), int(MenuStyle::px(84, k, 48)));
  // Gaps after the eyebrow, the title, the tagline, the switch (above the
  // variants), the variants, the hint and the Play row.
  const int gaps[] = {int(std::max(6.0, 14 * k * squeeze)), int(std::max(6.0, 20 * k * squeeze)),
                      int(std::max(6.0, 22 * k * squeeze)), int(MenuStyle::px(12, k, 6)),
                      int(MenuStyle::px(12, k, 6)), int(std::max(6.0, 18 * k * squeeze)), int(MenuStyle::px(12, k, 6))};
  int gap_index = 0;
  for (int i = 0; i < _column->count(); ++i)
    if (QSpacerItem* s = _column->itemAt(i)->spacerItem()) {
      // The gap above the variant row goes with the row.
      const bool above_variants = i + 1 < _column->count() && _column->itemAt(i + 1)->widget() == _variants;
      const int h = above_variants && _variants->isHidden() ? 0 : gaps[std::min(gap_index, 6)];
      s->changeSize(0, h, QSizePolicy::Minimum, QSizePolicy::Fixed);
      // Counted even when the gap was set to 0, so the spacers after it keep their own entries.
      ++gap_index;
    }
  const int left = int(MenuStyle::px(96, k, 20));
  // The rows wrap inside the room the screen leaves them (beside the card fan, say).
  const int room = _room_width > 0 ? std::min(view.width() - 2 * left, _room_width) : view.width() - 2 * left;
  // The wrap width does not go below the Play button's, which sets the least width of the block
  // anyway.
  _variants->set_wrap_width(std::max(_cta->minimumWidth(), room));
  _tagline->setMaximumWidth(std::max(_cta->minimumWidth(), std::min(room, int(760 * k))));
  _hint->setMaximumWidth(_tagline->maximumWidth());
  // The column asks a wrapped line's height at the block's width, not at the
  // narrower width the line is held to: each keeps the height of its own width,
  // so a second line does not squeeze the rows below it.
  for (QLabel* line : {_tagline, _hint}) line->setMinimumHeight(line->heightForWidth(line->maximumWidth()));
  // retranslate() already built these chips, but with the previous wrap width; they are laid out
  // again for the new one.
  rebuild_variants();
  style_segments();
  // The block takes its least size: the chips keep room for their longest entry.
  for (QComboBox* chip : {_faction, _seats}) chip->setMinimumWidth(chip->sizeHint().width());
  // The chips stand beside Play while the row fits the room, else under it.
  place_info(true);
  // The row is tried beside Play first. Layouts cache their sizes, so the column is made to
  // measure again before the Play row's minimum width is compared with the room.
  _column->invalidate();
  _column->activate();
  if (_room_width > 0 && _play_row->minimumSize().width() > room) {
    place_info(false);
    _below->setContentsMargins(0, int(MenuStyle::px(10, k, 6)), 0, 0);
    _column->invalidate();
    _column->activate();
  }
  move(left, int(std::max(64.0, 148 * k * squeeze)));
  // Wrapped lines (tagline, hint) take their height for the width, more than their minimum.
  const QSize least = minimumSizeHint().expandedTo(_column->totalMinimumSize());
  const int high = _column->hasHeightForWidth() ? _column->totalHeightForWidth(least.width()) : 0;
  resize(least.width(), std::max(least.height(), high));
}

// Call after a change of the first line's text or font. The slot takes the text's width, so the
// column is wide enough for it, but keeps its own smaller height; the label takes its full height.
void MenuHero::fit_first_title_line() {
  const QSize text = _title1->sizeHint();
  _title1_slot->setMinimumWidth(text.width());
  _title1->setFixedHeight(text.height());
  place_first_title_line();
}

void MenuHero::place_first_title_line() {
  const QRect slot = _title1_slot->geometry();
  // The +1 makes up for QRect::center() lying half a pixel high on an even height. A slot at 100
  // with a height of 98 and a label 160 high put the label at 69, with 31 px over on both sides.
  const int h = _title1->height();
  // Centred on its slot, as the line stood when its box was the slot.
  _title1->setGeometry(slot.x(), slot.center().y() + 1 - h / 2, std::max(slot.width(), _title1->sizeHint().width()), h);
  // The label reaches over its neighbours in the column and must be drawn above them.
  _title1->raise();
}

bool MenuHero::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _title1_slot && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    place_first_title_line();
  // The event is watched, not consumed: the slot still handles its own move or resize.
  return QWidget::eventFilter(watched, event);
}

void MenuHero::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // layout() ends in a resize, so this can be sent from inside it; a listener that lays the block
  // out again must arrive at a stable size, or the two would keep calling each other.
  Q_EMIT block_resized();
}
