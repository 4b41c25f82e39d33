#pragma once
// The toast layer's match, banner gate and sounds, answering as a test sets them.
#include <QRegion>
#include <functional>
#include <memory>

#include "screens/shell/notification_manager.h"

struct FakeToastMatch : BannerMatch, PhaseBannerGate, ToastSounds {
  std::function<bool()> active = [] { return false; };
  std::function<bool()> blocked = [] { return false; };
  std::function<void(std::shared_ptr<AudioStream>)> sound = [](std::shared_ptr<AudioStream>) {};
  bool match_active() const override { return active(); }
  QRegion banner_cover() const override { return {}; }
  bool phase_banner_blocked() const override { return blocked(); }
  void play_sfx(std::shared_ptr<AudioStream> stream) override { sound(std::move(stream)); }
  // This fake answers every question of the layer.
  void attach_to(NotificationManager* layer) {
    layer->set_match(this);
    layer->set_banner_gate(this);
    layer->set_sounds(this);
  }
};
