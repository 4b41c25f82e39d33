#pragma once
// The development server run as a child process on a free port, for tests
// that talk to it over real sockets; it is killed when the test ends.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class DevServerProcess {
 public:
  ~DevServerProcess() {
    if (_process.state() == QProcess::NotRunning) return;
    _process.kill();
    _process.waitForFinished(5000);
  }
  // The server prints its port on its first line. faults: its fault script.
  bool start(const QJsonObject& faults = {}) {
    QStringList args = {"--port", "0", "--content", QUORVAL_CONTENT};
    if (!faults.isEmpty()) {
      const QString path = _dir.filePath("faults.json");
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(faults).toJson()) < 0) return false;
      f.close();
      args << "--faults" << path;
    }
    _process.setProgram(QUORVAL_DEVSERVER);
    _process.setArguments(args);
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    _process.start();
    if (!_process.waitForStarted(10000)) return false;
    while (!_process.canReadLine())
      if (!_process.waitForReadyRead(10000)) return false;
    port = QString::fromUtf8(_process.readLine()).trimmed().toInt();
    return port > 0;
  }
  QString ws_url() const { return QString("ws://127.0.0.1:%1/ws").arg(port); }
  int port = 0;

 private:
  QTemporaryDir _dir;
  QProcess _process;
};

