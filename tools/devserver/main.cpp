// quorval-devserver: the development game server on 127.0.0.1.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

#include "core/content_canonical.h"
#include "core/paths.h"
#include "dev_request_log.h"
#include "dev_server.h"
#include "model/bots/match_content.h"
#include "model/match/rules/game_rules.h"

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

// A whole number of seconds or a seed from the command line; false for anything else.
bool whole_arg(const QString& text, qulonglong max, qulonglong* out) {
  bool ok = false;
  const qulonglong v = text.toULongLong(&ok);
  if (!ok || v > max) return false;
  *out = v;
  return true;
}

// The strategy statistics this server answers: the ones the content ships,
// measured from bot matches (tools/balance --strategy-tiers); none without them.
QJsonObject packaged_strategy_stats() {
  QFile file(QString::fromStdString(Paths::content_path("data/strategy_tiers.json")));
  if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  return doc.isObject() ? doc.object() : QJsonObject{};
}

// Raises the soft limit on open files to the hard one and gives the
// connections the server may hold within it (some descriptors stay for the
// database, the content and the listening socket).
int connections_within_file_limit(int wanted) {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return wanted;
  if (lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    getrlimit(RLIMIT_NOFILE, &lim);
  }
  constexpr rlim_t KEPT = 256;
  if (lim.rlim_cur == RLIM_INFINITY || lim.rlim_cur >= static_cast<rlim_t>(wanted) + KEPT) return wanted;
  return static_cast<int>(lim.rlim_cur > 2 * KEPT ? lim.rlim_cur - KEPT : lim.rlim_cur / 2);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt's GLib event loop keeps its sockets in lists: every socket opened or
  // closed walks them all, which stalls the server at thousands of
  // connections. The plain Unix one keeps them in hash tables.
  if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  int port = 8000;
  QString db, faults, content, looks, live_art, matches, tournaments, admin_token_file;
  bool any_version = false;
  int workers = dev_server_default_workers();
  DevRoomsOptions rooms;
  DevUpdateSetup updates;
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
      qulonglong v = 0;
      const QString value = args[++i];
      // A number seeds the rooms; a file name is the looks file under its older option name.
      if (whole_arg(value, ~0ull, &v)) rooms.seed = v;
      else looks = value;
    } else if (a == "--matches" && has_value) {
      matches = args[++i];
    } else if (a == "--tournaments" && has_value) {
      tournaments = args[++i];
    } else if (a == "--looks" && has_value) {
      looks = args[++i];
    } else if (a == "--bot-wait" && has_value) {
      qulonglong v = 0;
      if (!whole_arg(args[++i], 3600, &v)) {
        std::fprintf(stderr, "quorval-devserver: --bot-wait wants 0 to 3600 seconds\n");
        return 2;
      }
      rooms.bot_wait_ms = static_cast<qint64>(v) * 1000;
    } else if (a == "--admin-token-file" && has_value) {
      admin_token_file = args[++i];
    } else if (a == "--workers" && has_value) {
      qulonglong v = 0;
      if (!whole_arg(args[++i], 64, &v)) {
        std::fprintf(stderr, "quorval-devserver: --workers wants 0 to 64\n");
        return 2;
      }
      workers = static_cast<int>(v);
    } else if (a == "--content" && has_value) {
      content = args[++i];
    } else if (a == "--live-art" && has_value) {
      live_art = args[++i];
    } else if (a == "--update-pack" && has_value) {
      updates.pack_dir = args[++i];
    } else if (a == "--update-key" && has_value) {
      updates.key_pem = args[++i];
    } else if (a == "--update-build" && has_value) {
      updates.build_id = args[++i];
    } else if (a == "--update-patch" && has_value) {
      updates.patch_id = args[++i];
    } else if (a == "--any-version") {
      any_version = true;
    } else {
      std::fprintf(stderr,
                   "usage: quorval-devserver [--port N] [--db FILE] [--faults FILE] [--content DIR] [--live-art DIR] [--any-version]\n"
                   "                         [--seed N] [--bot-wait SEC] [--looks FILE] [--matches FILE] [--workers N]\n"
                   "                         [--tournaments FILE] [--admin-token-file FILE]\n"
                   "                         [--update-pack DIR --update-build ID [--update-key PEM] [--update-patch ID]]\n"
                   "  --port N        port on 127.0.0.1 (default 8000; 0 = any free port)\n"
                   "  --db FILE       SQLite database (default: in memory)\n"
                   "  --faults FILE   JSON fault script per route, socket faults and socket script\n"
                   "  --content DIR   content root whose version clients must bring (default: the packaged one)\n"
                   "  --live-art DIR  serve the living-art atlases of DIR under any path ending in /cards_live/\n"
                   "  --any-version   let clients of any content version in\n"
                   "  --seed N        seed of the match rooms: room n plays a seed derived from N (default: random)\n"
                   "  --bot-wait SEC  a lone searcher meets a server bot after SEC seconds (default 20)\n"
                   "  --admin-token-file FILE  the admin routes' secret (POST /tournaments), first line of FILE;\n"
                   "                  else QUORVAL_DEVSERVER_ADMIN_TOKEN; neither: those routes are closed\n"
                   "  --workers N     threads hosting the searched-for rooms and their sockets (default: the\n"
                   "                  machine's cores, at most 8; 0: all on the server's own thread)\n"
                   "  --looks FILE    JSON of the looks accounts may wear, by username (\"*\": any other)\n"
                   "  --matches FILE  JSON {\"matches\": [...]} of finished matches the profiles and histories show\n"
                   "  --tournaments FILE  JSON {\"tournaments\": [...]}: id, number, name, starts_in_sec or starts_at,\n"
                   "                  checkin_minutes, max_players, best_of, spectator_delay_sec, ready_sec\n"
                   "  --update-pack DIR   serve the files of DIR as a signed patch pack for build ID\n"
                   "                      (/update/manifest.json); --update-key: its Ed25519 key (default: the\n"
                   "                      development key beside this program's source, keys/dev_update_key.pem)\n");
      return a == "--help" ? 0 : 2;
    }
  }
  Paths::set_program_dir(QCoreApplication::applicationDirPath().toStdString());
  if (!updates.pack_dir.isEmpty() && updates.key_pem.isEmpty()) updates.key_pem = QStringLiteral(QUORVAL_DEV_UPDATE_KEY);
  // The rooms play the content the server serves (loaded before the server,
  // which reads it to its end); without it only accounts and lobbies run.
  if (!content.isEmpty()) Paths::set_content(content.toStdString());
  MatchContent match_content;
  GameRules rules;
  std::string content_error;
  const bool rooms_play = match_content.load(Paths::content(), content_error);
  if (rooms_play) rules = GameRules::load_file(Paths::content_path(GameRules::RULES_PATH));
  else std::fprintf(stderr, "quorval-devserver: no match rooms: %s\n", content_error.c_str());
  DevServerOptions options;
  options.workers = workers;
  // The admin secret comes from a file or the environment, never the command line others can read.
  options.admin_token = qEnvironmentVariable("QUORVAL_DEVSERVER_ADMIN_TOKEN").trimmed();
  if (!admin_token_file.isEmpty()) {
    QFile f(admin_token_file);
    if (!f.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "quorval-devserver: cannot read the admin token file\n");
      return 2;
    }
    options.admin_token = QString::fromUtf8(f.readLine(1024)).trimmed();
  }
  const int within = connections_within_file_limit(options.connections);
  if (within < options.connections) {
    std::fprintf(stderr, "quorval-devserver: the open-file limit allows %d connections (not %d)\n", within,
                 options.connections);
    options.connections = within;
    options.connections_per_address = qMin(options.connections_per_address, within);
  }
  DevServer server(options);
  server.set_live_art_dir(live_art);
  server.set_room_options(rooms);
  server.set_strategy_stats(packaged_strategy_stats());
  if (rooms_play) server.set_match_content(&match_content.catalogs(), &rules);
  QString error;
  // Reward-path picks offer the shop's living art; without the file none are offered.
  if (!server.player_data().load_shop_items(QString::fromStdString(Paths::content_path("data/shop.json")), &error))
    std::fprintf(stderr, "quorval-devserver: no reward-path items: %s\n", qPrintable(error));
  if ((!any_version && !load_content_version(server, content, &error)) ||
      !server.start(static_cast<quint16>(port), db, &error) || (!faults.isEmpty() && !server.load_faults(faults, &error)) ||
      (!looks.isEmpty() && !server.load_look_seed(looks, &error)) ||
      (!matches.isEmpty() && !server.profiles().load_matches(matches, &error)) ||
      (!tournaments.isEmpty() && !server.tournaments().load(tournaments, &error)) ||
      (!updates.pack_dir.isEmpty() && !server.set_updates(updates, &error))) {
    std::fprintf(stderr, "quorval-devserver: %s\n", qPrintable(error));
    return 1;
  }
  // The first line is the port, so a script that asked for 0 can read it.
  std::printf("%u\n", static_cast<unsigned>(server.port()));
  std::fflush(stdout);
  // Every request line while they come slowly, then a summary a minute.
  DevRequestLog log(600, 60'000);
  QElapsedTimer log_clock;
  log_clock.start();
  const auto print = [](const QStringList& lines) {
    for (const QString& line : lines) std::fprintf(stderr, "%s\n", qPrintable(line));
  };
  QObject::connect(&server, &DevServer::request_seen,
                   [&](const QString& line) { print(log.take(line, log_clock.elapsed())); });
  QTimer log_flush;
  QObject::connect(&log_flush, &QTimer::timeout, [&] { print(log.flush(log_clock.elapsed())); });
  log_flush.start(5'000);
  return app.exec();
}
