#pragma once
// The few pieces of the menu's look the home widgets share: the design scale
// of a view, font sizes at that scale, the menu faces and colours, and text
// lookups that show the key when the table has none. Kept small on purpose:
// the menu's full style service owns the rest.
#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

#include "core/dict.h"

class I18nManager;
class QAbstractButton;

// What the home widgets read texts from; null shows the keys themselves.
struct HomeTexts {
  const I18nManager* i18n = nullptr;

  QString text(const std::string& key, const Dict& params = Dict::object()) const;
};

class HomeStyle {
 public:
  HomeStyle() = delete;

  static inline const QColor TITLE = QColor::fromRgbF(0.969f, 0.933f, 0.875f, 1.0f);
  static inline const QColor CHAMPAGNE = QColor::fromRgbF(0.914f, 0.812f, 0.588f, 1.0f);
  static inline const QColor CHAMPAGNE_SOFT = QColor::fromRgbF(0.925f, 0.827f, 0.612f, 1.0f);
  static inline const QColor SCRIM = QColor::fromRgbF(0.024f, 0.02f, 0.031f, 1.0f);

  // The smaller of w / 1600 and h / 900, held to 0.5 .. 1.6.
  static double scale_for(QSize view);
  // round(max(min_px, design × k)), halves away from zero.
  static int fs(double design, double k, double min_px = 10.0);
  // max(floor, design × k): every length of the home widgets.
  static double px(double design, double k, double floor) { return design * k > floor ? design * k : floor; }

  static QFont display(int weight, int px_size, int spacing = 0);
  static QFont body(int weight, int px_size, int spacing = 0);
  static QFont italic(int weight, int px_size, int spacing = 0);

  // Flat, no focus, pointing hand, no theme press scaling: the home's
  // buttons paint themselves whole, so no button style shows.
  static void strip_button(QAbstractButton* button);
  // The colour between a and b at t (0 .. 1), alpha included.
  static QColor mix(const QColor& a, const QColor& b, double t);
  // A tooltip that shows the text as it stands, never as markup.
  static QString plain_tooltip(const QString& text);
  // The text cut with an ellipsis to fit width px in font.
  static QString elide(const QString& text, const QFont& font, int width);
};

// Word-wrapped lines of text in font at width px, at most max_lines; the last
// kept line is cut with an ellipsis when text remains.
QStringList wrap_lines(const QString& text, const QFont& font, int width, int max_lines);
