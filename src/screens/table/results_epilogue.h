#pragma once
// The results screen's place for lines under its title: the offline royale
// puts its play-out finale there.
#include <QString>

struct ResultsEpilogue {
  virtual ~ResultsEpilogue() = default;
  // False when no results screen stands on the board.
  virtual bool show_epilogue(const QString& lines) = 0;
};
