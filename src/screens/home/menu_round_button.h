#pragma once
// The home top bar's circular icon button: a dark disc with a thin rim and a
// line-drawn icon (gear, speech bubble, power, speaker) that glows on hover.
// The speaker reads the mute switch at every redraw and keeps no copy of it.
#include <QAbstractButton>
#include <QPointer>
#include <QString>

class Tween;

class MenuRoundButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr double GLOW_SECONDS = 0.16;
  static constexpr double MIN_DIAMETER = 40.0;

  explicit MenuRoundButton(const QString& icon_kind = "gear", QWidget* parent = nullptr);

  const QString& icon_kind() const { return _icon_kind; }
  void set_diameter(double px);
  double glow() const { return _glow; }
  void set_glow(double glow);
  // What the icon draws for this kind and mute state: "gear", "feedback",
  // "exit", "sound_waves", "sound_muted" or "" (disc and rim only).
  QString drawn_icon() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void animate_glow(double to);
  bool sound_muted() const;

  QString _icon_kind;
  double _glow = 0.0;
  QPointer<Tween> _glow_tween;
};
