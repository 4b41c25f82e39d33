/*
 * Builds the home screen's section panels the first time they are asked for and wires their
 * signals back to the menu. panel() is the way in for sections inside the page: it looks the id
 * up, otherwise builds the widget, adds it hidden to the page's host and has its texts translated.
 * The friends popup and the bestiary lie outside that page and have their own build-once paths.
 * The widgets are stored in the menu's own members, which the play flow also works on. build_page
 * must have run before a section panel is built, because panels are put into its host's layout.
 */
#include "screens/menu/menu_section_panels.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/home/menu_hero.h"
#include "screens/home/menu_section_page.h"
#include "screens/home/trial_tiles.h"
#include "screens/lobby/lobby_entry_ui.h"
#include "screens/lobby/lobby_room_ui.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "screens/lobby/play_menu_ui.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/menu/menu_play_flow.h"
#include "screens/profile/profile_ui.h"
#include "screens/shell/scene_manager.h"
#include "screens/social/bestiary_ui.h"
#include "screens/theme/clear_scroll.h"
#include "screens/theme/menu_style.h"
#include "screens/tournament/tournaments_ui.h"
#include "services/online/lobby_link.h"

// Dims the whole popup, then draws the card over it. The half-pixel inset keeps the one-pixel
// border inside the card: on a card from 0 to 100 the line runs at 0.5 and 99.5 and so covers
// whole pixels.
void FriendsPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(6, 5, 8, 180));
  p.setPen(QPen(QColor(233, 207, 150, 90), 1.0));
  p.setBrush(QColor(22, 18, 28, 252));
  p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

MenuSectionPanels::MenuSectionPanels(MainMenuUI& menu) : QObject(&menu), _m(menu) {
  // Connected from the start rather than with the tournaments page, so a match found before that
  // page exists is still heard.
  connect(&_m._links.lobby.online, &LobbyLink::match_found, this, &MenuSectionPanels::on_match_found);
}

void MenuSectionPanels::build_page() {
  _m._page = new MenuSectionPage(_m._texts, &_m);
  _m._page->setObjectName("MenuSectionPage");
  _m._page->hide();
  // The host needs a layout of its own, since panel() adds each new panel through
  // host()->layout().
  auto* host_layout = new QVBoxLayout(_m._page->host());
  host_layout->setContentsMargins(0, 0, 0, 0);
  connect(_m._page, &MenuSectionPage::back_pressed, &_m, &MainMenuUI::page_back);
}

// Returns the same widget on later calls, and null for an id that is not a section. The caller
// gets it hidden when it is new; showing it is not done here.
QWidget* MenuSectionPanels::panel(const QString& id) {
  if (const auto it = _m._panels.find(id); it != _m._panels.end()) return it->second;
  const bool known = id == "bestiary" || std::find(SECTION_IDS.begin(), SECTION_IDS.end(), id) != SECTION_IDS.end();
  if (!known) return nullptr;
  // New controls add their text keys to the end of this list. With 40 entries before the build,
  // the new ones start at index 40, and translation is asked for from there.
  const size_t first = _m._localized.size();
  QWidget* made = build_panel(id);
  _built.insert(id);
  // Entered in the map before form_built runs below, so a request for the same id from inside it
  // finds this panel instead of building another.
  _m._panels[id] = made;
  _m._page->host()->layout()->addWidget(made);
  made->hide();
  _m.translate_controls(first);
  // The form follows the block's picks from here on.
  if (id == "skirmish" && _m._play) _m._play->form_built();
  return made;
}

QWidget* MenuSectionPanels::build_panel(const QString& id) {
  if (id == "skirmish") {
    auto* skirmish = new QWidget(_m._page->host());
    skirmish->setObjectName("SkirmishPanel");
    build_skirmish(skirmish);
    return skirmish;
  }
  if (id == "campaign") {
    // The tiles widget is stored in _m._chapters by this call, so filling the chapters has to come
    // after it.
    QWidget* made = build_tiles_panel("campaign", "ui.menu.campaigns", nullptr, &_m._chapters);
    _m.fill_chapters();
    return made;
  }
  if (id == "challenges") {
    QWidget* made = build_tiles_panel("challenges", "ui.menu.challenges", "ui.menu.challenges_blurb", &_m._trials);
    _m.fill_trials();
    return made;
  }
  if (id == "profile") return build_profile_panel();
  if (id == "shop") return build_shop_panel();
  // The ids without a builder of their own end here, including "bestiary", which panel() accepts
  // besides the section ids.
  return build_screen_panel(id, _m._page->host());
}

// Handles a tournament match only while the tournaments page is not built and no playback is
// running. It builds the page without showing it, because the page's screen is what turns the
// payload into a match configuration.
void MenuSectionPanels::on_match_found(const Dict& payload) {
  // A built page hears the match itself.
  if (built("tournaments") || !dict::get(payload, "tournament").is_object() || _m._links.lobby.online.is_playback()) return;
  SceneManager* scenes = _m._links.lobby.scenes;
  panel("tournaments");
  TournamentsUI* screen = _m.tournaments_screen();
  // Without a scene manager or a tournaments screen the match is not started from here.
  if (scenes && screen) scenes->start_game(screen->match_config(payload));
}

QWidget* MenuSectionPanels::build_shop_panel() {
  auto* shop = new QWidget(_m._page->host());
  shop->setObjectName("ShopPanel");
  auto* shop_layout = new QVBoxLayout(shop);
  shop_layout->setContentsMargins(0, 0, 0, 0);
  // A shop factory that is not set, or that returns nothing, leaves an empty panel; the caller
  // still gets a valid widget.
  if (_m._links.make_shop) {
    if (QWidget* gallery = _m._links.make_shop(shop)) shop_layout->addWidget(gallery);
  }
  return shop;
}

BestiaryUI* MenuSectionPanels::bestiary() {
  if (_bestiary_built) return _m._bestiary;
  // Set before the factory is tried, so one that returns nothing is not called again on the next
  // request.
  _bestiary_built = true;
  if (!_m._links.make_bestiary) return nullptr;
  // Over the whole home screen (raised as it opens).
  _m._bestiary = _m._links.make_bestiary(&_m);
  if (!_m._bestiary) return nullptr;
  _m._bestiary->setObjectName("BestiaryUI");
  _m._bestiary->hide();
  // The bestiary lies in no layout, so it is given the menu's size by hand as it is built.
  _m._bestiary->setGeometry(_m.rect());
  // Closing hides the overlay first and then lets the menu close the section behind it.
  connect(_m._bestiary, &BestiaryUI::closed, this, [this] {
    _m._bestiary->hide();
    _m.close_section();
  });
  return _m._bestiary;
}

QWidget* MenuSectionPanels::friends() {
  if (!_friends_built) build_friends();
  return _m._friends;
}

void MenuSectionPanels::build_friends() {
  _friends_built = true;
  // The popup is built outside panel(), so it marks its own start in the text list and translates
  // from there at the end.
  const size_t first = _m._localized.size();
  auto* popup = new FriendsPopup(&_m);
  popup->setObjectName("FriendsPopup");
  popup->hide();
  _m._friends = popup;
  _m._friends_title = new QLabel(popup);
  _m._friends_title->setObjectName("FriendsTitle");
  _m._friends_title->setAlignment(Qt::AlignCenter);
  _m._friends_title->setFont(MenuStyle::display_font(600, 24));
  QPalette pal = _m._friends_title->palette();
  pal.setColor(QPalette::WindowText, MenuStyle::TITLE);
  _m._friends_title->setPalette(pal);
  // The friends screen is hosted by the popup rather than the page; if there is no such screen,
  // the popup shows the unavailable note in its place.
  QWidget* inner = build_screen_panel("friends", popup);
  inner->setObjectName("FriendsPanel");
  auto* close = new QPushButton(popup);
  close->setObjectName("FriendsClose");
  _m._localized.emplace_back(close, "ui.lobby.back");
  // The popup is only hidden, so the next opening finds the same widgets.
  connect(close, &QPushButton::clicked, this, [this] { _m._friends->hide(); });
  auto* column = new QVBoxLayout(popup);
  column->addWidget(_m._friends_title);
  // The screen takes the spare height; the title and the close button keep their own.
  column->addWidget(inner, 1);
  column->addWidget(close, 0, Qt::AlignRight);
  _m.translate_controls(first);
}

// The panel is made even without a profile screen, with a note in its place, so the section can be
// opened either way.
QWidget* MenuSectionPanels::build_profile_panel() {
  auto* panel = new QWidget(_m._page->host());
  panel->setObjectName("ProfilePanel");
  auto* layout = new QVBoxLayout(panel);
  // Inset as the section's other pages are: its lines clear the page's rim.
  layout->setContentsMargins(26, 14, 18, 18);
  // Null both when no factory is set and when the factory returns nothing.
  _m._profile = _m._links.make_profile ? _m._links.make_profile(panel) : nullptr;
  if (!_m._profile) {
    add_unavailable_note(panel, "profile");
    return panel;
  }
  // The page's back button is the way back here.
  if (_m._profile->back_button()) _m._profile->back_button()->hide();
  layout->addWidget(_m._profile);
  // Back leads to the leaderboard when the profile was opened from there, otherwise out of the
  // section.
  connect(_m._profile, &ProfileUI::back_requested, this, [this] {
    if (_m._profile->return_to_leaderboard()) _m.show_panel("leaderboard");
    else _m.close_section();
  });
  // A name pressed inside keeps where back leads.
  connect(_m._profile, &ProfileUI::open_player, this,
          [this](const QString& name) { _m._profile->open_player_name(name, _m._profile->return_to_leaderboard()); });
  return panel;
}

void MenuSectionPanels::add_unavailable_note(QWidget* panel, const QString& id) {
  auto* note = new QLabel(panel);
  note->setObjectName("UnavailableNote");
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  note->setFont(MenuStyle::body_font(500, 18));
  QPalette pal = note->palette();
  pal.setColor(QPalette::WindowText, MenuStyle::CHAMPAGNE_SOFT);
  note->setPalette(pal);
  // The text key is made from the section id: "profile" gives "ui.menu.unavailable.profile". The
  // text itself is filled in when the caller's new entries are translated.
  _m._localized.emplace_back(note, "ui.menu.unavailable." + id.toStdString());
  // The panel must already have its layout when this is called, as it is used here without a
  // check.
  panel->layout()->addWidget(note);
}

QWidget* MenuSectionPanels::build_screen_panel(const QString& id, QWidget* host) {
  auto* panel = new QWidget(host);
  // The object name is the id with a capital first letter: "friends" becomes "FriendsPanel".
  panel->setObjectName(id.left(1).toUpper() + id.mid(1) + "Panel");
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  const auto name = MainMenuUI::SCREEN_OF.find(id);
  // The screen is asked for only if the id is in the table and a screen source is set; otherwise
  // the result is null and the note is shown.
  QWidget* screen = name != MainMenuUI::SCREEN_OF.end() && _m._links.section_screen ? _m._links.section_screen(name->second) : nullptr;
  if (screen) {
    // The panel becomes the parent, so the screen is destroyed along with it.
    screen->setParent(panel);
    layout->addWidget(screen);
    return panel;
  }
  // No such screen in this build yet: the page says so rather than stand empty.
  add_unavailable_note(panel, id);
  return panel;
}

// Shared by the campaign and the challenges. The new tiles widget is handed out through the last
// argument, where the caller's fill step expects it, and a null blurb leaves the caption out.
QWidget* MenuSectionPanels::build_tiles_panel(const QString& id, const char* heading, const char* blurb, TrialTiles** tiles) {
  auto* panel = new QWidget(_m._page->host());
  panel->setObjectName(id.left(1).toUpper() + id.mid(1) + "Panel");
  auto* column = new QVBoxLayout(panel);
  // Inset as the section's other pages are: the text and tiles clear the page's rim.
  column->setContentsMargins(26, 14, 18, 18);
  column->setSpacing(12);
  auto* title = new QLabel(panel);
  title->setProperty("page_title", true);
  _m._localized.emplace_back(title, heading);
  column->addWidget(title);
  if (blurb) {
    auto* caption = new QLabel(panel);
    caption->setObjectName("SectionBlurb");
    caption->setWordWrap(true);
    caption->setFont(MenuStyle::body_font(400, 16));
    QPalette pal = caption->palette();
    pal.setColor(QPalette::WindowText, MenuStyle::CHAMPAGNE_SOFT);
    caption->setPalette(pal);
    _m._localized.emplace_back(caption, blurb);
    column->addWidget(caption);
  }
  QScrollArea* scroll = ClearScroll::make(panel);
  *tiles = new TrialTiles(_m._texts, _m._links.cards, scroll);
  (*tiles)->setObjectName(id == "campaign" ? "ChapterTiles" : "TrialTiles");
  // The scroll area takes over the tiles widget here and switches its background fill on, so the
  // fill can be turned off only after this line.
  scroll->setWidget(*tiles);
  (*tiles)->setAutoFillBackground(false);  // the scroll area turns it on
  column->addWidget(scroll, 1);
  // Only the campaign has the row of buttons below the tiles; they just raise the menu's signals.
  if (id == "campaign") {
    auto* row = new QHBoxLayout;
    auto* flowchart = new QPushButton(panel);
    flowchart->setObjectName("FlowchartButton");
    _m._localized.emplace_back(flowchart, "ui.campaign.flowchart");
    auto* hero = new QPushButton(panel);
    hero->setObjectName("CampaignHeroButton");
    _m._localized.emplace_back(hero, "ui.campaign.hero.button");
    auto* map = new QPushButton(panel);
    map->setObjectName("WorldMapButton");
    _m._localized.emplace_back(map, "ui.campaign.world_map");
    row->addWidget(map);
    row->addWidget(flowchart);
    row->addWidget(hero);
    connect(map, &QPushButton::clicked, &_m, &MainMenuUI::world_map_requested);
    row->addStretch(1);
    column->addLayout(row);
    connect(flowchart, &QPushButton::clicked, &_m, &MainMenuUI::flowchart_requested);
    connect(hero, &QPushButton::clicked, &_m, &MainMenuUI::campaign_hero_requested);
    // A chapter is passed on as its id alone, whereas a trial goes out as the whole entry.
    connect(*tiles, &TrialTiles::picked, this,
            [this](const Dict& entry) { Q_EMIT _m.chapter_picked(QString::fromStdString(dict_str(entry, "id"))); });
  } else {
    connect(*tiles, &TrialTiles::picked, this, [this](const Dict& entry) { Q_EMIT _m.trial_picked(entry); });
  }
  return panel;
}

// Creates the set-up, entry and room forms that MenuPlayFlow drives. They share one column and
// start hidden; the flow's show_form decides which is seen.
void MenuSectionPanels::build_skirmish(QWidget* host) {
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  // Without play modes this widget is not made, and the flow opens the form with an empty mode
  // title.
  if (_m._links.play_modes) {
    _m._modes = new PlayMenuUI(*_m._links.play_modes, _m._links.lobby.i18n, _m._links.lobby.assets, host);
    _m._modes->_ensure_layout();
    _m._modes->hide();  // only its mode titles are used
  }
  _m._setup = new LobbySetupUI(_m._links.lobby, host);
  _m._entry = new LobbyEntryUI(_m._links.lobby, host);
  _m._room = new LobbyRoomUI(_m._links.lobby, _m._links.live_views, host);
  // Laid out at once because the connections at the end of this method need the form's pickers.
  _m._setup->_ensure_layout();
  for (QWidget* w : std::initializer_list<QWidget*>{_m._setup, _m._entry, _m._room}) {
    layout->addWidget(w, 1);
    w->hide();
  }
  // Back from a form hides it before the section closes, so it is not still standing when the
  // panel is next shown.
  const auto leave = [this](QWidget* form) {
    form->hide();
    _m.close_section();
  };
  connect(_m._setup, &LobbySetupUI::back_pressed, this, [this, leave] { leave(_m._setup); });
  connect(_m._entry, &LobbyEntryUI::back_pressed, this, [this, leave] { leave(_m._entry); });
  connect(_m._room, &LobbyRoomUI::back_pressed, this, [this, leave] { leave(_m._room); });
  connect(_m._entry, &LobbyEntryUI::entered_room, this, [this] {
    // A lobby joined by code is not the one a friend-lobby request waits for.
    if (_m._play->waiting_for_friend_lobby()) _m._play->end_friend_wait(true);
    // By now a waiting friend-lobby request has been ended, so opening the room for this lobby
    // cannot be followed by that request changing its options.
    _m._entry->hide();
    _m._play->open_lobby_room();
  });
  // The form's search state goes straight to the block, which is how Play there turns into Cancel.
  connect(_m._setup, &LobbySetupUI::search_changed, _m._hero, &MenuHero::set_searching);
  connect(_m._setup, &LobbySetupUI::friend_lobby_requested, this, [this](const QString& lobby_mode, int size, bool ranked) {
    _m._play->request_friend_lobby(lobby_mode, size, ranked);
  });
  // The form's pickers copy back to the block.
  connect(_m._setup->player_race_option, &QComboBox::activated, this, [this] {
    const std::string id = LobbySetupUI::_get_option_meta(_m._setup->player_race_option).toStdString();
    // An item without an id, or the faction the block already has, is ignored, so the emblems are
    // refreshed only on a real change.
    if (!id.empty() && id != _m._hero->choice().faction_id()) {
      _m._hero->set_faction(id);
      _m.refresh_faction_emblems();
    }
  });
  // valueChanged also fires when code sets the value, as copy_seats_to_form does. The mode check
  // keeps the count of a spin box that is not in use away from other modes.
  connect(_m._setup->br_player_count_spin, &QSpinBox::valueChanged, this, [this](int seats) {
    if (_m._setup->is_battle_royale_mode()) _m._hero->set_seats(_m._setup->current_mode, seats);
  });
  connect(_m._setup->online_size_option, &QComboBox::activated, this, [this] {
    // Text that is not a number converts to 0, which the test below drops, so an empty selection
    // does not overwrite the block's seats.
    const int seats = LobbySetupUI::_get_option_meta(_m._setup->online_size_option).toInt();
    if (seats > 0) _m._hero->set_seats(_m._setup->current_mode, seats);
  });
}
