#pragma once
// The plain window the program opens until the main menu exists: it offers a
// local duel against a bot (faction and difficulty; the hero draft opens on
// the match screen), an offline battle royale against 1 to 99 bots (the
// seat count, player included), started through the screen switcher's start
// call, and an online duel (casual or ranked) the program looks for.
#include <QPointer>
#include <cstdint>
#include <QWidget>
#include <string>

#include "core/dict_fwd.h"
#include "services/app/content_scope.h"

class I18nManager;
class QComboBox;
class QFormLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSpinBox;
class ResumeOfferDialog;
class SceneManager;
class UIAssetManager;

// The choices of the last duel started, kept by the program so that the start
// window shown after a match offers them again.
struct StartChoices {
  std::string faction;
  std::string difficulty;
  int seats = 0;  // 0: the royale's default
};

Q_MOC_INCLUDE("core/dict.h")

class StartWindow : public QWidget {
  Q_OBJECT
 public:
  static inline const char* const DIFFICULTIES[] = {"easy", "normal", "hard"};
  static constexpr int MIN_SEATS = 2;
  static constexpr int MAX_SEATS = 100;
  static constexpr int DEFAULT_SEATS = 10;
  // The link buttons' narrowest width, and the room kept each side of their texts.
  static constexpr int LINK_WIDTH = 114;
  static constexpr int LINK_PADDING = 16;
  static constexpr int PLATE_GLOW = 9;
  // The room a button keeps each side of its text.
  static int text_room(const QPushButton* b);

  // scenes: the screen switcher that starts the duel (none: the request is only signalled).
  explicit StartWindow(SceneManager* scenes = nullptr, QWidget* parent = nullptr);
  ~StartWindow() override;
  void set_status(const QString& text);
  // Selects the given faction (any spelling the faction catalogue resolves)
  // and difficulty; an unknown or empty value keeps the current choice.
  void set_choices(const StartChoices& choices);

  // Makes the start window the switcher's main menu; every window it creates
  // shows the choices of the last duel started from one.
  static void register_as_main_menu(SceneManager& scenes, StartChoices& remembered);

  // The match configuration of the current choices.
  Dict duel_config() const;
  // The offline battle royale of the current choices and seat count.
  Dict royale_config() const;
  QComboBox* faction_box() const { return _faction; }
  QComboBox* difficulty_box() const { return _difficulty; }
  QSpinBox* seats_box() const { return _seats; }
  QPushButton* start_button() const { return _start; }
  QPushButton* royale_button() const { return _royale; }
  QPushButton* online_button() const { return _online; }
  QComboBox* online_kind_box() const { return _ranked; }
  QPushButton* play_button() const { return _play; }
  QPushButton* settings_button() const { return _settings; }
  QPushButton* feedback_button() const { return _feedback; }
  QPushButton* watch_last_button() const { return _watch_last; }
  QPushButton* shop_button() const { return _shop; }
  QPushButton* trials_button() const { return _trials; }
  QPushButton* campaign_button() const { return _campaign; }
  QPushButton* account_button() const { return _account; }
  QPushButton* profile_button() const { return _profile; }
  // Present only while the editor gate allows the admin panel.
  QPushButton* admin_button() const { return _admin; }

  // Asks whether to rejoin an interrupted online match (once: a second call
  // while the question stands keeps the one shown); the answer comes as
  // resume_accepted or resume_declined.
  ResumeOfferDialog* show_resume_offer();
  // The question is moot (the resume ended on its own).
  void hide_resume_offer();
  ResumeOfferDialog* resume_offer() const;

  // The faction options carry their emblems from the interface asset table
  // the window is shown under, and follow a change of that table at once.
  void refresh_faction_emblems();
  // Sets every text of the window again in the current language.
  void retranslate();

 Q_SIGNALS:
  // The duel was handed to the screen switcher (or to no one, headless).
  void duel_requested(const Dict& config);
  // The royale was handed to the screen switcher.
  void royale_requested(const Dict& config);
  // An online duel is asked for: the program sends "find_match".
  void online_requested(const std::string& faction, bool ranked);
  void settings_requested();
  void feedback_requested();
  void watch_last_requested();
  // The player opens the "shop" section (the living-art gallery and the look picker).
  void shop_requested();
  // The player opens the play modes (the set-up form, online searches, private lobbies).
  void play_requested();
  // The trials and the guided match, which the program lists over the window.
  void trials_requested();
  // The campaign's world map.
  void campaign_requested();
  // The account panel, which the program opens over the window.
  void account_requested();
  // The profile screen, which the program mounts in the window's place.
  void profile_requested();
  void resume_accepted();
  void resume_declined();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fit_links();
  // The catalogues of the window the switcher fills: the switcher makes the
  // start window before it mounts it there.
  ContentRefs content() const;
  void fill_factions();
  void start_duel();
  void start_royale();

  // Follows that table's language changes (none: no longer follows any).
  void follow_language(I18nManager* texts);

  QFormLayout* _form = nullptr;
  I18nManager* _language_texts = nullptr;
  uint64_t _language_conn = 0;
  QLabel* _title = nullptr;
  QLabel* _status = nullptr;
  QComboBox* _faction = nullptr;
  QPointer<UIAssetManager> _assets;  // the table whose changes the emblems follow
  QComboBox* _difficulty = nullptr;
  QPushButton* _start = nullptr;
  QSpinBox* _seats = nullptr;
  QPushButton* _royale = nullptr;
  QComboBox* _ranked = nullptr;
  QPushButton* _online = nullptr;
  QPushButton* _play = nullptr;
  QPushButton* _settings = nullptr;
  QPushButton* _feedback = nullptr;
  QPushButton* _watch_last = nullptr;
  QPushButton* _shop = nullptr;
  QPushButton* _trials = nullptr;
  QPushButton* _campaign = nullptr;
  QPushButton* _account = nullptr;
  QPushButton* _profile = nullptr;
  QPushButton* _admin = nullptr;
  QPointer<SceneManager> _scenes;
  QPointer<ResumeOfferDialog> _resume_offer;
};
