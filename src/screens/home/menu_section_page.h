#pragma once
// The full-screen page the home sections open in: a dimmed screen, a frosted
// glass panel with a back button and a title, and the host the main menu
// fills with its section panels once. The page takes every pointer event that
// reaches it, so nothing below can be pressed while it is open, and it never
// closes by itself.
#include <QPointer>
#include <QSize>
#include <QWidget>

#include "screens/home/home_texts.h"
#include "screens/theme/menu_style.h"

class GlassPanel;
class QLabel;
class QPushButton;
class QFrame;
class QVBoxLayout;
class QHBoxLayout;
class Tween;

class MenuSectionPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr double FADE_SECONDS = 0.18;
  static constexpr double PANEL_FILL = 0.94;

  explicit MenuSectionPage(HomeTexts texts, QWidget* parent = nullptr);

  QWidget* host() const { return _host; }
  QPushButton* back_button() const { return _back; }
  // Keeps the page laid out over the whole of that screen as it changes size.
  void follow(QWidget* screen);
  GlassPanel* panel() const { return _panel; }
  QLabel* title_label() const { return _title; }

  bool is_open() const { return !isHidden(); }
  void open(const QString& title);
  void set_title(const QString& title);
  void close();
  void retranslate();
  void layout(QSize view, double k);

 Q_SIGNALS:
  void back_pressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void stop_fade();

  HomeTexts _texts;
  GlassPanel* _panel = nullptr;
  QVBoxLayout* _column = nullptr;
  QHBoxLayout* _header = nullptr;
  QPushButton* _back = nullptr;
  QLabel* _title = nullptr;
  QFrame* _hairline = nullptr;
  QWidget* _host = nullptr;
  QPointer<Tween> _fade;
};
