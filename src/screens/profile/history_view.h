#pragma once
// One match of a player's history as the profile draws it: the kind, result
// or place, who played, when and how long, the rating change, and the
// pressable row with its hero disc and final board. Server matches and the
// device's own games come in the same record shape. Static functions only;
// the catalogues and the clock come in a context the caller fills.
#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "core/dict.h"

class ArtManager;
class CardDatabase;
class FactionDatabase;
class HeroDatabase;
class I18nManager;
class QPushButton;
class QWidget;
class UIAssetManager;

// What the rows read besides the item: texts, catalogues, pictures and the
// local time (Unix seconds now and the time zone's bias in minutes).
struct HistoryContext {
  const I18nManager* i18n = nullptr;
  const FactionDatabase* factions = nullptr;
  const HeroDatabase* heroes = nullptr;
  const CardDatabase* cards = nullptr;
  ArtManager* art = nullptr;
  UIAssetManager* assets = nullptr;
  std::function<int64_t()> now_unix;
  std::function<int()> bias_minutes;

  // The key's text with its values; fallback (or the key) when the tables lack it.
  QString text(const std::string& key, const Dict& values = Dict::object(), const std::string& fallback = "") const;
  QString plural(const std::string& key, int64_t n) const;
  int64_t now() const;
  int bias() const { return bias_minutes ? bias_minutes() : 0; }
};

// The look of a row's plate.
struct HistoryPlate {
  QColor fill, rim;
  int radius = 14;
};

class HistoryView {
 public:
  static constexpr int BOARD_SHOWN = 7;
  static constexpr int ROW_MIN_HEIGHT = 84;
  static constexpr int DISC = 52;
  static inline const QColor INK = QColor::fromRgbF(0.953f, 0.918f, 0.851f, 1.0f);
  static inline const QColor LOSS = QColor::fromRgbF(0.88f, 0.45f, 0.38f, 1.0f);

  static std::string kind_of(const Dict& item);
  static bool is_royale(const Dict& item);
  static QString outcome_text(const HistoryContext& c, const Dict& item);
  static QColor outcome_color(const Dict& item);
  static QString type_text(const HistoryContext& c, const Dict& item);
  static QString who_text(const HistoryContext& c, const Dict& item);
  static QString when_text(const HistoryContext& c, const Dict& item);
  static QString length_text(const HistoryContext& c, const Dict& item);
  static Dict rating_of(const Dict& item);
  // "+5", "-8": the change rounded to a whole number, always signed.
  static QString signed_delta(double delta);
  // UTC seconds of "YYYY-MM-DDTHH:MM:SS[.fff][Z]"; false when it is no such text.
  static bool parse_utc(const std::string& text, int64_t* seconds);
  // "YYYY-MM-DDTHH:MM:SSZ" of UTC seconds.
  static std::string iso_utc(int64_t seconds);

  static QPushButton* make_row(const HistoryContext& c, const Dict& item, bool narrow, QWidget* parent = nullptr);
  static QWidget* rating_column(const HistoryContext& c, const Dict& item, const QString& when,
                                QWidget* parent = nullptr);
  static QWidget* portrait(const HistoryContext& c, const std::string& hero_id, const std::string& faction, int side,
                           QWidget* parent = nullptr);
  static QWidget* mini_card(const HistoryContext& c, const Dict& unit, QWidget* parent = nullptr);
  static HistoryPlate plate(const QColor& accent, bool hover);
  // Every label under root shows its text as written: names and words from the server are never markup.
  static void plain_texts(QWidget* root);
};
