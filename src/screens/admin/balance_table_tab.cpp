/*
 * Shows the host's cards as a filterable, sortable table in which numbers, the sold tick and
 * keywords can be edited. An edit goes straight into the host's current_cards through write_field;
 * nothing reaches disk until save. _baseline holds a snapshot of each card with an id from the
 * last reload or save, and the changed marks, the unsaved counter and revert all work against it.
 * Rows carry the index of their card in column 0, so current_cards must not be reordered without a
 * rebuild. _muted is raised while code fills cells, because the tree reports those changes like a
 * user's edit.
 */
#include "screens/admin/balance_table_tab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/file_io.h"
#include "core/text.h"
#include "model/data/ability_text.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "screens/admin/admin_cards_tab.h"
#include "screens/admin/admin_panel.h"
#include "screens/admin/admin_rules_tab.h"
#include "screens/admin/editor_tags.h"
#include "screens/admin/text_language_scope.h"
#include "services/app/content_scope.h"
#include "services/app/game_version.h"
#include "screens/theme/clear_scroll.h"

namespace {

using Col = BalanceTableTab::Col;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Decides which cells get a spin box, hold a number and count as an edit. A column added here also
// needs a case in Snapshot::value_of; without one both sides of the comparison read 0 and a change
// is never marked.
bool is_int_column(int c) {
  return c == Col::TIER || c == Col::COST || c == Col::BLOOD || c == Col::ATK || c == Col::HP || c == Col::XP ||
         c == Col::COPIES;
}
bool is_editable(int c) { return is_int_column(c) || c == Col::SOLD || c == Col::KEYWORDS; }
// Compares positions in the Col enumeration, so moving a column there can change its alignment.
bool right_aligned(int c) { return (c >= Col::TIER && c <= Col::HP) || c >= Col::XP; }
bool is_report_column(int c) { return c == Col::WIN || c == Col::PICK || c == Col::SAMPLE; }

// A number read as the card file holds it: numbers, booleans and numeric text.
std::optional<int> stored_int(const Dict& card, const char* key) {
  // A value of another kind, such as null or a list, gives no number at all, so callers can tell
  // "not stored" from a stored 0.
  const Dict& v = dict::get(card, key);
  if (v.is_number() || v.is_boolean() || v.is_string()) return static_cast<int>(dict::to_int(v, 0));
  return std::nullopt;
}
// Tries key, then second if there is one, then the fallback. A card that stores only base_attack 3
// therefore reads as attack 3 through int_or(card, "attack", "base_attack", 0), and a card with
// neither reads as 0.
int int_or(const Dict& card, const char* key, const char* second, int fallback) {
  if (auto v = stored_int(card, key)) return *v;
  if (second)
    if (auto v = stored_int(card, second)) return *v;
  return fallback;
}

// Goes through the Cards tab's own normalisation, so both tabs see the same tags, and drops
// entries that are not text.
std::vector<std::string> tags_of(const Dict& card) {
  std::vector<std::string> out;
  for (const Dict& t : AdminCardsTab::_normalize_tags_array(dict::get(card, "tags")))
    if (t.is_string()) out.push_back(t.get<std::string>());
  return out;
}

// Tells the tags that have a box in the popup from the rest. on_keyword_toggled must carry the
// rest over, as no box stands for them.
bool editor_key(const std::string& tag) {
  return std::any_of(std::begin(EDITOR_TAG_KEYS), std::end(EDITOR_TAG_KEYS), [&](const char* k) { return tag == k; });
}

// The trimmed id is the key of _baseline and _rows; a lookup with an untrimmed id can miss.
std::string card_id(const Dict& card) { return text::trim(dict_str(card, "id", "")); }

// Whole percent, halves away from zero.
int percent(double rate) { return static_cast<int>(std::lround(rate * 100.0)); }

// Number cells edit through a plain spin box without arrows; the sold cell
// is one tick box in the middle of its cell; the keywords cell looks like a
// button; every row is at least ROW_HEIGHT high.
class BalanceCellDelegate : public QStyledItemDelegate {
 public:
  // The tab is asked for its highest tier at the moment an editor opens. The table owns the
  // delegate and the tab owns the table, so the pointer stays good for as long as the delegate is
  // in use.
  BalanceCellDelegate(const BalanceTableTab* tab, QObject* parent) : QStyledItemDelegate(parent), _tab(tab) {}

  // Editable is a flag of a whole tree row, not of one cell, so the view may ask for an editor in
  // any column. Returning null is what keeps the other columns closed.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // Only the number cells edit in place; the keywords open their popup.
    if (!is_int_column(index.column())) return nullptr;
    // The base delegate moves the cell's number in and out through the spin box's value property,
    // so no code for loading or storing it is needed here.
    auto* spin = new QSpinBox(parent);
    spin->setObjectName("BalanceCellEditor");
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin->setFrame(false);
    spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The same limits as in on_item_edited, which checks again because a cell's data can also
    // change without this editor.
    if (index.column() == Col::TIER) spin->setRange(1, _tab->max_tier());
    else spin->setRange(0, 999);
    spin->setSingleStep(1);
    return spin;
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Only the height is raised; the width stays what the base class worked out.
    s.setHeight(std::max(s.height(), BalanceTableTab::ROW_HEIGHT));
    return s;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.column() == Col::SOLD) {
      // Works on a copy of the option, from which the indicator and the text are removed, so the
      // style draws just the background and the selection.
      QStyleOptionViewItem opt = option;
      initStyleOption(&opt, index);
      const QWidget* w = opt.widget;
      QStyle* style = w ? w->style() : QApplication::style();
      // Background and selection first, then the tick box centred.
      opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
      opt.text.clear();
      style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
      // Drawn here rather than by the style: the game's skin draws only its
      // own tick box widgets.
      const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      // A 14 by 14 box around the cell's centre: with the centre at (50, 12) it runs from (43, 5)
      // to (57, 19).
      const QRectF box(QPointF(option.rect.center()) - QPointF(7, 7), QSizeF(14, 14));
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(QPen(QColor(207, 198, 180), 1.2));
      painter->setBrush(ticked ? QColor(112, 80, 28) : QColor(29, 26, 36));
      painter->drawRoundedRect(box, 2.5, 2.5);
      if (ticked) {
        painter->setPen(QPen(QColor(255, 250, 236), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The three points of the tick are offsets from the box's corner, so they only fit a box
        // of this size.
        const QPointF o = box.topLeft();
        painter->drawPolyline(QPolygonF({o + QPointF(3.2, 7.4), o + QPointF(6.0, 10.2), o + QPointF(11.0, 4.0)}));
      }
      painter->restore();
      outline_if_marked(painter, option, index);
      return;
    }
    if (index.column() == Col::KEYWORDS) {
      QStyleOptionViewItem opt = option;
      initStyleOption(&opt, index);
      const QWidget* w = opt.widget;
      QStyle* style = w ? w->style() : QApplication::style();
      // Kept before the text is cleared: the style paints the empty cell and the bevel first, and
      // the label goes on top of both.
      const QString label = opt.text;
      opt.text.clear();
      style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
      QStyleOptionButton button;
      button.state = QStyle::State_Enabled | QStyle::State_Raised;
      button.rect = option.rect.adjusted(1, 1, -1, -1);
      button.palette = option.palette;
      style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, w);
      painter->save();
      painter->setFont(option.font);
      painter->setPen(option.palette.color(QPalette::ButtonText));
      // The label stays 4 px clear of the bevel on either side, and it is shortened to that width,
      // not to the full cell.
      const QRect text_rect = button.rect.adjusted(4, 0, -4, 0);
      painter->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter,
                        option.fontMetrics.elidedText(label, Qt::ElideRight, text_rect.width()));
      painter->restore();
      outline_if_marked(painter, option, index);
      return;
    }
    QStyledItemDelegate::paint(painter, option, index);
    outline_if_marked(painter, option, index);
  }

  // The selection hides a cell's background, so a changed cell of the
  // selected row is outlined in the mark's colour instead.
  static void outline_if_marked(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
    // A clean cell has no background value, because apply_row_dirty_style gives it an empty brush,
    // which the tree item stores as nothing. Any value here therefore means a changed cell.
    if (!(option.state & QStyle::State_Selected) || index.data(Qt::BackgroundRole).isNull()) return;
    QColor c = BalanceTableTab::dirty_bg();
    // Made fully opaque and then brightened, so that the line stands out from the selection
    // colour.
    c.setAlphaF(1.0f);
    painter->save();
    painter->setPen(QPen(c.lighter(160), 2));
    painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    painter->restore();
  }

  // A left click anywhere in the sold cell flips its tick.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (index.column() == Col::SOLD && (index.flags() & Qt::ItemIsUserCheckable)) {
      // Swallowed so that a double click does nothing extra. Its two releases still arrive, so two
      // quick clicks flip the tick twice and end where they began.
      if (event->type() == QEvent::MouseButtonDblClick) return true;
      if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        // The flip waits for the release and needs it inside the cell, so dragging out before
        // letting go cancels it.
        if (e->button() != Qt::LeftButton || !option.rect.contains(e->position().toPoint())) return false;
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Setting the check state raises itemChanged, and on_item_edited then writes the card. The
        // delegate itself does not touch card data.
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
      }
      // Left unhandled, so the press reaches the view and can select the row.
      if (event->type() == QEvent::MouseButtonPress) return false;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  }

 private:
  const BalanceTableTab* _tab;
};

}  // namespace

// ---- the data model ----

struct BalanceTableTab::RowFacts {
  // Trimmed by card_id, so it can be used to look up _baseline and _rows.
  std::string id;
  QString name;
  QString keywords;
  // Keeps the line breaks and serves as the tooltip; the short form below is the single line shown
  // in the cell.
  QString abilities_full;
  QString abilities_short;
  int stat_total = 0;
  double stats_per_gold = 0.0;
};

// Columns without a number of their own give 0, so a caller should pass only columns for which
// is_int_column holds.
int BalanceTableTab::Snapshot::value_of(int column) const {
  switch (column) {
    case Col::TIER: return tier;
    case Col::COST: return cost;
    case Col::BLOOD: return blood_cost;
    case Col::ATK: return attack;
    case Col::HP: return health;
    case Col::XP: return xp_bounty;
    case Col::COPIES: return copies_per_player;
    default: return 0;
  }
}

// Missing fields are filled with defaults, so a card without "tier" and one that stores tier 1
// give equal snapshots and no change is reported between them. The older base_ names are read only
// when the plain ones hold no number.
BalanceTableTab::Snapshot BalanceTableTab::snapshot_of(const Dict& card) {
  Snapshot s;
  s.tier = int_or(card, "tier", nullptr, 1);
  s.cost = int_or(card, "cost", nullptr, 0);
  s.blood_cost = int_or(card, "blood_cost", nullptr, 0);
  s.attack = int_or(card, "attack", "base_attack", 0);
  s.health = int_or(card, "health", "base_health", 1);
  s.xp_bounty = int_or(card, "xp_bounty", nullptr, 10);
  s.copies_per_player = int_or(card, "copies_per_player", nullptr, 5);
  s.not_sold_in_tavern = dict_bool(card, "not_sold_in_tavern", false);
  s.tags = tags_of(card);
  return s;
}

BalanceTableTab::BalanceTableTab(QWidget* parent) : QWidget(parent) {}

BalanceTableTab::~BalanceTableTab() = default;

void BalanceTableTab::setup(AdminPanel* panel) {
  _host = panel;
  setObjectName("BalanceTab");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The tier limit comes first because build_controls fills the tier box from it, and the report
  // is loaded before reload_from_host because the rows show its figures. Setup may run again: the
  // controls are then kept and the data is read anew.
  _max_tier = read_max_tier();
  load_report();
  if (!_built) build_controls();
  reload_from_host();
}

int BalanceTableTab::read_max_tier() const {
  if (!_host) return DEFAULT_MAX_TIER;
  const Dict rules = AdminRulesTab::_read_json_dict(_host->content_file(AdminPanel::RULES_PATH));
  const Dict& costs = dict::get(rules, "tavern_upgrade_costs");
  // The number of tiers is the length of the cost list: a list of six entries gives 6. A missing,
  // empty or wrongly typed list falls back to the default.
  return costs.is_array() && !costs.empty() ? static_cast<int>(costs.size()) : DEFAULT_MAX_TIER;
}

void BalanceTableTab::load_report() {
  // Cleared before anything can fail, so an unreadable report leaves the empty state, for which
  // update_chrome shows the hint, and no figures of an earlier report remain.
  _report_rows.clear();
  _report_date.clear();
  _report_matches = 0;
  _report_label.clear();
  _report_content_version.clear();
  _stale = false;
  if (!_host) return;
  const FileReadResult read = FileIO::read(_host->content_file(REPORT_PATH));
  Dict report;
  if (!read.ok || !parse_dict(read.data, report) || !report.is_object()) return;
  _report_date = dict::to_str(dict::get(report, "date"), "");
  _report_matches = static_cast<int>(dict::to_int(dict::get(report, "matches"), 0));
  _report_label = dict::to_str(dict::get(report, "balance_label"), "");
  _report_content_version = dict::to_str(dict::get(report, "content_version"), "");
  // Without the program's version service there is nothing to judge against.
  GameVersion* version = _host->services().version;
  // Stale needs two known versions that differ. A report that names no content version is never
  // called stale.
  _stale = version && !_report_content_version.empty() && _report_content_version != version->content_version();
  const Dict& cards = dict::get(report, "cards");
  if (!cards.is_array()) return;
  for (const Dict& row : cards) {
    if (!row.is_object()) continue;
    const std::string id = dict::to_str(dict::get(row, "card_id"), "");
    // If an id occurs twice in the report, the later row replaces the earlier one.
    if (!id.empty()) _report_rows[id] = row;
  }
}

// The pointer leads into _report_rows and is good until load_report runs again. Null means the
// report says nothing about this card, which cells show differently from a rate of 0.
const Dict* BalanceTableTab::report_row(const std::string& id) const {
  auto it = _report_rows.find(id);
  return it == _report_rows.end() ? nullptr : &it->second;
}

// ---- layout ----

void BalanceTableTab::build_controls() {
  _built = true;
  QFont small = font();
  small.setPixelSize(FONT_SIZE);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(6, 6, 6, 6);
  root->setSpacing(2);

  // The filters and the save controls: one line, or two in a narrow window.
  _bar = new QBoxLayout(QBoxLayout::LeftToRight);
  _bar->setSpacing(8);
  auto* bar = new QHBoxLayout;
  bar->setSpacing(8);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  bar->addWidget(new QLabel("Faction", this));
  _faction_box = new QComboBox(this);
  _faction_box->setObjectName("BalanceFactionBox");
  _faction_box->setMinimumWidth(140);
  bar->addWidget(_faction_box);
  bar->addWidget(new QLabel("Tier", this));
  _tier_box = new QComboBox(this);
  _tier_box->setObjectName("BalanceTierBox");
  // The value -1 stands for "All"; sorted_indices applies the tier filter only from 1 upwards.
  _tier_box->addItem("All", -1);
  for (int t = 1; t <= _max_tier; ++t) _tier_box->addItem(QString::number(t), t);
  bar->addWidget(_tier_box);
  _search = new QLineEdit(this);
  _search->setObjectName("BalanceSearch");
  _search->setPlaceholderText("Search name / id");
  bar->addWidget(_search, 1);
  _consumables = new QCheckBox("Show consumables", this);
  _consumables->setObjectName("BalanceShowConsumables");
  actions->addWidget(_consumables);
  _counter = new QLabel("0 unsaved changes", this);
  _counter->setObjectName("BalanceUnsavedCount");
  _counter->setFont(small);
  actions->addWidget(_counter);
  _save = new QPushButton("Save", this);
  _save->setObjectName("BalanceSave");
  actions->addWidget(_save);
  _revert = new QPushButton("Revert", this);
  _revert->setObjectName("BalanceRevert");
  actions->addWidget(_revert);
  // Put in front of the controls already added, so the spare width pushes them to the right.
  actions->insertStretch(0, 0);
  _bar->addLayout(bar, 1);
  _bar->addLayout(actions);
  root->addLayout(_bar);

  _report_line = new QLabel(this);
  _report_line->setObjectName("BalanceReportLine");
  _report_line->setWordWrap(true);
  _report_line->setFont(small);
  _report_line->setStyleSheet(QString("color: %1;").arg(muted().name()));
  root->addWidget(_report_line);
  _hint_line = new QLabel(this);
  _hint_line->setObjectName("BalanceHintLine");
  _hint_line->setWordWrap(true);
  _hint_line->setFont(small);
  _hint_line->setStyleSheet(QString("color: %1;").arg(hint_colour().name()));
  _hint_line->hide();
  root->addWidget(_hint_line);

  _table = new QTreeWidget(this);
  _table->setObjectName("BalanceTable");
  _table->setColumnCount(COLUMN_COUNT);
  _table->setRootIsDecorated(false);
  _table->setItemsExpandable(false);
  // The view then measures one row and uses that height for the others, which holds because the
  // delegate imposes a common minimum and the cells are single lines.
  _table->setUniformRowHeights(true);
  _table->setSelectionBehavior(QAbstractItemView::SelectRows);
  _table->setSelectionMode(QAbstractItemView::SingleSelection);
  // Double click is not among the triggers. Editing starts with a click on a cell of the selected
  // row, with the platform's edit key or by typing.
  _table->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  _table->setTextElideMode(Qt::ElideRight);
  _table->setFont(small);
  _table->setItemDelegate(new BalanceCellDelegate(this, _table));
  _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Cells sit 2 px apart with no margin above and below.
  _table->setStyleSheet(
      "QTreeView#BalanceTable { background: #15131b; alternate-background-color: #1a1721; color: #ece4d2;"
      " border: 1px solid #3a3446; }"
      "QTreeView#BalanceTable::item { padding: 0px 2px; margin: 0px 1px; }"
      "QTreeView#BalanceTable::item:selected { background: #4a3a22; color: #fffaec; }"
      "QHeaderView::section { background: #221e2b; color: #cfc6b4; padding: 2px 2px; border: 0px;"
      " border-right: 2px solid #15131b; }"
      "QTreeView#BalanceTable QSpinBox { background: #1d1a24; color: #ece4d2; border: 0px; }");
  QHeaderView* header = _table->header();
  header->setFont(small);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setMinimumSectionSize(24);
  for (int c = 0; c < COLUMN_COUNT; ++c) {
    header->setSectionResizeMode(c, QHeaderView::Interactive);
    header->resizeSection(c, COLUMNS[c].min_width);
  }
  set_titles();
  root->addWidget(_table, 1);
  // Mouse and resize events of the cell area go to the viewport and not to the table itself, so
  // the filter has to sit there.
  _table->viewport()->installEventFilter(this);

  // The keyword panel floats over the table, in the middle of the tab.
  _popup = new QFrame(this);
  _popup->setObjectName("KeywordPopup");
  _popup->setFrameShape(QFrame::StyledPanel);
  _popup->setFixedSize(260, 360);
  _popup->setStyleSheet("QFrame#KeywordPopup { background: #1d1a24; border: 1px solid #70501c; }"
                        "QScrollArea, QWidget#KeywordList { background: #1d1a24; }"
                        "QLabel, QCheckBox { color: #e2dcce; }");
  auto* pop = new QVBoxLayout(_popup);
  pop->setSpacing(4);
  auto* pop_title = new QLabel("Keywords", _popup);
  QFont bold = pop_title->font();
  bold.setBold(true);
  pop_title->setFont(bold);
  pop->addWidget(pop_title);
  // The longer labels are wider than the panel: the list scrolls.
  auto* scroll = ClearScroll::make(_popup, nullptr, ClearScroll::Axis::Both);
  auto* list = new QWidget;
  list->setObjectName("KeywordList");
  auto* boxes = new QVBoxLayout(list);
  boxes->setContentsMargins(0, 0, 0, 0);
  boxes->setSpacing(4);
  // The boxes are stored in the order of EDITOR_TAG_KEYS. keyword_box, open_keyword_popup and
  // on_keyword_toggled pair box i with key i, so nothing may be inserted between them or left out.
  for (size_t i = 0; i < EDITOR_TAG_COUNT; ++i) {
    const char* label = EDITOR_TAG_LABELS[i];
    // A missing or empty label falls back to the key, so a box is not left without text.
    auto* box = new QCheckBox(label && *label ? label : EDITOR_TAG_KEYS[i], list);
    box->setObjectName(QString("Keyword_%1").arg(EDITOR_TAG_KEYS[i]));
    box->setToolTip(box->text());
    boxes->addWidget(box);
    _keyword_boxes.push_back(box);
    connect(box, &QCheckBox::toggled, this, [this] { on_keyword_toggled(); });
  }
  boxes->addStretch(1);
  scroll->setWidget(list);
  pop->addWidget(scroll, 1);
  auto* done = new QPushButton("Done", _popup);
  done->setObjectName("KeywordDone");
  pop->addWidget(done);
  _popup->hide();
  // Done has nothing to store: each toggle has already written the card.
  connect(done, &QPushButton::clicked, _popup, &QWidget::hide);

  connect(_faction_box, &QComboBox::currentIndexChanged, this, [this](int index) {
    // An emptied combo box reports index -1, which is read as no filter. The "All" entry carries
    // an empty text and has the same effect.
    _faction_filter = index < 0 ? std::string() : _faction_box->itemData(index).toString().toStdString();
    rebuild_table();
  });
  connect(_tier_box, &QComboBox::currentIndexChanged, this, [this](int index) {
    _tier_filter = index < 0 ? -1 : _tier_box->itemData(index).toInt();
    rebuild_table();
  });
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    _search_text = text;
    rebuild_table();
  });
  connect(_consumables, &QCheckBox::toggled, this, [this](bool on) {
    _show_consumables = on;
    rebuild_table();
  });
  connect(_save, &QPushButton::clicked, this, &BalanceTableTab::save);
  connect(_revert, &QPushButton::clicked, this, &BalanceTableTab::revert);
  connect(header, &QHeaderView::sectionClicked, this, &BalanceTableTab::on_header_clicked);
  // itemChanged also fires for cells set by code. Such code must raise _muted first, or it would
  // be taken for an edit.
  connect(_table, &QTreeWidget::itemChanged, this, &BalanceTableTab::on_item_edited);
  // Activation opens the keywords from whichever column it happens in; the item's index in column
  // 0 says which card is meant.
  connect(_table, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
    if (item) open_keyword_popup(item->data(0, Qt::UserRole).toInt());
  });
}

// Writes the titles afresh with the arrow on the sorted column, then fits the widths, since the
// arrow makes one title longer and another shorter.
void BalanceTableTab::set_titles() {
  QTreeWidgetItem* header = _table->headerItem();
  for (int c = 0; c < COLUMN_COUNT; ++c) {
    QString title = COLUMNS[c].title;
    if (_sort_field == COLUMNS[c].field) title += _ascending ? " ▲" : " ▼";
    header->setText(c, title);
    header->setTextAlignment(c, (right_aligned(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  fit_columns();
}

// Every column at least its minimum; the spare width goes to the name,
// keywords and abilities columns.
void BalanceTableTab::fit_columns() {
  // A title with its sort arrow is never cut.
  const QFontMetrics metrics(_table->header()->font());
  // The least width of a column is the larger of its set minimum and its title plus 10 px.
  std::vector<int> least(COLUMN_COUNT);
  int total = 0;
  for (int c = 0; c < COLUMN_COUNT; ++c) {
    least[static_cast<size_t>(c)] =
        std::max(COLUMNS[c].min_width, metrics.horizontalAdvance(_table->headerItem()->text(c)) + 10);
    total += least[static_cast<size_t>(c)];
  }
  // In a viewport narrower than the minimum widths the spare is 0, not negative; the columns keep
  // their least width and the table scrolls sideways.
  const int spare = std::max(0, _table->viewport()->width() - total);
  const int expand[] = {Col::NAME, Col::KEYWORDS, Col::ABILITIES};
  for (int c = 0; c < COLUMN_COUNT; ++c) {
    int width = least[static_cast<size_t>(c)];
    // The spare is split in three and the last column takes the remainder, so no pixel is lost:
    // 100 px become 33, 33 and 34.
    for (size_t i = 0; i < 3; ++i)
      if (expand[i] == c) width += spare / 3 + (i == 2 ? spare % 3 : 0);
    _table->header()->resizeSection(c, width);
  }
}

void BalanceTableTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_bar) _bar->setDirection(width() < NARROW_WIDTH ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  // The popup is in no layout, so it has to be centred again by hand whenever the tab changes
  // size.
  if (_popup && _popup->isVisible()) _popup->move(rect().center() - QPoint(_popup->width() / 2, _popup->height() / 2));
}

bool BalanceTableTab::eventFilter(QObject* watched, QEvent* event) {
  if (_table && watched == _table->viewport()) {
    // The viewport also changes size when a scroll bar appears or goes, which a resize of the tab
    // alone would not show.
    if (event->type() == QEvent::Resize) fit_columns();
    // A popup closes when the table is pressed elsewhere; a press on a
    // keywords cell opens it again for that row on release.
    if (event->type() == QEvent::MouseButtonPress && _popup && _popup->isVisible()) _popup->hide();
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* e = static_cast<QMouseEvent*>(event);
      const QModelIndex index = _table->indexAt(e->position().toPoint());
      // The event is not consumed: it goes on to the table, which still handles its own selection.
      if (e->button() == Qt::LeftButton && index.isValid() && index.column() == Col::KEYWORDS)
        if (QTreeWidgetItem* item = _table->itemFromIndex(index)) open_keyword_popup(item->data(0, Qt::UserRole).toInt());
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- reload, rebuild ----

void BalanceTableTab::reload_from_host() {
  if (!_host) return;
  // The baseline comes first, so rows are compared with the list as it is now. Whatever
  // current_cards holds at this point counts as saved from here on, and earlier marks disappear.
  take_baseline();
  refill_factions();
  rebuild_table();
  update_chrome();
}

void BalanceTableTab::take_baseline() {
  _baseline.clear();
  for (const Dict& card : _host->current_cards) {
    const std::string id = card_id(card);
    // Cards without an id have no entry, so they are neither marked nor counted nor reverted. Of
    // two cards with the same id, the later one sets the baseline.
    if (!id.empty()) _baseline[id] = snapshot_of(card);
  }
}

void BalanceTableTab::refill_factions() {
  std::vector<std::string> ids;
  // Keeps the order of first appearance: the host's factions come first, then any that occur only
  // on cards. The list is short enough for a plain search.
  auto add = [&ids](const std::string& id) {
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  for (const Dict& f : _host->current_factions) add(text::trim(dict_str(f, "id", "")));
  for (const Dict& card : _host->current_cards) add(text::lower(text::trim(dict_str(card, "faction", ""))));
  // Without the block, clearing and refilling the box would raise currentIndexChanged, whose slot
  // overwrites _faction_filter before it is compared below and rebuilds the table in between.
  const QSignalBlocker block(_faction_box);
  _faction_box->clear();
  _faction_box->addItem("All", QString());
  int chosen = 0;
  for (const std::string& id : ids) {
    _faction_box->addItem(q(id), q(id));
    if (id == _faction_filter) chosen = _faction_box->count() - 1;
  }
  _faction_box->setCurrentIndex(chosen);
  // If the chosen faction no longer exists, the filter falls back to "All" together with the box,
  // so the two cannot disagree.
  if (chosen == 0) _faction_filter.clear();
}

BalanceTableTab::RowFacts BalanceTableTab::facts_of(const Dict& card) const {
  RowFacts f;
  f.id = card_id(card);
  const std::string stored_id = dict_str(card, "id", "");
  // Names and rules read as the editor's text language has them, like the card list.
  I18nManager* i18n = _host ? _host->services().i18n : nullptr;
  // Has to live until the function returns, because the ability text further down is meant to be
  // read in the same language as the name.
  TextLanguageScope in_edited(i18n, _host ? _host->text_language() : std::string());
  std::string name;
  // The name falls back in steps: the translated text, then card_name, then the id, so a row is
  // nameless only if the id is empty too.
  if (i18n) name = i18n->text(text::fmt("card.%s.name", {stored_id}));
  if (name.empty()) name = dict_str(card, "card_name", "");
  if (name.empty()) name = stored_id;
  f.name = q(name);
  QStringList tags;
  for (const std::string& t : tags_of(card)) tags << q(t);
  f.keywords = tags.join(", ");
  // The record may be null, in which case both ability texts stay empty and the rest of the row is
  // still filled.
  CardPtr record = CardDatabase::create_card_from_dictionary(card, ContentScope::of(this).factions);
  f.abilities_full = record ? q(AbilityText(ContentScope::of(this).i18n, ContentScope::of(this).cards).for_card(record.get())) : QString();
  // One line: a sentence that ends itself is followed by a space, a bare phrase by "; ".
  QString one_line;
  for (const QString& part : QString(f.abilities_full).replace("\r\n", "\n").split('\n', Qt::SkipEmptyParts)) {
    // The lines "Taunt", "Deal 2 damage." and "Draw" become "Taunt; Deal 2 damage. Draw".
    if (!one_line.isEmpty()) one_line += QStringLiteral(".!?").contains(one_line.back()) ? " " : "; ";
    one_line += part.trimmed();
  }
  // One character is given up for the ellipsis, so the result is exactly ABILITY_SHORT_LIMIT long.
  if (one_line.size() > ABILITY_SHORT_LIMIT) one_line = one_line.left(ABILITY_SHORT_LIMIT - 1) + "…";
  f.abilities_short = one_line;
  f.stat_total = int_or(card, "attack", "base_attack", 0) + int_or(card, "health", "base_health", 0);
  // Cost is taken as at least 1, which avoids a division by zero: attack 3, health 4 and cost 2
  // give 3.5, and the same card at cost 0 gives 7.
  f.stats_per_gold = static_cast<double>(f.stat_total) / std::max(1, int_or(card, "cost", nullptr, 0));
  return f;
}

// Filters, then sorts, and returns positions in current_cards. The cards themselves are not moved,
// so indices held by rows and by the popup stay correct.
std::vector<int> BalanceTableTab::sorted_indices() const {
  const std::vector<Dict>& cards = _host->current_cards;
  const QString needle = _search_text.trimmed().toLower();
  struct Entry {
    int index;
    RowFacts facts;
  };
  std::vector<Entry> shown;
  for (size_t i = 0; i < cards.size(); ++i) {
    const Dict& card = cards[i];
    // The cheap filters run before facts_of, which builds a card record and its ability text for
    // each card that reaches it.
    if (dict_bool(card, "is_consumable", false) && !_show_consumables) continue;
    if (!_faction_filter.empty() && text::lower(text::trim(dict_str(card, "faction", ""))) != _faction_filter) continue;
    if (_tier_filter >= 1 && int_or(card, "tier", nullptr, 1) != _tier_filter) continue;
    RowFacts facts = facts_of(card);
    // The search ignores case and matches any part of the id or the shown name, so it follows the
    // editor's text language.
    if (!needle.isEmpty() && !q(dict_str(card, "id", "")).toLower().contains(needle) &&
        !facts.name.toLower().contains(needle))
      continue;
    shown.push_back({static_cast<int>(i), std::move(facts)});
  }
  // The sort value of a card: a text or a number.
  auto report_value = [this](const Dict& card, const char* key) {
    const Dict* row = report_row(dict_str(card, "id", ""));
    // Minus one lies below any real rate or count, so in ascending order cards without data come
    // before those with 0.
    if (!row || !row->contains(key)) return -1.0;
    return dict::to_double(dict::get(*row, key), -1.0);
  };
  const std::string& field = _sort_field;
  // The last return serves "abilities"; other fields do not get here, because textual below
  // decides which of the two keys is used.
  auto text_key = [&](const Entry& e) -> QString {
    const Dict& card = cards[static_cast<size_t>(e.index)];
    if (field == "id" || field == "faction") return q(dict_str(card, field, "")).toLower();
    if (field == "name") return e.facts.name.toLower();
    if (field == "keywords") return e.facts.keywords.toLower();
    return e.facts.abilities_short.toLower();
  };
  const bool textual = field == "id" || field == "faction" || field == "name" || field == "keywords" || field == "abilities";
  auto number_key = [&](const Entry& e) -> double {
    const Dict& card = cards[static_cast<size_t>(e.index)];
    // Not sold counts as 0 and sold as 1, so ascending order puts the cards that are not sold
    // first.
    if (field == "sold") return dict_bool(card, "not_sold_in_tavern", false) ? 0 : 1;
    if (field == "stat_total") return e.facts.stat_total;
    if (field == "stats_per_gold") return e.facts.stats_per_gold;
    if (field == "win_rate") return report_value(card, "win_rate_when_bought");
    if (field == "pick_rate") return report_value(card, "pick_rate");
    if (field == "sample") return report_value(card, "bought");
    // For the remaining columns the field name is also the card's key. A missing number sorts as
    // 0, which is what its cell shows.
    return int_or(card, field.c_str(), nullptr, 0);
  };
  // Equal cards keep ascending id order in either direction.
  std::stable_sort(shown.begin(), shown.end(), [&](const Entry& a, const Entry& b) {
    int order = 0;
    if (textual) {
      const QString ka = text_key(a), kb = text_key(b);
      order = ka < kb ? -1 : (kb < ka ? 1 : 0);
    } else {
      const double ka = number_key(a), kb = number_key(b);
      order = ka < kb ? -1 : (kb < ka ? 1 : 0);
    }
    if (order == 0)
      return dict_str(cards[static_cast<size_t>(a.index)], "id", "") < dict_str(cards[static_cast<size_t>(b.index)], "id", "");
    // Descending order turns the comparison round instead of reversing the list; that is why the
    // order of equal cards above does not flip. Equal keys never reach this line.
    return _ascending ? order < 0 : order > 0;
  });
  std::vector<int> out;
  out.reserve(shown.size());
  for (const Entry& e : shown) out.push_back(e.index);
  return out;
}

void BalanceTableTab::rebuild_table() {
  if (!_host || !_table) return;
  // Muted for the whole rebuild: the fills and marks below would otherwise enter on_item_edited
  // and write cards.
  _muted = true;
  _table->clear();
  // clear() has just deleted the items, so the pointers in _rows must go as well before anything
  // looks one up.
  _rows.clear();
  set_titles();
  QList<QTreeWidgetItem*> items;
  for (int index : sorted_indices()) {
    const Dict& card = _host->current_cards[static_cast<size_t>(index)];
    auto* item = new QTreeWidgetItem;
    // The link from a row back to its card. Edits and the keyword popup read it, as the row's
    // position says nothing once the table is sorted or filtered.
    item->setData(0, Qt::UserRole, index);
    fill_row(item, card);
    items.push_back(item);
    // With a repeated id the later row takes the place in the map, so lookups by id reach that row
    // alone.
    _rows[card_id(card)] = item;
  }
  _table->addTopLevelItems(items);
  for (const auto& [id, item] : _rows) apply_row_dirty_style(id);
  _muted = false;
}

void BalanceTableTab::fill_row(QTreeWidgetItem* item, const Dict& card) {
  const RowFacts facts = facts_of(card);
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  for (int c = 0; c < COLUMN_COUNT; ++c) {
    if (is_int_column(c)) flags |= Qt::ItemIsEditable;
    fill_cell(item, c, card, facts);
  }
  // These flags belong to the whole row. Which cell really opens an editor or shows a tick is
  // decided by the delegate, column by column.
  item->setFlags(flags | Qt::ItemIsUserCheckable);
}

void BalanceTableTab::fill_cell(QTreeWidgetItem* item, int c, const Dict& card, const RowFacts& facts) {
  // Every path into this function has _muted set, because the setters below raise itemChanged.
  const Dict* row = report_row(facts.id);
  item->setTextAlignment(c, (right_aligned(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  // The empty brush matters as much as the muted one: it takes the grey away when a cell is filled
  // again.
  item->setForeground(c, is_report_column(c) && !row ? QBrush(muted()) : QBrush());
  if (c == Col::SOLD) {
    // The tick means "sold", the opposite of the stored flag, and write_field turns it round
    // again.
    item->setCheckState(c, dict_bool(card, "not_sold_in_tavern", false) ? Qt::Unchecked : Qt::Checked);
    item->setToolTip(c, "");
    return;
  }
  if (is_int_column(c)) {
    const char* key = COLUMNS[c].field;
    const std::optional<int> stored = stored_int(card, key);
    // Stored as a number in the edit role, so the spin box opens on it. The tooltip shows the
    // value as the card holds it, which can be text or a boolean.
    item->setData(c, Qt::EditRole, stored.value_or(0));
    const Dict& raw = dict::get(card, key);
    item->setToolTip(c, raw.is_null() ? QString() : (raw.is_string() ? q(raw.get<std::string>()) : q(raw.dump())));
    return;
  }
  QString shown;
  QString tip;
  switch (c) {
    case Col::ID: shown = q(facts.id); break;
    case Col::NAME: shown = facts.name; break;
    case Col::FACTION: shown = q(dict_str(card, "faction", "")); break;
    case Col::KEYWORDS:
      shown = facts.keywords;
      tip = facts.keywords.isEmpty() ? "(none)" : facts.keywords;
      break;
    case Col::ABILITIES:
      shown = facts.abilities_short;
      tip = facts.abilities_full;
      break;
    case Col::TOTAL: shown = QString::number(facts.stat_total); break;
    case Col::SPG: shown = QString::asprintf("%.2f", facts.stats_per_gold); break;
    default: break;
  }
  if (is_report_column(c)) {
    if (!row) {
      shown = "—";
      tip = "No report data";
    } else {
      // A rate of 0.125 is 12.5 and shows as 13%, since halves go away from zero.
      if (c == Col::WIN) shown = QString("%1%").arg(percent(dict_double(*row, "win_rate_when_bought", 0.0)));
      if (c == Col::PICK) shown = QString("%1%").arg(percent(dict_double(*row, "pick_rate", 0.0)));
      if (c == Col::SAMPLE) shown = QString::number(dict::to_int(dict::get(*row, "bought"), 0));
      // A row that gives no interval shows the widest one, 0 to 100%.
      tip = QString("95% CI %1–%2%")
                .arg(percent(dict_double(*row, "ci_low", 0.0)))
                .arg(percent(dict_double(*row, "ci_high", 1.0)));
    }
  } else if (c != Col::KEYWORDS && c != Col::ABILITIES) {
    // Repeats the cell's text, so a value cut off by a narrow column can still be read.
    tip = shown;
  }
  item->setText(c, shown);
  item->setToolTip(c, tip);
}

// ---- edits ----

int BalanceTableTab::first_index_of(const std::string& id) const {
  // With a repeated id the first card is found, and -1 means there is none. The host must be set.
  for (size_t i = 0; i < _host->current_cards.size(); ++i)
    if (card_id(_host->current_cards[i]) == id) return static_cast<int>(i);
  return -1;
}

void BalanceTableTab::write_field(int card_index, const std::string& field, const Dict& value) {
  // Works on a copy and replaces the card in one step at the end. The caller must pass a valid
  // index and, for "sold", a boolean.
  Dict copy = _host->current_cards[static_cast<size_t>(card_index)];
  // Attack has a twin field and health has two; they are written together, so readers of either
  // name see the same number. revert sets the same group of fields.
  if (field == "attack") {
    copy["attack"] = value;
    copy["base_attack"] = value;
  } else if (field == "health") {
    copy["health"] = value;
    copy["base_health"] = value;
    copy["max_health"] = value;
  } else if (field == "sold") {
    copy["not_sold_in_tavern"] = !value.get<bool>();
  } else if (field == "keywords") {
    copy["tags"] = value;
  } else {
    copy[field] = value;
  }
  // Normalisation has the last word on what is stored, so the result may differ from the value
  // passed in. Callers that show it read it back from the card.
  _host->current_cards[static_cast<size_t>(card_index)] = AdminCardsTab::_normalize_card_dict(copy);
  // The Cards tab's editor is filled again, so a later store of it keeps this edit.
  _host->cards_tab()->notify_balance_cards_reverted();
}

void BalanceTableTab::on_item_edited(QTreeWidgetItem* item, int column) {
  // _muted is what separates an edit by the user from a cell filled by code.
  if (_muted || !_host || !item) return;
  const int index = item->data(0, Qt::UserRole).toInt();
  if (index < 0 || index >= static_cast<int>(_host->current_cards.size())) return;
  const std::string id = card_id(_host->current_cards[static_cast<size_t>(index)]);
  if (column == Col::SOLD) {
    write_field(index, "sold", item->checkState(column) == Qt::Checked);
    apply_row_dirty_style(id);
    update_chrome();
    return;
  }
  if (!is_int_column(column)) return;
  const int value = static_cast<int>(std::lround(item->data(column, Qt::EditRole).toDouble()));
  // With a highest tier of 6, a tier of 0 or 7 is refused; the other numbers accept 0 to 999.
  const bool refused = value < 0 || (column == Col::TIER && (value < 1 || value > _max_tier)) || value > 999;
  const char* field = COLUMNS[column].field;
  if (refused) {
    // A refused value is replaced by the stored one. Muting keeps this write from being taken for
    // another edit.
    _muted = true;
    item->setData(column, Qt::EditRole, stored_int(_host->current_cards[static_cast<size_t>(index)], field).value_or(0));
    _muted = false;
    return;
  }
  write_field(index, field, value);
  _muted = true;
  // Read back from the card, because write_field normalises it and may have stored something else.
  item->setData(column, Qt::EditRole, stored_int(_host->current_cards[static_cast<size_t>(index)], field).value_or(0));
  _muted = false;
  apply_row_dirty_style(id);
  // Attack, health and cost feed the total and the stats per gold, so the row is filled again. The
  // table is not sorted anew, so the row stays where it is while being edited.
  refresh_derived_cells(id);
  update_chrome();
}

void BalanceTableTab::refresh_derived_cells(const std::string& id) {
  const int index = first_index_of(id);
  auto it = _rows.find(id);
  if (index < 0 || it == _rows.end()) return;
  QTreeWidgetItem* item = it->second;
  item->setData(0, Qt::UserRole, index);
  const Dict& card = _host->current_cards[static_cast<size_t>(index)];
  const RowFacts facts = facts_of(card);
  // The former state is put back instead of false, so a caller that has already muted the table
  // stays muted.
  const bool was_muted = _muted;
  _muted = true;
  for (int c = 0; c < COLUMN_COUNT; ++c) fill_cell(item, c, card, facts);
  _muted = was_muted;
}

void BalanceTableTab::apply_row_dirty_style(const std::string& id) {
  auto row = _rows.find(id);
  if (row == _rows.end()) return;
  QTreeWidgetItem* item = row->second;
  const int index = first_index_of(id);
  auto base = _baseline.find(id);
  // Restored at the end for the same reason: rebuild_table calls this for row after row while
  // muted, and must stay so until the last one.
  const bool was_muted = _muted;
  _muted = true;
  for (int c = 0; c < COLUMN_COUNT; ++c) {
    bool dirty = false;
    // A card without a baseline has nothing to be compared with and stays unmarked.
    if (is_editable(c) && index >= 0 && base != _baseline.end()) {
      const Snapshot now = snapshot_of(_host->current_cards[static_cast<size_t>(index)]);
      if (c == Col::SOLD) dirty = now.not_sold_in_tavern != base->second.not_sold_in_tavern;
      else if (c == Col::KEYWORDS) dirty = now.tags != base->second.tags;
      else dirty = now.value_of(c) != base->second.value_of(c);
    }
    // The empty brush removes an old mark, so a value set back to its former number loses its
    // colour.
    item->setBackground(c, dirty ? QBrush(dirty_bg()) : QBrush());
  }
  _muted = was_muted;
}

int BalanceTableTab::unsaved_count() const {
  if (!_host) return 0;
  int n = 0;
  for (const Dict& card : _host->current_cards) {
    const std::string id = card_id(card);
    auto base = _baseline.find(id);
    // Counts cards, not fields, and compares contents: cost and tier changed on one card count
    // once, and a cost taken from 3 to 4 and back to 3 counts as nothing.
    if (!id.empty() && base != _baseline.end() && !(snapshot_of(card) == base->second)) ++n;
  }
  return n;
}

void BalanceTableTab::update_chrome() {
  // The counter exists only once the controls are built, and the other widgets used here are made
  // along with it.
  if (!_counter) return;
  const int n = unsaved_count();
  _counter->setText(QString("%1 unsaved change%2").arg(n).arg(n == 1 ? "" : "s"));
  _save->setEnabled(n > 0);
  _revert->setEnabled(n > 0);
  // The hint needs all four to be empty. A report with a date but no card rows still gets its
  // line.
  const bool no_data = _report_rows.empty() && text::trim(_report_date).empty() && text::trim(_report_label).empty() &&
                       _report_matches == 0;
  if (no_data) {
    _report_line->setText(NO_REPORT_HINT);
  } else {
    const std::string date = text::trim(_report_date);
    const std::string label = text::trim(_report_label);
    QString line = QString("report: %1, %2 matches, balance %3")
                       .arg(date.empty() ? QString("?") : q(date))
                       .arg(_report_matches)
                       .arg(label.empty() ? QString("—") : q(label));
    if (_stale) line += " (stale)";
    _report_line->setText(line);
  }
  _report_line->show();
}

void BalanceTableTab::on_header_clicked(int column) {
  if (column < 0 || column >= COLUMN_COUNT) return;
  // A second click on the same header turns the order round, while another column starts
  // ascending.
  if (_sort_field == COLUMNS[column].field) {
    _ascending = !_ascending;
  } else {
    _sort_field = COLUMNS[column].field;
    _ascending = true;
  }
  rebuild_table();
}

// ---- keywords ----

QCheckBox* BalanceTableTab::keyword_box(const std::string& key) const {
  for (size_t i = 0; i < _keyword_boxes.size(); ++i)
    if (key == EDITOR_TAG_KEYS[i]) return _keyword_boxes[i];
  return nullptr;
}

void BalanceTableTab::open_keyword_popup(int card_index) {
  if (!_host || card_index < 0 || card_index >= static_cast<int>(_host->current_cards.size())) return;
  // Kept as an index, not an id, so toggles know which card to write; on_keyword_toggled checks
  // its range again.
  _popup_card = card_index;
  const std::vector<std::string> tags = tags_of(_host->current_cards[static_cast<size_t>(card_index)]);
  for (size_t i = 0; i < _keyword_boxes.size(); ++i) {
    // Setting the ticks would otherwise raise toggled for boxes that differ, and
    // on_keyword_toggled would write a half-filled set of boxes into the card.
    const QSignalBlocker block(_keyword_boxes[i]);
    _keyword_boxes[i]->setChecked(std::find(tags.begin(), tags.end(), EDITOR_TAG_KEYS[i]) != tags.end());
  }
  _popup->move(rect().center() - QPoint(_popup->width() / 2, _popup->height() / 2));
  _popup->show();
  _popup->raise();
}

void BalanceTableTab::on_keyword_toggled() {
  if (!_host || _popup_card < 0 || _popup_card >= static_cast<int>(_host->current_cards.size())) return;
  const Dict& card = _host->current_cards[static_cast<size_t>(_popup_card)];
  // Copied before write_field, which replaces the card that the reference above points at.
  const std::string id = card_id(card);
  // The tag list is built anew from all the boxes: ticked keys in the order of EDITOR_TAG_KEYS,
  // then the tags that have no box.
  Dict tags = Dict::array();
  for (size_t i = 0; i < _keyword_boxes.size(); ++i)
    if (_keyword_boxes[i]->isChecked()) tags.push_back(EDITOR_TAG_KEYS[i]);
  // Without this step, one click in the popup would drop the tags it does not offer. It reads the
  // card, so it must run before write_field.
  for (const std::string& t : tags_of(card))
    if (!editor_key(t)) tags.push_back(t);
  write_field(_popup_card, "keywords", tags);
  refresh_derived_cells(id);
  apply_row_dirty_style(id);
  update_chrome();
}

// ---- save and revert ----

void BalanceTableTab::save() {
  if (!_host) return;
  // A failed write is reported in the status line by the card writer; the
  // baseline, the marks and the counter stay, so nothing looks saved.
  if (!_host->cards_tab()->save_cards_json()) return;
  // Taken only after the write has succeeded, and before the rebuild, which then finds no
  // difference and clears the marks.
  take_baseline();
  _hint_line->setText(SAVED_HINT);
  _hint_line->show();
  rebuild_table();
  update_chrome();
}

void BalanceTableTab::revert() {
  if (!_host) return;
  // Goes through all the cards, so those hidden by a filter are reverted too. Only the fields
  // listed here go back; changes made elsewhere to other fields of a card remain.
  for (Dict& card : _host->current_cards) {
    auto base = _baseline.find(card_id(card));
    // A card whose id has no baseline, for example one added since the last reload, is left as it
    // is.
    if (base == _baseline.end()) continue;
    const Snapshot& s = base->second;
    Dict copy = card;
    copy["tier"] = s.tier;
    copy["cost"] = s.cost;
    copy["blood_cost"] = s.blood_cost;
    copy["attack"] = s.attack;
    copy["health"] = s.health;
    copy["xp_bounty"] = s.xp_bounty;
    copy["copies_per_player"] = s.copies_per_player;
    copy["not_sold_in_tavern"] = s.not_sold_in_tavern;
    Dict tags = Dict::array();
    for (const std::string& t : s.tags) tags.push_back(t);
    copy["tags"] = tags;
    // The twin fields go back together with attack and health, as in write_field. Left out, they
    // would keep the edited numbers beside the restored ones.
    copy["base_attack"] = s.attack;
    copy["base_health"] = s.health;
    copy["max_health"] = s.health;
    card = AdminCardsTab::_normalize_card_dict(copy);
  }
  _hint_line->hide();
  rebuild_table();
  update_chrome();
  // Called once after all the cards are back, so the Cards tab fills its editor from the final
  // values.
  _host->cards_tab()->notify_balance_cards_reverted();
}

std::vector<std::string> BalanceTableTab::shown_ids() const {
  std::vector<std::string> out;
  // Read from the table itself, so filters and sorting are reflected. The controls must have been
  // built.
  for (int i = 0; i < _table->topLevelItemCount(); ++i) out.push_back(_table->topLevelItem(i)->text(Col::ID).toStdString());
  return out;
}

QTreeWidgetItem* BalanceTableTab::row_of(const std::string& id) const {
  // The item belongs to the table and is deleted by the next rebuild_table, so the pointer should
  // not be kept. Null means the card is unknown or filtered out.
  auto it = _rows.find(id);
  return it == _rows.end() ? nullptr : it->second;
}
