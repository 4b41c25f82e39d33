/*
 * Builds the menu's layout in the constructor and turns clicks into signals for listeners outside
 * the window. A local match goes one step further: the current choices are packed into a Dict,
 * signalled, and then handed to the screen switcher, which frees the window. Texts and factions
 * come from the content scope, or from the switcher's root while the window is not mounted.
 * Showing the window ties it to the language and asset tables, whose change signals then refresh
 * labels, widths and emblems in place. The last choices live outside the window, in a
 * StartChoices, because the registered factory makes a new window at each call.
 */
#include "screens/menu/start_window.h"

#include <algorithm>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/dict.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/menu/resume_offer_dialog.h"
#include "screens/shell/scene_manager.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/themed_style.h"
#include "services/app/content_scope.h"
#include "services/app/ui_asset_manager.h"

namespace {

// A null table is allowed and gives the English fallback, so the window can be built without any
// content loaded.
QString tr_key(const I18nManager* i18n, const std::string& key, const std::string& fallback) {
  return QString::fromStdString(i18n ? i18n->t(key, Dict::object(), fallback) : fallback);
}

}  // namespace

StartWindow::StartWindow(SceneManager* scenes, QWidget* parent) : QWidget(parent), _scenes(scenes) {
  setObjectName("StartWindow");
  setWindowTitle("Quorval");
  resize(1280, 720);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(18, 16, 26));
  pal.setColor(QPalette::WindowText, QColor(232, 214, 170));
  setPalette(pal);
  // The window may not be mounted yet, in which case content() reads the tables through the
  // switcher. Nothing is subscribed here: following the language starts with the first
  // showEvent().
  const I18nManager* texts = content().i18n;

  auto* layout = new QVBoxLayout(this);
  // This stretch of 2 and the 3 at the end share the spare height, so two fifths of it lie above
  // the title and the block sits a little higher than the middle.
  layout->addStretch(2);
  _title = new QLabel("Quorval", this);
  _title->setObjectName("Title");
  // The theme draws these in its title and caption faces.
  _title->setProperty(ThemedStyle::VARIATION_PROPERTY, "HeroTitle");
  _title->setAlignment(Qt::AlignCenter);
  layout->addWidget(_title);

  auto* choices = new QWidget(this);
  choices->setObjectName("DuelChoices");
  // Light text on dark fields, like the rest of the window.
  QPalette fields = pal;
  fields.setColor(QPalette::Base, QColor(34, 30, 46));
  fields.setColor(QPalette::AlternateBase, QColor(42, 37, 56));
  fields.setColor(QPalette::Button, QColor(44, 39, 58));
  fields.setColor(QPalette::Text, QColor(240, 228, 200));
  fields.setColor(QPalette::ButtonText, QColor(240, 228, 200));
  fields.setColor(QPalette::Highlight, QColor(112, 80, 28));
  fields.setColor(QPalette::HighlightedText, QColor(255, 250, 236));
  // The panel's own background and labels take the field colours too, so children that paint with
  // the Window role match those that paint with Base.
  fields.setColor(QPalette::Window, fields.color(QPalette::Base));
  fields.setColor(QPalette::WindowText, fields.color(QPalette::Text));
  choices->setPalette(fields);
  auto* form = new QFormLayout(choices);
  // Kept because retranslate() finds each row's label through the form; addRow() creates those
  // labels itself and no member points to them.
  _form = form;
  _faction = new QComboBox(choices);
  _faction->setObjectName("FactionBox");
  fill_factions();
  form->addRow(tr_key(texts, "ui.menu.faction", "Faction"), _faction);
  _difficulty = new QComboBox(choices);
  _difficulty->setObjectName("DifficultyBox");
  // The second argument is the item's data, an id that is never translated. The match
  // configuration and set_choices() work with this id, so the visible text may change with the
  // language without affecting either.
  _difficulty->addItem(tr_key(texts, "ui.menu.difficulty_easy", "Easy"), "easy");
  _difficulty->addItem(tr_key(texts, "ui.menu.difficulty_normal", "Normal"), "normal");
  _difficulty->addItem(tr_key(texts, "ui.menu.difficulty_hard", "Hard"), "hard");
  // Index 1 is "normal" in the order added above. It stays selected unless set_choices() finds a
  // remembered difficulty.
  _difficulty->setCurrentIndex(1);
  form->addRow(tr_key(texts, "ui.menu.difficulty", "Bot"), _difficulty);
  _seats = new QSpinBox(choices);
  _seats->setObjectName("SeatsBox");
  _seats->setRange(MIN_SEATS, MAX_SEATS);
  _seats->setValue(DEFAULT_SEATS);
  form->addRow(tr_key(texts, "ui.menu.royale_seats", "Royale seats"), _seats);
  // The lists open in windows of their own, which take the menu colours
  // rather than the box's: they carry these explicitly.
  for (QComboBox* box : {_faction, _difficulty}) box->view()->setPalette(fields);
  choices->setFixedWidth(360);
  // The fields keep their height when the window is short; the gaps give way.
  choices->setMinimumHeight(choices->sizeHint().height());
  layout->addWidget(choices, 0, Qt::AlignHCenter);

  // The two offline matches side by side: the window has room for four rows
  // of buttons under the choices at 720 pixels.
  auto* play = new QHBoxLayout;
  play->setSpacing(12);
  _start = new QPushButton(tr_key(texts, "ui.menu.play_duel", "Play a duel"), this);
  _start->setObjectName("StartDuelButton");
  _start->setFixedWidth(240);
  connect(_start, &QPushButton::clicked, this, &StartWindow::start_duel);
  _royale = new QPushButton(tr_key(texts, "ui.menu.play_royale", "Play a battle royale"), this);
  _royale->setObjectName("StartRoyaleButton");
  _royale->setFixedWidth(240);
  connect(_royale, &QPushButton::clicked, this, &StartWindow::start_royale);
  play->addWidget(_start);
  play->addWidget(_royale);
  layout->addLayout(play);
  layout->setAlignment(play, Qt::AlignHCenter);

  // A duel against another player (or the server's bot) through the game
  // server, and every play mode, online ones and private lobbies included.
  auto* online = new QHBoxLayout;
  online->setSpacing(8);
  _ranked = new QComboBox(this);
  _ranked->setObjectName("OnlineKindBox");
  _ranked->addItem(tr_key(texts, "ui.menu.online_casual", "Casual"), false);
  _ranked->addItem(tr_key(texts, "ui.menu.online_ranked", "Ranked"), true);
  _ranked->view()->setPalette(fields);
  // This box is a child of the window, not of the choices panel, so it does not inherit the field
  // palette and needs it set on the box as well as on its list.
  _ranked->setPalette(fields);
  _ranked->setFixedWidth(110);
  _online = new QPushButton(tr_key(texts, "ui.menu.play_online", "Play online"), this);
  _online->setObjectName("PlayOnlineButton");
  _online->setFixedWidth(122);
  _play = new QPushButton(tr_key(texts, "ui.play.open", "Play modes"), this);
  _play->setObjectName("PlayModesButton");
  _play->setFixedWidth(170);
  connect(_play, &QPushButton::clicked, this, &StartWindow::play_requested);
  online->addWidget(_ranked);
  online->addWidget(_online);
  online->addSpacing(8);
  online->addWidget(_play);
  layout->addLayout(online);
  layout->setAlignment(online, Qt::AlignHCenter);
  // The faction and the kind are read at the moment of the click, not when the connection is made.
  // The kind's item data is a bool, true for ranked, so the listener gets no display text.
  connect(_online, &QPushButton::clicked, this, [this] {
    Q_EMIT online_requested(_faction->currentData().toString().toStdString(), _ranked->currentData().toBool());
  });
  // The campaign's world map, the trials with the guided match, and the
  // newest recorded match.
  _campaign = new QPushButton(tr_key(texts, "ui.menu.nav.campaign", "Campaign"), this);
  _campaign->setObjectName("CampaignButton");
  _campaign->setFixedWidth(150);
  connect(_campaign, &QPushButton::clicked, this, &StartWindow::campaign_requested);
  _watch_last = new QPushButton(tr_key(texts, "ui.replay.watch_last", "Watch last match"), this);
  _watch_last->setObjectName("WatchLastMatch");
  _watch_last->setFixedWidth(170);
  _trials = new QPushButton(tr_key(texts, "ui.trials.title", "Trials"), this);
  _trials->setObjectName("TrialsButton");
  _trials->setFixedWidth(120);
  connect(_trials, &QPushButton::clicked, this, &StartWindow::trials_requested);
  auto* more = new QHBoxLayout;
  more->setSpacing(8);
  more->addWidget(_campaign);
  more->addWidget(_trials);
  more->addWidget(_watch_last);
  layout->addLayout(more);
  layout->setAlignment(more, Qt::AlignHCenter);
  connect(_watch_last, &QPushButton::clicked, this, &StartWindow::watch_last_requested);
  // The settings screen and the feedback form, which the program puts over the window.
  auto* links = new QHBoxLayout;
  links->setSpacing(12);
  _settings = new QPushButton(tr_key(texts, "ui.menu.settings", "Settings"), this);
  _settings->setObjectName("SettingsLink");
  _feedback = new QPushButton(tr_key(texts, "ui.menu.feedback", "Feedback"), this);
  _feedback->setObjectName("FeedbackLink");
  // The living-art gallery and the look picker, the menu's "shop" section.
  _shop = new QPushButton(tr_key(texts, "ui.menu.nav.shop", "Shop"), this);
  _shop->setObjectName("ShopLink");
  _account = new QPushButton(tr_key(texts, "ui.menu.account", "Account"), this);
  _account->setObjectName("AccountLink");
  _profile = new QPushButton(tr_key(texts, "ui.menu.nav.profile", "Profile"), this);
  _profile->setObjectName("ProfileLink");
  for (QPushButton* b : {_profile, _shop, _account, _settings, _feedback}) {
    // Must be set before fit_links() runs: text_room() reads this property to decide how much room
    // the text needs.
    b->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
    links->addWidget(b);
  }
  // Measures and resizes the buttons of all the rows above through their members, so it can only
  // run once the last of them has been created. The fixed widths given earlier are just starting
  // values that it replaces.
  fit_links();
  layout->addLayout(links);
  layout->setAlignment(links, Qt::AlignHCenter);
  connect(_settings, &QPushButton::clicked, this, &StartWindow::settings_requested);
  connect(_feedback, &QPushButton::clicked, this, &StartWindow::feedback_requested);
  connect(_shop, &QPushButton::clicked, this, &StartWindow::shop_requested);
  connect(_account, &QPushButton::clicked, this, &StartWindow::account_requested);
  connect(_profile, &QPushButton::clicked, this, &StartWindow::profile_requested);
  // The content editor's way in exists only in an editor run; the button is
  // not built at all otherwise.
  if (_scenes && _scenes->admin_allowed()) {
    _admin = new QPushButton(tr_key(texts, "ui.menu.admin", "Admin panel"), this);
    _admin->setObjectName("AdminButton");
    _admin->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
    _admin->setFixedWidth(240);
    layout->addWidget(_admin, 0, Qt::AlignHCenter);
    // The handler holds a guarded pointer, so a click after the switcher has been destroyed does
    // nothing.
    QPointer<SceneManager> scenes = _scenes;
    connect(_admin, &QPushButton::clicked, this, [scenes] {
      if (scenes) scenes->open_admin_panel();
    });
  }

  _status = new QLabel(this);
  _status->setObjectName("Status");
  _status->setAlignment(Qt::AlignCenter);
  layout->addWidget(_status);
  layout->addStretch(3);
}

StartWindow::~StartWindow() {
  // Only while the table it follows is still the one its tree reads (the slot itself holds a weak pointer).
  if (_language_texts && _language_conn && content().i18n == _language_texts)
    _language_texts->language_changed.disconnect(_language_conn);
}

// Moves the subscription from one text table to another, so that at most one connection is held.
// Passing the table already followed changes nothing, which lets showEvent() run any number of
// times without stacking up handlers. A connection id of 0 stands for no subscription.
void StartWindow::follow_language(I18nManager* texts) {
  if (texts == _language_texts) return;
  if (_language_texts && _language_conn) _language_texts->language_changed.disconnect(_language_conn);
  _language_texts = texts;
  _language_conn = 0;
  if (!texts) return;
  // The signal belongs to the table, not to Qt, so it does not drop the handler when this window
  // dies. The guarded pointer turns a late call into a no-op.
  QPointer<StartWindow> self(this);
  _language_conn = texts->language_changed.connect([self](const std::string&) {
    if (self) self->retranslate();
  });
}

// Replaces texts in place rather than rebuilding the widgets, so selections, item data and
// connections survive a language change. The keys and fallbacks repeat those of the constructor; a
// text changed in one place has to be changed in the other.
void StartWindow::retranslate() {
  const I18nManager* texts = content().i18n;
  auto relabel = [this](QWidget* field, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(_form->labelForField(field))) label->setText(text);
  };
  relabel(_faction, tr_key(texts, "ui.menu.faction", "Faction"));
  relabel(_difficulty, tr_key(texts, "ui.menu.difficulty", "Bot"));
  relabel(_seats, tr_key(texts, "ui.menu.royale_seats", "Royale seats"));
  // Matched to the box by position, so the rows must stay in the order in which the constructor
  // adds the items.
  const char* const difficulty_keys[][2] = {{"ui.menu.difficulty_easy", "Easy"},
                                            {"ui.menu.difficulty_normal", "Normal"},
                                            {"ui.menu.difficulty_hard", "Hard"}};
  for (int i = 0; i < _difficulty->count() && i < 3; ++i)
    _difficulty->setItemText(i, tr_key(texts, difficulty_keys[i][0], difficulty_keys[i][1]));
  // The factions keep their ids and the choice; only the names follow.
  if (const FactionDatabase* factions = content().factions) {
    for (int i = 0; i < _faction->count(); ++i) {
      const std::string name = factions->get_display_name(_faction->itemData(i).toString().toStdString());
      // A faction without a display name keeps the text it already has, which may be the id that
      // fill_factions() put there.
      if (!name.empty()) _faction->setItemText(i, QString::fromStdString(name));
    }
  }
  _start->setText(tr_key(texts, "ui.menu.play_duel", "Play a duel"));
  _royale->setText(tr_key(texts, "ui.menu.play_royale", "Play a battle royale"));
  _online->setText(tr_key(texts, "ui.menu.play_online", "Play online"));
  _ranked->setItemText(0, tr_key(texts, "ui.menu.online_casual", "Casual"));
  _ranked->setItemText(1, tr_key(texts, "ui.menu.online_ranked", "Ranked"));
  _play->setText(tr_key(texts, "ui.play.open", "Play modes"));
  _settings->setText(tr_key(texts, "ui.menu.settings", "Settings"));
  _feedback->setText(tr_key(texts, "ui.menu.feedback", "Feedback"));
  _watch_last->setText(tr_key(texts, "ui.replay.watch_last", "Watch last match"));
  _shop->setText(tr_key(texts, "ui.menu.nav.shop", "Shop"));
  _trials->setText(tr_key(texts, "ui.trials.title", "Trials"));
  _campaign->setText(tr_key(texts, "ui.menu.nav.campaign", "Campaign"));
  _account->setText(tr_key(texts, "ui.menu.account", "Account"));
  _profile->setText(tr_key(texts, "ui.menu.nav.profile", "Profile"));
  if (_admin) _admin->setText(tr_key(texts, "ui.menu.admin", "Admin panel"));
  // Has to come last, since the widths are measured from the texts just set.
  fit_links();
}

int StartWindow::text_room(const QPushButton* b) {
  // A plated button's glow takes part of its width; a ghost button has none.
  return b->property(ThemedStyle::VARIATION_PROPERTY).toString() == "GhostButton" ? LINK_PADDING
                                                                                  : LINK_PADDING + PLATE_GLOW;
}

// The buttons' widths follow the language: each row gets one width, wide
// enough for its longest text with room each side, and never below its own.
void StartWindow::fit_links() {
  // Finds the widest need in the row first, then gives every button that width. With ghost buttons
  // and a least width of 114, a longest text of 100 pixels needs 100 + 2 * 16 = 132, so the whole
  // row becomes 132 wide; a longest text of 60 needs only 92 and the row stays at 114.
  const auto fit = [](std::initializer_list<QPushButton*> row, int least) {
    int width = least;
    for (QPushButton* b : row) {
      // Polishing applies the style's font before measuring. Before the first show the metrics
      // could otherwise be those of a different font.
      b->ensurePolished();
      width = std::max(width, b->fontMetrics().horizontalAdvance(b->text()) + 2 * text_room(b));
    }
    for (QPushButton* b : row) b->setFixedWidth(width);
  };
  fit({_profile, _shop, _account, _settings, _feedback}, LINK_WIDTH);
  fit({_start, _royale}, 240);
  fit({_play, _watch_last}, 170);
  fit({_campaign, _trials}, 120);
  fit({_online}, 122);
  // The drop-down's widest choice, with its arrow's room.
  _ranked->ensurePolished();
  // All choices are measured, not just the current one, so the box keeps its width when the
  // selection changes. A text of 70 pixels gives 70 + 16 + 32 = 118, which exceeds the least width
  // of 110.
  int ranked = 110;
  for (int i = 0; i < _ranked->count(); ++i)
    ranked = std::max(ranked, _ranked->fontMetrics().horizontalAdvance(_ranked->itemText(i)) + LINK_PADDING + 32);
  _ranked->setFixedWidth(ranked);
}

// A scope found from the window itself wins. Only when there is none, as before mounting, is the
// switcher's root asked; a window with neither gets whatever ContentScope::of() returns for it,
// and callers check the tables for null.
ContentRefs StartWindow::content() const {
  if (ContentScope::find(this) || !_scenes) return ContentScope::of(this);
  return ContentScope::of(_scenes->root());
}

void StartWindow::fill_factions() {
  const FactionDatabase* factions = content().factions;
  std::vector<Dict> list = factions ? factions->get_selectable_factions() : std::vector<Dict>{};
  for (const Dict& f : list) {
    const std::string id = dict_str(f, "id", "");
    // The id becomes the item's data and later the player_faction of the configuration, so an
    // entry without one could not be played and is skipped.
    if (id.empty()) continue;
    const std::string name = factions->get_display_name(id);
    _faction->addItem(QString::fromStdString(name.empty() ? id : name), QString::fromStdString(id));
  }
  // Keeps the box from ever being empty after this call, so a current faction id exists even when
  // no catalogue is loaded.
  if (_faction->count() == 0) _faction->addItem("Humans", "humans");
}

void StartWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Mounted now: the texts are the window's, and a language chosen before
  // the window was shown is taken up at once.
  if (I18nManager* texts = content().i18n; texts != _language_texts) {
    follow_language(texts);
    retranslate();
  }
  // Mounted now: the program's table is found through the parents.
  UIAssetManager* assets = UIAssetManager::of(this);
  if (assets && assets != _assets) {
    // Drops the signals of the previous table first; otherwise a change there would still trigger
    // a refresh here.
    if (_assets) disconnect(_assets, nullptr, this, nullptr);
    _assets = assets;
    connect(assets, &UIAssetManager::assets_updated, this, &StartWindow::refresh_faction_emblems);
  }
  // Runs at each show, not just when the table changes, so the icons are brought up to date even
  // if no signal arrived.
  refresh_faction_emblems();
}

void StartWindow::refresh_faction_emblems() {
  if (!_assets) return;
  _faction->setIconSize(QSize(FactionStyle::OPTION_ICON, FactionStyle::OPTION_ICON));
  for (int i = 0; i < _faction->count(); ++i) {
    // The emblem is requested at three times the size it is shown at; the icon scales it down to
    // the size set above.
    const auto emblem = FactionStyle::emblem(_assets, _faction->itemData(i).toString().toStdString(),
                                             3 * FactionStyle::OPTION_ICON);
    // A missing or null emblem sets an empty icon, which also clears one left from an earlier
    // table.
    _faction->setItemIcon(i, emblem && !emblem->isNull() ? QIcon(QPixmap::fromImage(*emblem)) : QIcon());
  }
}

void StartWindow::set_status(const QString& text) { _status->setText(text); }

void StartWindow::set_choices(const StartChoices& choices) {
  const FactionDatabase* factions = content().factions;
  // An empty id stands for no usable faction: nothing was remembered, or there is no catalogue to
  // resolve it with. The index then becomes -1 and the selection is left alone.
  const std::string faction = factions && !choices.faction.empty() ? factions->resolve_id(choices.faction) : "";
  const int faction_index = faction.empty() ? -1 : _faction->findData(QString::fromStdString(faction));
  if (faction_index >= 0) _faction->setCurrentIndex(faction_index);
  const int difficulty_index = _difficulty->findData(QString::fromStdString(choices.difficulty));
  if (difficulty_index >= 0) _difficulty->setCurrentIndex(difficulty_index);
  // A StartChoices that has seen no royale holds 0 seats, which is below MIN_SEATS, so the spin
  // box keeps its default of 10. The test also stops setValue() from clamping a stray value to the
  // nearest limit.
  if (choices.seats >= MIN_SEATS && choices.seats <= MAX_SEATS) _seats->setValue(choices.seats);
}

// The factory and the handlers keep a reference to remembered, so it must outlive the registration
// and every window made from it. Choices are stored when a match is requested, not when a box
// changes: altering a box and leaving without starting a match remembers nothing.
void StartWindow::register_as_main_menu(SceneManager& scenes, StartChoices& remembered) {
  SceneManager* switcher = &scenes;
  scenes.register_screen("MainMenuUI", [switcher, &remembered] {
    auto* start = new StartWindow(switcher);
    start->set_choices(remembered);
    // A duel leaves the seats untouched, so the count of an earlier royale is still offered
    // afterwards.
    connect(start, &StartWindow::duel_requested, start, [&remembered](const Dict& config) {
      remembered.faction = dict_str(config, "player_faction", "");
      remembered.difficulty = dict_str(config, "ai_difficulty", "");
    });
    connect(start, &StartWindow::royale_requested, start, [&remembered](const Dict& config) {
      remembered.faction = dict_str(config, "player_faction", "");
      remembered.difficulty = dict_str(config, "ai_difficulty", "");
      remembered.seats = dict_int(config, "player_count", 0);
    });
    return start;
  });
}

void StartWindow::keyPressEvent(QKeyEvent* event) {
  // Return or Enter starts the duel from anywhere in the window (the choice
  // boxes pass these keys on while their lists are closed).
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Accepted before the duel starts, because starting it can free this window.
    event->accept();
    start_duel();
    return;
  }
  QWidget::keyPressEvent(event);
}

Dict StartWindow::duel_config() const {
  const std::string faction = _faction->currentData().toString().toStdString();
  // The bot takes another selectable faction, the first after the player's.
  std::string enemy;
  // Walks the box once round from the entry after the player's, wrapping at the end. With three
  // factions and the player on index 2, the first step gives (2 + 1) % 3 = 0, the first entry.
  // With a single faction the walk only meets the player's own id, and enemy stays empty.
  for (int i = 1; i <= _faction->count() && enemy.empty(); ++i) {
    const std::string id = _faction->itemData((_faction->currentIndex() + i) % _faction->count()).toString().toStdString();
    if (id != faction) enemy = id;
  }
  Dict config = {{"mode", "1v1"},
                 {"player_faction", faction},
                 {"ai_difficulty", _difficulty->currentData().toString().toStdString()}};
  // The key is left out when no other faction exists, rather than set to an empty string.
  if (!enemy.empty()) config["enemy_faction"] = enemy;
  return config;
}

void StartWindow::start_duel() {
  // A local copy, so the configuration stays valid while the switcher tears the window down. The
  // signal goes out before the hand-over, which lets the handler from register_as_main_menu()
  // store the choices before another menu window is made.
  const Dict config = duel_config();
  Q_EMIT duel_requested(config);
  // Last: the switcher frees this window as it mounts the match screen.
  if (_scenes) _scenes->start_game(config);
}

// The player count is the total number of seats, the player's own included: the default of 10
// means nine bots. No enemy faction is named here, unlike in a duel.
Dict StartWindow::royale_config() const {
  return Dict{{"mode", "battle_royale"},
              {"player_faction", _faction->currentData().toString().toStdString()},
              {"ai_difficulty", _difficulty->currentData().toString().toStdString()},
              {"player_count", _seats->value()}};
}

void StartWindow::start_royale() {
  const Dict config = royale_config();
  Q_EMIT royale_requested(config);
  // Last: the switcher frees this window as it mounts the match screen.
  if (_scenes) _scenes->start_game(config);
}

ResumeOfferDialog* StartWindow::show_resume_offer() {
  if (_resume_offer) return _resume_offer;
  _resume_offer = new ResumeOfferDialog(this);
  // An answered question is gone: a later offer asks anew.
  connect(_resume_offer, &ResumeOfferDialog::accepted, this, [this] {
    // Cleared before the signal goes out, so a listener that calls show_resume_offer() from its
    // handler gets a new dialog instead of the answered one.
    _resume_offer = nullptr;
    Q_EMIT resume_accepted();
  });
  connect(_resume_offer, &ResumeOfferDialog::declined, this, [this] {
    _resume_offer = nullptr;
    Q_EMIT resume_declined();
  });
  _resume_offer->show();
  return _resume_offer;
}

// Withdraws the question without an answer: this function emits neither resume_accepted nor
// resume_declined. It does nothing when no offer stands.
void StartWindow::hide_resume_offer() {
  if (!_resume_offer) return;
  _resume_offer->hide();
  // Deletion waits for the event loop, so this may be called while the dialog is still handling an
  // event. The pointer is cleared at once, so a new offer does not have to wait for that.
  _resume_offer->deleteLater();
  _resume_offer = nullptr;
}

ResumeOfferDialog* StartWindow::resume_offer() const { return _resume_offer.data(); }
