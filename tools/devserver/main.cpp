// quorval-devserver: the development game server on 127.0.0.1.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

#include "core/content_canonical.h"
#include "core/paths.h"
#include "dev_server.h"

namespace {

// The content version clients must bring, from the content root the server plays.
bool load_content_version(DevServer& server, const QString& content_dir, QString* error) {
  if (!content_dir.isEmpty()) Paths::set_content(content_dir.toStdString());
  const std::string rules = Paths::content_path("data/rules.json");
  if (!QFileInfo::exists(QString::fromStdString(rules))) {
    *error = QStringLiteral("no content at %1 (give --content DIR, or --any-version to let any client in)")
                 .arg(QString::fromStdString(Paths::content()));
    return false;
  }
  std::vector<std::string> paths;
  for (const std::string& rel : ContentCanonical::data_files()) paths.push_back(Paths::content_path(rel));
  server.require_content_version(QString::fromStdString(ContentCanonical::content_version_of(paths)),
                                 QString::fromStdString(ContentCanonical::balance_label_of(rules)));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  int port = 8000;
  QString db, faults, content, seed, live_art;
  bool any_version = false;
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
    } else if (a == "--seed" && has_value) {
      seed = args[++i];
    } else if (a == "--content" && has_value) {
      content = args[++i];
    } else if (a == "--live-art" && has_value) {
      live_art = args[++i];
    } else if (a == "--any-version") {
      any_version = true;
    } else {
      std::fprintf(stderr,
                   "usage: quorval-devserver [--port N] [--db FILE] [--faults FILE] [--content DIR] [--live-art DIR] [--any-version]\n"
                   "                         [--seed FILE]\n"
                   "  --port N        port on 127.0.0.1 (default 8000; 0 = any free port)\n"
                   "  --db FILE       SQLite database (default: in memory)\n"
                   "  --faults FILE   JSON fault script per route, socket faults and socket script\n"
                   "  --content DIR   content root whose version clients must bring (default: the packaged one)\n"
                   "  --live-art DIR  serve the living-art atlases of DIR under any path ending in /cards_live/\n"
                   "  --any-version   let clients of any content version in\n"
                   "  --seed FILE     JSON of the looks accounts may wear, by username (\"*\": any other)\n");
      return a == "--help" ? 0 : 2;
    }
  }
  Paths::set_program_dir(QCoreApplication::applicationDirPath().toStdString());
  DevServer server;
  server.set_live_art_dir(live_art);
  QString error;
  if ((!any_version && !load_content_version(server, content, &error)) ||
      !server.start(static_cast<quint16>(port), db, &error) || (!faults.isEmpty() && !server.load_faults(faults, &error)) ||
      (!seed.isEmpty() && !server.load_look_seed(seed, &error))) {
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
