#pragma once
// The overlay in which the player picks a mutation for one of their units:
// two options side by side, one pick per round, as many rounds as the unit's
// card grants. The seat (on the match model or on the server) draws the
// options; the overlay shows them and hands the pick to the callable given
// with them.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QHBoxLayout;

class MutationDraftUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr int LAYER_INDEX = 160;
  static constexpr int CARD_W = 260;
  static constexpr int CARD_H = 340;

  explicit MutationDraftUI(QWidget* parent);

  void show_remote_choice(const std::vector<std::string>& option_ids, int remaining,
                          std::function<void(const std::string&)> on_pick);
  // A press on option index (tests and the option cards).
  void pick(const std::string& mutation_id);

  const std::vector<std::string>& current_options() const { return _options; }
  int drafts_left() const { return _drafts_left; }
  QString title_text() const;
  bool selection_locked() const { return _locked; }

 Q_SIGNALS:
  void mutation_selected(const std::string& mutation_id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild(int count);

  int _drafts_left = 0;
  std::vector<std::string> _options;
  bool _locked = false;
  std::function<void(const std::string&)> _remote_pick;
  QLabel* _title = nullptr;
  QWidget* _row = nullptr;
  QHBoxLayout* _row_layout = nullptr;
};
