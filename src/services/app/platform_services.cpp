/*
 * Picks one distribution platform backend at start-up and passes the game's requests on to it. The
 * PlatformServices constructor gets an id from choose_id(), and create() then builds, configures
 * and initialises the matching backend; a null result leads to the plain "none" backend. Tickets
 * come back through a callback, which may run before the request returns or, for a web page, on a
 * later frame tick. The web backend inherits the achievements file of PlatformNone, while the fake
 * one keeps its achievements and saves in memory.
 */
#include "services/app/platform_services.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/config_file.h"
#include "core/log.h"
#include "services/app/features.h"
#include "services/app/frame_clock.h"

namespace {

constexpr int NAME_LIMIT = 24;
const char* const STORE_TAGS[] = {"steam", "rustore", "galaxy_store", "app_store", "google_play",
                                  "one_store", "appgallery", "getapps", "oppo", "vivo",
                                  "honor", "tencent", "taptap", "yandex", "vk"};

// The text after the first "=" up to any second one, trimmed.
QString option_value(const QString& arg) { return arg.section(u'=', 1, 1).trimmed(); }

// Counts code points, not the UTF-16 units of QString, so a cut cannot split a surrogate pair:
// with a limit of 24, 30 characters outside the basic plane become 24, which is 48 units.
QString cut_chars(const QString& s, int limit) {
  const QList<uint> ucs = s.toUcs4();
  if (ucs.size() <= limit) return s;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), limit);
}

}  // namespace

// A blank or already unlocked id gives false. PlatformServices announces an achievement on true,
// so a repeat stays silent.
bool PlatformNone::unlock_achievement(const QString& id) {
  const std::string key = id.trimmed().toStdString();
  if (key.empty() || is_achievement_unlocked(id)) return false;
  return ConfigFile::update_key(_path.toStdString(), "achievements", key, Dict(true));
}

bool PlatformNone::is_achievement_unlocked(const QString& id) const {
  const std::string key = id.trimmed().toStdString();
  if (key.empty()) return false;
  ConfigFile cfg;
  const auto status = cfg.load(_path.toStdString());
  // A file that does not load counts as nothing unlocked.
  if (status != ConfigFile::LoadStatus::Ok) return false;
  return cfg.get_bool("achievements", key, false);
}

void PlatformFake::configure(const std::vector<std::string>& args) {
  _args = args;
  take_identity();
}

bool PlatformFake::initialize() {
  take_identity();
  return true;
}

// Starts again from the defaults, so running it from both configure() and initialize() gives the
// same identity. Blank values are passed over, and the last non-blank one wins when an option is
// repeated.
void PlatformFake::take_identity() {
  _id = _name = "fake_player";
  for (const std::string& a : _args) {
    const QString arg = QString::fromStdString(a);
    if (arg.startsWith("--platform-fake-id=") && !option_value(arg).isEmpty()) _id = option_value(arg);
    if (arg.startsWith("--platform-fake-name=") && !option_value(arg).isEmpty()) _name = option_value(arg);
  }
}

void PlatformFake::request_auth_ticket(TicketFn done) {
  if (!has_identity()) return done({false, "fake", {}, "no_identity", {}});
  done({true, "fake", QString("fake:%1:%2").arg(_id, _name), {}, {}});
}

bool PlatformFake::unlock_achievement(const QString& id) {
  const QString key = id.trimmed();
  // insert().second is false for an id already in the set, which gives the same first-time-only
  // answer as PlatformNone.
  return !key.isEmpty() && _achievements.insert(key).second;
}

bool PlatformFake::is_achievement_unlocked(const QString& id) const {
  return _achievements.count(id.trimmed()) > 0;
}

bool PlatformFake::cloud_write(const QString& name, const QByteArray& bytes) {
  if (name.trimmed().isEmpty()) return false;
  // The name is trimmed only for the blank test; the save is stored under the name as given, and
  // cloud_read() looks it up the same way.
  _cloud[name] = bytes;
  return true;
}

QByteArray PlatformFake::cloud_read(const QString& name) const {
  auto it = _cloud.find(name);
  return it == _cloud.end() ? QByteArray() : it->second;
}

PlatformWeb::PlatformWeb(QString id, QString achievements_path, WebBridge* bridge, FrameClock& frames)
    : PlatformNone(std::move(achievements_path)), _id(std::move(id)), _bridge(bridge), _frames(frames) {
  _function = _id == "vk" ? "quorvalVkAuth" : "quorvalYaAuth";
  _object = _id == "vk" ? "quorvalVk" : "quorvalYa";
}

PlatformWeb::~PlatformWeb() { *_alive = false; }

bool PlatformWeb::initialize() { return _bridge && _bridge->has_function(_function); }

// Turns the page's state object into a ticket. "ok" counts only with a signature: {"state":"ok"}
// alone falls through to the last line and gives the error "error". The name is remembered on
// success only, so a later failure leaves player_name() as it was.
AuthTicket PlatformWeb::ticket_of(const QString& json) {
  const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
  const QString state = o.value("state").toString("pending");
  const QString signature = o.value("signature").toString();
  if (state == "ok" && !signature.isEmpty()) {
    const QString name = cut_chars(o.value("name").toString().trimmed(), NAME_LIMIT);
    _last_name = name;
    return {true, _id, signature, {}, name};
  }
  if (state == "guest") return {false, _id, {}, "not_signed_in", {}};
  // page_sign_in() stops waiting on a pending state only at its limit, hence "timeout".
  if (state == "pending") return {false, _id, {}, "timeout", {}};
  return {false, _id, {}, o.value("error").toString("error"), {}};
}

void PlatformWeb::page_sign_in(bool interactive, TicketFn done) {
  _bridge->call(_function, interactive);
  // A missing or unreadable object parses to an empty one and so reads as pending, which keeps the
  // wait going until the page has set its state.
  auto state = [this] {
    const QJsonObject o = QJsonDocument::fromJson(_bridge->read_json(_object).toUtf8()).object();
    return o.value("state").toString("pending");
  };
  // The page may have its answer at once; done then runs before this method returns.
  if (state() != "pending") return done(ticket_of(_bridge->read_json(_object)));
  // One wait is POLL_SEC of frame time; the limit counts waits, not the clock.
  struct Poll {
    int waits = 0;
    double into = 0.0;
    QMetaObject::Connection conn;
  };
  auto poll = std::make_shared<Poll>();
  const int limit = interactive ? INTERACTIVE_WAITS : QUIET_WAITS;
  std::weak_ptr<bool> alive = _alive;
  // The backend is no QObject, so Qt cannot drop this connection when the backend is destroyed.
  // The weak pointer stands in for that: it expires with _alive, and must be tested before
  // anything reached through this.
  poll->conn = QObject::connect(&_frames, &FrameClock::ticked, &_frames,
                                [this, poll, limit, done, state, alive](double delta) {
    if (alive.expired()) {
      QObject::disconnect(poll->conn);
      return;
    }
    poll->into += delta;
    // A long frame counts as several waits: 0.35 s gives three and leaves 0.05 s. The small
    // tolerance absorbs rounding: 0.3 less 0.1 twice leaves just under 0.1, which still counts as
    // the third wait.
    while (poll->into + 1e-9 >= POLL_SEC) {
      poll->into -= POLL_SEC;
      ++poll->waits;
      if (state() != "pending" || poll->waits >= limit) {
        // Disconnected before done runs, so a tick raised inside the callback cannot answer a
        // second time; the return stops the remaining waits of this frame from doing so.
        QObject::disconnect(poll->conn);
        done(ticket_of(_bridge->read_json(_object)));
        return;
      }
    }
  });
}

// The first non-blank --platform= wins over the store tags, but is read only where debug backends
// are allowed. Otherwise the first tag in STORE_TAGS order decides.
QString PlatformServices::choose_id(const Features& features, const std::vector<std::string>& args) {
  if (features.allow_debug_backends()) {
    for (const std::string& a : args) {
      const QString arg = QString::fromStdString(a);
      if (arg.startsWith("--platform=") && !option_value(arg).isEmpty()) return option_value(arg).toLower();
    }
  }
  for (const char* tag : STORE_TAGS)
    if (features.has(tag)) return tag;
  return "none";
}

PlatformServices::PlatformServices(const Features& features, const std::vector<std::string>& args,
                                   QString achievements_path, WebBridge* bridge, FrameClock& frames, QObject* parent)
    : QObject(parent) {
  const QString id = choose_id(features, args);
  _backend = create(id, features, args, achievements_path, bridge, frames);
  // This second attempt succeeds, because PlatformNone keeps the base initialize(), which returns
  // true.
  if (!_backend && id != "none") _backend = create("none", features, args, achievements_path, bridge, frames);
}

PlatformServices::~PlatformServices() = default;

std::unique_ptr<PlatformBackend> PlatformServices::create(const QString& id, const Features& features,
                                                          const std::vector<std::string>& args,
                                                          const QString& achievements_path, WebBridge* bridge,
                                                          FrameClock& frames) {
  std::unique_ptr<PlatformBackend> b;
  if (id == "none") {
    b = std::make_unique<PlatformNone>(achievements_path);
  } else if (id == "fake") {
    if (!features.allow_debug_backends()) {
      Log::warning(QString("PlatformServices: '%1' is a debug-only backend, using none").arg(id).toStdString());
      return nullptr;
    }
    b = std::make_unique<PlatformFake>();
  } else if (id == "yandex" || id == "vk") {
    b = std::make_unique<PlatformWeb>(id, achievements_path, bridge, frames);
  } else {
    Log::warning(QString("PlatformServices: no backend for '%1', falling back to none").arg(id).toStdString());
    return nullptr;
  }
  // configure() must come first: initialize() of the fake backend reads the arguments stored
  // there.
  b->configure(args);
  if (!b->initialize()) {
    Log::warning(QString("PlatformServices: backend '%1' initialize() failed, falling back to none").arg(id).toStdString());
    return nullptr;
  }
  return b;
}

void PlatformServices::request_auth_ticket(PlatformBackend::TicketFn done) {
  if (!_backend) return done({false, "none", {}, "no_backend", {}});
  _backend->request_auth_ticket(std::move(done));
}

void PlatformServices::request_sign_in(PlatformBackend::TicketFn done) {
  if (!_backend) return done({false, "none", {}, "no_backend", {}});
  _backend->request_sign_in(std::move(done));
}

bool PlatformServices::unlock_achievement(const QString& id) {
  if (!_backend || !_backend->unlock_achievement(id)) return false;
  // Sent only for a new unlock, with the id trimmed as the backends store it.
  Q_EMIT achievement_unlocked(id.trimmed());
  return true;
}
