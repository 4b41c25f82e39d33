/*
 * Shows the shop panel: a filterable grid of living-art items with an on/off switch for each, and
 * a second tab that holds the look picker. A refresh sorts the items into a queue and builds the
 * first tiles at once, while the rest follow on frame ticks within a time budget, so opening the
 * shop does not stall. Showing the panel, changing tab, filter or language all go through that
 * refresh, which does nothing while the panel is hidden. Card previews have their mouse events
 * filtered here to tell a tap from a drag, and a tap opens an enlarged card on a dimmed layer.
 * Hiding the panel closes that layer and stops the filling.
 */
#include "screens/cosmetics/card_shop_ui.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_cosmetics.h"
#include "screens/card/card_ui.h"
#include "screens/cosmetics/appearance.h"
#include "screens/shell/notification_manager.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/match/event_bus.h"
#include "screens/theme/clear_scroll.h"

namespace {

constexpr const char* NEUTRAL = "neutral";
constexpr int TAB_W = 118, TAB_H = 36;
constexpr int FILTER_W = 200, FILTER_H = 36;
constexpr int EMBLEM_PX = 18;
constexpr int SWITCH_MIN_H = 40;
constexpr double BIG_DIM = 0.72;
// Panel height kept free around the big card, for its name, the hint and the gaps.
constexpr int BIG_ROOM = 120;

// The dimmed layer of the big preview: it takes every pointer event over
// the panel; the panel watches its releases.
class BigPreviewLayer : public QWidget {
 public:
  explicit BigPreviewLayer(QWidget* parent) : QWidget(parent) { setObjectName("BigPreview"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, BIG_DIM));
  }
  // Accepting presses and wheel turns keeps them from passing on to the panel and its parents
  // while the preview is open.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void wheelEvent(QWheelEvent* e) override { e->accept(); }
};

// A variation is set as a property for the theme to pick up; without one the label keeps the
// default look.
QLabel* plain_label(QWidget* parent, const char* variation = nullptr) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);  // names and descriptions are never markup
  if (variation) label->setProperty(ThemedStyle::VARIATION_PROPERTY, variation);
  return label;
}

void colour_label(QLabel* label, const QColor& c) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, c);
  label->setPalette(p);
}

}  // namespace

CardShopUI::CardShopUI(Links links, QWidget* parent) : QWidget(parent), _l(links) {
  setObjectName("shop_panel");
  build();
  // This signal is not a Qt connection and does not end with the object, so the destructor has to
  // disconnect it. The fixed texts change even while the panel is hidden; the tiles follow when it
  // is next shown.
  _language_conn = _l.i18n.language_changed.connect([this](const std::string&) {
    retranslate();
    refresh();
  });
  // A reward taken elsewhere shows on the tiles as soon as the look is read again.
  connect(&_l.look.bus, &EventBus::appearance_changed, this, &CardShopUI::mark_owned);
}

CardShopUI::~CardShopUI() {
  set_filling(false);
  _l.i18n.language_changed.disconnect(_language_conn);
}

QString CardShopUI::text_of(const std::string& key) const { return QString::fromStdString(_l.i18n.t(key)); }

// Whole milliseconds, so the echo pause ends exactly at its 350 ms.
double CardShopUI::now_ms() const { return double(std::llround(_l.clock.now_seconds() * 1000.0)); }

// Creates both tabs' contents once; refresh() later just switches which of them is visible. The
// texts are set at the end by retranslate(), which needs all these widgets to exist.
void CardShopUI::build() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(UITokens::SPACE_SM);

  auto* header = new QHBoxLayout;
  header->setSpacing(UITokens::SPACE_MD);
  _title = plain_label(this, "DisplayTitle");
  _title->setObjectName("ShopTitle");
  _title->setProperty("page_title", true);  // the host shows its own heading instead
  QFont title_font = _title->font();
  title_font.setPixelSize(UITokens::FONT_BODY + 13);
  title_font.setWeight(QFont::DemiBold);
  _title->setFont(title_font);
  colour_label(_title, UITokens::GOLD_HOVER);
  header->addWidget(_title);
  for (const char* tab : {TAB_ANIMS, TAB_LOOK}) {
    auto* button = new QPushButton(this);
    button->setObjectName(QString("Tab_%1").arg(tab));
    button->setCheckable(true);
    button->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
    button->setFixedSize(TAB_W, TAB_H);
    button->setCursor(Qt::PointingHandCursor);
    const QString id = tab;
    // A click also flips the checkable button by itself. refresh() sets both buttons from _tab
    // again, so clicking the current tab does not leave it unchecked.
    connect(button, &QPushButton::clicked, this, [this, id] { select_tab(id); });
    header->addWidget(button);
    (id == TAB_ANIMS ? _tab_anims : _tab_look) = button;
  }
  header->addStretch(1);
  _faction_box = new QComboBox(this);
  _faction_box->setObjectName("ShopFactionFilter");
  // At least 200 x 36: the theme's plates may need more height for the label.
  _faction_box->setFixedWidth(FILTER_W);
  _faction_box->setMinimumHeight(FILTER_H);
  // activated fires when the user picks an entry, not when code changes the index, so refilling
  // the box does not start another refresh. The "all" entry carries an empty string, which means
  // no filter.
  connect(_faction_box, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    set_faction_filter(_faction_box->itemData(index).toString().toStdString());
  });
  header->addWidget(_faction_box);
  column->addLayout(header);

  _subtitle = plain_label(this, "Caption");
  _subtitle->setObjectName("ShopSubtitle");
  _subtitle->setWordWrap(true);
  colour_label(_subtitle, UITokens::TEXT_SECONDARY);
  column->addWidget(_subtitle);

  // The scroll area shows the section's glass through it, with the thin gold bar.
  _scroll = ClearScroll::make(this, "ShopScroll");
  _grid_host = new QWidget;
  _grid_host->setObjectName("ShopGrid");
  _grid = new QGridLayout(_grid_host);
  _grid->setContentsMargins(0, 0, 0, 0);
  _grid->setSpacing(UITokens::SPACE_MD);
  _grid->setAlignment(Qt::AlignTop);
  ClearScroll::hold(_scroll, _grid_host);
  ClearScroll::dress(_scroll);
  column->addWidget(_scroll, 1);

  _look = new AppearancePanel(_l.look, this);
  for (QScrollArea* scroll : _look->findChildren<QScrollArea*>()) ClearScroll::dress(scroll);
  // Starts hidden because refresh() decides what is shown, and it runs when the panel first
  // appears.
  _look->hide();
  column->addWidget(_look, 1);
  retranslate();
}

void CardShopUI::retranslate() {
  _title->setText(text_of("ui.shop.title"));
  _subtitle->setText(text_of("ui.shop.subtitle"));
  _tab_anims->setText(text_of("ui.appearance.tab_anims"));  // the tab ids after the prefix
  _tab_look->setText(text_of("ui.appearance.tab_look"));
  _look->retranslate();
}

QPushButton* CardShopUI::tab_button(const QString& tab) const {
  if (tab == TAB_ANIMS) return _tab_anims;
  if (tab == TAB_LOOK) return _tab_look;
  return nullptr;
}

// Lists the factions that have at least one item whose card exists, in the faction database's
// order but with neutral last. It feeds both the filter box and the sort order, so the two agree.
std::vector<std::string> CardShopUI::shop_factions() const {
  std::set<std::string> found;
  for (const LivingArtItem& item : _l.cosmetics.items()) {
    const CardPtr card = _l.cards.get_card(item.card_id.toStdString());
    if (card) found.insert(_l.factions.resolve_id(card->faction));
  }
  std::vector<std::string> out;
  for (const std::string& id : _l.factions.get_ids())
    if (id != NEUTRAL && found.count(id)) out.push_back(id);
  if (found.count(NEUTRAL)) out.push_back(NEUTRAL);
  return out;
}

// Orders by faction, then tier, then the name in the current language. The keys are worked out
// once per item instead of in each comparison, and the stable sort keeps the catalogue's order for
// full ties.
std::vector<CardShopUI::Row> CardShopUI::sorted_items() const {
  const std::vector<std::string> order = shop_factions();
  struct Keyed {
    Row row;
    int faction_at;
    int tier;
    std::string name;
  };
  std::vector<Keyed> keyed;
  for (const LivingArtItem& item : _l.cosmetics.items()) {
    const CardPtr card = _l.cards.get_card(item.card_id.toStdString());
    if (!card) continue;  // an item without its card is not shown
    const std::string faction = _l.factions.resolve_id(card->faction);
    const auto at = std::find(order.begin(), order.end(), faction);
    // A faction that is not in the list gets -1 and so comes before all the others.
    keyed.push_back({Row{item, faction}, at == order.end() ? -1 : int(at - order.begin()), card->tier,
                     card->get_display_name(&_l.i18n)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.faction_at != b.faction_at) return a.faction_at < b.faction_at;
    if (a.tier != b.tier) return a.tier < b.tier;
    return a.name < b.name;
  });
  std::vector<Row> out;
  for (Keyed& k : keyed) out.push_back(std::move(k.row));
  return out;
}

// n tiles need n widths and n - 1 gaps. Adding one gap to the available room makes that n * (width
// + gap), so a plain integer division gives n. The minimum of 1 matters because place_tiles()
// divides by the column count.
int CardShopUI::columns_for(int width) {
  return std::max(1, (width - COLUMN_ROOM + UITokens::SPACE_MD) / (TILE_WIDTH + UITokens::SPACE_MD));
}

// Full size needs a panel BIG_ROOM higher than the card; below that the card shrinks with the
// panel, but to no less than half.
double CardShopUI::big_scale(int panel_height) {
  return std::clamp(double(panel_height - BIG_ROOM) / BIG_CARD_H, 0.5, 1.0);
}

void CardShopUI::select_tab(const QString& tab) {
  if (tab != TAB_ANIMS && tab != TAB_LOOK) return;
  _tab = tab;
  refresh();
}

void CardShopUI::set_faction_filter(const std::string& faction) {
  _filter = faction;
  refresh();
}

// Remakes the animations tab from scratch, or hands over to the look picker. The switches and
// owned marks are read anew, so changes made while the panel was hidden show up here.
void CardShopUI::refresh() {
  if (!isVisible()) return;  // rebuilt when it is shown again
  for (auto [button, tab] : {std::pair{_tab_anims, TAB_ANIMS}, std::pair{_tab_look, TAB_LOOK}}) {
    const QSignalBlocker quiet(button);
    button->setChecked(_tab == tab);
  }
  const bool look = _tab == TAB_LOOK;
  _look->setVisible(look);
  _faction_box->setVisible(!look);
  _subtitle->setVisible(!look);
  _scroll->setVisible(!look);
  if (look) {
    // Drops the tiles still waiting to be built, so no work goes on behind the look tab. Coming
    // back refreshes and queues them anew.
    _queue.clear();
    set_filling(false);
    _look->refresh();
    return;
  }
  for (QWidget* tile : _tiles) {
    _grid->removeWidget(tile);
    delete tile;
  }
  _tiles.clear();
  // These rows point to cards inside the tiles just deleted, so both lists have to be emptied
  // together.
  _preview_rows.clear();
  fill_factions();
  _queue.clear();
  for (Row& row : sorted_items())
    if (_filter.empty() || _filter == row.faction) _queue.push_back(std::move(row));
  // Builds a first batch whatever it costs. It is placed with the previous column count, and
  // fit_columns() then lays it out again if the width now calls for another.
  fill_step(FILL_FIRST);
  fit_columns();
}

// Rebuilt on each refresh, since names depend on the language. A missing or empty translation
// falls back to the faction id.
void CardShopUI::fill_factions() {
  const QSignalBlocker quiet(_faction_box);
  _faction_box->clear();
  _faction_box->addItem(text_of("ui.shop.faction_all"), QString());
  for (const std::string& id : shop_factions()) {
    const std::string key = "faction." + id + ".name";
    std::string name = _l.i18n.t(key);
    if (name.empty() || name == key) name = id;
    FactionStyle::add_option_item(_l.assets, _faction_box, id, QString::fromStdString(name));
  }
  const int at = _faction_box->findData(QString::fromStdString(_filter));
  // findData() gives -1 when the filter is not in the list; the first entry is then shown.
  _faction_box->setCurrentIndex(std::max(0, at));
}

// Builds queued tiles until at least the given number exist and the time budget is used up, or the
// queue is empty. The time is checked between tiles, so a step can overrun by the cost of one.
// Frame ticks pass 0, which leaves the budget as the one limit. Returns how many were built.
int CardShopUI::fill_step(int at_least) {
  const int64_t start = _l.clock.now_usec();
  int built = 0;
  while (!_queue.empty() && (built < at_least || _l.clock.now_usec() - start < FILL_BUDGET_USEC)) {
    // A copy, because the next line erases the element it came from.
    const Row row = _queue.front();
    _queue.erase(_queue.begin());
    add_tile(row);
    ++built;
  }
  if (built) place_tiles();
  // Ticks are wanted just while something waits and the panel can be seen; the last tile ends
  // them.
  set_filling(!_queue.empty() && isVisible());
  return built;
}

// The connection itself is the on/off state, so repeated calls change nothing and there is one
// tick handler at most. It has to be reset after disconnecting, to read as off.
void CardShopUI::set_filling(bool on) {
  if (on == static_cast<bool>(_fill_conn)) return;
  if (on) {
    _fill_conn = connect(&_l.frames, &FrameClock::ticked, this, [this](double) { fill_step(0); });
  } else {
    disconnect(_fill_conn);
    _fill_conn = {};
  }
}

// Builds one complete tile and records it in _tiles; the grid position comes later from
// place_tiles(). The item id goes into the object name as "Tile_" plus the id, which tile(),
// mark_owned() and the style selector rely on.
void CardShopUI::add_tile(const Row& row) {
  const QString id = row.item.id;
  const CardPtr card = _l.cards.get_card(row.item.card_id.toStdString());
  auto* tile = new QFrame(_grid_host);
  tile->setObjectName("Tile_" + id);
  tile->setMinimumWidth(TILE_WIDTH);
  tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  tile->setStyleSheet(QString("#Tile_%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                          .arg(id, UITokens::SURFACE.name(QColor::HexArgb), UITokens::BORDER_STRONG.name(QColor::HexArgb))
                          .arg(UITokens::RADIUS_MD));
  auto* rows = new QVBoxLayout(tile);
  rows->setContentsMargins(UITokens::SPACE_MD, UITokens::SPACE_MD, UITokens::SPACE_MD, UITokens::SPACE_MD);
  rows->setSpacing(UITokens::SPACE_XS + 2);

  auto* holder = new QWidget(tile);
  holder->setMinimumHeight(TILE_CARD_H + NAME_STRIP_ROOM);
  auto* holder_row = new QHBoxLayout(holder);
  holder_row->setContentsMargins(0, 0, 0, 0);
  auto* preview = new CardUI(holder);
  preview->setObjectName("TileCard");
  preview->adopt_services_of(this);
  preview->preview_mode = true;
  preview->living_item_override = id.toStdString();
  preview->setFixedSize(TILE_CARD_W, TILE_CARD_H);
  preview->setup(card);
  preview->setCursor(Qt::PointingHandCursor);
  preview->setToolTip(text_of("ui.shop.open_big"));
  // The card's taps are handled in the panel's eventFilter(), which finds the row through the pair
  // stored below.
  preview->installEventFilter(this);
  holder_row->addWidget(preview, 0, Qt::AlignHCenter | Qt::AlignTop);
  rows->addWidget(holder);
  _preview_rows.push_back({preview, row});

  QLabel* owned = plain_label(tile, "Caption");
  owned->setObjectName("TileOwned");
  owned->setText(text_of("ui.shop.owned"));
  owned->setAlignment(Qt::AlignHCenter);
  owned->setWordWrap(true);
  colour_label(owned, UITokens::GOLD);
  // Later changes come through mark_owned(); tiles still in the queue read the owned list when
  // they are built.
  owned->setVisible(_l.look.look.owned_items().contains(id));
  rows->addWidget(owned);

  QLabel* name = plain_label(tile);
  name->setObjectName("TileName");
  name->setText(_l.cosmetics.display_name(id));
  name->setAlignment(Qt::AlignHCenter);
  name->setWordWrap(true);
  QFont name_font = name->font();
  name_font.setPixelSize(UITokens::FONT_BODY + 2);
  name_font.setWeight(QFont::DemiBold);
  name->setFont(name_font);
  colour_label(name, UITokens::GOLD_HOVER);
  rows->addWidget(name);

  auto* card_row = new QHBoxLayout;
  card_row->setSpacing(4);
  card_row->addStretch(1);
  card_row->addWidget(FactionStyle::make_emblem_rect(_l.assets, row.faction, EMBLEM_PX, tile), 0, Qt::AlignVCenter);
  QLabel* card_name = plain_label(tile, "Caption");
  card_name->setObjectName("TileCardName");
  card_name->setText(card ? QString::fromStdString(card->get_display_name(&_l.i18n)) : QString());
  colour_label(card_name, UITokens::TEXT_SECONDARY);
  card_row->addWidget(card_name, 0, Qt::AlignVCenter);
  card_row->addStretch(1);
  rows->addLayout(card_row);

  QLabel* desc = plain_label(tile, "Caption");
  desc->setObjectName("TileDescription");
  desc->setText(_l.cosmetics.description(id));
  desc->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  desc->setWordWrap(true);
  colour_label(desc, UITokens::TEXT_SECONDARY);
  rows->addWidget(desc, 1);

  auto* toggle = new QPushButton(tile);
  toggle->setObjectName("TileSwitch");
  toggle->setCheckable(true);
  toggle->setMinimumHeight(SWITCH_MIN_H);
  toggle->setCursor(Qt::PointingHandCursor);
  // Set before toggled is connected, so showing the stored state does not go through on_switch()
  // and save it again.
  toggle->setChecked(_l.cosmetics.is_enabled(id));
  toggle->setToolTip(text_of("ui.shop.toggle_hint"));
  label_switch(toggle, toggle->isChecked());
  connect(toggle, &QPushButton::toggled, this, [this, toggle, id](bool on) { on_switch(toggle, id, on); });
  rows->addWidget(toggle);
  _tiles.push_back(tile);
}

// Changes just the marks, so the scroll position and a running fill are left alone. mid(5) cuts
// the five characters of "Tile_" off the object name and leaves the item id.
void CardShopUI::mark_owned() {
  const QStringList owned = _l.look.look.owned_items();
  for (QWidget* t : _tiles)
    if (QLabel* mark = t->findChild<QLabel*>("TileOwned")) mark->setVisible(owned.contains(t->objectName().mid(5)));
}

void CardShopUI::label_switch(QPushButton* button, bool on) const {
  button->setText(text_of(on ? "ui.shop.enabled" : "ui.shop.disabled"));
}

// The label follows the switch whether or not saving works. When it fails, a warning appears if
// there is a notification manager to show it.
void CardShopUI::on_switch(QPushButton* button, const QString& item_id, bool on) {
  label_switch(button, on);
  if (_l.cosmetics.set_enabled(item_id, on)) return;
  // The switch holds for this run; the player learns it will not last.
  if (NotificationManager* toasts = NotificationManager::of(this)) toasts->show_warning(text_of("ui.shop.save_failed"), 3.0);
}

void CardShopUI::fit_columns() {
  const int columns = columns_for(width());
  // Resizing calls this often, so nothing moves while the column count stays the same and the grid
  // already holds all the tiles.
  if (columns == _columns && _grid->count() == int(_tiles.size())) return;
  _columns = columns;
  place_tiles();
}

// Lays all tiles out row by row. With 3 columns, the tile at index 7 goes to row 2, column 1, both
// counted from 0. Tiles are taken out of the layout without being deleted.
void CardShopUI::place_tiles() {
  for (QWidget* tile : _tiles) _grid->removeWidget(tile);
  // A grid layout keeps its column count after it has been emptied. Without this reset, columns
  // from a wider layout would go on claiming a share of the width.
  for (int c = 0; c < _grid->columnCount(); ++c) _grid->setColumnStretch(c, 0);
  for (size_t i = 0; i < _tiles.size(); ++i) _grid->addWidget(_tiles[i], int(i) / _columns, int(i) % _columns);
  for (int c = 0; c < _columns; ++c) _grid->setColumnStretch(c, 1);
}

// Finds built tiles only; an item still in the queue gives null.
QWidget* CardShopUI::tile(const QString& item_id) const {
  for (QWidget* t : _tiles)
    if (t->objectName() == "Tile_" + item_id) return t;
  return nullptr;
}

std::vector<QWidget*> CardShopUI::tiles() const { return _tiles; }

// Shows one card enlarged over the whole panel, replacing a preview that is already open. An item
// whose card is missing opens nothing.
void CardShopUI::open_big(const Row& row) {
  close_big();
  const CardPtr card = _l.cards.get_card(row.item.card_id.toStdString());
  if (!card) return;
  auto* layer = new BigPreviewLayer(this);
  layer->setGeometry(rect());
  layer->installEventFilter(this);
  // Starts the echo pause, during which eventFilter() does not let a release close the layer
  // again.
  _big_changed_ms = now_ms();

  const double k = big_scale(height());
  auto* column = new QVBoxLayout(layer);
  column->setSpacing(UITokens::SPACE_SM);
  column->addStretch(1);
  auto* holder = new QWidget(layer);
  // The card, name and hint all let the mouse through, so a tap on them reaches the layer and
  // closes it.
  holder->setAttribute(Qt::WA_TransparentForMouseEvents);
  holder->setMinimumHeight(int(std::ceil(BIG_CARD_H * k)) + NAME_STRIP_ROOM);
  auto* holder_row = new QHBoxLayout(holder);
  holder_row->setContentsMargins(0, 0, 0, 0);
  auto* big = new CardUI(holder);
  big->setObjectName("BigCard");
  big->adopt_services_of(this);
  big->preview_mode = true;
  big->living_item_override = row.item.id.toStdString();
  big->setFixedSize(int(std::lround(BIG_CARD_W * k)), int(std::lround(BIG_CARD_H * k)));
  big->setup(card);
  holder_row->addWidget(big, 0, Qt::AlignCenter);
  column->addWidget(holder);
  QLabel* name = plain_label(layer, "DisplayTitle");
  name->setObjectName("BigName");
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  name->setText(_l.cosmetics.display_name(row.item.id));
  name->setAlignment(Qt::AlignHCenter);
  QFont name_font = name->font();
  name_font.setPixelSize(UITokens::FONT_BODY + 11);
  name_font.setWeight(QFont::DemiBold);
  name->setFont(name_font);
  colour_label(name, UITokens::GOLD_HOVER);
  column->addWidget(name);
  QLabel* hint = plain_label(layer, "Caption");
  hint->setObjectName("BigHint");
  hint->setAttribute(Qt::WA_TransparentForMouseEvents);
  hint->setText(text_of("ui.shop.close_hint"));
  hint->setAlignment(Qt::AlignHCenter);
  colour_label(hint, UITokens::TEXT_SECONDARY);
  column->addWidget(hint);
  column->addStretch(1);
  layer->show();
  layer->raise();
  _big = layer;
  _big_card = big;
}

// Does nothing when no preview is open. The layer is hidden at once but deleted later, because
// this can run from the filter while the layer's own release event is being delivered. The card
// belongs to the layer and goes with it.
void CardShopUI::close_big() {
  if (!_big) return;
  _big->hide();
  _big->deleteLater();
  _big = nullptr;
  _big_card = nullptr;
}

// A refresh asked for while the panel was hidden was skipped, so each show makes up for it.
bool CardShopUI::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      refresh();
      break;
    case QEvent::Hide:
      close_big();
      set_filling(false);
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void CardShopUI::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fit_columns();
  // The layer keeps covering the panel, while the card keeps the scale chosen when it was opened.
  if (_big) _big->setGeometry(rect());
}

// Handles releases on the big preview and taps on the tile cards. Opening and closing share one
// time stamp, so one tap that arrives twice can't do both. With a preview opened at 1000 ms, a
// release at 1200 is swallowed without effect, and one at 1350 closes it.
bool CardShopUI::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  const bool release = event->type() == QEvent::MouseButtonRelease;
  if (!press && !release) return QWidget::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (watched == _big.data()) {
    // Any release on the overlay closes it, once the opening tap has passed.
    if (release && now_ms() - _big_changed_ms >= TAP_ECHO_MS) {
      _big_changed_ms = now_ms();
      close_big();
    }
    // Releases on the layer end here even during the pause; presses go on to the layer, which
    // accepts them.
    return release;
  }
  if (mouse->button() != Qt::LeftButton) return QWidget::eventFilter(watched, event);
  const auto it = std::find_if(_preview_rows.begin(), _preview_rows.end(),
                               [watched](const auto& p) { return p.first == watched; });
  if (it == _preview_rows.end()) return QWidget::eventFilter(watched, event);
  if (press) {
    // Global coordinates, because the card itself can move under the pointer while the list
    // scrolls.
    _press_at = mouse->globalPosition();
  } else {
    const QPointF moved = mouse->globalPosition() - _press_at;
    // Straight-line distance from the press: 3 across and 4 down counts as 5. Beyond the limit the
    // gesture is a drag and opens nothing.
    const bool dragged = std::hypot(moved.x(), moved.y()) > TAP_SLOP;
    if (!dragged && now_ms() - _big_changed_ms >= TAP_ECHO_MS) {
      const Row row = it->second;  // opening frees nothing, but the tile list may change later
      open_big(row);
    }
  }
  // The card still gets its own press and release; the filter just observes them.
  return QWidget::eventFilter(watched, event);
}
