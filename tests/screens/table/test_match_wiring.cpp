// The match wiring: a match screen mounted by the screen switcher gets a
// combat view whose events reach the effect player and the audio service,
// event-named paths from outside the packaged folders are refused, the
// toasts play their sound, the hit feedback and card texts go to the
// effect overlay, and the duel bot drafts real mutations.
#include <QFileInfo>

#include "../../services/app/journal_player.h"
#include "../qt_message_capture.h"
#include "core/log.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_state.h"
#include "phase_flow_test_env.h"
#include "screens/card/card_strike_anim.h"
#include "screens/shell/notification_manager.h"
#include "screens/shell/scene_manager.h"
#include "screens/table/hero_hud.h"
#include "screens/table/match_wiring.h"
#include "screens/table/skill_pick_popup.h"
#include "screens/table/table_fx_links.h"
#include "screens/vfx/vfx_manager.h"
#include "screens/vfx/vfx_overlay.h"
#include "services/app/audio_bus_layout.h"
#include "services/app/audio_manager.h"
#include "services/app/ui_asset_manager.h"
#include "services/bots/ai_controller.h"

namespace {

void flush_deletes() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool has(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

class MatchWiringTest : public PhaseFlowEnv {
 protected:
  void SetUp() override {
    PhaseFlowEnv::SetUp();
    assets.load_config();
    services->set_card_services({&assets, nullptr, nullptr, nullptr, nullptr, &content_scope});
    assets.attach_to(host.get());
    audio.player_factory = [this](AudioManager::Role role) {
      return std::make_unique<JournalPlayer>(role == AudioManager::Role::Pool ? &pool_played : &other_played);
    };
    audio.set_assets(&assets);
    audio.set_buses(&buses);
    audio.set_frame_clock(&clock);
    audio.start();
    notifications = std::make_unique<NotificationManager>(host.get());
    scenes = std::make_unique<SceneManager>();
    scenes->set_root(host.get());
    scenes->register_screen("GameBoard", [this] { return services->create_board(); });
    starter.services = services.get();
    scenes->set_match_starter(&starter);
    log_hook = Log::add_hook([this](LogLevel level, const std::string& line) {
      if (level == LogLevel::Warning) warnings_logged.push_back(line);
    });
    wiring = MatchWiring::connect({services.get(), &audio, notifications.get(), scenes.get(), host.get(), &clock});
  }
  void TearDown() override {
    Log::remove_hook(log_hook);
    wiring.reset();
    scenes.reset();
    notifications.reset();
    PhaseFlowEnv::TearDown();
  }

  // The screen switcher opens the match screen, as the start window does.
  GameBoard* mount_board() {
    host->show();
    scenes->start_game(duel_config());
    auto* b = qobject_cast<GameBoard*>(scenes->current_scene());
    EXPECT_TRUE(b);
    if (!b) return nullptr;
    settle();
    // The opening's own effects (the starting gold at the counter) run out first.
    step_seconds(3.0);
    flush_deletes();
    return b;
  }
  // A unit of the player's board under a uid of the view.
  CardUI* lend_unit(int uid) {
    CardPtr data = cards.get_card(ids_of("humans", 1).front());
    CombatUnit unit = CombatUnit::from_card_data(data, FactionDatabase::resolve_in(&factions, data->faction));
    EXPECT_TRUE(services->view()->place_card(CombatBoard::Zone::PLAYER, 0, unit.to_dict(), "unit_a", false));
    CardUI* card = services->view()->card_by_key("unit_a");
    EXPECT_TRUE(card);
    services->view()->lend(uid, card);
    settle();
    return card;
  }
  // Presents an event and runs the frame clock until its waits are over.
  void present(const Dict& event) {
    bool done = false;
    services->view()->present(event, [&done] { done = true; });
    for (int i = 0; i < 300 && !done; ++i) step();
    EXPECT_TRUE(done) << event.dump();
  }
  VFXOverlay* overlay() const { return host->findChild<VFXOverlay*>(VFXOverlay::OBJECT_NAME); }
  bool logged(const std::string& part) const {
    for (const std::string& line : warnings_logged)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  UIAssetManager assets;
  AudioBusLayout buses;
  AudioManager audio;
  std::vector<std::string> pool_played, other_played;
  std::unique_ptr<NotificationManager> notifications;
  // The match flow starts what the switcher starts, as in the program.
  struct ServicesStarter : MatchStarter {
    PhaseFlowServices* services = nullptr;
    void start_match(const Dict& config) override { services->start_match(config); }
  } starter;
  std::unique_ptr<SceneManager> scenes;
  std::unique_ptr<MatchWiring> wiring;
  std::vector<std::string> warnings_logged;
  int log_hook = -1;
};

}  // namespace

TEST_F(MatchWiringTest, ACombatEventOnAMountedScreenPlaysItsEffectWhichFreesItself) {
  GameBoard* b = mount_board();
  ASSERT_TRUE(b);
  ASSERT_EQ(services->view()->board(), b);
  CardUI* card = lend_unit(7);
  ASSERT_TRUE(card && card->isVisible());
  ASSERT_FALSE(overlay());

  // A retaliation hit resolves to the slash effect, played on the unit.
  services->view()->present(Dict{{"type", "damage"}, {"uid", 7}, {"kind", "retaliation"}, {"amount", 2}}, [] {});
  VFXOverlay* fx = overlay();
  ASSERT_TRUE(fx);
  ASSERT_EQ(fx->effects().size(), 1u);
  EXPECT_EQ(fx->effects().front().node->name, "hit_slash");
  EXPECT_GT(services->view()->fx_pending_sec(), 0.0);

  // The effect is freed in time and its overlay with it.
  step_seconds(VFXManager::VFX_FALLBACK_LIFETIME_SEC + 2.0);
  flush_deletes();
  EXPECT_FALSE(overlay());
  EXPECT_EQ(wiring->vfx()->pending_count(), 0u);
}

// The screen follows the asset table through one connection, however often it
// is mounted, and making it prints no Qt warning.
TEST_F(MatchWiringTest, TheMountedScreenFollowsTheAssetTableThroughOneConnection) {
  QtMessageCapture qt;
  GameBoard* b = mount_board();
  ASSERT_TRUE(b);
  b->hide();
  settle();
  b->show();  // mounted again
  settle();
  const QStringList unique = qt.matching("unique connections");
  EXPECT_TRUE(unique.isEmpty()) << unique.value(0).toStdString();

  auto* background = b->findChild<BoardBackground*>("background_rect");
  ASSERT_TRUE(background);
  assets.asset_paths["bg_tavern"] = "";
  Q_EMIT assets.assets_updated();
  EXPECT_FALSE(background->has_picture()) << "a key without a file shows no picture";
  assets.asset_paths["bg_tavern"] = "assets/images/heroes/hero_ele_archmage.png";
  Q_EMIT assets.assets_updated();
  EXPECT_TRUE(background->has_picture()) << "the new tavern picture is shown";
  EXPECT_TRUE(QObject::disconnect(&assets, &UIAssetManager::assets_updated, b, &GameBoard::_on_assets_updated));
  EXPECT_FALSE(QObject::disconnect(&assets, &UIAssetManager::assets_updated, b, &GameBoard::_on_assets_updated))
      << "connected twice";
}

TEST_F(MatchWiringTest, EventNamedSoundsAndEffectsPlayOnlyFromThePackagedFolders) {
  GameBoard* b = mount_board();
  ASSERT_TRUE(b);
  lend_unit(7);
  struct Case {
    const char* sound;
    bool plays;
  };
  const Case cases[] = {{"assets/audio/sfx/hit.wav", true},
                        {"assets/audio/../../../etc/hit.wav", false},
                        {"/tmp/hit.wav", false}};
  for (const Case& c : cases) {
    pool_played.clear();
    warnings_logged.clear();
    present(Dict{{"type", "ability_fx"}, {"sound_effect", c.sound}, {"source_uid", 7}, {"target_uid", 7},
                 {"effect", "COMBAT_BUFF"}});
    EXPECT_EQ(has(pool_played, "hit.wav"), c.plays) << c.sound;
    EXPECT_EQ(logged("outside the packaged audio folder"), !c.plays) << c.sound;
  }

  // An authored effect of an event: a library scene plays, a foreign path is refused.
  step_seconds(4.0);
  flush_deletes();
  ASSERT_FALSE(overlay());
  warnings_logged.clear();
  present(Dict{{"type", "ability_fx"}, {"source_uid", 7}, {"target_uid", 7}, {"effect", "COMBAT_BUFF"},
               {"vfx", Dict{{"path", "/tmp/evil_scene"}, {"position", "TARGET"}}}});
  EXPECT_TRUE(!overlay() || overlay()->effects().empty());
  EXPECT_TRUE(logged("outside the packaged library"));
  present(Dict{{"type", "ability_fx"}, {"source_uid", 7}, {"target_uid", 7}, {"effect", "COMBAT_BUFF"},
               {"vfx", Dict{{"path", VFXDefaults::library_path("heal_glow")}, {"position", "TARGET"}}}});
  ASSERT_TRUE(overlay());
  ASSERT_EQ(overlay()->effects().size(), 1u);
  EXPECT_EQ(overlay()->effects().front().node->name, "heal_glow");
}

TEST_F(MatchWiringTest, ADeathPlaysTheCardsDeathSound) {
  GameBoard* b = mount_board();
  ASSERT_TRUE(b);
  lend_unit(7);
  pool_played.clear();
  present(Dict{{"type", "unit_died"}, {"uid", 7}, {"side", 0}});
  EXPECT_TRUE(has(pool_played, "death.wav"));
}

TEST_F(MatchWiringTest, WarningToastsPlayTheirSoundAndSkillOffersBlockThePhaseBanner) {
  notifications->show_warning("Not enough gold");
  EXPECT_TRUE(has(pool_played, "sfx_error.wav"));

  const PhaseBannerGate* gate = notifications->banner_gate();
  ASSERT_TRUE(gate);
  EXPECT_FALSE(gate->phase_banner_blocked());
  auto* offer = new QWidget(host.get());
  offer->setProperty(SkillPickPopup::GROUP_PROPERTY, true);
  host->show();
  offer->show();
  EXPECT_TRUE(gate->phase_banner_blocked());
  offer->hide();
  EXPECT_FALSE(gate->phase_banner_blocked());
}

TEST_F(MatchWiringTest, HitFeedbackAndCardTextsGoToTheEffectOverlay) {
  GameBoard* b = mount_board();
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->player_hero_ui && b->player_hero_ui->isVisible());
  ASSERT_EQ(match()->current_phase(), MatchPhase::BUY);
  // A buy-phase heal of the portrait glows on it.
  b->player_hero_ui->show_hp(20, 25, 30, true);
  ASSERT_TRUE(overlay());
  ASSERT_EQ(overlay()->effects().size(), 1u);
  EXPECT_EQ(overlay()->effects().front().node->name, "heal_glow");

  CardUI* card = lend_unit(7);
  card->show_floating_text("+2/+2", Qt::green);
  ASSERT_EQ(overlay()->texts().size(), 1u);
  EXPECT_EQ(overlay()->texts().front().text, "+2/+2");

  // Gone with the wiring: nothing points at the freed effect player.
  wiring.reset();
  EXPECT_EQ(TableFx::effects_of(b), nullptr);
  EXPECT_EQ(CardTextMaker::of(card), nullptr);
  EXPECT_EQ(notifications->sounds(), nullptr);
  EXPECT_EQ(notifications->banner_gate(), nullptr);
}

// The duel bot plays beside this set's own services, not whichever set was made first.
TEST_F(MatchWiringTest, TheDuelBotPlaysBesideThisSetsServices) {
  mount_board();
  AIController* bot = qobject_cast<AIController*>(match()->ai_controller());
  ASSERT_TRUE(bot);
  EXPECT_EQ(bot->hero_holder(), services->heroes());
  EXPECT_EQ(bot->event_bus(), services->bus());
}
