#pragma once
// Collects the Qt messages (qWarning and the like, Qt's own included) written
// while it lives, so a test can assert that a path prints none of a kind.
// Messages are still passed on to the handler that was installed before.
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QtMessageCapture {
 public:
  QtMessageCapture() {
    _outer = current();
    current() = this;
    _previous = qInstallMessageHandler(&QtMessageCapture::handle);
  }
  ~QtMessageCapture() {
    qInstallMessageHandler(_previous);
    current() = _outer;
  }
  QtMessageCapture(const QtMessageCapture&) = delete;
  QtMessageCapture& operator=(const QtMessageCapture&) = delete;

  const QStringList& messages() const { return _messages; }
  // The messages that contain text.
  QStringList matching(const QString& text) const { return _messages.filter(text); }
  void clear() { _messages.clear(); }

 private:
  static QtMessageCapture*& current() {
    static QtMessageCapture* capture = nullptr;
    return capture;
  }
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QtMessageCapture* self = current();
    if (!self) return;
    self->_messages << message;
    if (self->_previous) self->_previous(type, context, message);
  }

  QtMessageCapture* _outer = nullptr;
  QtMessageHandler _previous = nullptr;
  QStringList _messages;
};
