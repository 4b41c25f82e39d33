#pragma once
// What the replay controller drives and asks: the online client's playback
// and spectating (the feed the recorded messages go through), the controls
// overlay it tells what to show, and the program's stage (the match screen,
// toasts, the way back). The program implements each over its services.
#include <string>
#include <vector>

#include "core/dict.h"

struct MatchConfig;

struct ReplayFeed {
  virtual ~ReplayFeed() = default;
  virtual bool begin_playback() = 0;
  virtual void end_playback() = 0;
  virtual bool begin_spectating(const Dict& started_payload) = 0;
  virtual void end_spectating() = 0;
  virtual void stop_spectating() = 0;
  virtual void clear_spectate_buffer() = 0;
  virtual bool spectating() const = 0;
  virtual bool watch_only() const = 0;
  // A recorded message handled exactly as one from the server: {type, payload}.
  virtual void dispatch(const Dict& message) = 0;
};

struct ReplayControlsView {
  virtual ~ReplayControlsView() = default;
  virtual void setup(const Dict& players, int seat, const std::vector<int>& rounds, const std::string& balance_label,
                     bool content_mismatch) = 0;
  virtual void setup_live(const Dict& players, int seat, const std::string& balance_label, bool content_mismatch,
                          int delay_sec, const std::string& friend_name, bool lock_side) = 0;
  virtual void set_speed_index(int index) = 0;
  virtual void set_paused(bool paused) = 0;
  virtual void show_ended() = 0;
  virtual void show_ended_live(bool back_to_friends, bool back_to_tournament) = 0;
  virtual void hide_ended() = 0;
  virtual void set_shown(bool shown) = 0;
};

struct ReplayStage {
  virtual ~ReplayStage() = default;
  // A match is being played (not merely watched).
  virtual bool match_active() const = 0;
  // Mounts a new match screen with this configuration (it records and sends nothing).
  virtual void open_match_screen(const MatchConfig& config) = 0;
  virtual void abort_combat() = 0;
  // The combat presentation still has events to show.
  virtual bool presenting() const = 0;
  // kind "alert" or "info"; the text is a locale key with its fallback and values.
  virtual void toast(const std::string& kind, const std::string& key, const std::string& fallback, double seconds,
                     const Dict& values) = 0;
  // The localised text of a key (the error texts, the finale line).
  virtual std::string text(const std::string& key, const std::string& fallback) const = 0;
  // The match is torn down and the main menu shown; return_to names the
  // screen the playback was started from (the main menu until the others exist).
  virtual void leave_playback(int return_to, const std::string& profile_name) = 0;
};
