#pragma once
// The fights of one royale round, with two buttons per fight to watch it
// from either side, buttons to the previous and next round and one back to
// the game; a modal overlay of the match screen over a dim that closes it.
// The opener button beside the opponent rail shows it on the current round.
// Watching itself is the royale's fight viewer, reached through RoyaleFightWatching;
// while the online royale is active its fights are listed and watched, else the offline royale's.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

class I18nManager;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RoyaleStandingsSource;
class OfflineRoyale;

// The royale's fights by round and its fight viewer.
struct RoyaleFightWatching {
  virtual ~RoyaleFightWatching() = default;
  virtual RoyaleStandingsSource* standings() const = 0;
  virtual void watch(const std::string& fight_id, int side) = 0;
  virtual bool watching() const = 0;
  virtual void stop_watching() = 0;
  // A seat's name in the player's language.
  virtual std::string localized_name(const std::string& name) const = 0;
};

class RoyaleFightsPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int LAYER = 85;
  static constexpr int HALF_WIDTH = 210;
  static constexpr int HALF_HEIGHT = 180;

  explicit RoyaleFightsPanel(QWidget* board);
  ~RoyaleFightsPanel() override;

  // None: the panel lists nothing and watches nothing.
  void set_watching(RoyaleFightWatching* watching) { _watching = watching; }
  // The online royale's fights; they take the offline royale's place while it is active.
  void set_online(RoyaleFightWatching* online) { _online = online; }
  // The royale listed now: the online one while active, else the offline one; may be null.
  RoyaleFightWatching* active() const;

  void open(int round_i = -1);
  void close_panel();
  // Refills an open panel on the royale's changes (the offline royale's play-out progress too).
  void listen(OfflineRoyale& royale);
  void listen(RoyaleStandingsSource& royale);
  int round_shown() const { return _round; }
  QPushButton* opener() const { return _opener.data(); }
  void refill();

 Q_SIGNALS:
  void closed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int current_round() const;
  void refill_later();
  void place();
  void retext();

  QPointer<QWidget> _board;
  RoyaleFightWatching* _watching = nullptr;
  RoyaleFightWatching* _online = nullptr;
  // The opponent rail the opener sits under: it grows as round results arrive.
  QPointer<QWidget> _rail;
  QWidget* _panel = nullptr;
  QLabel* _title = nullptr;
  QLabel* _round_label = nullptr;
  QLabel* _hint = nullptr;
  QPushButton* _prev = nullptr;
  QPushButton* _next = nullptr;
  QPushButton* _back = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _rows = nullptr;
  // A sibling on the board, which may free it first when it goes (the later raised goes last).
  QPointer<QPushButton> _opener;
  int _round = -1;
  bool _refill_queued = false;
  uint64_t _language_conn = 0;
  I18nManager* _language_texts = nullptr;  // whose language change _language_conn follows
};
