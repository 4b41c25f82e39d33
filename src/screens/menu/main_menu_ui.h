#pragma once
// The home screen: the backdrop, the home layer (play block, posters, card
// fan, top bar), one section page holding the section panels, the friends
// popup, the admin button and the version line. Every mount builds a new
// menu; the program connects what the menu asks for (settings, feedback,
// profile, a chapter, a trial) and the menu starts plays through its hidden
// match set-up form. The section page's panels, the bestiary and the friends
// popup are built when first asked for. Nothing here outlives the menu but
// the background memory.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/dict.h"
#include "screens/home/home_texts.h"
#include "screens/theme/menu_style.h"
#include "screens/home/menu_card_fan.h"
#include "screens/home/menu_hero.h"
#include "screens/home/menu_top_bar.h"
#include "screens/lobby/lobby_links.h"
#include "screens/menu/home_play_route.h"
#include "screens/menu/main_menu_links.h"
#include "screens/menu/resume_offer_dialog.h"

Q_MOC_INCLUDE("core/dict.h")

class AudioManager;
class BestiaryUI;
class ProfileUI;
class CardDatabase;
class GameManager;
class DisplaySettings;
class FrameClock;
class I18nManager;
class LobbyEntryUI;
class LobbyRoomUI;
class LobbySetupUI;
class QuestsPanel;
class MenuBackdrop;
class MenuBackground;
class MenuPlayFlow;
class MenuPosters;
class MenuSectionPanels;
class MenuSectionPage;
class NotificationManager;
class PlayMenuUI;
class PlayModeCatalog;
class QLabel;
class QPushButton;
class RandomSource;
class SceneManager;
class TournamentsUI;
class TrialTiles;
class UIAssetManager;
class WebBridge;
struct LiveViewOpener;


class MainMenuUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr double FAN_MIN_DESIGN_WIDTH = 1500.0;
  // The least room, in design pixels, the play block's rows need beside the fan.
  static constexpr double MIN_BLOCK_ROOM = 560.0;
  // The fan's smaller sizes, tried in turn before it gives way to the posters.
  static constexpr double FAN_SMALLER[] = {0.85, 0.7};
  // The share of their design height the posters keep below the play block.
  static constexpr double POSTER_ROOM_SHARE = 0.8;
  // A view this much taller than wide is upright: the fan goes below the posters.
  static constexpr double UPRIGHT_RATIO = 1.2;
  static constexpr const char* PAGE_READY_HOOK = "quorvalReady";
  // Sections whose screen the menu looks up by name.
  static inline const std::map<QString, std::string> SCREEN_OF = {
      {"leaderboard", "LeaderboardUI"}, {"tournaments", "TournamentsUI"}, {"friends", "FriendsUI"}};

  explicit MainMenuUI(MainMenuLinks links, QWidget* parent = nullptr);
  ~MainMenuUI() override;

  // Opens a section by id ("" and "home" close it; "friends" pops the friends popup up).
  void show_panel(const QString& id);
  void close_section();
  void show_friends_panel();
  // The profile section on the own profile, or on a player's (from_leaderboard:
  // its back leads to the leaderboard again); none when the menu has no profile.
  ProfileUI* show_profile_me();
  ProfileUI* show_profile(const QString& username, bool from_leaderboard);
  // The section's screens are built at their first opening or first call
  // here (the program and tests reach them only through these), and kept
  // while the menu lives.
  ProfileUI* profile_screen();
  // The bestiary over the home screen; its back brings the home screen again.
  void open_bestiary();
  BestiaryUI* bestiary();
  bool bestiary_shown() const;
  // The tournaments section on that tournament; an empty id does nothing.
  void show_tournament(const QString& tournament_id);
  TournamentsUI* tournaments_screen();
  void open_lobby_room();
  // The page's back: the set-up and entry forms go back themselves, else the section closes.
  void page_back();
  // The cancel key as the menu takes it; true when consumed.
  bool handle_cancel();
  // Play of the block for its current mode.
  void start_selected_mode();
  void open_match_settings();
  void join_by_code(bool focus_code);
  // Makes a lobby of that mode (creating one first) and opens its invite picker.
  void request_friend_lobby(const QString& lobby_mode, int size, bool ranked);
  void retranslate();
  void relayout();
  // The settings panel over the menu; the cancel key leaves it alone while shown.
  void set_settings_menu(QWidget* settings) { _settings_menu = settings; }
  QWidget* settings_menu() const { return _settings_menu; }

  // Asks whether to rejoin an interrupted online match (once while it stands).
  ResumeOfferDialog* show_resume_offer();
  void hide_resume_offer();
  ResumeOfferDialog* resume_offer() const { return _resume_offer.data(); }

  QString current_section() const { return _section; }
  bool friends_shown() const;
  bool dialog_open() const;
  const std::string& background_key() const;
  const QString& background_video() const;
  MenuBackground* background() const { return _background; }
  const Dict& season() const { return _season; }

  MenuBackdrop* backdrop() const { return _backdrop; }
  QWidget* home_layer() const { return _home; }
  MenuHero* hero() const { return _hero; }
  MenuPosters* posters() const { return _posters; }
  QuestsPanel* quests() const { return _quests; }
  MenuTopBar* top_bar() const { return _bar; }
  MenuCardFan* card_fan() const { return _fan; }
  MenuSectionPage* page() const { return _page; }
  // A section's panel (built at the first call); none for an id the menu has no section of.
  QWidget* panel(const QString& id);
  bool panel_built(const QString& id) const;
  QWidget* friends_popup();
  QPushButton* admin_button() const { return _admin; }
  QLabel* version_label() const { return _version; }
  QPushButton* account_link() const { return _account; }
  QPushButton* watch_last_link() const { return _watch_last; }
  // The match set-up form, the code entry and the lobby room: the skirmish section's panel.
  LobbySetupUI* setup_form();
  LobbyEntryUI* entry_form();
  LobbyRoomUI* lobby_room();
  // Whether the set-up form runs a search (none runs before the form is built).
  bool searching() const;
  TrialTiles* trial_tiles();
  TrialTiles* chapter_tiles();
  int friend_lobby_generation() const;
  bool waiting_for_friend_lobby() const;
  MenuPlayFlow* play_flow() const { return _play; }

 Q_SIGNALS:
  void settings_requested();
  void feedback_requested();
  void exit_requested();
  void chapter_picked(const QString& chapter_id);
  void trial_picked(const Dict& entry);
  void flowchart_requested();
  void campaign_hero_requested();
  void world_map_requested();
  void account_requested();
  void watch_last_requested();
  void resume_accepted();
  void resume_declined();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  friend class MenuPlayFlow;
  friend class MenuSectionPanels;
  void build_home();
  void place_quests(QSize view, double k, bool fan_shown);
  // The bottom edge the quests card stands on.
  int quests_foot(QSize view, double k) const;
  // Where the admin panel's button stands: the bottom right corner.
  QPoint admin_spot(QSize view, double k) const;
  // The fan in the free room below the posters of an upright view; false when it does not fit.
  bool place_fan_below(QSize view, double k, int above);
  void on_nav(const QString& id);
  void refresh_faction_emblems();
  void refresh_rating();
  void refresh_eyebrow();
  // The poster's "!" while some tournament of the answer needs the player.
  void refresh_tournament_badge(const Dict& answer);
  void fill_chapters();
  void fill_trials();
  void retranslate_home();
  // Sets the texts of the localized controls from that one on (a panel built later adds its own).
  void translate_controls(size_t from = 0);
  void toggle_sound();
  QString t(const std::string& key) const;
  QString t(const std::string& key, const std::string& fallback) const;
  void warn(const QString& text, double seconds);
  void info(const QString& text, double seconds);

  MainMenuLinks _links;
  HomeTexts _texts;
  Dict _season = Dict::object();
  QString _section;
  QPointer<QWidget> _settings_menu;
  uint64_t _language_conn = 0;
  bool _in_layout = false;

  MenuBackdrop* _backdrop = nullptr;
  MenuBackground* _background = nullptr;
  QWidget* _home = nullptr;
  MenuHero* _hero = nullptr;
  MenuPosters* _posters = nullptr;
  QuestsPanel* _quests = nullptr;
  MenuTopBar* _bar = nullptr;
  MenuCardFan* _fan = nullptr;
  MenuSectionPage* _page = nullptr;
  std::map<QString, QWidget*> _panels;
  QWidget* _friends = nullptr;
  ProfileUI* _profile = nullptr;
  BestiaryUI* _bestiary = nullptr;
  QLabel* _friends_title = nullptr;
  QPushButton* _admin = nullptr;
  QLabel* _version = nullptr;
  QPushButton* _account = nullptr;
  QPushButton* _watch_last = nullptr;
  QPointer<ResumeOfferDialog> _resume_offer;
  std::vector<std::pair<QPointer<QWidget>, std::string>> _localized;  // controls whose text the menu sets

  PlayMenuUI* _modes = nullptr;
  LobbySetupUI* _setup = nullptr;
  LobbyEntryUI* _entry = nullptr;
  LobbyRoomUI* _room = nullptr;
  TrialTiles* _chapters = nullptr;
  TrialTiles* _trials = nullptr;
  MenuPlayFlow* _play = nullptr;
  MenuSectionPanels* _sections = nullptr;
};
