#include "program/program.h"

#include <QPointer>

#include "combat/buy_board_ops.h"
#include "combat/combat_engine.h"
#include "core/dict.h"
#include "data/faction_database.h"
#include "match/player_state.h"
#include "match/combat_controller.h"
#include "match/event_bus.h"
#include "match/game_manager.h"
#include "match/game_phase.h"
#include "match/shop_controller.h"
#include "ui/card/card_ui.h"
#include "ui/menu/start_window.h"
#include "ui/table/card_drop_zone.h"
#include "ui/table/game_board.h"
#include "ui/table/match_overlays.h"
#include "ui/table/match_wiring.h"
#include "ui/table/phase_flow_services.h"

Program::Program(const Options& options) {
  _content.start(options.lang);

  _window.setObjectName("Root");
  _window.setWindowTitle("Quorval");
  _window.resize(1280, 720);
  _window.winId();  // the display settings need the native window

  // The match services still read the frame clock from its one slot; it is
  // filled here, at the program's start, and nowhere else.
  FrameClock::set_instance(&_frames);

  // The art the screens read, found from the window; a screen built before
  // it is mounted gets it handed down.
  const CardServices card_services{&_assets, &_card_art};
  card_services.attach_to(&_window);
  _assets.load_config();

  _display.set_window(_window.windowHandle());
  _display.attach_to(&_window);
  _display.set_audio(&_buses);
  _theme.set_display_settings(&_display);
  _theme.start(true);
  _display.start();

  _audio.set_buses(&_buses);
  _audio.set_assets(&_assets);
  _audio.set_frame_clock(&_frames);
  if (options.player_factory) _audio.player_factory = options.player_factory;
  _audio.start(&_window);

  // The match services of a local duel: event hub, player state, hero pool,
  // shop, combat driver and match flow (which makes the duel bot per match).
  _match = std::make_unique<PhaseFlowServices>(options.threaded_bots);
  _match->set_card_services(card_services);
  wire_match_sounds_and_toasts();
  wire_shop_and_cards();
  wire_scenes();
  wire_skin_to_match();
  // The effect player, sounds and toasts of the match screen.
  _wiring = MatchWiring::connect({_match.get(), &_audio, &_notifications, &_scenes, &_window, &_frames});
}

Program::~Program() {
  _wiring.reset();
  if (FrameClock::instance() == &_frames) FrameClock::set_instance(nullptr);
}

void Program::wire_match_sounds_and_toasts() {
  PhaseFlowServices& match = *_match;
  AudioManager& audio = _audio;
  UIAssetManager& assets = _assets;
  NotificationManager& notifications = _notifications;
  match.flow_links.play_sfx = [&audio, &assets](const std::string& key) {
    if (key.empty()) return;
    if (auto stream = assets.get_audio(key)) audio.play_sfx(stream);
    else if (key.find('.') != std::string::npos) audio.play_sfx(key);
  };
  match.flow_links.play_music = [&audio, &assets](const std::string& key) {
    audio.play_music(key.empty() ? nullptr : assets.get_audio(key));
  };
  match.flow_links.show_warning = [&notifications](const QString& text, double seconds) {
    notifications.show_warning(text, seconds);
  };
  match.flow_links.show_alert = [&notifications](const QString& text, double seconds) {
    notifications.show_alert(text, seconds);
  };

  // Phase and your-turn banners follow the hub while a match runs.
  notifications.match_active = [&match] { return match.match() && match.match()->match_active; };
  // The match screen's menu and popups stand above the banners.
  notifications.banner_cover = [&match, &notifications] {
    QRegion cover;
    GameBoard* board = match.board();
    if (!board || !board->isVisible()) return cover;
    for (QWidget* w : {board->settings_menu.data(), board->hero_draft_popup.data(), board->skill_tree_ui.data(),
                       board->skill_pick_popup.data(), board->mutation_draft_ui.data()})
      if (w && w->isVisible()) cover += QRect(notifications.mapFromGlobal(w->mapToGlobal(QPoint())), w->size());
    return cover;
  };
  QObject::connect(match.bus(), &EventBus::phase_changed, &notifications, [&notifications](int phase) {
    if (phase == static_cast<int>(GamePhase::BUY_PHASE)) notifications.on_phase_changed("buy");
    else if (phase == static_cast<int>(GamePhase::COMBAT_PHASE)) notifications.on_phase_changed("combat");
  });
  QObject::connect(match.bus(), &EventBus::combat_turn_changed, &notifications,
                   [&notifications](bool is_player_turn, int time_left) {
                     notifications.on_combat_turn_changed(is_player_turn, time_left);
                   });
}

void Program::wire_shop_and_cards() {
  PhaseFlowServices& match = *_match;
  AudioManager& audio = _audio;
  // A purchase plays the card's own drop sound, else the stock purchase sound.
  ShopLinks shop = match.shop()->shop_links();
  shop.play_buy_sound = [&audio](const CardPtr& card) { audio.play_buy_sound(card); };
  // Selling plays the card's drop sound.
  shop.play_card_sound = [&audio](const CardPtr& card, const std::string& kind) { audio.play_card_sound(card, kind); };
  match.shop()->set_shop_links(std::move(shop));

  // A squad split on the card is one buy-phase board operation on its unit.
  CardUI::hooks().run_split = [&match](CardUI* card) {
    CombatController* driver = match.driver();
    if (!card || !driver) return;
    const int side = driver->local_side;
    const std::string key = card->id;
    driver->run_board_op([side, key](CombatEngine& engine) {
      for (CombatUnit* unit : engine.state.living_units(side)) {
        if (unit->instance_key != key) continue;
        BuyBoardOps::split(engine, unit);
        return;
      }
    });
  };

  // The drop zone's floating texts (a fusion's "Fused!") rise from the card.
  CardDropZone::links().float_text = [](CardUI* card, const QString& text, const QColor& colour) {
    if (card) card->show_floating_text(text, colour);
  };
}

void Program::wire_scenes() {
  PhaseFlowServices& match = *_match;
  _scenes.set_root(&_window);
  _scenes.register_screen("GameBoard", [&match] {
    GameBoard* board = match.create_board();
    // A confirmed surrender ends the duel the way leaving the results does:
    // the match services reset and the start window comes back.
    if (board && board->overlays) {
      QPointer<EventBus> bus(match.bus());
      board->overlays->links.leave_match = [bus] {
        if (bus) Q_EMIT bus->match_ended();
      };
    }
    return board;
  });
  _scenes.hooks.start_match = [&match](const Dict& config) { match.start_match(config); };
  QObject::connect(match.bus(), &EventBus::match_ended, &_scenes, &SceneManager::on_match_ended);
  // The plain start window stands in for the main menu until it exists.
  StartWindow::register_as_main_menu(_scenes, _start_choices);
}

// The "auto" skin wears the local player's faction while a match runs. Older
// defaults spell factions by name ("Humans"): the catalogue gives the id.
void Program::wire_skin_to_match() {
  PhaseFlowServices& match = *_match;
  Services& content = _content;
  _theme.match_faction_provider = [&match, &content] {
    GameManager* gm = match.match();
    PlayerState* player = match.player();
    if (!gm || !gm->match_active || !player) return std::string();
    FactionDatabase* factions = content.factions();
    return factions ? factions->resolve_id(player->faction) : player->faction;
  };
  ThemeManager& theme = _theme;
  QObject::connect(match.bus(), &EventBus::phase_changed, &theme, [&theme] { theme.follow_match_faction(false); });
}

void Program::start(bool run_frames) {
  if (run_frames) _frames.start();
  _scenes.start();
  _window.show();
}
