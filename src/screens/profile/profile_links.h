#pragma once
// What the profile screen asks of the program around it: playback of
// replays, a file chooser and the clipboard. The program implements each
// over its services; tests put recording fakes in their place.
#include <QByteArray>
#include <QString>
#include <functional>

#include "screens/settings/account_panel_ui.h"

class QWidget;

struct ProfileReplayHost {
  virtual ~ProfileReplayHost() = default;
  // A live online match is being played (a playback does not count).
  virtual bool live_match() const = 0;
  // Playback that returns to this profile (profile_name "" for the own one) when left.
  virtual bool launch_bytes(const QByteArray& bytes, int seat, const QString& profile_name) = 0;
  virtual bool launch_file(const QString& path, const QString& profile_name) = 0;
  // Downloads a shared replay by its code and plays it from that seat.
  virtual void open_code(const QString& code, int seat) = 0;
};

// Asks for one existing replay file; done gets the path, or nothing when the player gave up.
struct ReplayFileChooser {
  virtual ~ReplayFileChooser() = default;
  virtual void choose(QWidget* over, const QString& title, const QString& filter,
                      std::function<void(const QString& path)> done) = 0;
};

// The clipboard both ways: share links go on it, pasted links are read from it.
struct ProfileClipboard : TextClipboard {
  virtual QString text() const = 0;
};
