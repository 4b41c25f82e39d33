#pragma once
// The match popups' tests: the table set-up plus the match services the
// popups reach (event hub, player state, hero holder, match flow), the
// theme on the flat skin, the notifications (warnings are counted) and the
// screenshot folder /tmp/widget-shots/.
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "../../services/match/fake_match_links.h"
#include "../../services/match/model_seat_access.h"
#include "../shell/fake_toast_match.h"
#include "board_fakes.h"
#include "core/log.h"
#include "core/random_source.h"
#include "model/combat/combat_catalog.h"
#include "model/match/match_model.h"
#include "screens/shell/notification_manager.h"
#include "screens/theme/theme_manager.h"
#include "services/app/display_settings.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/local_seat.h"
#include "services/match/match_stats.h"
#include "services/match/player_state.h"
#include "table_test_env.h"

class PopupEnv : public TableEnv {
 protected:
  void SetUp() override {
    TableEnv::SetUp();
    settings = std::make_unique<DisplaySettings>();
    settings->settings_path = (user_dir / "display.cfg").string();
    settings->platform.headless = true;
    theme = std::make_unique<ThemeManager>();
    theme->set_display_settings(settings.get());
    settings->start();
    theme->start(false);
    bus = std::make_unique<EventBus>();
    player = std::make_unique<PlayerState>(bus.get());
    hero_manager = std::make_unique<HeroManager>(bus.get(), player.get());
    player->set_hero_manager(hero_manager.get());
    game = std::make_unique<GameManager>(bus.get(), player.get(), hero_manager.get(), &clock);
    game->set_seed_source(&random);
    links = std::make_shared<MatchLinks>();
    game->fill_match_links(links);
    player->set_links(links);
    hero_manager->set_links(links);
    host = std::make_unique<QWidget>();
    clock.attach_to(host.get());
    attach_content(host.get());
    host->resize(1280, 720);
    make_notes(host.get());
  }
  MatchScreenServices screen_services() override {
    return {bus.get(), player.get(), hero_manager.get(), game.get()};
  }
  // The toasts over a window, their warnings recorded.
  void make_notes(QWidget* window) {
    delete notes;
    notes = new NotificationManager(window);
    toast_match.attach_to(notes);
    QObject::connect(notes, &NotificationManager::action_error, [this](const QString& text) { warnings << text; });
  }
  void TearDown() override {
    local.reset();
    model.reset();
    board.reset();
    host.reset();
    game.reset();
    hero_manager.reset();
    player.reset();
    bus.reset();
    theme.reset();
    settings.reset();
    TableEnv::TearDown();
  }
  // The match screen with the phase glue the program gives it.
  void make_match_board(QSize size) {
    make_board(size);
    // The toasts cover the window the match screen is shown in, as in the program.
    make_notes(board.get());
    board_match.game = game.get();
    board->set_match(&board_match);
    theme->apply_style_to(board.get());
    QObject::connect(bus.get(), &EventBus::phase_changed, board.get(), [this](int p) { board->apply_phase_layout(p); });
  }
  FakeBoardMatch board_match;
  // The player's seat (the hero chosen for the player) of a duel on the match
  // model, the player state showing it: the popups' unlocks are its commands.
  void seat_the_player(int points) {
    MatchSetup setup;
    setup.seed = 77;
    const std::string hero = hero_manager->player_hero ? hero_manager->player_hero->id : "";
    setup.seats = {SeatSetup{"Player", "humans", hero}, SeatSetup{"Nobody", "undeads", ""}};
    setup.rules = player->rules();
    setup.external_fights = true;
    MatchCatalogs catalogs{&cards, &heroes, &factions, CombatCatalog::from_database(cards), nullptr};
    model = std::make_unique<MatchModel>(std::move(setup), std::move(catalogs), FightResolver{});
    LocalSeatServices services;
    services.bus = bus.get();
    services.player = player.get();
    local = std::make_unique<LocalSeat>(SeatPort(*model, LocalSeat::SEAT), services);
    seat_intents.seat = local.get();
    links->local_seat = &seat_intents;
    set_points(points);
  }
  // The seat holds this many skill points; the screen shows them.
  void set_points(int points) {
    MatchModelTestAccess::seat(*model, LocalSeat::SEAT).hero.skill_points = points;
    local->show();
  }
  int points() const { return model->seat(LocalSeat::SEAT).hero.skill_points; }
  // The child rectangle in the coordinates of top.
  static QRect in(QWidget* w, QWidget* top) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); }
  void shot(QWidget* w, const QString& name, QSize scaled = {}) {
    step_seconds(0.8);  // entrance animations run on the frame clock
    QDir().mkpath(QUORVAL_SHOTS_DIR "/widget-shots");
    QImage img = w->grab().toImage();
    if (scaled.isValid()) img = img.scaled(scaled, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    ASSERT_TRUE(img.save(QUORVAL_SHOTS_DIR "/widget-shots/" + name + ".png"));
  }
  // Drawn by the theme (also when made after the screen was themed), with the
  // named variation when one is given.
  void expect_themed(QWidget* w, const char* variation = nullptr) {
    ASSERT_TRUE(w);
    EXPECT_EQ(w->style(), theme->style()) << w->objectName().toStdString();
    if (variation) {
      EXPECT_EQ(w->property(ThemedStyle::VARIATION_PROPERTY).toString(), variation) << w->objectName().toStdString();
    }
  }
  // The theme draws the scroll bars: no style sheet takes them over.
  void expect_themed_bars(QScrollArea* scroll) {
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scroll->styleSheet().isEmpty());
    expect_themed(scroll->verticalScrollBar());
    expect_themed(scroll->horizontalScrollBar());
  }
  // The brightest pixel (the largest channel) of a picture: text on the dark
  // popups is light.
  static int brightest(const QImage& img) {
    int best = 0;
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
      for (int x = 0; x < rgb.width(); ++x) {
        const QRgb p = rgb.pixel(x, y);
        best = std::max({best, qRed(p), qGreen(p), qBlue(p)});
      }
    return best;
  }
  void step_seconds(double s) {
    clock.advance(s);
    settle();
  }

  FakeToastMatch toast_match;  // outlives the toast layer
  std::unique_ptr<DisplaySettings> settings;
  std::unique_ptr<ThemeManager> theme;
  std::unique_ptr<EventBus> bus;
  std::unique_ptr<PlayerState> player;
  std::unique_ptr<HeroManager> hero_manager;
  RandomSource random{77};  // the seed of a match given none
  // Outlive the match services that read them through the links.
  FakeMatchLinks outside;  // what a test puts in place of the online client or a royale
  FakeSeatIntents seat_intents;
  std::unique_ptr<GameManager> game;
  MatchLinksPtr links;
  std::unique_ptr<MatchModel> model;
  std::unique_ptr<LocalSeat> local;
  std::unique_ptr<QWidget> host;
  NotificationManager* notes = nullptr;
  QStringList warnings;
};
