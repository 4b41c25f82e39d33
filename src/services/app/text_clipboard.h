#pragma once
// Where a text the player is to paste elsewhere goes: a link code for another
// device, a replay's share link. Tests hand a recording one.
#include <QString>

class TextClipboard {
 public:
  virtual ~TextClipboard() = default;
  virtual void put(const QString& text) = 0;
};

// The system clipboard.
class SystemClipboard : public TextClipboard {
 public:
  void put(const QString& text) override;
};
