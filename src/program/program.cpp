#include "program/program.h"

#include <QPointer>

#include "combat/buy_board_ops.h"
#include "core/paths.h"
#include "combat/combat_engine.h"
#include "core/dict.h"
#include "data/faction_database.h"
#include "match/player_state.h"
#include "match/combat_controller.h"
#include "match/event_bus.h"
#include "match/game_manager.h"
#include "match/game_manager_links.h"
#include "match/game_phase.h"
#include "match/shop_controller.h"
#include "data/i18n_manager.h"
#include "match/player_state.h"
#include "ui/card/card_hover_tooltip.h"
#include "ui/card/card_preview_popup.h"
#include "ui/card/card_ui.h"
#include "ui/menu/start_window.h"
#include "ui/result/game_over_screen.h"
#include "ui/table/card_drop_zone.h"
#include "ui/table/game_board.h"
#include "ui/table/match_overlays.h"
#include "ui/table/match_wiring.h"
#include "ui/table/phase_flow_services.h"
#include "ui/table/royale_on_screen.h"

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
  // The offline royale: its side fights on worker threads unless the tests
  // keep the bots' work on the calling thread; the mobile tag lowers the threads.
  RoyaleOnScreen::Options royale;
  royale.mobile = (options.features ? *options.features : Features::of_build()).has("mobile");
  royale.threaded = options.threaded_bots;
  royale.user_data = Paths::user_data();
  _royale = std::make_unique<RoyaleOnScreen>(*_match, _frames, royale);
  wire_match_sounds_and_toasts();
  wire_shop_and_cards();
  wire_scenes();
  wire_card_inspection();
  wire_results();
  wire_skin_to_match();
  // The effect player, sounds and toasts of the match screen.
  _wiring = MatchWiring::connect({_match.get(), &_audio, &_notifications, &_scenes, &_window, &_frames});

  // The built-in server_url is empty: a local run talks to the development
  // server on the loopback port 8000 unless --online-server= says otherwise.
  const QString user_data = QString::fromStdString(Paths::user_data());
  _features = options.features ? *options.features : Features::of_build();
  _platform = std::make_unique<PlatformServices>(_features, options.args, user_data + "/achievements.cfg", nullptr,
                                                 _frames);
  _secrets = std::make_unique<FileSecretStore>(user_data + "/secrets/account_tokens.json");
  _server = std::make_unique<ServerAPI>(ServerAPI::resolve_http_url(options.args, QString()), user_data + "/account.cfg",
                                        *_secrets, _names, _clock, _frames, _platform.get());
  _sign_in_at_start = options.sign_in_at_start;
  // The match asks the account whether a finished offline match can be
  // reported, and clears the last match's XP record when a new one starts.
  GameManagerLinks& links = _match->match()->links();
  ServerAPI& server = *_server;
  links.has_account = [&server] { return server.has_account(); };
  links.clear_account_progress = [&server] { server.clear_account_progress(); };
}

Program::~Program() {
  if (I18nManager* i18n = _content.i18n(); i18n && _language_conn) i18n->language_changed.disconnect(_language_conn);
  _wiring.reset();
  _royale.reset();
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

void Program::wire_card_inspection() {
  PhaseFlowServices& match = *_match;
  _tooltip = new CardHoverTooltip(&_window);
  _preview = new CardPreviewPopup(&_window, &_frames);
  DisplaySettings& display = _display;
  _preview->links.simplified_effects = [&display] { return display.is_vfx_simplified(); };
  CardPreviewContent::Context& context = _preview->links.context;
  context.in_match = false;
  context.tally = [&match](const std::string& key) { return match.player() ? match.player()->tally_value(key) : 0; };
  _tooltip->links.is_touch_ui = [] { return CardUI::hooks().touch_ui(); };
  StrategyHints& hints = _hints;
  auto hints_for = [&hints](const std::string& card_id) {
    std::vector<StrategyHintRow> rows;
    for (const StrategyHints::Row& r : hints.for_card(card_id)) rows.push_back({r.id, r.name, r.tier, r.win_rate, r.core});
    return rows;
  };
  context.hints_enabled = [&hints] { return hints.enabled(); };
  context.hints_for = hints_for;
  _tooltip->links.hints_enabled = context.hints_enabled;
  _tooltip->links.hints_for = hints_for;

  // A right click, a long press or a hover on any card reaches these.
  CardPreviewPopup* popup = _preview;
  CardHoverTooltip* tooltip = _tooltip;
  CardMatchHooks& hooks = CardUI::hooks();
  hooks.show_preview = [popup, &match](CardUI* card, bool sticky) {
    if (!card || !card->card_data) return;
    popup->links.context.in_match = match.match() && match.match()->match_active;
    popup->show_preview(CardPreviewContent::card_ui_to_dictionary(*card), sticky);
  };
  hooks.hide_preview = [popup] { popup->hide_preview(); };
  hooks.preview_visible = [popup] { return popup->shown(); };
  hooks.preview_sticky = [popup] { return popup->sticky(); };
  hooks.preview_card_id = [popup] { return popup->current_card_id(); };
  hooks.show_tooltip = [tooltip](CardUI* card) { tooltip->show_card(card); };
  hooks.hide_tooltip = [tooltip](CardUI* card) {
    if (!card || tooltip->card() == card) tooltip->hide_tooltip();
  };
  // A language change refills a shown popup.
  QPointer<CardPreviewPopup> guard(popup);
  if (I18nManager* i18n = _content.i18n()) {
    _language_conn = i18n->language_changed.connect([guard](const std::string&) {
      if (guard) guard->on_language_changed();
    });
  }
}

void Program::wire_results() {
  PhaseFlowServices& match = *_match;
  SceneManager& scenes = _scenes;
  FrameClock& frames = _frames;
  QWidget& window = _window;
  CardHoverTooltip* tooltip = _tooltip;
  RoyaleOnScreen& royale = *_royale;
  match.flow_links.show_results = [&match, &scenes, &frames, &window, tooltip, &royale](GameBoard* board, bool victory) {
    if (!board) return;
    CardPreviewPopup::close_now(&window);
    tooltip->hide_tooltip();
    auto* screen = new GameOverScreen(board, &frames);
    GameOverLinks& links = screen->links;
    links.stats = [&match]() -> MatchStats* { return match.match() ? match.match()->match_stats() : nullptr; };
    links.match_config = [&match] { return match.match() ? match.match()->match_config.to_dict() : Dict::object(); };
    links.match_round = [&match] { return match.match() ? match.match()->match_round : 0; };
    links.royale_place = [&royale](bool) { return royale.player_place(); };
    links.can_watch_remaining = [&royale] { return royale.can_watch_remaining(); };
    links.watch_remaining = [&royale](std::function<void()> back) { royale.watch_remaining(std::move(back)); };
    links.rating_changes = [&match] { return match.match() ? match.match()->last_rating_changes : std::vector<Dict>{}; };
    QPointer<GameBoard> on(board);
    links.final_board = [on] {
      std::vector<Dict> cards;
      if (!on || !on->player_zone) return cards;
      for (CardUI* c : on->player_zone->get_placed_cards()) {
        if (!c->card_data) continue;
        cards.push_back(Dict{{"card_id", c->card_data->id}, {"attack", c->attack}, {"health", c->health},
                             {"stack_count", c->stack_count}});
      }
      return cards;
    };
    QPointer<EventBus> bus(match.bus());
    links.back_to_menu = [bus] {
      if (bus) Q_EMIT bus->match_ended();
    };
    links.start_match = [&scenes](const Dict& config) { scenes.start_game(config); };
    screen->show_screen(victory);
  };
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
  _server->start_up(_sign_in_at_start);
}
