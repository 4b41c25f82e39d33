#pragma once
// One run of the translation tool as a child process: started without a
// shell, its key only in the child's environment (never on its command line
// or in a log), its output read as it comes so progress lines ("progress
// N/M") can be shown, and stopped when it outlasts its time-out, which the
// frame ticks check against the replaceable clock. The main thread never
// waits for it.
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

class Clock;
class FrameClock;

class TranslationRun : public QObject {
  Q_OBJECT
 public:
  struct Setup {
    QString program;
    QStringList arguments;
    QString key;  // handed over as the tool's environment variable only
    double timeout_seconds = 600.0;
  };

  TranslationRun(const Clock& clock, FrameClock& frames, QObject* parent = nullptr);
  ~TranslationRun() override;

  // False (and finished with -1 at once) when a run is already going.
  void start(const Setup& setup);
  bool running() const { return _process != nullptr; }
  // The whole output so far, both streams in the order they came.
  const QString& output() const { return _output; }

 Q_SIGNALS:
  void progress(int done, int total);
  // exit_code -1: the tool could not be started, crashed or timed out.
  void finished(int exit_code, const QString& output);

 private:
  void read_output();
  void on_tick();
  void finish(int exit_code);

  const Clock& _clock;
  FrameClock& _frames;
  QProcess* _process = nullptr;
  QString _output;
  QString _pending_line;
  double _started_at = 0;
  double _timeout = 0;
};
