#pragma once
// An audio player that records the file names it is asked to play; a sound
// "plays" until the next one. Shared by the tests that check which sounds the
// program's wiring plays. A music player for the tests that check what goes on
// playing keeps playing what it was given until stopped (keeps_playing), and
// may keep no journal (null).
#include <QFileInfo>
#include <memory>
#include <string>
#include <vector>

#include "services/app/audio_manager.h"

class JournalPlayer : public AudioPlayer {
 public:
  explicit JournalPlayer(std::vector<std::string>* journal, bool keeps_playing = false)
      : _journal(journal), _keeps_playing(keeps_playing) {}
  void play(const std::shared_ptr<AudioStream>& s) override {
    _stream = s;
    if (_journal) _journal->push_back(s ? QFileInfo(s->path).fileName().toStdString() : "");
  }
  void stop() override {
    if (_keeps_playing) _stream.reset();
  }
  bool is_playing() const override { return _keeps_playing && _stream != nullptr; }
  std::shared_ptr<AudioStream> stream() const override { return _stream; }
  void set_volume_db(double db) override { _db = db; }
  double volume_db() const override { return _db; }
  void set_bus_gain(double) override {}

 private:
  std::vector<std::string>* _journal;
  bool _keeps_playing;
  std::shared_ptr<AudioStream> _stream;
  double _db = 0;
};
