// The replay actions of the match card (watch, share and send) and the
// history tab's openers of a replay file or a pasted link.
#include "screens/profile/profile_replays.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "model/data/i18n_manager.h"
#include "model/replay/replay_format.h"
#include "screens/profile/profile_ui.h"
#include "screens/shell/notification_manager.h"
#include "screens/theme/wrap_flow_layout.h"
#include "services/app/replay_share.h"
#include "services/app/server_api.h"
#include "services/replay/local_history.h"

namespace {

// A read-only link that is all selected whenever it takes focus.
class SelectAllLine : public QLineEdit {
 public:
  SelectAllLine(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

 protected:
  // The base class and the mouse press that gave the focus may still move the cursor and drop a
  // selection made here. The zero timer selects once that event is done, and with this as its
  // context it does not fire on a deleted field.
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    QTimer::singleShot(0, this, [this] { selectAll(); });
  }
};

}  // namespace

// Two waits are kept between calls: _pending_replay_match_id for a replay to be played and
// _share_pending for one to be shared. Both may wait for the same match, and on_replay_downloaded
// and on_replay_failed settle them.
ProfileReplays::ProfileReplays(ProfileUI& profile) : QObject(&profile), _p(profile) {}

// Builds the buttons for one card and wires them by where the game is kept: data with a "local_id"
// is read from the device's history, other data is a server match that may need a download first.
QWidget* ProfileReplays::card_actions(const Dict& data, QWidget* parent) {
  auto* block = new QWidget(parent);
  block->setObjectName("ReplayActions");
  auto* v = new QVBoxLayout(block);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  QWidget* row = WrapFlowLayout::row(block, 10);
  auto* watch = new QPushButton(_p.t("ui.profile.watch_replay"), row);
  watch->setObjectName("WatchReplay");
  watch->setProperty("primary", true);
  auto* share = new QPushButton(_p.t("ui.profile.share_replay"), row);
  share->setObjectName("ShareReplay");
  share->setToolTip(_p.t("ui.profile.share_replay_hint"));
  row->layout()->addWidget(watch);
  row->layout()->addWidget(share);
  v->addWidget(row);
  auto* link_row = new QWidget(block);
  link_row->setObjectName("ShareLinkRow");
  // Passing the widget to the layout's constructor installs the layout on it, so no variable is
  // needed. The row stays empty and hidden until share_bytes puts a link in it.
  new QHBoxLayout(link_row);
  link_row->layout()->setContentsMargins(0, 0, 0, 0);
  link_row->hide();
  v->addWidget(link_row);
  QPointer<QWidget> link_guard(link_row);

  if (dict::has(data, "local_id")) {
    const std::string id = dict_str(data, "local_id");
    const int seat = dict_int(data, "local_seat", 0);
    auto* send = new QPushButton(_p.t("ui.profile.send_replay"), row);
    send->setObjectName("SendReplay");
    send->setToolTip(_p.t("ui.profile.send_replay_hint"));
    send->setProperty("ghost", true);
    row->layout()->addWidget(send);
    connect(watch, &QPushButton::clicked, this, [this, id, seat] { watch_device_game(id, seat); });
    // The bytes are read on the click, not while the card is built, so opening a card costs no
    // read of the replay. Without a local history the array is empty and share_bytes reports the
    // game as missing.
    connect(share, &QPushButton::clicked, this, [this, id, seat, share, link_row] {
      const QByteArray bytes =
          _p._links.local_history ? QByteArray::fromStdString(_p._links.local_history->load_bytes(id)) : QByteArray();
      share_bytes(bytes, seat, share, link_row);
    });
    connect(send, &QPushButton::clicked, this, [this, id, send] { send_device_game(id, send); });
    return block;
  }
  // The id is taken from "id", or from "match_id" when that key is absent.
  const QString match_id = QString::fromStdString(dict_str(data, "id", dict_str(data, "match_id")));
  // With no replay on the server the buttons stay in place but are disabled, and their tooltip
  // says why. They get no click handler.
  if (!dict_bool(data, "has_replay", false)) {
    for (QPushButton* b : {watch, share}) {
      b->setEnabled(false);
      b->setToolTip(_p.t("ui.profile.watch_replay_unavailable"));
    }
    return block;
  }
  connect(watch, &QPushButton::clicked, this, [this, match_id] { start_watch_replay(match_id); });
  connect(share, &QPushButton::clicked, this, [this, match_id, share, link_row] {
    const QByteArray cached = _p._links.cache ? _p._links.cache->load_cached(match_id) : QByteArray();
    if (!cached.isEmpty()) {
      share_bytes(cached, 0, share, link_row);
      return;
    }
    // Set before end_superseded_downloads runs, so that call finds the new id here and keeps it,
    // ending only a watch that waits for another match. It also has to be in place before the
    // request, since the answer is matched against it.
    _share_pending = {match_id, share, link_row};
    share->setEnabled(false);
    _p.set_status(_p.t("ui.replay.downloading"));
    end_superseded_downloads(match_id);
    _p._links.server.archive().get_replay(match_id);
  });
  return block;
}

// Finds which seat the named player had. An empty name, unreadable bytes, no match or a record
// without a seat all give the fallback. Case is ignored, so "ann" finds "Ann", and the comparison
// is done on QString so that this holds beyond ASCII letters. Bots are passed over even when the
// name fits.
int ProfileReplays::seat_in_replay(const QByteArray& bytes, const std::string& username, int fallback) {
  if (username.empty()) return fallback;
  const ReplayReadResult r = ReplayFormat::read(bytes.toStdString(), false);
  if (!r.ok) return fallback;
  const QString wanted = QString::fromStdString(username);
  for (const Dict& p : dict_arr(r.document, "players"))
    if (!dict_bool(p, "is_bot", false) &&
        QString::fromStdString(dict_str(p, "name")).compare(wanted, Qt::CaseInsensitive) == 0)
      return dict_int(p, "seat", fallback);
  return fallback;
}

// The common end of the watch paths, whether the bytes were cached, downloaded or read from the
// device. The seat handed in is only a fallback for when the profile's player is not found in the
// replay.
void ProfileReplays::launch(const QByteArray& bytes, int seat) {
  // A hosted match's replay holds every player's seat: it opens on the profile's player.
  if (_p._links.replays)
    _p._links.replays->launch_bytes(bytes, seat_in_replay(bytes, dict_str(_p._profile, "username"), seat), _p._viewing_name);
}

void ProfileReplays::end_superseded_downloads(const QString& newest) {
  // The server client answers only the newest download: an older one never
  // comes back, so what waited for it ends here instead of waiting for ever.
  if (!_pending_replay_match_id.isEmpty() && _pending_replay_match_id != newest) _pending_replay_match_id.clear();
  // A share waiting for the newest match itself is kept, because one download can serve both a
  // share and a watch. Otherwise its button gets back its label and can be clicked again.
  if (!_share_pending.match_id.isEmpty() && _share_pending.match_id != newest) {
    if (_share_pending.button) {
      _share_pending.button->setEnabled(true);
      _share_pending.button->setText(_p.t("ui.profile.share_replay"));
    }
    _share_pending = {};
  }
}

// The live match is checked before the cache, so even a replay already on the device does not
// start during a match.
void ProfileReplays::start_watch_replay(const QString& match_id) {
  if (match_id.isEmpty()) return;
  if (_p._links.replays && _p._links.replays->live_match()) {
    if (_p._links.notices) _p._links.notices->show_warning(_p.t("ui.replay.error.in_match"), 3.0);
    return;
  }
  const QByteArray cached = _p._links.cache ? _p._links.cache->load_cached(match_id) : QByteArray();
  if (!cached.isEmpty()) {
    launch(cached, 0);
    return;
  }
  end_superseded_downloads(match_id);
  // Recorded before the request goes out, because on_replay_downloaded plays only the match named
  // here.
  _pending_replay_match_id = match_id;
  _p.set_status(_p.t("ui.replay.downloading"));
  _p._links.server.archive().get_replay(match_id);
}

// Stores the replay first, so later clicks on the same match need no download, then serves whoever
// waits. If a share and a watch both wait for this id, the link is requested and the playback
// starts from the same bytes.
void ProfileReplays::on_replay_downloaded(const QString& match_id, const QByteArray& bytes) {
  _p.set_status({});
  if (_p._links.cache) _p._links.cache->store(match_id, bytes);
  if (!_share_pending.match_id.isEmpty() && _share_pending.match_id == match_id) {
    // The wait is copied out and cleared before share_bytes runs, so nothing called from there
    // finds it still open.
    SharePending pending = _share_pending;
    _share_pending = {};
    if (pending.button) share_bytes(bytes, 0, pending.button, pending.row);
    if (_pending_replay_match_id != match_id) return;
  }
  if (_pending_replay_match_id != match_id) return;  // a download nobody here waits for
  _pending_replay_match_id.clear();
  launch(bytes, 0);
}

// A failed share shows on its button, which is enabled again for another try. The status line and
// the warning follow unless a watch is waiting for a different match; in that case its wait is
// left alone.
void ProfileReplays::on_replay_failed(const QString& match_id, const QString& code) {
  if (!_share_pending.match_id.isEmpty() && _share_pending.match_id == match_id) {
    if (_share_pending.button) {
      _share_pending.button->setEnabled(true);
      _share_pending.button->setText(_p.t("ui.profile.share_replay_failed"));
    }
    _share_pending = {};
  }
  if (!_pending_replay_match_id.isEmpty() && _pending_replay_match_id != match_id) return;
  _pending_replay_match_id.clear();
  const std::string key = "ui.replay.error." + code.toStdString();
  // The error code becomes part of a text key; a code without a text of its own gets the general
  // download message.
  const QString text = _p._links.i18n.has_key(key) ? _p.t(key) : _p.t("ui.replay.error.download");
  _p.set_status(text);
  if (_p._links.notices) _p._links.notices->show_warning(text, 4.0);
}

// Uploads the bytes and, once a link comes back, copies it and shows it in link_row. Empty bytes
// are reported as a missing game, and without a share service nothing happens, not even to the
// button.
void ProfileReplays::share_bytes(const QByteArray& bytes, int seat, QPushButton* button, QWidget* link_row) {
  if (bytes.isEmpty()) {
    _p.set_status(_p.t("ui.history.missing"));
    return;
  }
  if (!_p._links.share) return;
  // The answer arrives later, when open_card may have replaced the card or the screen may be gone.
  // The QPointers turn null in that case and the callback stops.
  QPointer<QPushButton> guard(button);
  QPointer<QWidget> row(link_row);
  QPointer<ProfileReplays> self(this);
  button->setEnabled(false);
  button->setText(_p.t("ui.profile.share_replay_sending"));
  _p._links.share->share(bytes, seat, [self, guard, row](const QString& link) {
    if (!self || !guard) return;
    guard->setEnabled(true);
    // An empty link means the upload failed. The button is already enabled, so the player can try
    // again.
    if (link.isEmpty()) {
      guard->setText(self->_p.t("ui.profile.share_replay_failed"));
      return;
    }
    guard->setText(self->_p.t("ui.profile.share_replay"));
    if (self->_p._links.clipboard) self->_p._links.clipboard->put(link);
    if (self->_p._links.notices) self->_p._links.notices->show_info(self->_p.t("ui.profile.share_replay_copied"), 4.0);
    if (!row) return;
    QLayout* h = row->layout();
    // Clears the link of an earlier share, so sharing twice leaves one field and one copy button
    // in the row.
    while (QLayoutItem* item = h->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    auto* field = new SelectAllLine(link, row);
    field->setObjectName("ShareLink");
    field->setReadOnly(true);
    field->setMinimumWidth(260);
    auto* copy = new QPushButton(self->_p.t("ui.profile.share_replay_copy"), row);
    copy->setObjectName("CopyShareLink");
    copy->setProperty("ghost", true);
    QPointer<ProfileReplays> owner = self;
    // The link is captured by value, so the button can copy it again after this callback has
    // returned.
    QObject::connect(copy, &QPushButton::clicked, copy, [owner, link] {
      if (!owner) return;
      if (owner->_p._links.clipboard) owner->_p._links.clipboard->put(link);
      if (owner->_p._links.notices) owner->_p._links.notices->show_info(owner->_p.t("ui.profile.share_replay_copied"), 3.0);
    });
    h->addWidget(field);
    h->addWidget(copy);
    row->show();
  });
}

// A game kept on the device needs no download, so there is no wait to record: it is either played
// at once or reported as missing.
void ProfileReplays::watch_device_game(const std::string& id, int seat) {
  const QByteArray bytes =
      _p._links.local_history ? QByteArray::fromStdString(_p._links.local_history->load_bytes(id)) : QByteArray();
  if (bytes.isEmpty()) {
    _p.set_status(_p.t("ui.history.missing"));
    return;
  }
  launch(bytes, seat);
}

// Sends the replay to the server and then, if the game has one, its fight log. The button keeps
// its sending label until both steps are over.
void ProfileReplays::send_device_game(const std::string& id, QPushButton* button) {
  const QByteArray bytes =
      _p._links.local_history ? QByteArray::fromStdString(_p._links.local_history->load_bytes(id)) : QByteArray();
  if (bytes.isEmpty()) {
    _p.set_status(_p.t("ui.history.missing"));
    return;
  }
  QPointer<QPushButton> guard(button);
  QPointer<ProfileReplays> self(this);
  button->setEnabled(false);
  button->setText(_p.t("ui.profile.send_replay_sending"));
  auto finish = [self, guard](bool ok) {
    if (!self || !guard) return;
    guard->setText(self->_p.t(ok ? "ui.profile.send_replay_done" : "ui.profile.send_replay_failed"));
    // After a success the button stays disabled, so the same game is not sent again from this
    // card; after a failure it can be clicked once more.
    guard->setEnabled(!ok);
  };
  _p._links.server.archive().send_replay(bytes, QStringLiteral("replay"), [self, id, finish](bool ok) {
    if (!self) return;
    if (!ok) return finish(false);
    // The log is looked up only after the replay has gone through. If there is none, the sending
    // is finished here.
    const std::string log = ProfileHistory::royale_log_for(self->_p.device_entries(), id, self->_p._links.royale_log_dir);
    if (log.empty()) return finish(true);
    // The fight log is extra: its upload's outcome changes nothing shown.
    self->_p._links.server.archive().send_replay(QByteArray::fromStdString(log), QStringLiteral("royale_log"),
                                    [finish](bool) { finish(true); });
  });
}

// The chooser answers through a callback, so the profile may be gone by then. An empty path means
// the player gave up, and nothing is opened.
void ProfileReplays::open_replay_file() {
  if (!_p._links.files) return;
  QPointer<ProfileReplays> self(this);
  _p._links.files->choose(&_p, _p.t("ui.replay.open_file"), QStringLiteral("*.qreplay ; Quorval Replay"),
                       [self](const QString& path) {
                         if (!self || path.isEmpty() || !self->_p._links.replays) return;
                         self->_p._links.replays->launch_file(path, self->_p._viewing_name);
                       });
}

// Reads the code and the seat separately from the same clipboard text. Without a clipboard the
// text is empty, which leads to the same hint as text that holds no code.
void ProfileReplays::open_replay_link() {
  const QString text = _p._links.clipboard ? _p._links.clipboard->text() : QString();
  const QString code = ReplayShare::code_from_text(text);
  if (code.isEmpty()) {
    _p.set_status(_p.t("ui.replay.open_link_hint"));
    return;
  }
  _p.set_status({});
  if (_p._links.replays) _p._links.replays->open_code(code, ReplayShare::seat_from_text(text));
}
