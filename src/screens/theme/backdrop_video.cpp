/*
 * Plays one clip at a time and passes its frames on through on_frame. A non-empty _file is the
 * only mark of playing, so a clip that reaches its end still counts as playing until stop().
 */
#include "screens/theme/backdrop_video.h"

#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

void BackdropVideo::play(const QString& file, bool loop) {
  stop();
  if (file.isEmpty()) return;
  if (!_player) {
    _player = new QMediaPlayer(this);
    _sink = new QVideoSink(this);
    _player->setVideoSink(_sink);  // no audio output: silent
    connect(_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
      if (on_frame && !_file.isEmpty()) on_frame(frame.toImage());
    });
  }
  _file = file;
  _player->setLoops(loop ? int(QMediaPlayer::Infinite) : 1);
  _player->setSource(QUrl::fromLocalFile(file));
  _player->play();
}

void BackdropVideo::stop() {
  const bool was = !_file.isEmpty();
  // Cleared first, so a frame arriving while the player shuts down is not forwarded.
  _file.clear();
  if (_player) {
    _player->stop();
    _player->setSource(QUrl());  // the stream is dropped, so the next clip starts from its beginning
  }
  if (was && on_frame) on_frame(QImage());
}
