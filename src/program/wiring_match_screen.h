#pragma once
// What the program gives every match screen: the sounds and toasts (the
// UI sounds on the audio service, the notifications), the results screen
// with everything it reads, and the in-match menu's way out.
#include <QPointer>

#include "screens/shell/notification_manager.h"
#include "screens/table/match_feedback.h"
#include "screens/table/match_overlays.h"
#include "screens/table/phase_flow.h"
#include "screens/table/results_epilogue.h"
#include "screens/theme/theme_manager.h"

class AudioManager;
class EventBus;
class Program;
class PhaseFlowServices;
class Services;
class UIAssetManager;

class ProgramMatchFeedback : public MatchSounds, public MatchToasts {
 public:
  ProgramMatchFeedback(AudioManager& audio, UIAssetManager& assets, NotificationManager& notifications)
      : _audio(audio), _assets(assets), _notifications(notifications) {}
  void play_sfx(const std::string& asset_key) override;
  void play_music(const std::string& asset_key) override;
  void show_info(const QString& text, double seconds) override;
  void show_warning(const QString& text, double seconds) override;
  void show_alert(const QString& text, double seconds) override;

 private:
  AudioManager& _audio;
  UIAssetManager& _assets;
  NotificationManager& _notifications;
};

// The results screen over the board, reading the match, the royale and the
// feedback form of the program.
class ProgramResults : public ResultsScreen, public ResultsEpilogue {
 public:
  explicit ProgramResults(Program& program) : _program(program) {}
  void show_results(GameBoard* board, bool victory) override;
  // The royale's play-out finale joins the results' left column.
  bool show_epilogue(const QString& lines) override;

 private:
  Program& _program;
};

// What the toast layer's match banners read of the program's match: whether
// it runs, and the match screen's menu and popups, which stand above them.
class ProgramBanners : public BannerMatch {
 public:
  ProgramBanners(PhaseFlowServices& match, NotificationManager& layer) : _match(match), _layer(layer) {}
  bool match_active() const override;
  QRegion banner_cover() const override;

 private:
  PhaseFlowServices& _match;
  NotificationManager& _layer;
};

// A confirmed surrender ends the duel the way leaving the results does: the
// match services reset and the main menu comes back.
class LeaveEndsMatch : public MatchLeave {
 public:
  explicit LeaveEndsMatch(EventBus* bus) : _bus(bus) {}
  void leave_match() override;

 private:
  QPointer<EventBus> _bus;
};

// The "auto" skin wears the local player's faction while a match runs. Older
// defaults spell factions by name ("Humans"): the catalogue gives the id.
class ProgramMatchFaction : public MatchFactionSource {
 public:
  ProgramMatchFaction(PhaseFlowServices& match, Services& content, ThemeManager& theme);
  ~ProgramMatchFaction() override;
  std::string local_faction() const override;

 private:
  PhaseFlowServices& _match;
  Services& _content;
  ThemeManager& _theme;
};
