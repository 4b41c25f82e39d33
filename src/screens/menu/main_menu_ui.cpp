/*
 * Builds the home screen and moves between it and the sections that cover it. Tiles and bar
 * buttons meet in on_nav(), which mostly leads to show_panel(); close_section() is the way back.
 * MenuSectionPanels provides the section screens while this class keeps the pointers to them, so
 * accessors first ask for a panel and then read the member. Server answers, mode choices and
 * language changes arrive as signals and end in the refresh and retranslate methods. relayout()
 * places everything by hand, in an order where each part is measured against the ones placed
 * before it.
 */
#include "screens/menu/main_menu_ui.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "core/paths.h"
#include "core/random_source.h"
#include "model/data/i18n_manager.h"
#include "screens/home/menu_backdrop.h"
#include "screens/home/menu_poster_tile.h"
#include "screens/home/menu_posters.h"
#include "screens/home/menu_section_page.h"
#include "screens/home/trial_tiles.h"
#include "screens/lobby/lobby_entry_ui.h"
#include "screens/lobby/lobby_room_ui.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "screens/lobby/play_menu_ui.h"
#include "screens/menu/confirm_overlay.h"
#include "screens/menu/menu_background.h"
#include "screens/menu/menu_play_flow.h"
#include "screens/menu/menu_section_panels.h"
#include "screens/menu/resume_offer_dialog.h"
#include "screens/shell/scene_manager.h"
#include "screens/profile/profile_ui.h"
#include "screens/social/bestiary_ui.h"
#include "screens/social/quests_panel.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_tokens.h"
#include "screens/tournament/tournaments_ui.h"
#include "services/app/clock.h"
#include "services/app/audio_manager.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"
#include "services/app/platform_services.h"
#include "services/app/ranked_manager.h"
#include "services/app/server_api.h"
#include "services/app/ui_asset_manager.h"
#include "services/online/lobby_link.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/online_rating_texts.h"
#include "services/online/play_account.h"
#include "services/online/social_manager.h"
#include "screens/theme/clear_scroll.h"

namespace {

// Whether the fan's box reaches down into the play block's rows.
bool fan_top_overlaps(const QRect& fan, const QRect& block) { return fan.bottom() > block.top() && fan.top() < block.bottom(); }

}  // namespace

// The order of the steps matters. build_home() creates the hero, backdrop and posters that the
// play flow and the background take as arguments, and the section page has to exist before
// retranslate_home() uses _page.
MainMenuUI::MainMenuUI(MainMenuLinks links, QWidget* parent)
    : QWidget(parent), _links(std::move(links)), _texts{_links.lobby.i18n} {
  setObjectName("MainMenuUI");
  setProperty("group", "main_menu");
  setFocusPolicy(Qt::StrongFocus);
  // A hidden widget gets its resize event when it is first shown, so this does not run relayout()
  // while the children are still missing.
  resize(1280, 720);
  // The texts and the emblem maker must be in _links.hero before build_home(), which constructs
  // the hero from it.
  _links.hero.texts = _texts;
  if (UIAssetManager* assets = _links.lobby.assets) {
    _links.hero.emblem_px = FactionStyle::OPTION_ICON;
    // The lambda keeps the bare assets pointer, so the asset manager must outlive the hero. An
    // emblem that is missing or null gives an empty icon.
    _links.hero.emblem = [assets](const std::string& id) {
      const auto emblem = FactionStyle::emblem(assets, id, 3 * FactionStyle::OPTION_ICON);
      return emblem && !emblem->isNull() ? QIcon(QPixmap::fromImage(*emblem)) : QIcon();
    };
  }
  _links.top_bar.texts = _texts;
  build_home();
  _sections = new MenuSectionPanels(*this);
  _sections->build_page();
  _play = new MenuPlayFlow(*this, _links, _hero, _home);
  _background = new MenuBackground(_links, _backdrop, _posters, this);
  // Connected before the first apply_background(), so a picture applied during that call is
  // announced too.
  connect(_background, &MenuBackground::picture_applied, this, &MainMenuUI::refresh_faction_emblems);
  _background->apply_background();
  _background->start_music();
  if (_links.lobby.assets)
    connect(_links.lobby.assets, &UIAssetManager::assets_updated, _background, &MenuBackground::apply_background);
  // Slots run in the order they were connected: the rating is set first, and the relayout()
  // connected below then measures the block with it.
  connect(_hero, &MenuHero::choice_changed, this, &MainMenuUI::refresh_rating);
  // Another mode can bring the seat chip or the party row: the block is fitted again.
  connect(_hero, &MenuHero::choice_changed, this, &MainMenuUI::relayout);
  if (RankedManager* ranked = _links.top_bar.ranked)
    connect(ranked, &RankedManager::elo_updated, this, &MainMenuUI::refresh_rating);
  if (GameManager* match = _links.match)
    connect(match, &GameManager::rating_changes_received, this, &MainMenuUI::refresh_rating);
  if (ServerAPI* server = _links.top_bar.server) {
    connect(server, &ServerAPI::account_ready, this, [this] {
      refresh_rating();
      // The admin right is asked again here because the answer given while the button was built
      // may predate the account.
      _admin->setVisible(_links.admin_allowed && _links.admin_allowed());
    });
    connect(&server->player_data(), &ServerPlayerData::season_received, this, [this](const Dict& season) {
      // An answer that is not an object becomes an empty one, so refresh_eyebrow() is left with an
      // object to read.
      _season = season.is_object() ? season : Dict::object();
      refresh_eyebrow();
    });
    connect(&server->tournaments(), &ServerTournaments::my_tournaments_received, this, &MainMenuUI::refresh_tournament_badge);
  }
  if (I18nManager* i18n = _links.lobby.i18n) {
    // This signal is not a Qt one and does not end with the widget. The guarded pointer covers a
    // late call, and the destructor disconnects by the stored number.
    QPointer<MainMenuUI> self(this);
    _language_conn = i18n->language_changed.connect([self](const std::string&) {
      if (self) self->retranslate();
    });
  }
  fill_chapters();
  fill_trials();
  retranslate_home();
  _play->sync_party();
  refresh_rating();
  // Asked after season_received is connected, so even an immediate answer reaches the eyebrow
  // line.
  if (_links.request_season) _links.request_season();
  // Back from a tournament's match, replay or live view: that tournament again.
  if (SceneManager* scenes = _links.lobby.scenes) show_tournament(QString::fromStdString(scenes->take_return_tournament()));
  // The zero timer fires from the event loop, after the constructor has returned, so the layout
  // runs again on the size the widget has by then. The guarded pointer is tested first and again
  // decides whether there is still a menu to lay out.
  QPointer<MainMenuUI> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->relayout();
    // Every mount of a web build is the menu coming up again for the page.
    WebBridge* page = self->_links.page;
    if (self->_links.web && page && page->has_function(PAGE_READY_HOOK)) page->call(PAGE_READY_HOOK, false);
  });
}

const std::string& MainMenuUI::background_key() const { return _background->background_key(); }
const QString& MainMenuUI::background_video() const { return _background->background_video(); }

MainMenuUI::~MainMenuUI() {
  if (_links.lobby.i18n && _language_conn) _links.lobby.i18n->language_changed.disconnect(_language_conn);
}

QString MainMenuUI::t(const std::string& key) const { return _texts.text(key); }

QString MainMenuUI::t(const std::string& key, const std::string& fallback) const {
  const I18nManager* i18n = _links.lobby.i18n;
  // Without a translator the fallback itself is the text.
  return QString::fromStdString(i18n ? i18n->t(key, Dict::object(), fallback) : fallback);
}

void MainMenuUI::warn(const QString& text, double seconds) { _links.lobby.warn(this, text, seconds); }
void MainMenuUI::info(const QString& text, double seconds) { _links.lobby.info(this, text, seconds); }

// ---- building -------------------------------------------------------------

void MainMenuUI::build_home() {
  RandomSource& random = _links.lobby.random;
  const bool parallax = _links.parallax;
  _backdrop = new MenuBackdrop(parallax, random, 1.5, this);
  _backdrop->setObjectName("MenuBackdrop");
  // A tiny plain picture gives the backdrop something to draw until MenuBackground applies a real
  // one.
  QImage plain(4, 4, QImage::Format_ARGB32_Premultiplied);
  plain.fill(UITokens::BG_DEEP);
  _backdrop->set_picture(plain);

  _home = new QWidget(this);
  _home->setObjectName("HomeLayer");
  _home->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  // The fan needs both the card list and the history; code that uses _fan therefore tests it for
  // null.
  if (_links.cards && _links.fan_history) {
    _fan = new MenuCardFan(*_links.cards, *_links.fan_history, random, nullptr, nullptr, _home);
    _fan->setObjectName("MenuCardFan");
  }
  _hero = new MenuHero(_links.hero, _home);
  _hero->setObjectName("MenuHero");
  _posters = new MenuPosters(_home);
  _posters->setObjectName("MenuPosters");
  if (_links.make_quests) {
    _quests = _links.make_quests(_home);
    if (_quests) {
      _quests->setObjectName("QuestsPanel");
      // The card grows when its quests arrive: it is placed again from its foot.
      _quests->installEventFilter(this);
      _quests->refresh();
    }
  }
  _bar = new MenuTopBar(_links.top_bar, _home);
  _bar->setObjectName("MenuTopBar");
  connect(_posters, &MenuPosters::tile_pressed, this, &MainMenuUI::on_nav);
  for (auto& [id, button] : _bar->buttons) {
    // The lambda captures its own copy of the id, since the loop's name refers to the map's key.
    const QString nav = id;
    connect(button, &QAbstractButton::clicked, this, [this, nav] { on_nav(nav); });
  }
  connect(_bar, &MenuTopBar::profile_pressed, this, [this] { on_nav("profile"); });
  connect(_hero, &MenuHero::block_resized, this, &MainMenuUI::relayout);
  // The fan's cards drift against the backdrop, whose frames keep the clock going anyway.
  connect(&_links.lobby.frames, &FrameClock::ticked, this, [this] {
    if (_fan && !_fan->isHidden() && !_home->isHidden()) _fan->set_pointer(-_backdrop->pointer());
  });
  // The speaker shows the mute from the first frame.
  if (_links.display) {
    if (auto it = _bar->buttons.find("sound"); it != _bar->buttons.end()) {
      const bool muted = _links.display->is_sound_muted();
      it->second->setChecked(muted);
      it->second->setToolTip(plain_tooltip(t(muted ? "ui.menu.nav.sound_on" : "ui.menu.nav.sound")));
    }
  }

  _admin = new QPushButton(this);
  _admin->setObjectName("AdminPanelButton");
  // Controls listed in _localized get their text from translate_controls(), which looks the key up
  // again at each language change. A new fixed control needs just an entry here.
  _localized.emplace_back(_admin, "ui.menu.admin");
  _admin->setVisible(_links.admin_allowed && _links.admin_allowed());
  connect(_admin, &QPushButton::clicked, this, [this] {
    if (_links.lobby.scenes) _links.lobby.scenes->open_admin_panel();
  });
  _version = new QLabel(this);
  _version->setObjectName("VersionLine");
  _version->setTextFormat(Qt::PlainText);
  QPalette pal = _version->palette();
  pal.setColor(QPalette::WindowText, QColor(233, 207, 150, 150));
  _version->setPalette(pal);
  // The account panel and the newest recorded match, beside the version line
  // until the profile screen holds them.
  _account = new QPushButton(this);
  _account->setObjectName("AccountLink");
  _localized.emplace_back(_account, "ui.menu.account");
  _watch_last = new QPushButton(this);
  _watch_last->setObjectName("WatchLastMatch");
  _localized.emplace_back(_watch_last, "ui.replay.watch_last");
  for (QPushButton* b : {_account, _watch_last}) {
    MenuStyle::bare_button(b);
    QPalette links = b->palette();
    links.setColor(QPalette::ButtonText, MenuStyle::CHAMPAGNE_SOFT);
    b->setPalette(links);
    b->setStyleSheet("QPushButton { border: none; background: transparent; padding: 0 6px; }"
                     "QPushButton:hover { text-decoration: underline; }");
  }
  connect(_account, &QPushButton::clicked, this, &MainMenuUI::account_requested);
  connect(_watch_last, &QPushButton::clicked, this, &MainMenuUI::watch_last_requested);
}

ProfileUI* MainMenuUI::profile_screen() {
  // Called for its effect: asking for the panel lets MenuSectionPanels build it, after which the
  // member is read. It can still be null, which is why the callers below test it.
  _sections->panel("profile");
  return _profile;
}

BestiaryUI* MainMenuUI::bestiary() { return _sections->bestiary(); }

QWidget* MainMenuUI::friends_popup() { return _sections->friends(); }

LobbySetupUI* MainMenuUI::setup_form() {
  // The set-up form, the entry form and the lobby room all belong to the "skirmish" panel, so each
  // of the three accessors asks for that same panel.
  _sections->panel("skirmish");
  return _setup;
}

LobbyEntryUI* MainMenuUI::entry_form() {
  _sections->panel("skirmish");
  return _entry;
}

LobbyRoomUI* MainMenuUI::lobby_room() {
  _sections->panel("skirmish");
  return _room;
}

// Reads the member instead of calling setup_form(), so the question does not build the form: no
// form means no search.
bool MainMenuUI::searching() const { return _setup && _setup->is_searching(); }

TrialTiles* MainMenuUI::trial_tiles() {
  _sections->panel("challenges");
  return _trials;
}

TrialTiles* MainMenuUI::chapter_tiles() {
  _sections->panel("campaign");
  return _chapters;
}

ProfileUI* MainMenuUI::show_profile_me() {
  show_panel("profile");
  if (_profile) _profile->open_me();
  return _profile;
}

ProfileUI* MainMenuUI::show_profile(const QString& username, bool from_leaderboard) {
  // A blank name means the player's own profile.
  if (username.trimmed().isEmpty()) return show_profile_me();
  show_panel("profile");
  if (_profile) _profile->open_player_name(username, from_leaderboard);
  return _profile;
}

void MainMenuUI::open_bestiary() {
  if (!bestiary()) {
    show_panel("bestiary");  // a page that says the game has none yet
    return;
  }
  // close_section() hides the bestiary and shows the home layer, so hiding the layer and showing
  // the bestiary have to come after it.
  close_section();
  _home->hide();
  _bestiary->setGeometry(rect());
  _bestiary->show();
  _bestiary->raise();
  _bestiary->refresh_if_needed();
  _bestiary->setFocus();
}

bool MainMenuUI::bestiary_shown() const { return _bestiary && !_bestiary->isHidden(); }

// ---- navigation -----------------------------------------------------------

QWidget* MainMenuUI::panel(const QString& id) { return _sections->panel(id); }

bool MainMenuUI::panel_built(const QString& id) const { return _panels.count(id) > 0; }

bool MainMenuUI::friends_shown() const { return _friends && !_friends->isHidden(); }

bool MainMenuUI::dialog_open() const {
  // An answered ConfirmOverlay is hidden at once but stays a child until its deferred deletion, so
  // mere existence does not count as open.
  for (const ConfirmOverlay* dialog : findChildren<ConfirmOverlay*>())
    if (!dialog->isHidden()) return true;
  return false;
}

void MainMenuUI::on_nav(const QString& id) {
  if (id == "campaign") {
    // The tiles are filled again at each visit, so entries that changed since the last one show.
    // The fill methods do nothing while the tiles do not exist.
    fill_chapters();
    show_panel(id);
  } else if (id == "challenges") {
    fill_trials();
    show_panel(id);
  } else if (id == "tournaments" || id == "shop" || id == "leaderboard" || id == "friends") {
    show_panel(id);
  } else if (id == "bestiary") {
    open_bestiary();
  } else if (id == "profile") {
    show_profile_me();
  } else if (id == "settings") {
    Q_EMIT settings_requested();
  } else if (id == "sound") {
    toggle_sound();
  } else if (id == "feedback") {
    Q_EMIT feedback_requested();
  } else if (id == "exit") {
    Q_EMIT exit_requested();
  }
}

void MainMenuUI::toggle_sound() {
  if (!_links.display) return;
  // The new state is the opposite of the stored one. Going from audible to muted, the button
  // becomes checked and its tooltip takes the "sound_on" key, naming what the next press does.
  const bool muted = !_links.display->is_sound_muted();
  _links.display->set_sound_muted(muted);
  if (auto it = _bar->buttons.find("sound"); it != _bar->buttons.end()) {
    it->second->setChecked(muted);
    it->second->setToolTip(plain_tooltip(t(muted ? "ui.menu.nav.sound_on" : "ui.menu.nav.sound")));
    it->second->update();
  }
}

void MainMenuUI::show_panel(const QString& id) {
  if (id.isEmpty() || id == "home") {
    close_section();
    return;
  }
  if (id == "friends") {
    // The friends popup stands over the home screen, not in the section page. It must be opened
    // after close_section(), which would hide it.
    close_section();
    show_friends_panel();
    return;
  }
  // Asked for before the loop below, which can show just the panels already in _panels, and before
  // the "skirmish" branch uses the three forms.
  _sections->panel(id);
  if (_friends) _friends->hide();
  if (_bestiary) _bestiary->hide();
  for (auto& [pid, panel] : _panels) panel->setVisible(pid == id);
  if (id == "skirmish") {
    // Inside a lobby the room alone is shown. Outside one all three forms end up hidden, and
    // showing the wanted one is left to the code that opens the section.
    for (QWidget* w : std::initializer_list<QWidget*>{_setup, _entry}) w->hide();
    if (_links.lobby.online.is_in_lobby()) {
      _room->show();
      _room->open_from_client();
    } else {
      _room->hide();
    }
  }
  _section = id;
  _home->hide();
  // The key follows the id, so "shop" gives "ui.menu.nav.shop"; "skirmish" is the exception
  // because it has no entry of its own among the navigation texts used here.
  const std::string title_key = id == "skirmish" ? "ui.home.settings" : "ui.menu.nav." + id.toStdString();
  _page->open(t(title_key));
  _page->raise();
  // The page shows the title itself, so headings that panels bring along, marked by the page_title
  // property, would say it twice.
  for (QLabel* label : _page->host()->findChildren<QLabel*>())
    if (label->property("page_title").toBool()) label->hide();
}

void MainMenuUI::close_section() {
  // Works from whatever state the menu is in: with nothing open it merely confirms the home
  // screen. Panels are hidden, not deleted, so they keep their state for the next visit.
  if (_friends) _friends->hide();
  if (_bestiary) _bestiary->hide();
  for (auto& [id, panel] : _panels) panel->hide();
  _page->close();
  _home->show();
  _section.clear();
  if (_quests) _quests->refresh();  // a cached answer serves for a while
  refresh_rating();
}

bool MainMenuUI::place_fan_below(QSize view, double k, int above) {
  // The free height between the posters and the quests card (or the foot), the
  // fan centred in it; its tilted side cards reach past its box, so the box
  // takes at most 0.72 of the width.
  const int top = above + int(MenuStyle::px(40, k, 20));
  int foot = view.height() - int(MenuStyle::px(40, k, 22));
  if (_quests) foot = quests_foot(view, k) - _quests->height() - int(24 * k);
  const double room_k = std::min({1.6, 0.72 * view.width() / MenuCardFan::BOX_W, double(foot - top) / MenuCardFan::BOX_H});
  // The fan is never shown smaller here than at the menu's own scale; the caller takes false as
  // leaving it out.
  if (room_k < k) return false;
  _fan->layout_fan(room_k);
  const QSize box = _fan->box_size();
  // Centred in the free band: with top 1000, foot 1500 and a box 400 high, the box starts at 1000
  // + (500 - 400) / 2 = 1050. box_origin() is subtracted because move() places the widget, while
  // the box begins at that offset inside it.
  _fan->move(QPoint((view.width() - box.width()) / 2, top + (foot - top - box.height()) / 2) - _fan->box_origin());
  return true;
}

QPoint MainMenuUI::admin_spot(QSize view, double k) const {
  // Uses the size hint, not the current size, so the answer is right before the button has been
  // adjusted. relayout() and quests_foot() share this spot and thus agree on it.
  const QSize size = _admin->sizeHint();
  return {view.width() - size.width() - int(MenuStyle::px(16, k, 8)),
          view.height() - size.height() - int(MenuStyle::px(10, k, 6))};
}

int MainMenuUI::quests_foot(QSize view, double k) const {
  const int foot = view.height() - int(MenuStyle::px(40, k, 22));
  // The admin panel's button stands in the bottom corner: the card keeps above it.
  if (!_admin || _admin->isHidden()) return foot;
  // The higher of the two limits wins: with a foot of 680, a button top at 670 and a gap of 8, the
  // card ends at 662.
  return std::min(foot, admin_spot(view, k).y() - int(MenuStyle::px(8, k, 4)));
}

void MainMenuUI::place_quests(QSize view, double k, bool fan_shown) {
  if (!_quests) return;
  // The card must be laid out and adjusted before its size is read, because its position is
  // counted back from the right edge and the foot.
  _quests->layout(k);
  _quests->adjustSize();
  const QSize size = _quests->size();
  const int x = view.width() - int(70 * k) - size.width();
  const int y = quests_foot(view, k) - size.height();
  _quests->move(x, y);
  // Only beside the posters and below the fan's cards; else the card keeps to itself.
  const bool room = fan_shown && _fan && y >= _fan->y() + _fan->box_origin().y() + int(_fan->cards_foot()) &&
                    x >= _posters->geometry().right() + int(24 * k);
  // True only with the fan shown, the card's top at or below the fan's cards and its left edge
  // clear of the posters by 24 * k.
  _quests->set_room(room);
  _quests->raise();
}

void MainMenuUI::show_friends_panel() {
  _sections->friends();
  const QSize view = size();
  // The popup covers the whole menu and the card is a rectangle inside it. For a view of 1280 by
  // 720, w is min(780, 1177) = 780 and h is min(760, 648) = 648, which puts the card at (250, 36)
  // and makes the left margin 270. relayout() calls this method again while the popup is open, so
  // the card follows the window.
  const int w = std::min(780, int(0.92 * view.width()));
  const int h = std::min(760, int(0.9 * view.height()));
  auto* popup = static_cast<FriendsPopup*>(_friends);
  popup->setGeometry(rect());
  popup->card = QRect((view.width() - w) / 2, (view.height() - h) / 2, w, h);
  popup->layout()->setContentsMargins(popup->card.left() + 20, popup->card.top() + 16,
                                      view.width() - popup->card.right() + 20, view.height() - popup->card.bottom() + 16);
  _friends_title->setText(t("ui.menu.friends"));
  // The popup's title stands for the page's own heading.
  for (QLabel* label : popup->findChildren<QLabel*>())
    if (label->property("page_title").toBool()) label->hide();
  popup->show();
  popup->raise();
}

void MainMenuUI::show_tournament(const QString& tournament_id) {
  // The constructor relies on this: with no tournament to return to it passes an empty id, and the
  // home screen stays.
  if (tournament_id.trimmed().isEmpty()) return;
  show_panel("tournaments");
  if (TournamentsUI* screen = tournaments_screen()) screen->open_tournament(tournament_id.trimmed());
}

TournamentsUI* MainMenuUI::tournaments_screen() {
  // Going through panel() means the screen is looked up in its holder, and the result is null when
  // that holder has no such screen.
  QWidget* holder = panel("tournaments");
  return holder ? holder->findChild<TournamentsUI*>() : nullptr;
}

void MainMenuUI::page_back() {
  // The profile steps back itself: from a match card to its tabs, else it asks to leave.
  if (_section == "profile" && _profile && !_profile->isHidden()) {
    _profile->go_back();
    return;
  }
  if (_section == "skirmish" && _setup) {
    if (!_setup->isHidden()) {
      _setup->_on_back_pressed();
      return;
    }
    if (!_entry->isHidden()) {
      // Emitted on the form's behalf, so Escape or the page's back runs whatever is connected to
      // the form's own back signal.
      Q_EMIT _entry->back_pressed();
      return;
    }
  }
  close_section();
}

namespace {

// What the cancel key does, first matching row wins.
enum class CancelDo { Leave, HideFriends, PageBack };
// Lambdas without captures convert to plain function pointers, so the table can be constant.
struct CancelRow {
  bool (*when)(const MainMenuUI&);
  CancelDo what;
};
// Order decides here: with a dialog over an open page both of the last rows match, and the
// dialog's Leave, standing first, keeps the page from closing under it.
const CancelRow CANCEL_TABLE[] = {
    // The settings panel and the bestiary take the key themselves.
    {[](const MainMenuUI& m) { return m.settings_menu() && m.settings_menu()->isVisible(); }, CancelDo::Leave},
    {[](const MainMenuUI& m) { return m.bestiary_shown() || m.current_section() == "bestiary"; }, CancelDo::Leave},
    {[](const MainMenuUI& m) { return m.friends_shown(); }, CancelDo::HideFriends},
    {[](const MainMenuUI& m) { return m.dialog_open(); }, CancelDo::Leave},
    {[](const MainMenuUI& m) { return m.page()->is_open(); }, CancelDo::PageBack},
};

}  // namespace

bool MainMenuUI::handle_cancel() {
  for (const CancelRow& row : CANCEL_TABLE) {
    if (!row.when(*this)) continue;
    switch (row.what) {
      case CancelDo::Leave:
        // False means the key was not used: keyPressEvent() then passes it to QWidget instead of
        // accepting it.
        return false;
      case CancelDo::HideFriends:
        _friends->hide();
        return true;
      case CancelDo::PageBack:
        page_back();
        return true;
    }
  }
  return false;  // the home screen itself does nothing with it
}

void MainMenuUI::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && handle_cancel()) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainMenuUI::mousePressEvent(QMouseEvent* event) {
  // A press no control took goes to the fan, which may open a card preview.
  if (_fan && !_home->isHidden() && _fan->isVisible() && _fan->try_preview(event, event->globalPosition())) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void MainMenuUI::refresh_rating() {
  const std::string kind = _hero->rating_kind();
  ServerAPI* server = _links.top_bar.server;
  RankedManager* ranked = _links.top_bar.ranked;
  const I18nManager* i18n = _links.lobby.i18n;
  // -1 stands for no rating and remains when the mode has no rating kind, a service is missing or
  // there is no account.
  int value = -1;
  QString label;
  if (!kind.empty() && server && ranked && server->has_account()) {
    const bool solo = kind == "solo";
    // The solo rating comes from the account and is rounded, so 1499.6 shows as 1500; other kinds
    // use the current rating of the ranked manager.
    value = solo ? int(std::lround(server->account().solo_mmr)) : ranked->current_elo();
    if (i18n)
      label = solo ? RankedManager::qualifying_label(*i18n, ranked->solo_qualifying_left(), ranked->solo_qualifying_games())
                   : RankedManager::qualifying_label(*i18n, ranked->online_qualifying_left(),
                                                     ranked->online_qualifying_games());
  }
  QColor tint = value >= 0 && ranked ? RankedManager::get_league_color(ranked->get_league_id(value)) : QColor(Qt::white);
  // While a qualifying label is shown, the league colour of the value gives way to one fixed tint.
  if (!label.isEmpty()) tint = MenuStyle::CHAMPAGNE;
  const QString kind_name = kind.empty() ? QString() : QString::fromStdString(OnlineRatingTexts::rating_kind_name(i18n, kind));
  _hero->set_rating(value, kind_name, tint, label);
}

void MainMenuUI::refresh_eyebrow() {
  const I18nManager* i18n = _links.lobby.i18n;
  QString line = t("ui.build.stage");
  const QString season = ServerPlayerData::season_line(_season, [i18n](const std::string& key, const Dict& params) {
    return i18n ? i18n->text(key, params) : std::string();
  });
  // The season is added after a separator only when there is one, so the line never ends in a bare
  // dot.
  if (!season.isEmpty()) line += QStringLiteral(" · ") + season;
  _hero->set_eyebrow(line.toUpper(), t("ui.build.stage_hint"));
}

void MainMenuUI::refresh_tournament_badge(const Dict& answer) {
  const auto it = _posters->tiles.find("tournaments");
  if (it == _posters->tiles.end()) return;
  // One tournament that needs the player is enough for the mark; an empty list clears an earlier
  // one.
  bool needed = false;
  for (const Dict& entry : dict_arr(answer, "tournaments"))
    needed = needed || !ServerTournaments::tournament_needs_me(entry).isEmpty();
  it->second->set_badge(needed ? QStringLiteral("!") : QString());
}

void MainMenuUI::refresh_faction_emblems() {
  UIAssetManager* assets = _links.lobby.assets;
  QComboBox* chip = _hero->faction_chip();
  if (!assets || !chip) return;
  chip->setIconSize(QSize(FactionStyle::OPTION_ICON, FactionStyle::OPTION_ICON));
  for (int i = 0; i < chip->count(); ++i) {
    const auto emblem =
        FactionStyle::emblem(assets, chip->itemData(i).toString().toStdString(), 3 * FactionStyle::OPTION_ICON);
    chip->setItemIcon(i, emblem && !emblem->isNull() ? QIcon(QPixmap::fromImage(*emblem)) : QIcon());
  }
}

// ---- tiles ----------------------------------------------------------------

void MainMenuUI::fill_chapters() {
  if (_chapters && _links.chapter_entries) _chapters->setup(_links.chapter_entries(), Dict::object());
}

void MainMenuUI::fill_trials() {
  if (!_trials || !_links.trial_entries) return;
  _trials->setup(_links.trial_entries(), _links.trial_won ? _links.trial_won() : Dict::object());
}

// ---- texts and layout -----------------------------------------------------

void MainMenuUI::retranslate() {
  // The texts come first and the layout last, because new words change the sizes relayout()
  // measures.
  retranslate_home();
  fill_chapters();
  fill_trials();
  relayout();
}

void MainMenuUI::translate_controls(size_t from) {
  // Starting at from lets a caller that has just appended controls translate those alone. An entry
  // whose pointer is null matches neither cast and is skipped.
  for (size_t i = from; i < _localized.size(); ++i) {
    auto& [control, key] = _localized[i];
    if (auto* label = qobject_cast<QLabel*>(control.data())) label->setText(t(key));
    else if (auto* button = qobject_cast<QAbstractButton*>(control.data())) button->setText(t(key));
  }
}

void MainMenuUI::retranslate_home() {
  translate_controls();
  _hero->retranslate();
  _bar->retranslate();
  _page->retranslate();
  for (auto& [id, tile] : _posters->tiles)
    tile->set_texts(t("ui.menu.nav." + id.toStdString()), t("ui.menu.poster." + id.toStdString()));
  refresh_eyebrow();
  if (ServerAPI* server = _links.top_bar.server) refresh_tournament_badge(server->tournaments().my_tournaments());
  if (friends_shown()) _friends_title->setText(t("ui.menu.friends"));
  // An open page takes the new language at once too.
  if (_page->is_open() && !_section.isEmpty())
    _page->set_title(t(_section == "skirmish" ? "ui.home.settings" : "ui.menu.nav." + _section.toStdString()));
  if (auto it = _bar->buttons.find("sound"); it != _bar->buttons.end() && _links.display)
    it->second->setToolTip(
        plain_tooltip(t(_links.display->is_sound_muted() ? "ui.menu.nav.sound_on" : "ui.menu.nav.sound")));
  _version->setText(_links.version_line ? _links.version_line() : QString());
  _version->adjustSize();
  _admin->adjustSize();
  refresh_faction_emblems();
}

void MainMenuUI::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void MainMenuUI::relayout() {
  const QSize view = size();
  // A view this small has no useful layout, and a nested call would disturb the one that is
  // running.
  if (view.width() < 64 || view.height() < 64 || _in_layout) return;
  // The fan renders its cards as it lays out, which delivers pending resizes back here.
  _in_layout = true;
  // The destructor clears the flag on whichever way the function ends; left set, it would block
  // later layouts.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{_in_layout};
  const double k = MenuStyle::scale_for(view);
  _backdrop->setGeometry(rect());
  _home->setGeometry(rect());
  _bar->layout(view, k);
  const int left = int(MenuStyle::px(96, k, 20));
  // Dividing by k turns the width into design pixels, so the limit means the same at each scale.
  bool fan_shown = _fan && view.width() / k >= FAN_MIN_DESIGN_WIDTH;
  // An upright view has room below the posters: the fan stands there, not beside the block.
  const bool upright = view.height() > UPRIGHT_RATIO * view.width();
  int fan_left = view.width();
  // The fan at a share of its size, its right edge and top where they always stand.
  const auto place_fan = [&](double size) {
    // With a view 1280 wide, k at 1 and a box 500 wide, the right edge is 1210 and fan_left
    // becomes 710. The top is 110 * k but at least 60, so k at 0.5 gives 60, not 55. fan_left is
    // the limit that the block and the posters are fitted against.
    _fan->layout_fan(k * size);
    const int right = view.width() - int(70 * k);
    const int top = int(std::max(60.0, 110 * k));
    _fan->move(QPoint(right - _fan->box_size().width(), top) - _fan->box_origin());
    fan_left = right - _fan->box_size().width();
  };
  if (fan_shown && !upright) {
    place_fan(1.0);
    // The block's rows wrap short of the fan; too little room for them leaves the fan out.
    if (fan_left - int(24 * k) - left < int(MIN_BLOCK_ROOM * k)) {
      fan_shown = false;
      fan_left = view.width();
    }
  }
  const int bottom_room = int(MenuStyle::px(40, k, 22));
  const int poster_gap = int(MenuStyle::px(20, k, 10));
  // A short view fits the block tighter, step by step, until the posters
  // below it have most of their height; false when even the tightest fit leaves them short.
  const auto lay_block = [&] {
    const int wanted = int(POSTER_ROOM_SHARE * MenuPosters::DESIGN_H * k);
    for (const double fit : {1.0, 0.9, 0.8, 0.7, 0.6}) {
      _hero->set_fit(fit);
      // The block may run from left to 24 * k short of the fan: with fan_left 710, left 96 and k
      // at 1 that is 590. Zero is passed when no fan stands beside it.
      _hero->set_room_width(fan_shown && !upright ? fan_left - int(24 * k) - left : 0);
      _hero->layout(view, k);
      // A bar grown to two lines pushes the block down.
      if (_hero->y() < _bar->geometry().bottom() + 1) _hero->move(_hero->x(), _bar->geometry().bottom() + 1);
      // What remains below the block for the posters: in a view 720 high with a bottom room of 40,
      // a block ending at 500 and a gap of 20, it is 160. The first fit that leaves enough is
      // kept, so the block shrinks no further than needed.
      if (view.height() - bottom_room - (_hero->geometry().bottom() + poster_gap) >= wanted) return true;
    }
    return false;
  };
  // Rows wrapped short of the fan cost height: when the posters still lack
  // it, a smaller fan leaves the rows more room, and only when the smallest
  // does not do either the fan (a showcase only) gives way to them.
  if (!lay_block() && fan_shown && !upright) {
    bool fits = false;
    for (const double size : FAN_SMALLER) {
      place_fan(size);
      if ((fits = lay_block())) break;
    }
    if (!fits) {
      // lay_block() reads fan_shown and fan_left by reference, so both must be reset before it
      // runs again; otherwise the rows would still wrap short of a fan that is gone. If it fails
      // once more, the block stays at the tightest fit.
      fan_shown = false;
      fan_left = view.width();
      lay_block();
    }
  }
  if (fan_shown && !upright) {
    // A tall narrow view can be wide in design pixels and still put the fan over the block's title.
    int title_right = _hero->x();
    for (int i = 0; i < 2; ++i)
      if (QLabel* line = _hero->title_line(i))
        title_right = std::max(title_right, _hero->x() + line->x() + line->fontMetrics().horizontalAdvance(line->text()));
    // The fan gives way only when it is in the title's way both across and down: a fan that starts
    // below the block may reach further left.
    if (fan_left < title_right + int(24 * k) && fan_top_overlaps(_fan->geometry(), _hero->geometry())) {
      fan_shown = false;
      fan_left = view.width();
      lay_block();
    }
  }
  const int top = _hero->geometry().bottom() + poster_gap;
  // The posters keep short of the fan only where they stand beside its cards.
  const bool beside_fan =
      fan_shown && !upright && top < _fan->y() + _fan->box_origin().y() + int(_fan->cards_foot());
  const int width = beside_fan ? fan_left - int(24 * k) - left : view.width() - 2 * left;
  const int poster_room = upright ? int(MenuPosters::DESIGN_H * k) : view.height() - top - bottom_room;
  // The floor of 60 keeps width and height positive when the view has no room left.
  _posters->layout(k, std::max(60, width), std::max(60, poster_room));
  _posters->move(left, top);
  // Has to follow the placing of the posters, because the fan goes under their bottom edge. The
  // result also decides whether the fan is shown at all.
  if (fan_shown && upright) fan_shown = place_fan_below(view, k, _posters->geometry().bottom());
  if (_fan) _fan->setVisible(fan_shown);
  // Comes after the fan and the posters because the card's room is judged by where both ended up.
  place_quests(view, k, fan_shown);
  _page->layout(view, k);
  _page->setGeometry(rect());
  if (_bestiary) _bestiary->setGeometry(rect());
  _version->setFont(MenuStyle::body_font(400, MenuStyle::fs(12, k, 10)));
  _version->adjustSize();
  _version->move(int(MenuStyle::px(16, k, 8)), view.height() - _version->height() - int(MenuStyle::px(10, k, 6)));
  _admin->adjustSize();
  _admin->move(admin_spot(view, k));
  const int gap = int(MenuStyle::px(10, k, 6));
  int x = _version->x() + _version->width() + gap;
  for (QPushButton* b : {_account, _watch_last}) {
    b->setFont(MenuStyle::body_font(500, MenuStyle::fs(12, k, 10)));
    b->adjustSize();
    // Each button is centred on the version line's height, and x moves on by its width and the
    // gap, so a longer translation pushes the next one along.
    b->move(x, _version->y() + (_version->height() - b->height()) / 2);
    x += b->width() + gap;
    b->raise();
  }
  _version->raise();
  _admin->raise();
  // Raised after the version line, the links and the admin button, so that an open page, the
  // bestiary and the friends popup stay above them.
  if (!_page->isHidden()) _page->raise();
  if (bestiary_shown()) _bestiary->raise();
  if (friends_shown()) show_friends_panel();
}

// ---- play block -----------------------------------------------------------

void MainMenuUI::start_selected_mode() { _play->start_selected_mode(); }
void MainMenuUI::open_match_settings() { _play->open_match_settings(); }
void MainMenuUI::join_by_code(bool focus_code) { _play->join_by_code(focus_code); }
void MainMenuUI::open_lobby_room() { _play->open_lobby_room(); }
void MainMenuUI::request_friend_lobby(const QString& lobby_mode, int size, bool ranked) {
  _play->request_friend_lobby(lobby_mode, size, ranked);
}
int MainMenuUI::friend_lobby_generation() const { return _play->friend_lobby_generation(); }
bool MainMenuUI::waiting_for_friend_lobby() const { return _play->waiting_for_friend_lobby(); }

// ---- resume offer ---------------------------------------------------------

ResumeOfferDialog* MainMenuUI::show_resume_offer() {
  // A second request returns the standing dialog, so there are never two offers at once.
  if (_resume_offer) return _resume_offer;
  _resume_offer = new ResumeOfferDialog(this);
  // An answered question is gone: a later offer asks anew.
  connect(_resume_offer, &ResumeOfferDialog::accepted, this, [this] {
    // Cleared before the signal, so a receiver that asks for a new offer does not get the answered
    // one back.
    _resume_offer = nullptr;
    Q_EMIT resume_accepted();
  });
  connect(_resume_offer, &ResumeOfferDialog::declined, this, [this] {
    _resume_offer = nullptr;
    Q_EMIT resume_declined();
  });
  _resume_offer->show();
  _resume_offer->raise();
  return _resume_offer;
}

void MainMenuUI::hide_resume_offer() {
  if (!_resume_offer) return;
  // Withdraws the question without emitting an answer here. Deletion is deferred, and the pointer
  // is cleared at once so that a later offer starts anew.
  _resume_offer->hide();
  _resume_offer->deleteLater();
  _resume_offer = nullptr;
}

bool MainMenuUI::eventFilter(QObject* watched, QEvent* event) {
  // Handles growth between layouts; during relayout() the card is placed by place_quests() and
  // this stays out of it. The foot is held and the top moves: with a foot of 680, a card growing
  // from 200 to 260 goes from y 480 to 420.
  if (watched == _quests && event->type() == QEvent::Resize && !_in_layout) {
    const double k = MenuStyle::scale_for(size());
    const int y = quests_foot(size(), k) - _quests->height();
    const int x = width() - int(70 * k) - _quests->width();
    if (_quests->pos() != QPoint(x, y)) _quests->move(x, y);
  }
  return QWidget::eventFilter(watched, event);
}
