/*
 * Runs the profile screen: it asks the server for one player's profile, keeps the answer in
 * _profile and lets helper objects draw the overview, the tables and the match card from it.
 * open_me and open_player_name choose the player, reload empties _profile and sends the request,
 * and on_profile or on_profile_failed takes the answer later. An empty _profile therefore means
 * that nothing has arrived yet or that the request failed, and the tabs hold back their drawing
 * and loading until it is filled. The tab pages and the match card share the same space. What the
 * head shows depends on size, tab, card and profile together, so fit_head has to run after a
 * change to any of them.
 */
#include "screens/profile/profile_ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "model/data/i18n_manager.h"
#include "screens/profile/profile_hero.h"
#include "screens/profile/profile_match_card.h"
#include "screens/profile/profile_replays.h"
#include "screens/profile/profile_stats_pages.h"
#include "screens/profile/text_button.h"
#include "screens/theme/menu_style.h"
#include "screens/theme/ui_tokens.h"
#include "screens/theme/wrap_flow_layout.h"
#include "services/app/server_api.h"
#include "services/replay/local_history.h"
#include "screens/theme/clear_scroll.h"

namespace {

// Indexed by the tab number, so the order must be that in which build() adds the pages, from 0 for
// the overview to 6 for the device, with TAB_COUNT entries.
const char* const TAB_KEYS[] = {"ui.profile.tab.overview", "ui.profile.tab.history", "ui.profile.tab.factions",
                                "ui.profile.tab.heroes",   "ui.profile.tab.cards",   "ui.profile.tab.account",
                                "ui.profile.tab.device"};
// Row f belongs to FILTERS[f] and to the tooltip at the same index in retranslate(). Each value
// serves twice: it goes into the request as the filter's setting, and it ends the translation key
// of its entry, as in "ui.profile.filter.", the filter's name and ".30d".
const std::vector<std::vector<const char*>> FILTER_VALUES = {{"all", "ranked", "casual"}, {"all", "30d"}, {"all", "current"}};

QColor faded(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
  return c;
}

// The strip under the tab titles: a 1 px rule, and under the current title a
// 2 px accent line over a soft glow.
class TabStrip : public QWidget {
 public:
  explicit TabStrip(QWidget* parent) : QWidget(parent) {}
  // Stores just which button is current; its position is read while painting, so a new layout of
  // the titles needs no second call. The QPointer turns null if the button is destroyed.
  void mark(QWidget* current) {
    _current = current;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRectF(0, height() - 1, width(), 1), QColor::fromRgbF(1.0f, 0.92f, 0.78f, 0.12f));
    if (!_current || !_current->isVisible()) return;
    // The buttons are children of the strip, so their geometry is already in its coordinates.
    // TAB_GAP is the room restyle_strip() adds behind each title; taking it off leaves the line as
    // wide as the text.
    const QRect r = _current->geometry();
    const double w = std::max(0, r.width() - ProfileUI::TAB_GAP);
    QLinearGradient glow(0, height() - 8, 0, height());
    glow.setColorAt(0, QColor(0, 0, 0, 0));
    glow.setColorAt(1, faded(MenuStyle::CHAMPAGNE, 0.25));
    p.fillRect(QRectF(r.left(), height() - 8, w, 6), glow);
    p.fillRect(QRectF(r.left(), height() - 2, w, 2), MenuStyle::CHAMPAGNE);
  }

 private:
  QPointer<QWidget> _current;
};

}  // namespace

ProfileUI::ProfileUI(Links links, QWidget* parent) : QWidget(parent), _links(std::move(links)) {
  setObjectName("ProfileUI");
  setFocusPolicy(Qt::StrongFocus);  // the cancel key steps back
  // The helpers come before build(), which already asks the match card for its widget. Being
  // handed *this, they must not rely on the screen's widgets in their constructors: none exist
  // yet.
  _match_card = new ProfileMatchCard(*this);
  _replays = new ProfileReplays(*this);
  _stats = new ProfileStatsPages(*this);
  build();
  // Every server answer is heard once, from the start.
  ServerAPI& server = _links.server;
  connect(&server.player_data(), &ServerPlayerData::profile_received, this, &ProfileUI::on_profile);
  connect(&server.player_data(), &ServerPlayerData::profile_failed, this, &ProfileUI::on_profile_failed);
  connect(&server.player_data(), &ServerPlayerData::matches_received, this, &ProfileUI::on_matches);
  connect(&server.archive(), &ServerMatchArchive::match_details_received, _match_card, &ProfileMatchCard::on_match_details);
  connect(&server.archive(), &ServerMatchArchive::replay_downloaded, _replays, &ProfileReplays::on_replay_downloaded);
  connect(&server.archive(), &ServerMatchArchive::replay_failed, _replays, &ProfileReplays::on_replay_failed);
  // This is not a Qt connection, so it does not end with the object. The lambda holds a bare this,
  // which is why the connection is kept for the destructor to cut.
  _language_conn = _links.i18n.language_changed.connect([this](const std::string&) { retranslate(); });
  if (_links.local_history) {
    connect(_links.local_history, &LocalHistory::history_changed, this, &ProfileUI::render_device);
  }
  // The widgets are built with empty texts, so this first call fills them and sizes the tab
  // titles. show_main() then sets what is visible.
  retranslate();
  show_main();
}

// Without this, a language change after the screen is gone would call retranslate() on a destroyed
// object.
ProfileUI::~ProfileUI() { _links.i18n.language_changed.disconnect(_language_conn); }

QString ProfileUI::t(const std::string& key, const Dict& values) const {
  return QString::fromStdString(_links.i18n.t(key, values));
}

QString ProfileUI::t_or(const std::string& key, const std::string& fallback, const Dict& values) const {
  return QString::fromStdString(_links.i18n.t(key, values, fallback));
}

// Creates the widgets from top to bottom and leaves most texts empty for retranslate(). The pages
// must be added in the order of the tab numbers, because the stacked widget's index is used as the
// tab number throughout.
void ProfileUI::build() {
  _root = new QVBoxLayout(this);
  _root->setContentsMargins(UITokens::SPACE_XS, 2, UITokens::SPACE_XS, 2);
  _root->setSpacing(8);
  // Until the home screen's section frame hosts the screen, it has its own way back.
  _back = new TextButton(QString(), this, Qt::AlignLeft);
  _back->setObjectName("BackButton");
  _back->setFocusPolicy(Qt::NoFocus);
  _back->setCursor(Qt::PointingHandCursor);
  MenuStyle::style_text(_back, MenuStyle::body(600, 1), 13, faded(MenuStyle::TITLE, 0.7));
  static_cast<TextButton*>(_back)->set_hover_color(MenuStyle::CHAMPAGNE_SOFT);
  connect(_back, &QPushButton::clicked, this, &ProfileUI::go_back);
  _root->addWidget(_back, 0, Qt::AlignLeft);
  _hero = new ProfileHero(ProfileHero::Links{_links.i18n, _links.ranks, _links.assets, _links.pictures}, this);
  _hero->hide();
  _root->addWidget(_hero);
  _status = MenuStyle::make_label({}, MenuStyle::body(500), 14, UITokens::TEXT_SECONDARY, this);
  _status->setObjectName("StatusLine");
  _status->setWordWrap(true);
  _status->setTextFormat(Qt::PlainText);  // server words are shown, never interpreted
  _status->hide();
  _root->addWidget(_status);
  auto* actions = new QHBoxLayout();
  _retry = new QPushButton(this);
  _retry->setObjectName("RetryButton");
  _retry->hide();
  connect(_retry, &QPushButton::clicked, this, [this] { reload(); });
  _create = new QPushButton(this);
  _create->setObjectName("CreateAccountButton");
  _create->hide();
  connect(_create, &QPushButton::clicked, this, [this] { create_account(); });
  actions->addWidget(_retry);
  actions->addWidget(_create);
  actions->addStretch();
  _root->addLayout(actions);

  build_tab_strip();

  _pages = new QStackedWidget(this);
  _pages->setObjectName("TabPages");
  // Makes a scrolling page with an empty body. The overview keeps this body and refills its
  // layout, whereas render_table() replaces the body of a table page each time.
  auto scroll_page = [this](const char* name) {
    auto* scroll = ClearScroll::make(_pages, name);
    ClearScroll::hold(scroll, new QWidget(scroll));
    ClearScroll::dress(scroll);
    return scroll;
  };
  // 0 overview
  QScrollArea* overview = scroll_page("OverviewTab");
  _overview_body = overview->widget();
  _overview_col = new QVBoxLayout(_overview_body);
  _overview_col->setContentsMargins(0, 4, 0, 4);
  _overview_col->setSpacing(12);
  _pages->addWidget(overview);
  // 1 history
  auto* history = new QWidget(_pages);
  history->setObjectName("HistoryTab");
  build_history_tab(history);
  _pages->addWidget(history);
  // 2-4 tables
  for (const char* name : {"FactionsTab", "HeroesTab", "CardsTab"}) {
    QScrollArea* page = scroll_page(name);
    // Kept in tab order as well, since table_page() finds a page by its distance from FACTIONS.
    _table_pages.push_back(page);
    _pages->addWidget(page);
  }
  // 5 account
  _account_page = _links.account_panel ? _links.account_panel(_pages) : new QWidget(_pages);
  // Without an account_panel the page is a plain empty widget; the slot has to be filled, or the
  // device tab would move from index 6 to 5.
  _account_page->setObjectName("AccountTab");
  _pages->addWidget(_account_page);
  // 6 device
  auto* device = new QWidget(_pages);
  device->setObjectName("DeviceTab");
  build_device_tab(device);
  _pages->addWidget(device);
  _root->addWidget(_pages, 1);
  // Connected after the pages are in: a stacked widget announces its first page as the current one
  // while it is being added, and on_tab_changed() would then run before the match card it asks
  // about has been built.
  connect(_pages, &QStackedWidget::currentChanged, this, &ProfileUI::on_tab_changed);

  _match_card->build_card();
  // The card has the same stretch as the pages and sits in the same column; show_main() hides the
  // one and shows the other, so that the visible one fills the space.
  _root->addWidget(_match_card->card(), 1);
}

void ProfileUI::build_tab_strip() {
  _tab_bar = new QWidget(this);
  _tab_bar->setObjectName("TabBar");
  auto* flow = new WrapFlowLayout(_tab_bar, 12);
  QSizePolicy bar_policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The tabs and filters wrap onto more lines in a narrow window. The flag makes the outer layout
  // ask for the height at the given width, without which the wrapped lines would get no room.
  bar_policy.setHeightForWidth(true);
  _tab_bar->setSizePolicy(bar_policy);
  _strip = new TabStrip(_tab_bar);
  _strip->setObjectName("TabStrip");
  auto* strip_row = new QHBoxLayout(_strip);
  strip_row->setContentsMargins(0, 4, 0, 10);
  strip_row->setSpacing(0);
  for (int i = 0; i < TAB_COUNT; ++i) {
    auto* b = new TextButton(QString(), _strip, Qt::AlignLeft);
    b->setObjectName(QStringLiteral("TabButton%1").arg(i));
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("no_press_juice", true);
    connect(b, &QPushButton::clicked, this, [this, i] { set_current_tab(i); });
    strip_row->addWidget(b);
    _tab_buttons.push_back(b);
  }
  strip_row->addStretch();
  flow->addWidget(_strip);
  for (size_t f = 0; f < FILTER_VALUES.size(); ++f) {
    auto* box = new QComboBox(_tab_bar);
    box->setObjectName(QStringLiteral("Filter_%1").arg(FILTERS[f]));
    // The keyboard focus stays with the screen, whose keyPressEvent handles the step back.
    box->setFocusPolicy(Qt::NoFocus);
    // The themed plate keeps room round its face: the box takes the height
    // its face and text need (a fixed short height left a sliver with its text cut).
    QFont font = box->font();
    font.setPixelSize(13);
    box->setFont(font);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The text stays empty until retranslate(), and the value travels as item data, so the request
    // does not depend on the language.
    for (const char* value : FILTER_VALUES[f]) box->addItem(QString(), QString::fromLatin1(value));
    // activated is sent for a choice by the user and not for changes made in code, so setting new
    // texts in retranslate() sends no request.
    connect(box, &QComboBox::activated, this, [this, box, f](int) {
      _filters[FILTERS[f]] = box->currentData().toString().toStdString();
      reload();
    });
    flow->addWidget(box);
    _filter_boxes.push_back(box);
  }
  _root->addWidget(_tab_bar);
}

// Has to run after a change of tab as well as of language: the current title is bolder and so has
// another width. A title 70 px wide gets a button of 70 + TAB_GAP. Font and text must be set
// before the width is measured.
void ProfileUI::restyle_strip() {
  const int current = current_tab();
  for (int i = 0; i < TAB_COUNT; ++i) {
    QPushButton* b = _tab_buttons[static_cast<size_t>(i)];
    const bool on = i == current;
    MenuStyle::style_text(b, MenuStyle::body(on ? 700 : 600, 2), 12,
                          on ? MenuStyle::TITLE : faded(QColor::fromRgbF(0.97f, 0.94f, 0.88f), 0.52));
    b->setText(t(TAB_KEYS[i]).toUpper());
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + TAB_GAP);
  }
  static_cast<TabStrip*>(_strip)->mark(_tab_buttons[static_cast<size_t>(current)]);
}

void ProfileUI::retranslate() {
  _back->setText(QStringLiteral("← ") + t("ui.home.back"));
  _retry->setText(t("ui.profile.retry"));
  _create->setText(t("ui.profile.create_account"));
  static const char* const TIPS[] = {"ui.profile.filter.queue", "ui.profile.filter.period", "ui.profile.filter.version"};
  for (size_t f = 0; f < _filter_boxes.size(); ++f) {
    QComboBox* box = _filter_boxes[f];
    box->setToolTip(t(TIPS[f]));
    // The entries are renamed in place; their data and the current choice stay as they are.
    for (int i = 0; i < box->count(); ++i)
      box->setItemText(i, t(std::string("ui.profile.filter.") + FILTERS[f] + "." + box->itemData(i).toString().toStdString()));
  }
  _open_file->setText(t("ui.replay.open_file"));
  _open_link->setText(t("ui.replay.open_link"));
  _open_link->setToolTip(t("ui.replay.open_link_hint"));
  _device_hint->setText(t("ui.history.device_hint"));
  _device_empty->setText(t("ui.history.device_empty"));
  _match_card->title()->setText(t("ui.profile.match.title"));
  restyle_strip();
  // The overview's texts are fixed when it is built, so it is built anew. Without a profile there
  // is nothing to rebuild.
  if (!_profile.empty()) _stats->render_overview();
  render_device();
}

int ProfileUI::current_tab() const { return _pages->currentIndex(); }

// Ignores numbers out of range and the tab already shown. The rest follows from the page change
// itself, through currentChanged and on_tab_changed().
void ProfileUI::set_current_tab(int tab) {
  if (tab < 0 || tab >= TAB_COUNT) return;
  if (tab == _pages->currentIndex()) return;
  _pages->setCurrentIndex(tab);
}

// Asks isHidden and not isVisible: a card that is open counts as open even while the whole screen
// is not shown, as during construction.
bool ProfileUI::card_open() const { return !_match_card->card()->isHidden(); }
QWidget* ProfileUI::card() const { return _match_card->card(); }
const QString& ProfileUI::pending_replay() const { return _replays->pending_replay(); }
QString ProfileUI::share_pending_match() const { return _replays->share_pending_match(); }

QString ProfileUI::status_text() const { return _status->text(); }

QWidget* ProfileUI::tab_page(int tab) const { return _pages->widget(tab); }

QWidget* ProfileUI::table_page() const {
  const int tab = current_tab();
  // The three table tabs lie next to each other, so tab 2 maps to page 0 and tab 4 to page 2.
  // Other tabs give null, on which render_table() returns.
  return tab >= FACTIONS && tab <= CARDS ? _table_pages[static_cast<size_t>(tab - FACTIONS)] : nullptr;
}

void ProfileUI::set_status(const QString& text) {
  _status->setText(text);
  _status->setVisible(!text.isEmpty());
}

void ProfileUI::fit_head() {
  const QSize s = size();
  _hero->set_compact(s.width() < COMPACT_WIDTH || s.height() < COMPACT_HEIGHT, s.width() < NARROW_WIDTH);
  const bool card = card_open();
  // In a low window the head would take the room the content needs, so it stays just on the
  // overview there. It is also hidden while a match card is open or no profile is loaded.
  _hero->setVisible(!_profile.empty() && !card && (s.height() >= LOW_HEIGHT || current_tab() == OVERVIEW));
  const int tab = current_tab();
  // The filters show on the overview and the three tables; history, account and device go without
  // them.
  const bool filters = !card && (tab == OVERVIEW || (tab >= FACTIONS && tab <= CARDS));
  for (QComboBox* box : _filter_boxes) box->setVisible(filters);
  _tab_bar->setVisible(!card);
}

void ProfileUI::show_main() {
  _match_card->card()->hide();
  _pages->show();
  // The account and device tabs are for one's own profile. If one of them is open when another
  // player is shown, the page changes first, so that the current tab is never one whose button is
  // hidden.
  if (!own() && (current_tab() == ACCOUNT_TAB || current_tab() == DEVICE_TAB)) set_current_tab(OVERVIEW);
  _tab_buttons[ACCOUNT_TAB]->setVisible(own());
  _tab_buttons[DEVICE_TAB]->setVisible(own());
  restyle_strip();
  fit_head();
}

void ProfileUI::open_me() {
  _viewing_name.clear();
  _return_to_leaderboard = false;
  show_main();
  reload();
}

void ProfileUI::open_player_name(const QString& player_name, bool from_leaderboard) {
  // The name is set before show_main() and reload(), as both decide by whose profile this is.
  _viewing_name = player_name.trimmed();
  _return_to_leaderboard = from_leaderboard;
  show_main();
  reload();
}

// Steps back one level at a time: an open match card closes first, and the next call leaves the
// screen through the signal.
void ProfileUI::go_back() {
  if (card_open()) {
    show_main();
    return;
  }
  Q_EMIT back_requested();
}

void ProfileUI::reload() {
  _retry->hide();
  _create->hide();
  set_status(t("ui.profile.loading"));
  // The old profile is dropped before the request, so that another player's data or another
  // filter's numbers don't stand under the loading text, and a tab opened meanwhile draws nothing
  // from them.
  _profile = Dict::object();
  // One's own profile needs an account. Without one no request is sent, and the button to create
  // it is offered instead.
  if (own() && !_links.server.has_account()) {
    set_status(t("ui.profile.no_account"));
    _create->show();
    fit_head();
    return;
  }
  if (own())
    _links.server.player_data().get_my_profile(_filters);
  else
    _links.server.player_data().get_player_profile(_viewing_name, _filters);
  fit_head();
}

void ProfileUI::on_profile(const Dict& data) {
  // An answer that is no object is stored as an empty profile, which the overview then clears
  // itself for.
  _profile = data.is_object() ? data : Dict::object();
  set_status({});
  _stats->render_overview();
  _history.reset();
  render_history();
  // Matches are fetched at once if the history is in view; otherwise the reset above leaves it
  // empty, and on_tab_changed() fetches them when the tab is opened.
  if (current_tab() == HISTORY) load_matches(false);
  if (current_tab() >= FACTIONS && current_tab() <= CARDS) _stats->render_table();
  fit_head();
}

void ProfileUI::on_profile_failed(const QString& reason) {
  // Retry is offered for every reason, the button for a new account just for "no_account". A
  // reason not named here is reported as a network error.
  _retry->show();
  if (reason == "no_account") {
    set_status(t("ui.profile.no_account"));
    _create->show();
  } else if (reason == "not_found") {
    set_status(t("ui.profile.not_found"));
  } else {
    set_status(t("ui.profile.network_error"));
  }
  fit_head();
}

void ProfileUI::create_account() {
  const QString name = _links.display_name ? _links.display_name() : QString();
  // The answer can come after the screen is closed; the QPointer is null by then and the callback
  // leaves without touching anything. The button is disabled meanwhile, so a second click can't
  // send a second request.
  QPointer<ProfileUI> self(this);
  _create->setEnabled(false);
  // The callback ignores what the answer says and reloads: if there is still no account, reload()
  // shows the same offer again.
  _links.server.ensure_account(name, true, [self](const auto&...) {
    if (!self) return;
    self->_create->setEnabled(true);
    self->reload();
  });
}

void ProfileUI::on_tab_changed(int tab) {
  restyle_strip();
  fit_head();
  if (tab == DEVICE_TAB) render_device();
  // Matches are loaded on the first visit and again on a later one if the history is still empty.
  // Before the profile is there nothing is asked; on_profile() does it then.
  if (tab == HISTORY && _history.empty() && !_profile.empty()) load_matches(false);
  if (tab >= FACTIONS && tab <= CARDS && !_profile.empty()) {
    _table_kind = TABLE_TABS[tab - FACTIONS];
    _stats->render_table();
  }
}

void ProfileUI::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient wash(0, 0, 0, height());
  wash.setColorAt(0, UITokens::BG_DEEP.lighter(125));
  wash.setColorAt(1, UITokens::BG_DEEP);
  p.fillRect(rect(), wash);
}

void ProfileUI::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    go_back();
    return;
  }
  // Other keys go to the base class, which leaves them unaccepted so that the parent widget can
  // handle them.
  QWidget::keyPressEvent(event);
}

void ProfileUI::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fit_head();
}

void ProfileUI::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Without the focus the screen would get no key events, and the cancel key would do nothing.
  setFocus();
  // Shown again after a failure or before any answer: ask again.
  if (_profile.empty()) reload();
}

// Looks up the name under kind, id and ".name": "hero" and "x1" give "hero.x1.name". A key without
// a translation comes back unchanged, so getting the key itself means there is no name, and the
// bare id is shown. An empty id gives a dash.
QString ProfileUI::localize_id(const std::string& kind, const std::string& id) const {
  if (id.empty()) return QStringLiteral("—");
  const std::string key = kind + "." + id + ".name";
  const std::string found = _links.i18n.t(key);
  return QString::fromStdString(found == key || found.empty() ? id : found);
}
