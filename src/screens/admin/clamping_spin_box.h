#pragma once
// A number field that takes any whole number typed, sign and all, and brings
// a value outside its range to the nearer end when the edit ends, instead of
// refusing the keystrokes that would leave the range ("-5" stays negative
// and becomes the minimum rather than 5).
#include <QSpinBox>

class ClampingSpinBox : public QSpinBox {
  Q_OBJECT
 public:
  explicit ClampingSpinBox(QWidget* parent = nullptr);

  // The nearer end of the range for a value outside it; the value itself inside.
  int nearest(qint64 value) const;

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  int valueFromText(const QString& text) const override;
  void fixup(QString& input) const override;
};
