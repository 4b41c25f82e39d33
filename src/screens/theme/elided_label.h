#pragma once
// A one-line plain text cut with an ellipsis to the width it gets. The whole
// text stays readable as full_text() and the "full_text" property.
#include <QLabel>
#include <QResizeEvent>
#include <QString>

class ElidedLabel : public QLabel {
 public:
  ElidedLabel(QString full, QWidget* parent) : QLabel(parent), _full(std::move(full)) {
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);  // names and server texts are never markup
    setText(_full);
    setProperty("full_text", _full);
  }
  QString full_text() const { return _full; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
  }

 private:
  QString _full;
};
