#pragma once
// What the match screen plays and shows outside itself, recorded instead of
// played: the sounds and music, the toasts, the library effects, and the
// music variants (each key its only variant).
#include <QString>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

#include "screens/table/match_feedback.h"
#include "screens/table/phase_flow.h"

struct RecordedFeedback : MatchSounds, MatchToasts, MatchEffects, MusicVariants {
  void play_sfx(const std::string& key) override { sfx.push_back(key); }
  void play_music(const std::string& key) override { music.push_back(key); }
  void show_info(const QString& text, double) override { infos << text; }
  void show_warning(const QString& text, double) override { warnings << text; }
  void show_alert(const QString& text, double) override { alerts << text; }
  void play_vfx(const std::string& id, QWidget* target) override { vfx.push_back({id, target}); }
  std::vector<std::string> music_variants(const std::string& key) override { return {key}; }

  std::vector<std::string> sfx;
  std::vector<std::string> music;
  QStringList infos;
  QStringList warnings;
  QStringList alerts;
  std::vector<std::pair<std::string, QWidget*>> vfx;
};
