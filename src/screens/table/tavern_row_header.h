#pragma once
// The narrow ribbon at the start of a tavern row: the player's faction row
// shows the faction's emblem and name, the general row the general tavern
// icon and its title, written upward. Nothing is drawn in a story tavern.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <string>

class TavernRowHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr double RIBBON_W = 24.0;
  static constexpr int MIN_WIDTH = 24;
  static constexpr double EMBLEM_PX = 18.0;
  static constexpr const char* GENERAL_ICON_KEY = "icon_tavern_general";
  static inline const QColor GENERAL_TINT = QColor::fromRgbF(0.86f, 0.7f, 0.32f);
  static constexpr int TEXT_PX = 11;

  explicit TavernRowHeader(QWidget* parent = nullptr);
  ~TavernRowHeader() override;

  std::string faction;
  bool is_general = false;

  void set_width(int width);
  void show_faction(const std::string& faction_id);
  void show_general();
  void set_visible_content(bool visible);
  bool visible_content() const { return _content; }
  // Texts and looks of the last refresh.
  QString title() const { return _title; }
  QString caption() const { return _caption; }
  QString label() const { return _title.toUpper(); }
  QColor accent() const;
  QColor colour() const { return accent(); }
  bool has_emblem() const { return !_emblem.isNull(); }
  // The title as drawn for a widget height: shortened with "…", or empty when there is no room.
  QString shown_title(int height) const;
  void refresh_texts();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* e) override;

 private:
  QString _title;
  QString _caption;
  QImage _emblem;
  bool _content = true;
};
