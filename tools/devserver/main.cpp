// quorval-devserver: the development game server on 127.0.0.1.
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "dev_server.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  int port = 8000;
  QString db, faults;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--port" && has_value) {
      bool ok = false;
      port = args[++i].toInt(&ok);
      if (!ok || port < 0 || port > 65535) {
        std::fprintf(stderr, "quorval-devserver: --port wants 0 to 65535\n");
        return 2;
      }
    } else if (a == "--db" && has_value) {
      db = args[++i];
    } else if (a == "--faults" && has_value) {
      faults = args[++i];
    } else {
      std::fprintf(stderr,
                   "usage: quorval-devserver [--port N] [--db FILE] [--faults FILE]\n"
                   "  --port N       port on 127.0.0.1 (default 8000; 0 = any free port)\n"
                   "  --db FILE      SQLite database (default: in memory)\n"
                   "  --faults FILE  JSON fault script per route\n");
      return a == "--help" ? 0 : 2;
    }
  }
  DevServer server;
  QString error;
  if (!server.start(static_cast<quint16>(port), db, &error) || (!faults.isEmpty() && !server.load_faults(faults, &error))) {
    std::fprintf(stderr, "quorval-devserver: %s\n", qPrintable(error));
    return 1;
  }
  // The first line is the port, so a script that asked for 0 can read it.
  std::printf("%u\n", static_cast<unsigned>(server.port()));
  std::fflush(stdout);
  QObject::connect(&server, &DevServer::request_seen, [](const QString& line) {
    std::fprintf(stderr, "%s\n", qPrintable(line));
  });
  return app.exec();
}
