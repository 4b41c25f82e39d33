#pragma once
// Replays of server matches kept for a second watch or share (at most 50
// files, the oldest by modification time go first), and share links: the
// upload through the server client, the code and seat read out of pasted
// text or the web page's address, and the link put on the clipboard.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "core/dict.h"

class ServerAPI;
class TextClipboard;
class WebBridge;

// What opening a shared replay asks of the screen that asked for it and of
// the program: whether that screen is still shown, its toasts, a wait of a
// few frames, and the playback itself (return_to: the controller's target).
class SharedReplayHost {
 public:
  virtual ~SharedReplayHost() = default;
  virtual bool host_alive() const = 0;
  // kind "info" or "warning"; key: a text key with its fallback.
  virtual void toast(const std::string& kind, const std::string& key, const std::string& fallback, double seconds) = 0;
  virtual void after_frames(int frames, std::function<void()> then) = 0;
  virtual bool launch_bytes(const QByteArray& bytes, int seat, int return_to) = 0;
};

class ReplayCache {
 public:
  static constexpr const char* DIR = "replays";
  static constexpr int MAX_FILES = 50;
  // folder: the user-data folder's "replays".
  explicit ReplayCache(QString folder) : _dir(std::move(folder)) {}
  void ensure_dir() const;
  QString path_for(const QString& match_id) const;
  QByteArray load_cached(const QString& match_id) const;
  // The file's path, "" when it cannot be written (the folder is then left as it was).
  QString store(const QString& match_id, const QByteArray& bytes) const;

 private:
  void prune() const;
  QString _dir;
};

class ReplayShare {
 public:
  static constexpr const char* CODE_PATTERN = "(?:replay=|^)([a-z0-9]{10})(?:[^a-z0-9]|$)";
  static constexpr const char* SEAT_PATTERN = "seat=(\\d{1,3})";

  static constexpr double DOWNLOADING_SEC = 2.0;
  static constexpr double MISSING_SEC = 4.0;
  static constexpr double OPENING_SEC = 4.0;
  static constexpr int OPENING_FRAMES = 2;

  // server: where replays are shared (none: no link is made); bridge: the web page (web builds);
  // clipboard: where offered links go (none: nowhere).
  ReplayShare(ServerAPI* server, WebBridge* bridge, bool web, TextClipboard* clipboard = nullptr)
      : _server(server), _bridge(bridge), _web(web), _clipboard(clipboard) {}

  // The share link of the uploaded replay, with "&seat=" when the seat is above 0; "" on failure.
  void share(const QByteArray& gzip_bytes, int seat, std::function<void(const QString& link)> done);
  static QString code_from_text(const QString& text);
  static int seat_from_text(const QString& text);
  static QString link_with_seat(const QString& url, int seat);
  // Puts the link on the clipboard for the player to paste.
  void offer_link(const QString& url);
  // Downloads the shared replay of the code and plays it through the host;
  // done answers whether a playback started (false at once for an empty code).
  void open_code(std::shared_ptr<SharedReplayHost> host, const QString& code, int seat, int return_to,
                 std::function<void(bool)> done = nullptr);
  // In web builds: whether the page's address holds a share code.
  bool page_has_link() const;
  // {code, seat} of the page's address, on its first call in a run only (web builds); {} otherwise.
  Dict page_link();

 private:
  QString page_query() const;
  ServerAPI* _server;
  WebBridge* _bridge;
  bool _web;
  TextClipboard* _clipboard;
  bool _page_link_used = false;
};
