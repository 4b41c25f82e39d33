#pragma once
// The distribution platform behind the player: an identity the game server
// accepts as a ticket, an interactive sign-in, achievements and cloud saves.
// One backend is chosen when the service is made and serves the whole run.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Features;
class FrameClock;

struct AuthTicket {
  bool ok = false;
  QString provider, ticket, error, name;
};

// The hosting web page, reached only through its script functions and state
// objects. The desktop has none; tests script one.
class WebBridge {
 public:
  virtual ~WebBridge() = default;
  virtual bool has_function(const QString& name) const = 0;
  virtual void call(const QString& name, bool interactive) = 0;
  virtual QString read_json(const QString& object_name) const = 0;  // "" when the page has no such object
};

class PlatformBackend {
 public:
  using TicketFn = std::function<void(const AuthTicket&)>;
  virtual ~PlatformBackend() = default;
  virtual QString backend_id() const { return "none"; }
  virtual void configure(const std::vector<std::string>&) {}
  virtual bool initialize() { return true; }
  virtual bool has_identity() const { return false; }
  virtual QString player_id() const { return {}; }
  virtual QString player_name() const { return {}; }
  virtual void request_auth_ticket(TicketFn done) { done({false, backend_id(), {}, "no_identity", {}}); }
  virtual bool sign_in_available() const { return false; }
  virtual void request_sign_in(TicketFn done) { done({false, backend_id(), {}, "unsupported", {}}); }
  virtual bool unlock_achievement(const QString&) { return false; }
  virtual bool is_achievement_unlocked(const QString&) const { return false; }
  virtual bool cloud_available() const { return false; }
  virtual bool cloud_write(const QString&, const QByteArray&) { return false; }
  virtual QByteArray cloud_read(const QString&) const { return {}; }
};

// No identity; achievements in an INI file of the user data.
class PlatformNone : public PlatformBackend {
 public:
  explicit PlatformNone(QString achievements_path) : _path(std::move(achievements_path)) {}
  bool unlock_achievement(const QString& id) override;
  bool is_achievement_unlocked(const QString& id) const override;

 private:
  QString _path;
};

// Debug builds: the identity comes from --platform-fake-id= / --platform-fake-name=.
class PlatformFake : public PlatformBackend {
 public:
  QString backend_id() const override { return "fake"; }
  void configure(const std::vector<std::string>& args) override;
  bool initialize() override;
  bool has_identity() const override { return !_id.isEmpty(); }
  QString player_id() const override { return _id; }
  QString player_name() const override { return _name; }
  void request_auth_ticket(TicketFn done) override;
  bool unlock_achievement(const QString& id) override;
  bool is_achievement_unlocked(const QString& id) const override;
  bool cloud_available() const override { return true; }
  bool cloud_write(const QString& name, const QByteArray& bytes) override;
  QByteArray cloud_read(const QString& name) const override;

 private:
  void take_identity();
  std::vector<std::string> _args;
  QString _id = "fake_player", _name = "fake_player";
  std::set<QString> _achievements;
  std::map<QString, QByteArray> _cloud;
};

// Yandex Games and VK: the page signs the player in; the game polls its state
// object every 0.1 s, counting waits of the frame clock.
class PlatformWeb : public PlatformNone {
 public:
  static constexpr double POLL_SEC = 0.1;
  static constexpr int QUIET_WAITS = 150;         // 15 s
  static constexpr int INTERACTIVE_WAITS = 1800;  // 180 s
  PlatformWeb(QString id, QString achievements_path, WebBridge* bridge, FrameClock& frames);
  ~PlatformWeb() override;
  QString backend_id() const override { return _id; }
  bool initialize() override;
  bool has_identity() const override { return true; }
  QString player_name() const override { return _last_name; }
  void request_auth_ticket(TicketFn done) override { page_sign_in(false, std::move(done)); }
  bool sign_in_available() const override { return _id == "yandex"; }
  void request_sign_in(TicketFn done) override { page_sign_in(_id == "yandex", std::move(done)); }

 private:
  void page_sign_in(bool interactive, TicketFn done);
  AuthTicket ticket_of(const QString& json);
  QString _id, _function, _object;
  WebBridge* _bridge;
  FrameClock& _frames;
  QString _last_name;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class PlatformServices : public QObject {
  Q_OBJECT
 public:
  // args: the program's own arguments; bridge may be null (no web page).
  PlatformServices(const Features& features, const std::vector<std::string>& args, QString achievements_path,
                   WebBridge* bridge, FrameClock& frames, QObject* parent = nullptr);
  ~PlatformServices() override;
  // The backend id the features and arguments ask for, before it is created.
  static QString choose_id(const Features& features, const std::vector<std::string>& args);

  bool has_backend() const { return _backend != nullptr; }
  QString backend_id() const { return _backend ? _backend->backend_id() : "none"; }
  bool has_identity() const { return _backend && _backend->has_identity(); }
  QString player_id() const { return _backend ? _backend->player_id() : QString(); }
  QString player_name() const { return _backend ? _backend->player_name() : QString(); }
  void request_auth_ticket(PlatformBackend::TicketFn done);
  bool sign_in_available() const { return _backend && _backend->sign_in_available(); }
  void request_sign_in(PlatformBackend::TicketFn done);
  bool unlock_achievement(const QString& id);
  bool is_achievement_unlocked(const QString& id) const { return _backend && _backend->is_achievement_unlocked(id); }
  bool cloud_available() const { return _backend && _backend->cloud_available(); }
  bool cloud_write(const QString& name, const QByteArray& b) { return _backend && _backend->cloud_write(name, b); }
  QByteArray cloud_read(const QString& name) const { return _backend ? _backend->cloud_read(name) : QByteArray(); }

 Q_SIGNALS:
  void achievement_unlocked(const QString& id);

 private:
  std::unique_ptr<PlatformBackend> create(const QString& id, const Features& features,
                                          const std::vector<std::string>& args, const QString& achievements_path,
                                          WebBridge* bridge, FrameClock& frames);
  std::unique_ptr<PlatformBackend> _backend;
};
