/*
 * Puts two buttons in a strip on the board and passes their clicks to fights_pressed and
 * back_pressed; it stays hidden until show_in_corner places it.
 */
#include "screens/table/royale_watch_toolbar.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "model/data/i18n_manager.h"

RoyaleWatchToolbar::RoyaleWatchToolbar(const I18nManager* i18n, QWidget* board) : QWidget(board) {
  // A null i18n leaves the English fallbacks; labels are read once, here.
  auto t = [i18n](const std::string& key, const std::string& fallback) {
    return QString::fromStdString(i18n ? i18n->t(key, Dict::object(), fallback) : fallback);
  };
  setObjectName("RoyaleWatchToolbar");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto* fights = new QPushButton(t("ui.royale.fights_title", "Round fights"), this);
  fights->setObjectName("FightsButton");
  auto* to_results = new QPushButton(t("ui.royale.back_to_results", "Back to results"), this);
  to_results->setObjectName("BackToResults");
  row->addWidget(fights);
  row->addWidget(to_results);
  connect(fights, &QPushButton::clicked, this, &RoyaleWatchToolbar::fights_pressed);
  connect(to_results, &QPushButton::clicked, this, &RoyaleWatchToolbar::back_pressed);
}

// Sized first, since no parent layout does it; the position is relative to the board, and raise
// lifts it over sibling widgets.
void RoyaleWatchToolbar::show_in_corner() {
  adjustSize();
  move(12, 8);
  show();
  raise();
}
