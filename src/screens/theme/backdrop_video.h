#pragma once
// A silent video played behind a screen, frame by frame as images: the menu's
// animated backgrounds and the story's video nodes. The Qt player is made on
// the first clip, since most screens never show one.
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

class QMediaPlayer;
class QVideoSink;

class BackdropVideo : public QObject {
  Q_OBJECT
 public:
  explicit BackdropVideo(QObject* parent = nullptr) : QObject(parent) {}

  // Each new frame; an empty image when the clip stops.
  std::function<void(const QImage& frame)> on_frame;

  // Plays the file from its start (looped or once); an empty path only stops.
  void play(const QString& file, bool loop);
  void stop();
  const QString& file() const { return _file; }
  bool playing() const { return !_file.isEmpty(); }

 private:
  QString _file;
  QMediaPlayer* _player = nullptr;
  QVideoSink* _sink = nullptr;
};
