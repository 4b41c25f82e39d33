/*
 * Lets out-of-range numbers stand while they are typed, then moves them to the nearer end:
 * validate judges each keystroke, fixup rewrites unfinished text and valueFromText reads the
 * number.
 */
#include "screens/admin/clamping_spin_box.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// The typed text without prefix, suffix and blanks.
QString bare(const QSpinBox& box, QString text) {
  if (!box.prefix().isEmpty() && text.startsWith(box.prefix())) text.remove(0, box.prefix().size());
  if (!box.suffix().isEmpty() && text.endsWith(box.suffix())) text.chop(box.suffix().size());
  return text.trimmed();
}

}  // namespace

ClampingSpinBox::ClampingSpinBox(QWidget* parent) : QSpinBox(parent) {
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int ClampingSpinBox::nearest(qint64 value) const {
  return int(std::clamp<qint64>(value, minimum(), maximum()));
}

QValidator::State ClampingSpinBox::validate(QString& input, int&) const {
  // Twelve digits can exceed an int but fit qint64, so the parse cannot overflow before nearest()
  // clamps it.
  static const QRegularExpression whole(QStringLiteral("^[+-]?\\d{0,12}$"));
  const QString text = bare(*this, input);
  if (!whole.match(text).hasMatch()) return QValidator::Invalid;
  bool ok = false;
  const qint64 v = text.toLongLong(&ok);
  if (!ok) return QValidator::Intermediate;  // a lone sign or nothing yet
  // With a range of 0 to 99, "150" stays as Intermediate and fixup turns it into 99.
  return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

int ClampingSpinBox::valueFromText(const QString& text) const { return nearest(bare(*this, text).toLongLong()); }

void ClampingSpinBox::fixup(QString& input) const {
  bool ok = false;
  const qint64 v = bare(*this, input).toLongLong(&ok);
  // Text with no number, such as a lone "-", returns to the current value.
  input = prefix() + QString::number(ok ? nearest(v) : value()) + suffix();
}
