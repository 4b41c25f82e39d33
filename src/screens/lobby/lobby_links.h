#pragma once
// The services the set-up form and the lobby screens read, handed down by
// their owner. A missing screen switcher only signals a started match; a
// missing toast layer is looked up on the window the screen is shown in.
#include <functional>
#include <string>

#include "core/dict_fwd.h"

class Clock;
class FactionDatabase;
class FrameClock;
class GameVersion;
class HeroDatabase;
class I18nManager;
class LobbyLink;
class NotificationManager;
class PlayAccount;
class QComboBox;
class QString;
class QWidget;
class RandomSource;
class SceneManager;
class SocialManager;
class UIAssetManager;

struct LobbyLinks {
  LobbyLink& online;
  PlayAccount& account;
  FrameClock& frames;  // its wall clock times the waits
  RandomSource& random;
  I18nManager* i18n = nullptr;
  const FactionDatabase* factions = nullptr;
  const HeroDatabase* heroes = nullptr;
  GameVersion* version = nullptr;
  SceneManager* scenes = nullptr;
  NotificationManager* notifications = nullptr;
  UIAssetManager* assets = nullptr;
  // The invitation service: its send and cool-down, which a friend's decline
  // ends at once; none: the account's own cool-down.
  SocialManager* invites = nullptr;
  // The compact rating header the set-up form shows at its top; none: no header.
  std::function<QWidget*(QWidget* parent)> rating_header = {};

  // The text of a key in the current language; the key itself when it has none.
  std::string t(const std::string& key, const Dict& params) const;
  std::string t(const std::string& key) const;
  bool has_text(const std::string& key) const;
  // The faction picker's choices: "random" first, then the selectable factions (every one when none is).
  void fill_factions(QComboBox* box) const;
  const Clock& clock() const;
  void warn(const QWidget* from, const QString& text, double seconds) const;
  void info(const QWidget* from, const QString& text, double seconds) const;
};

namespace lobby_texts {
// The text of a lobby error code: its own text, else the generic one with the code.
std::string error_text(const LobbyLinks& links, const std::string& code);
// The text of a version rejection, with the own and the server's balance descriptions.
std::string version_mismatch_text(const LobbyLinks& links, const Dict& payload);
}  // namespace lobby_texts
