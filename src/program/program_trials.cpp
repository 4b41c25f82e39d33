// The trials on a section page over the main menu: the guided-match tile
// first, then every packaged trial with the won ones marked. A picked tile
// starts its match through the screen switcher; a won trial is remembered.
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "program/program.h"
#include "screens/home/home_style.h"
#include "screens/home/menu_section_page.h"
#include "screens/home/trial_tiles.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/trial_progress.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/player_state.h"

Dict Program::trial_tile_entries() const {
  Dict entries = Dict::array();
  entries.push_back(Dict{{"id", "tutorial"}, {"tutorial", true}, {"art", TUTORIAL_TILE_ART}, {"stars", 0}});
  for (const Dict& trial : _trials->trials()) entries.push_back(trial);
  return entries;
}

void Program::wire_trials() {
  _trials = std::make_unique<TrialProgress>(Paths::content_path(TrialProgress::DATA_PATH),
                                            Paths::user_path(TrialProgress::SAVE_PATH));
  NotificationManager* notices = &_notifications;
  const I18nManager* i18n = _content.i18n();
  _trials->save_failed.connect([notices, i18n](const std::string&) {
    const std::string fallback = "The trial's win could not be saved.";
    notices->show_warning(QString::fromStdString(i18n ? i18n->t("ui.trials.save_failed", Dict::object(), fallback) : fallback), 4.0);
  });
  // A won trial is remembered at the end of its one fight.
  GameManager* match = _match->match();
  TrialProgress* trials = _trials.get();
  if (PlayerState* player = _match->player())
    QObject::connect(player, &PlayerState::game_over, player, [match, trials](bool won) {
      if (won && match && match->match_config.story_battle) trials->mark_won(match->match_config.trial);
    });
}

void Program::wire_trials_section(StartWindow* menu) {
  I18nManager* i18n = _content.i18n();
  if (!i18n || !_trials) return;
  auto* page = new MenuSectionPage(HomeTexts{i18n}, menu);
  page->setObjectName("TrialsSection");
  page->follow(menu);
  auto* scroll = new QScrollArea(page->host());
  scroll->setObjectName("TrialsScroll");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
  auto* tiles = new TrialTiles(HomeTexts{i18n}, _content.cards(), scroll);
  scroll->setWidget(tiles);
  auto* fill = new QVBoxLayout(page->host());
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(scroll);
  QPointer<MenuSectionPage> guard(page);
  QPointer<TrialTiles> shown(tiles);
  QObject::connect(menu, &StartWindow::trials_requested, page, [this, guard, shown, i18n] {
    if (!guard || !shown) return;
    shown->setup(trial_tile_entries(), _trials->won_ids());
    guard->open(QString::fromStdString(i18n->t("ui.trials.title")));
  });
  QObject::connect(page, &MenuSectionPage::back_pressed, page, [guard] {
    if (guard) guard->close();
  });
  SceneManager* scenes = &_scenes;
  QObject::connect(tiles, &TrialTiles::picked, page, [scenes](const Dict& entry) {
    if (dict_bool(entry, "tutorial")) scenes->start_game(TutorialState::match_config(true));
    else scenes->start_game(TrialProgress::match_config(entry));
  });
}
