#pragma once
// The compact rating header: the league icon of the online rating, the
// player's name and the duel and solo ratings, each replaced by its placement
// label while placement games are left. A league change pulses the icon.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "core/dict.h"

class FrameClock;
class I18nManager;
class ProfileManager;
class QGridLayout;
class QLabel;
class RankedManager;
class ServerAPI;
class Tween;
class UIAssetManager;

class PlayerProfileUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr int ICON = 64;
  static constexpr int MIN_HEIGHT = 84;
  static constexpr double PLACEMENT_OPACITY = 0.35;
  static constexpr double PULSE_UP = 1.25, PULSE_DOWN = 0.85;
  static constexpr double PULSE_OUT_SEC = 0.18, PULSE_BACK_SEC = 0.22;
  static inline const char* const KINDS[] = {"duel", "solo"};

  struct Links {
    RankedManager& ranks;
    ServerAPI& server;
    ProfileManager& profile;
    I18nManager& i18n;
    UIAssetManager* assets = nullptr;
    FrameClock* frames = nullptr;  // the pulse's clock; none: the one the header is under
  };

  explicit PlayerProfileUI(Links links, QWidget* parent = nullptr);
  ~PlayerProfileUI() override;

  void refresh();
  void show_state(int rating);
  void pulse(bool upward);

  // What the header shows, for the host and tests.
  QString name_text() const;
  QString value_text(int row) const;
  QColor value_color(int row) const;
  QString value_tooltip(int row) const;
  double icon_opacity() const;
  double icon_scale() const;
  QString icon_key() const { return _icon_key; }
  bool pulsing() const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QString t(const std::string& key, const Dict& values = Dict::object()) const;
  void build();
  void connect_services();

  Links _links;
  bool _built = false, _connected = false;
  uint64_t _language_conn = 0;
  QString _icon_key;
  class LeagueIcon* _icon = nullptr;
  QLabel* _name = nullptr;
  QLabel* _captions[2] = {};
  QLabel* _values[2] = {};
  QPointer<Tween> _pulse;
};
