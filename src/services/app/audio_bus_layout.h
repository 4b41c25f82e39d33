#pragma once
// The audio buses of the game ("Master" feeds "Music" and "SFX"): a volume in
// decibels and a mute switch each. The sound service reads them when it
// plays; the display and audio settings set them.
#include <QObject>
#include <map>
#include <string>
#include <vector>

class AudioBusLayout : public QObject {
  Q_OBJECT
 public:
  struct Bus {
    double volume_db = 0.0;
    bool muted = false;
  };

  explicit AudioBusLayout(QObject* parent = nullptr);

  bool has_bus(const std::string& name) const { return _buses.count(name) > 0; }
  double volume_db(const std::string& name) const;
  bool is_muted(const std::string& name) const;
  void set_volume_db(const std::string& name, double db);
  void set_muted(const std::string& name, bool muted);
  // The linear gain a player of this bus uses (0 when it or Master is muted).
  double effective_gain(const std::string& name) const;

 Q_SIGNALS:
  void changed();

 private:
  std::map<std::string, Bus> _buses;
};
