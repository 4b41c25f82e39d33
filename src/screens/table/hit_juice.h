#pragma once
// The weight of a hit on a card or a portrait: a flash, a small rotation
// kick, a screen shake for heavy hits on heroes and for killing blows, and
// the size of floating damage numbers. Flash, kick and shakes are off when
// effects are simplified; the numbers are always shown.
#include <QColor>
#include <QString>

class QWidget;

class HitJuice {
 public:
  HitJuice() = delete;

  static constexpr double FLASH_SEC = 0.07;
  static constexpr double RECOVER_SEC = 0.16;
  static constexpr int NUMBER_BASE_PX = 22;
  static constexpr int NUMBER_MAX_PX = 52;
  static constexpr int HERO_SHAKE_DAMAGE = 5;
  static constexpr double KICK_RETURN_SEC = 0.23;
  static inline const QColor FLASH_HERO = QColor::fromRgbF(1.0f, 0.28f, 0.25f);
  static inline const QColor FLASH_CARD = QColor::fromRgbF(1.0f, 1.0f, 1.0f);

  // What one impact did (nothing when played is false).
  struct Impact {
    bool played = false;
    double peak = 0.0;
    double kick_deg = 0.0;  // signed
    bool shook = false;
  };

  static int number_px(int amount);
  static Impact impact(QWidget* target, int amount, bool on_hero = false);
  static bool killing_blow(const QWidget* where = nullptr);
  static void float_number(QWidget* target, const QString& text, const QColor& color, int amount);

 private:
  static bool simplified(const QWidget* where);
};
