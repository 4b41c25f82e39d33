/*
 * Runs an external translation tool as a child process, one at a time, and reports its progress
 * and its end. start() launches it with the key in its environment; the merged output collects in
 * _output while complete lines are searched for progress. Normal exit, crash, failed start and the
 * timeout checked on frame ticks all lead to finish(), which emits finished once per run with the
 * exit code or -1.
 */
#include "screens/admin/translation_run.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include "screens/admin/translation_settings.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"

TranslationRun::TranslationRun(const Clock& clock, FrameClock& frames, QObject* parent)
    : QObject(parent), _clock(clock), _frames(frames) {
  connect(&_frames, &FrameClock::ticked, this, [this](double) { on_tick(); });
}

TranslationRun::~TranslationRun() {
  if (_process) {
    _process->disconnect(this);
    _process->kill();
    _process->waitForFinished(1000);
  }
}

void TranslationRun::start(const Setup& setup) {
  if (_process) {
    Q_EMIT finished(-1, "A translation run is already going.");
    return;
  }
  _output.clear();
  _pending_line.clear();
  _started_at = _clock.now_seconds();
  _timeout = setup.timeout_seconds;
  _process = new QProcess(this);
  _process->setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Removed first so that, when the setup has no key, the tool does not inherit one from this
  // program's own environment.
  env.remove(TranslationSettings::KEY_VARIABLE);
  if (!setup.key.isEmpty()) env.insert(TranslationSettings::KEY_VARIABLE, setup.key);
  _process->setProcessEnvironment(env);
  connect(_process, &QProcess::readyReadStandardOutput, this, &TranslationRun::read_output);
  connect(_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    read_output();
    finish(status == QProcess::NormalExit ? code : -1);
  });
  connect(_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;  // the others end in finished
    _output += QString("The tool could not be started (%1).\n").arg(_process->errorString());
    finish(-1);
  });
  if (setup.program.isEmpty()) {
    _output = "No translation tool was found.\n";
    finish(-1);
    return;
  }
  _process->start(setup.program, setup.arguments, QIODevice::ReadOnly);
}

void TranslationRun::read_output() {
  if (!_process) return;
  const QString text = QString::fromUtf8(_process->readAllStandardOutput());
  _output += text;
  _pending_line += text;
  static const QRegularExpression progress_line("^progress (\\d+)/(\\d+)\\s*$");
  qsizetype cut;
  // Output arrives in arbitrary pieces: "progress 3/" waits in _pending_line until the rest of its
  // line comes.
  while ((cut = _pending_line.indexOf('\n')) >= 0) {
    const QString line = _pending_line.left(cut);
    _pending_line.remove(0, cut + 1);
    const QRegularExpressionMatch m = progress_line.match(line);
    if (m.hasMatch()) Q_EMIT progress(m.captured(1).toInt(), m.captured(2).toInt());
  }
}

void TranslationRun::on_tick() {
  if (!_process || _clock.now_seconds() - _started_at < _timeout) return;
  _output += QString("Stopped after %1 s without an answer.\n").arg(_timeout);
  finish(-1);
}

void TranslationRun::finish(int exit_code) {
  if (!_process) return;
  QProcess* process = _process;
  // Cleared before finished is emitted, so a listener may call start() again at once and a second
  // finish() returns early. Disconnecting next keeps the kill below from re-entering through the
  // process's signals.
  _process = nullptr;
  process->disconnect(this);
  if (process->state() != QProcess::NotRunning) {
    process->kill();
    process->waitForFinished(1000);
  }
  // Deletion is deferred because this may be running inside one of the process's own signals.
  process->deleteLater();
  Q_EMIT finished(exit_code, _output);
}
