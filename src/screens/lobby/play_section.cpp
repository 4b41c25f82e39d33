/*
 * Hosts four forms in one layout and switches between them with show_only(). Signals from the
 * forms drive the switching: a chosen mode goes through open_mode() to the set-up or entry form,
 * entering a room shows the room, and the back signals return to the mode page. open() picks the
 * first form from the state of the lobby and the search, so the section can be hidden and opened
 * again at will. An event filter on the parent keeps it at the parent's full size.
 */
#include "screens/lobby/play_section.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/data/i18n_manager.h"
#include "screens/lobby/lobby_entry_ui.h"
#include "screens/lobby/lobby_invite_friends_popup.h"
#include "screens/lobby/lobby_room_ui.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "screens/lobby/play_menu_ui.h"
#include "screens/lobby/play_modes.h"
#include "services/online/lobby_link.h"

PlaySection::PlaySection(const LobbyLinks& links, const PlayModeCatalog& catalog, LiveViewOpener* live_views,
                         QWidget* parent)
    : QWidget(parent), _links(links) {
  setObjectName("PlaySection");
  // Light text on the dark wash, whatever palette the window has.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(18, 14, 24));
  pal.setColor(QPalette::WindowText, QColor(240, 228, 200));
  pal.setColor(QPalette::Base, QColor(34, 28, 40));
  pal.setColor(QPalette::AlternateBase, QColor(44, 36, 52));
  pal.setColor(QPalette::Text, QColor(240, 228, 200));
  pal.setColor(QPalette::Button, QColor(52, 42, 58));
  pal.setColor(QPalette::ButtonText, QColor(240, 228, 200));
  pal.setColor(QPalette::Highlight, QColor(112, 80, 28));
  pal.setColor(QPalette::HighlightedText, QColor(255, 250, 236));
  pal.setColor(QPalette::PlaceholderText, QColor(150, 140, 120));
  setPalette(pal);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  _menu = new PlayMenuUI(catalog, links.i18n, links.assets, this);
  _setup = new LobbySetupUI(links, this);
  _entry = new LobbyEntryUI(links, this);
  _room = new LobbyRoomUI(links, live_views, this);
  _menu->_ensure_layout();
  _setup->_ensure_layout();
  _close = new QPushButton(QString::fromStdString(links.t("ui.lobby.back")), this);
  _close->setObjectName("CloseSection");
  // All four forms get the same stretch, and a hidden widget takes no room in a layout, so the one
  // that show_only() leaves visible fills the section.
  for (QWidget* w : std::initializer_list<QWidget*>{_menu, _setup, _entry, _room}) v->addWidget(w, 1);
  v->addWidget(_close, 0, Qt::AlignLeft);
  connect(_close, &QPushButton::clicked, this, &PlaySection::close_section);
  if (_links.i18n) {
    // The language signal hands back a connection number instead of following this object's
    // lifetime, so the lambda holds a guarded pointer and the destructor disconnects by that
    // number.
    QPointer<PlaySection> self(this);
    _language_conn = _links.i18n->language_changed.connect([self](const std::string&) {
      if (self) self->_close->setText(QString::fromStdString(self->_links.t("ui.lobby.back")));
    });
  }
  connect(_menu, &PlayMenuUI::mode_selected, this, &PlaySection::open_mode);
  connect(_setup, &LobbySetupUI::back_pressed, this, [this] { show_only(_menu); });
  // An invitation needs a lobby first: the entry form makes one.
  connect(_setup, &LobbySetupUI::friend_lobby_requested, this, [this] {
    // Switching forms during a search would hide the one form that can cancel it.
    if (_setup->is_searching()) return;
    show_only(_entry);
    _entry->open();
  });
  connect(_entry, &LobbyEntryUI::back_pressed, this, [this] { show_only(_menu); });
  connect(_entry, &LobbyEntryUI::entered_room, this, [this] {
    show_only(_room);
    _room->open_from_client();
  });
  connect(_room, &LobbyRoomUI::back_pressed, this, [this] {
    // A back signal that arrives while the section is hidden changes nothing; open() chooses the
    // form again anyway.
    if (isVisible()) show_only(_menu);
  });
  if (parent) {
    parent->installEventFilter(this);
    setGeometry(parent->rect());
  }
  // Choosing the form before hiding leaves the section in a defined state: hidden, with the mode
  // page as its current form, until open() is called.
  show_only(_menu);
  hide();
}

void PlaySection::show_only(QWidget* form) {
  for (QWidget* w : std::initializer_list<QWidget*>{_menu, _setup, _entry, _room}) w->setVisible(w == form);
  // The other forms send their own back signals, so this button belongs to the mode page alone.
  _close->setVisible(form == _menu);
}

PlaySection::~PlaySection() {
  if (_links.i18n && _language_conn) _links.i18n->language_changed.disconnect(_language_conn);
}

void PlaySection::open() {
  // The size is taken again here, so the section fits the parent before it is shown.
  if (parentWidget()) setGeometry(parentWidget()->rect());
  show();
  raise();
  if (_links.online.is_in_lobby()) {
    show_only(_room);
    _room->open_from_client();
    return;
  }
  // A running search keeps its form: it is the one that can cancel it.
  show_only(_setup->is_searching() ? static_cast<QWidget*>(_setup) : _menu);
}

void PlaySection::open_mode(const QString& mode_id) {
  const std::string id = mode_id.toStdString();
  if (id == play_modes::MP_LOBBY) {
    show_only(_entry);
    _entry->open();
    return;
  }
  // The form is switched before open_lobby() runs, so the set-up form is the current one by the
  // time it gets the mode id and the title.
  show_only(_setup);
  _setup->open_lobby(id, _menu->get_mode_title(id));
}

void PlaySection::close_section() {
  // Without this the search would go on behind a hidden section.
  if (_setup->is_searching()) _setup->cancel_search();
  hide();
}

bool PlaySection::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void PlaySection::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient wash(0, 0, 0, height());
  wash.setColorAt(0, QColor(18, 14, 24));
  wash.setColorAt(1, QColor(8, 6, 12));
  p.fillRect(rect(), wash);
}
