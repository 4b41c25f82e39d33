// Two sets of the program's shell services in one process, each with its own
// window and user-data folder (what a server hosting many sessions needs):
// settings, mixer, sound, frame clock, art table and card art, theme, toasts
// and safe area of one never reach the other, nor does the wall clock its
// match services read.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../services/app/journal_player.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/random_source.h"
#include "model/combat/combat_catalog.h"
#include "model/match/match_phase.h"
#include "model/data/ability_text.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "model/data/player_names.h"
#include "model/data/status_catalog.h"
#include "program/program.h"
#include "screens/card/card_art_manager.h"
#include "screens/card/card_hover_tooltip.h"
#include "screens/card/card_preview_content.h"
#include "screens/card/card_preview_popup.h"
#include "screens/card/card_services.h"
#include "screens/card/card_ui.h"
#include "screens/card/frame_timer.h"
#include "screens/card/status_badge_bar.h"
#include "screens/card/status_icon.h"
#include "screens/shell/notification_manager.h"
#include "screens/shell/safe_area.h"
#include "screens/shell/scene_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/hit_juice.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/table_fx_links.h"
#include "screens/theme/glass_panel.h"
#include "screens/theme/theme_manager.h"
#include "services/app/audio_bus_layout.h"
#include "services/app/audio_manager.h"
#include "services/app/clock.h"
#include "services/app/content_scope.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"
#include "services/app/services.h"
#include "services/app/ui_asset_manager.h"
#include "services/app/ui_settings.h"
#include "services/match/combat_controller.h"
#include "services/match/duel_bot.h"
#include "services/match/game_manager.h"
#include "services/match/match_config.h"
#include "services/match/phase_timer.h"
#include "services/match/shop_controller.h"

namespace {

// One set, built in the program's order and handed its own folder.
struct ServiceSet {
  explicit ServiceSet(const QString& user_dir) {
    window.resize(1280, 720);
    frames.set_wall_clock(&wall);
    settings_file = user_dir + "/settings.cfg";
    assets.load_config();
    card_services().attach_to(&window);
    display.settings_path = settings_file.toStdString();
    display.attach_to(&window);
    display.set_audio(&buses);
    theme.set_display_settings(&display);
    theme.start(false);  // the application's style is not a set's to take
    display.start();
    audio.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    audio.set_buses(&buses);
    audio.set_assets(&assets);
    audio.set_frame_clock(&frames);
    audio.start(&window);
    scenes.set_root(&window);
    scenes.start();
  }

  QString settings_file;
  std::vector<std::string> played;
  QWidget window;
  ManualClock wall{100.0};
  FrameClock frames;
  AudioBusLayout buses;
  UIAssetManager assets;
  ArtManager card_art;
  DisplaySettings display;
  ThemeManager theme;
  NotificationManager notifications{&window};
  AudioManager audio;
  SceneManager scenes;

  CardServices card_services() { return {&assets, &card_art, &frames, &theme}; }
};

class TwoServiceSets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_a.isValid() && dir_b.isValid() && user.isValid());
    Paths::set_content(QUORVAL_CONTENT);
    // What a set saves without a path of its own (the language a start
    // picks) goes to this folder, never to the real user's.
    Paths::set_user_data(user.path().toStdString());
    a = std::make_unique<ServiceSet>(dir_a.path());
    b = std::make_unique<ServiceSet>(dir_b.path());
  }
  void TearDown() override {
    b.reset();
    a.reset();
    Paths::set_user_data("");
    Paths::set_content("");
  }
  QTemporaryDir dir_a, dir_b, user;
  std::unique_ptr<ServiceSet> a, b;
};

// Each set's match services read the wall clock paired with its own frames:
// time passing in one set never ends a countdown of the other.
TEST_F(TwoServiceSets, EachSetsCountdownRunsOnItsOwnWallClock) {
  PhaseTimer timer_a(&a->frames), timer_b(&b->frames);
  int ended_a = 0, ended_b = 0;
  QObject::connect(&timer_a, &PhaseTimer::timeout, [&] { ++ended_a; });
  QObject::connect(&timer_b, &PhaseTimer::timeout, [&] { ++ended_b; });
  timer_a.start(10.0);
  timer_b.start(10.0);
  a->wall.advance(11.0);
  a->frames.step();
  b->frames.step();
  EXPECT_EQ(ended_a, 1);
  EXPECT_EQ(ended_b, 0) << "the other set's time ended this countdown";
  EXPECT_NEAR(timer_b.time_left(), 10.0, 1e-9);
  b->wall.advance(4.0);
  EXPECT_NEAR(timer_b.time_left(), 6.0, 1e-9);
}

TEST_F(TwoServiceSets, SettingsAndTheThemeFollowingThemStayWithTheirSet) {
  a->display.handheld_override = true;
  a->display.set_ui_scale("auto");
  a->display.set_bus_volume("Music", 0.5);
  EXPECT_DOUBLE_EQ(a->display.effective_ui_scale(), 1.2);
  EXPECT_DOUBLE_EQ(a->theme.ui_scale(), 1.2);
  EXPECT_DOUBLE_EQ(b->display.effective_ui_scale(), 1.0);
  EXPECT_DOUBLE_EQ(b->theme.ui_scale(), 1.0);
  EXPECT_LT(a->buses.volume_db("Music"), -1.0);
  EXPECT_DOUBLE_EQ(b->buses.volume_db("Music"), 0.0);
  // Each set writes its own file, in its own folder.
  EXPECT_TRUE(QFile::exists(a->settings_file));
  EXPECT_FALSE(QFile::exists(b->settings_file));
  DisplaySettings reread;
  reread.settings_path = a->settings_file.toStdString();
  EXPECT_NEAR(reread.saved_bus_level("Music"), 0.5, 1e-9);
}

TEST_F(TwoServiceSets, EffectQualityReachesOnlyTheWidgetsOfItsOwnWindow) {
  auto* panel_a = new GlassPanel(&a->window);
  auto* panel_b = new GlassPanel(&b->window);
  auto* dialog_in_a = new QWidget(panel_a, Qt::Dialog);  // a window of its own, still under the set
  EXPECT_EQ(DisplaySettings::of(panel_a), &a->display);
  EXPECT_EQ(DisplaySettings::of(panel_b), &b->display);
  EXPECT_EQ(DisplaySettings::of(dialog_in_a), &a->display);
  EXPECT_EQ(ThemeManager::of(panel_a), &a->theme);
  EXPECT_EQ(ThemeManager::of(panel_b), &b->theme);
  QWidget stray;
  EXPECT_EQ(DisplaySettings::of(&stray), nullptr);
  EXPECT_EQ(ThemeManager::of(&stray), nullptr);
  a->window.show();
  b->window.show();
  ASSERT_EQ(panel_a->look(), GlassPanel::Look::Glass);
  ASSERT_EQ(panel_b->look(), GlassPanel::Look::Glass);

  a->display.set_vfx_quality("simplified");
  EXPECT_TRUE(DisplaySettings::vfx_simplified_for(panel_a));
  EXPECT_FALSE(DisplaySettings::vfx_simplified_for(panel_b));
  EXPECT_EQ(panel_a->look(), GlassPanel::Look::Flat);
  EXPECT_EQ(panel_b->look(), GlassPanel::Look::Glass);
  // The set started last has no say over the first.
  b->display.set_vfx_quality("full");
  EXPECT_EQ(panel_a->look(), GlassPanel::Look::Flat);
}

TEST_F(TwoServiceSets, SoundsFrameTimeAndTheArtTableAreEachSetsOwn) {
  a->audio.play_sfx("hit.wav");
  EXPECT_EQ(a->played.size(), 1u);
  EXPECT_TRUE(b->played.empty());

  a->frames.step(3);
  EXPECT_EQ(a->frames.frame_count(), 3);
  EXPECT_EQ(b->frames.frame_count(), 0);

  const std::string before = b->assets.asset_paths.count("bg_tavern") ? b->assets.asset_paths["bg_tavern"] : "";
  a->assets.asset_paths["bg_tavern"] = "assets/images/heroes/hero_ele_archmage.png";
  const std::string after = b->assets.asset_paths.count("bg_tavern") ? b->assets.asset_paths["bg_tavern"] : "";
  EXPECT_EQ(after, before);
}

TEST_F(TwoServiceSets, CardsAndBoardsReadTheArtOfTheSetThatMadeThem) {
  // Set b's table has no poison badge and no gold icon; a's is the shipped one.
  const std::string poison = StatusCatalog::asset_key("poison");
  ASSERT_TRUE(a->assets.has_asset(poison));
  b->assets.asset_paths.erase(poison);
  b->assets.asset_paths.erase("icon_gold");

  auto* icon_a = new StatusIcon(&a->window);
  auto* icon_b = new StatusIcon(&b->window);
  icon_a->setup("poison", true, true, "", "");
  icon_b->setup("poison", true, true, "", "");
  EXPECT_TRUE(icon_a->has_art());
  EXPECT_FALSE(icon_b->has_art());

  // A card set up before it is placed reads the art of the screen that made it.
  CardUI card;
  card.adopt_services_of(&b->window);
  EXPECT_EQ(UIAssetManager::of(&card), &b->assets);
  EXPECT_EQ(ArtManager::of(&card), &b->card_art);
  EXPECT_EQ(FrameClock::of(&card), &b->frames);
  CardUI stray;
  EXPECT_EQ(UIAssetManager::of(&stray), nullptr);
  EXPECT_EQ(ArtManager::of(&stray), nullptr);
  EXPECT_EQ(FrameClock::of(&stray), nullptr);

  // A match board builds its bars before it is mounted in any window.
  GameBoard board_a({}, a->card_services());
  GameBoard board_b({}, b->card_services());
  auto* gold_a = board_a.findChild<QLabel*>("GoldIcon");
  auto* gold_b = board_b.findChild<QLabel*>("GoldIcon");
  ASSERT_TRUE(gold_a && gold_b);
  EXPECT_FALSE(gold_a->isHidden());
  EXPECT_FALSE(gold_a->pixmap().isNull());
  EXPECT_TRUE(gold_b->isHidden());

  // Its timers count the frames of its own set's clock.
  auto* wait_a = new FrameTimer(0.05, &board_a);
  int fired = 0;
  QObject::connect(wait_a, &FrameTimer::timeout, [&fired] { ++fired; });
  wait_a->start();
  b->frames.step(10);
  EXPECT_EQ(fired, 0);
  a->frames.step(3);
  EXPECT_EQ(fired, 1);
}

// Each window shows the cards of its own catalogue: set b's test catalogue
// renames one card, and a card in each window that takes a fight snapshot of
// it reads the record of its own set.
TEST_F(TwoServiceSets, CardsReadTheCatalogueAttachedToTheirWindow) {
  CardDatabase cards_a;
  cards_a.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
  const std::vector<CardPtr> all = cards_a.all_cards();
  ASSERT_FALSE(all.empty());
  const std::string id = all.front()->id;
  const FileReadResult packaged = FileIO::read(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
  ASSERT_TRUE(packaged.ok);
  Dict records = Dict::parse(packaged.data);
  ASSERT_TRUE(records.is_array());
  for (Dict& r : records)
    if (r.value("id", "") == id) r["card_name"] = "Test Catalogue Card";
  const std::string path = (dir_b.path() + "/cards.json").toStdString();
  ASSERT_TRUE(FileIO::write_atomic(path, records.dump()));
  CardDatabase cards_b;
  cards_b.load_database_from_json(path);
  ASSERT_EQ(cards_b.get_card(id)->card_name, "Test Catalogue Card");
  ASSERT_NE(cards_a.get_card(id)->card_name, "Test Catalogue Card");

  ContentScope content_a(ContentRefs{nullptr, nullptr, nullptr, &cards_a});
  ContentScope content_b(ContentRefs{nullptr, nullptr, nullptr, &cards_b});
  content_a.attach_to(&a->window);
  content_b.attach_to(&b->window);
  EXPECT_EQ(ContentScope::of(&a->window).cards, &cards_a);
  EXPECT_EQ(ContentScope::of(&b->window).cards, &cards_b);

  auto* card_a = new CardUI(&a->window);
  auto* card_b = new CardUI(&b->window);
  Dict snapshot = Dict::object();
  snapshot["card_id"] = id;
  card_a->apply_combat_snapshot(snapshot);
  card_b->apply_combat_snapshot(snapshot);
  ASSERT_TRUE(card_a->card_data && card_b->card_data);
  EXPECT_NE(card_a->card_data->card_name, "Test Catalogue Card");
  EXPECT_EQ(card_b->card_data->card_name, "Test Catalogue Card");

  // A match board carries the catalogue of the services that made it before it is mounted.
  CardServices services_b = b->card_services();
  services_b.content = &content_b;
  GameBoard board_b({}, services_b);
  EXPECT_EQ(ContentScope::of(&board_b).cards, &cards_b);
}

// Two windows in two languages: the texts of a card on each window's board,
// its badges, hover tooltip and inspection popup, come from that window's
// texts. No texts are installed process-wide, so any read past the window
// would show the built-in English and fail the Russian window.
TEST_F(TwoServiceSets, ACardsTextsOnABoardComeFromItsWindowsTexts) {
  auto texts_in = [](const QString& dir, const std::string& lang, const std::string& locale) {
    I18nSetup setup = Services::packaged_i18n_setup();
    setup.settings_path = (dir + "/texts.cfg").toStdString();
    setup.system_locale = SystemLocale{lang, locale};
    auto i18n = std::make_unique<I18nManager>(setup);
    i18n->switch_language(lang, false);
    return i18n;
  };
  const std::unique_ptr<I18nManager> ru = texts_in(dir_a.path(), "ru", "ru_RU");
  const std::unique_ptr<I18nManager> en = texts_in(dir_b.path(), "en", "en_GB");
  ASSERT_EQ(ru->t("ui.card_preview.unique"), "Уникальная");
  ASSERT_EQ(en->t("ui.card_preview.unique"), "Unique");
  CardDatabase cards;
  cards.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
  const CardPtr militia = cards.get_card("card_hum_militia");
  ASSERT_TRUE(militia);

  struct Case {
    ServiceSet* set;
    I18nManager* texts;
    const char* unique;
    const char* gained;
    const char* cost;
    const char* details;
  };
  for (const Case& c : {Case{a.get(), ru.get(), "Уникальная", "Получено в игре", "Цена",
                             "Правый клик или долгое нажатие — подробнее"},
                        Case{b.get(), en.get(), "Unique", "Gained in play", "Cost",
                             "Right-click or hold for details"}}) {
    SCOPED_TRACE(c.unique);
    ContentScope window_content(ContentRefs{c.texts, nullptr, nullptr, &cards});
    window_content.attach_to(&c.set->window);
    // The board is made, and its card set up, before it is mounted in the window.
    ContentScope board_content(window_content.refs);
    CardServices services = c.set->card_services();
    services.content = &board_content;
    auto* board = new GameBoard({}, services);
    auto* card = new CardUI(board);
    card->setup(militia);
    auto* badges = new StatusBadgeBar(card);
    badges->refresh({"carapace"}, Dict{{"carapace_up", false}}, {}, {});
    ASSERT_FALSE(badges->icons().empty());
    EXPECT_TRUE(badges->icons().front()->toolTip().contains(QString::fromStdString(c.gained)))
        << badges->icons().front()->toolTip().toStdString();
    board->setParent(&c.set->window);

    CardHoverTooltip tooltip(&c.set->window);
    tooltip.show_card(card);
    ASSERT_FALSE(tooltip.shown_lines().empty());
    EXPECT_EQ(tooltip.shown_lines().back(), c.details);

    CardPreviewPopup popup(&c.set->window, &c.set->frames);
    Dict record = CardPreviewContent::card_ui_to_dictionary(*card);
    record["is_unique"] = true;
    popup.show_preview(record, true);
    const std::vector<PreviewLine>& lines = popup.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const PreviewLine& l) { return l.plain == c.unique; }));
    auto* cost = popup.findChild<QLabel*>("PreviewCost");
    ASSERT_TRUE(cost);
    EXPECT_TRUE(cost->text().contains(QString::fromStdString(c.cost) + ": ")) << cost->text().toStdString();
    popup.hide_preview();
    delete board;
  }
}

TEST_F(TwoServiceSets, HitFeedbackShakesOnlyItsOwnWindow) {
  struct Shakes : TableEffects {
    int count = 0;
    void play_vfx(const std::string&, QWidget*) override {}
    void shake_screen() override { ++count; }
    int current_phase() const override { return phase_value(MatchPhase::GAME_OVER); }
  } effects_a, effects_b;
  TableFx fx_a(&effects_a), fx_b(&effects_b);
  int& shakes_a = effects_a.count;
  int& shakes_b = effects_b.count;
  fx_a.attach_to(&a->window);
  fx_b.attach_to(&b->window);
  auto* card_a = new QWidget(&a->window);
  EXPECT_TRUE(HitJuice::killing_blow(card_a));
  EXPECT_EQ(shakes_a, 1);
  EXPECT_EQ(shakes_b, 0);
  QWidget stray;  // under no window's links: nothing shakes
  EXPECT_TRUE(HitJuice::killing_blow(&stray));
  EXPECT_EQ(shakes_a + shakes_b, 1);
}

TEST_F(TwoServiceSets, ToastsAndTheSafeAreaBelongToTheirWindow) {
  auto* in_a = new QWidget(&a->window);
  auto* in_b = new QWidget(&b->window);
  EXPECT_EQ(NotificationManager::of(in_a), &a->notifications);
  EXPECT_EQ(NotificationManager::of(in_b), &b->notifications);
  a->notifications.show_info("only here");
  EXPECT_EQ(a->notifications.active_toasts().size(), 1u);
  EXPECT_TRUE(b->notifications.active_toasts().empty());

  QWidget layer_a, layer_b;
  layer_a.resize(400, 300);
  layer_b.resize(400, 300);
  auto* pad_a = new QWidget(&layer_a);
  auto* pad_b = new QWidget(&layer_b);
  new SafeAreaPad(pad_a, a->scenes.safe_area());
  new SafeAreaPad(pad_b, b->scenes.safe_area());
  a->scenes.safe_area()->set_override(0, 30, 0, 0);
  EXPECT_EQ(pad_a->geometry().top(), 30);
  EXPECT_EQ(pad_b->geometry().top(), 0);
}

}  // namespace

// Two sets of content services in one process, one in English and one in
// Russian, with one tavern card missing from set b's catalogue: the texts, the
// catalogues and a duel of each read only their own set: code that read a
// process-wide catalogue would show set a's texts or cards in set b.
TEST_F(TwoServiceSets, EachSetsContentReachesOnlyItsOwnTextsCataloguesAndDuel) {
  Services content_a;
  content_a.start("en");
  Services content_b;
  content_b.start("ru");
  ASSERT_EQ(content_a.i18n()->current_language(), "en");
  ASSERT_EQ(content_b.i18n()->current_language(), "ru");

  // Set b's cards: the packaged ones less the first neutral tavern card.
  std::string dropped;
  for (const CardPtr& c : content_a.cards()->all_cards())
    if (dropped.empty() && CardDatabase::is_neutral(c.get()) && CardDatabase::is_shoppable(c.get()) && c->tier == 1)
      dropped = c->id;
  ASSERT_FALSE(dropped.empty());
  const FileReadResult packaged = FileIO::read(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
  ASSERT_TRUE(packaged.ok);
  Dict kept = Dict::array();
  for (const Dict& r : Dict::parse(packaged.data))
    if (r.value("id", "") != dropped) kept.push_back(r);
  const std::string path = (dir_b.path() + "/cards.json").toStdString();
  ASSERT_TRUE(FileIO::write_atomic(path, kept.dump()));
  content_b.cards()->load_database_from_json(path);
  ASSERT_FALSE(content_b.cards()->get_card(dropped));

  // The data layer's texts come from the catalogue each caller hands it.
  const CardPtr card = content_a.cards()->get_card(dropped);
  const HeroData hero = content_a.heroes()->get_all_hero_data().front();
  const HeroEntry entry = content_a.heroes()->get_hero(hero.id);
  const Dict first_skill = dict::get(dict::get(entry, "skills"), "tier_1")[0];
  ASSERT_FALSE(dict_str(first_skill, "id").empty());
  struct Texts {
    std::string card, rules, hero, skill, keyword, faction;
  };
  auto texts_of = [&](const Services& s) {
    const I18nManager* i18n = s.i18n();
    return Texts{card->get_display_name(i18n), AbilityText(i18n, s.cards()).for_card(card.get()), hero.hero_name(i18n),
                 HeroDatabase::skill_tooltip(i18n, first_skill), StatusCatalog::display_name(i18n, "defender"),
                 s.factions()->get_display_name("humans")};
  };
  const Texts en = texts_of(content_a);
  const Texts ru = texts_of(content_b);
  EXPECT_EQ(en.card, content_a.i18n()->text("card." + card->id + ".name"));
  EXPECT_EQ(ru.card, content_b.i18n()->text("card." + card->id + ".name"));
  EXPECT_NE(en.card, ru.card);
  EXPECT_NE(en.rules, ru.rules);
  EXPECT_NE(en.hero, ru.hero);
  EXPECT_NE(en.skill, ru.skill);
  EXPECT_NE(en.keyword, ru.keyword);
  EXPECT_NE(en.faction, ru.faction);
  // A localised faction name resolves only through the catalogue whose texts hold it.
  EXPECT_EQ(content_b.factions()->resolve_id(ru.faction), "humans");
  EXPECT_EQ(content_a.factions()->resolve_id(ru.faction), ru.faction);

  // Each set's match services: the shop warns in the set's language, and a
  // duel's pool, bot and fights read the set's catalogues.
  PhaseFlowServices match_a(&a->frames, false);
  PhaseFlowServices match_b(&b->frames, false);
  match_a.use_content(ContentRefs{content_a.i18n(), content_a.factions(), content_a.heroes(), content_a.cards()});
  match_b.use_content(ContentRefs{content_b.i18n(), content_b.factions(), content_b.heroes(), content_b.cards()});
  for (PhaseFlowServices* m : {&match_a, &match_b}) {
    const Services& s = m == &match_a ? content_a : content_b;
    // Records the tavern's warnings; the set's own screen comes back after.
    struct Warnings : ShopScreen {
      bool has_board() override { return false; }
      void start_item_targeting(int, const std::vector<int>&) override {}
      bool move_board_card(int, int) override { return false; }
      bool split_board_card(int) override { return false; }
      bool prefer_tap_actions() override { return false; }
      void show_warning(const std::string& text) override { shown.push_back(text); }
      std::vector<std::string> shown;
    } warnings;
    ShopScreen* wired = m->shop()->screen();
    m->shop()->set_screen(&warnings);
    m->shop()->warn("ui.board.resume_buy");
    EXPECT_EQ(warnings.shown, (std::vector<std::string>{s.i18n()->t("ui.board.resume_buy")}));
    m->shop()->set_screen(wired);

    RandomSource random(4242);
    m->match()->set_seed_source(&random);
    MatchConfig config;
    config.player_hero = s.heroes()->get_all_hero_data().front().id;
    config.enemy_hero = s.heroes()->get_all_hero_data().back().id;
    config.player_faction = "humans";
    config.enemy_faction = "undeads";
    config.ai_difficulty = "easy";
    m->match()->start_game(config);
    ASSERT_NE(m->match()->match_model(), nullptr);
    EXPECT_EQ(m->match()->match_model()->state().pool_capacity.count(dropped), m == &match_a ? 1u : 0u);
    EXPECT_EQ(m->driver()->catalog()->has_card(dropped), m == &match_a);
    DuelBot* bot = m->match()->ai_controller();
    ASSERT_TRUE(bot);
    EXPECT_EQ(bot->env.cards, s.cards());
    EXPECT_EQ(bot->env.heroes, s.heroes());
    EXPECT_EQ(bot->env.factions, s.factions());
    EXPECT_EQ(bot->fight_catalog(), m->driver()->catalog());
  }
}

// Two whole programs in one process: each has its own general generator (the
// seed of a match given none, its generated names) and its own display
// options, which its windows' cards read and the build's tags shape.
TEST_F(TwoServiceSets, TwoProgramsShareNoGeneratorAndNoDisplayOptions) {
  // The programs keep their user data in the fixture's folder, to their end.
  ManualClock wall{100.0};
  std::vector<std::string> played;
  Program::Options options;
  options.threaded_bots = false;
  options.keyring = false;
  options.wall_clock = &wall;
  options.random_seed = 7;
  options.player_factory = [&played](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
  Features plain;
  options.features = plain;
  Program first(options);
  Features web = plain;
  web.set("vk", true);
  options.features = web;
  Program second(options);

  // The same seed in both; draws in one never shift the other.
  first.random().seed(5);
  second.random().seed(5);
  for (int i = 0; i < 3; ++i) first.profile().generate_numbered();
  const auto seed_of_a_duel = [](Program& p) {
    MatchConfig config;
    config.player_hero = p.content().heroes()->get_all_hero_data().front().id;
    config.enemy_hero = p.content().heroes()->get_all_hero_data().back().id;
    config.player_faction = "humans";
    config.enemy_faction = "undeads";
    config.ai_difficulty = "easy";
    p.match().match()->start_game(config);
    return p.match().match()->match_seed();
  };
  RandomSource expected(5);
  const uint64_t first_draw = (expected.next_u64() & 0x7FFFFFFFFFFFFFFFull) | 1u;
  EXPECT_EQ(seed_of_a_duel(second), first_draw);
  EXPECT_NE(seed_of_a_duel(first), first_draw);

  // A generated name is drawn from the program's own generator.
  second.random().seed(11);
  RandomSource same(11);
  const std::string lang = PlayerNames::language_of(second.content().i18n());
  const PlayerNames packaged = PlayerNames::load(Paths::content_path(PlayerNames::DATA_PATH));
  ASSERT_TRUE(packaged.loaded());
  EXPECT_EQ(second.profile().generate_numbered().toStdString(), packaged.generate(lang, same, true));

  // Display options: each window's cards read their own program's.
  EXPECT_EQ(ContentScope::of(&first.window()).ui_settings, &first.ui_settings());
  EXPECT_EQ(ContentScope::of(&second.window()).ui_settings, &second.ui_settings());
  const bool face = first.ui_settings().card_face_ability_chips();
  first.ui_settings().set_card_face_ability_chips(!face, false);
  EXPECT_EQ(second.ui_settings().card_face_ability_chips(), face);
  // The web platform's build shows no feedback link, the other does.
  first.ui_settings().set_feedback_url("https://feedback.example", false);
  second.ui_settings().set_feedback_url("https://feedback.example", false);
  EXPECT_EQ(first.ui_settings().feedback_url(), "https://feedback.example");
  EXPECT_EQ(second.ui_settings().feedback_url(), "");
}
