#pragma once
// The overlay in which the player picks a mutation for one of their units:
// two options side by side, one pick per round, as many rounds as the unit's
// card grants. Offline it draws the options and hands each pick to the match
// (MutationPicks); online the server's options are shown and the pick goes to
// the callable given with them.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class CardUI;
class QLabel;
class QHBoxLayout;

// The offline draft's options and picks, drawn and applied by the match.
struct MutationPicks {
  virtual ~MutationPicks() = default;
  // Draws up to count options for a unit with these tags.
  virtual std::vector<Dict> draw_options(int count, const std::vector<std::string>& tags) = 0;
  // Applies a pick to the unit of the card (a buy-phase board operation).
  virtual void apply_pick(CardUI* card, const std::string& mutation_id) = 0;
};

class MutationDraftUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr int LAYER_INDEX = 160;
  static constexpr int CARD_W = 260;
  static constexpr int CARD_H = 340;

  explicit MutationDraftUI(QWidget* parent);

  // The match's side of the draft; without it no options are drawn.
  void set_picks(MutationPicks* picks) { _picks = picks; }

  void start_draft(int drafts_left, CardUI* target_card);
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

  MutationPicks* _picks = nullptr;
  int _drafts_left = 0;
  QPointer<CardUI> _target;
  std::vector<std::string> _options;
  bool _locked = false;
  std::function<void(const std::string&)> _remote_pick;
  QLabel* _title = nullptr;
  QWidget* _row = nullptr;
  QHBoxLayout* _row_layout = nullptr;
};
