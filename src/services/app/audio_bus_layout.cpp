/*
 * Keeps volume and mute for three fixed buses and combines them with Master into one gain. Setters
 * emit changed() even for an equal value, and AudioManager then reapplies its gains; unknown names
 * are ignored without a signal.
 */
#include "services/app/audio_bus_layout.h"

#include <QCoreApplication>
#include <QPointer>
#include <cmath>

AudioBusLayout::AudioBusLayout(QObject* parent) : QObject(parent) {
  for (const char* name : {"Master", "Music", "SFX"}) _buses[name] = Bus{};
}

double AudioBusLayout::volume_db(const std::string& name) const {
  auto it = _buses.find(name);
  return it == _buses.end() ? 0.0 : it->second.volume_db;
}

bool AudioBusLayout::is_muted(const std::string& name) const {
  auto it = _buses.find(name);
  return it != _buses.end() && it->second.muted;
}

void AudioBusLayout::set_volume_db(const std::string& name, double db) {
  auto it = _buses.find(name);
  if (it == _buses.end()) return;
  it->second.volume_db = db;
  Q_EMIT changed();
}

void AudioBusLayout::set_muted(const std::string& name, bool muted) {
  auto it = _buses.find(name);
  if (it == _buses.end()) return;
  it->second.muted = muted;
  Q_EMIT changed();
}

double AudioBusLayout::effective_gain(const std::string& name) const {
  if (is_muted(name) || is_muted("Master")) return 0.0;
  // Decibels add where gains multiply: -6 on Music and -6 on Master give -12, a gain of about
  // 0.25.
  double db = volume_db(name) + (name == "Master" ? 0.0 : volume_db("Master"));
  return std::pow(10.0, db / 20.0);
}
