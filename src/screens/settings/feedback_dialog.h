#pragma once
// The feedback form: the player writes to the game's makers, with an
// optional contact and, from the results screen, the replay of the match
// just played. An unsent message waits in feedback_draft.cfg. One form at a
// time, over the whole window, working while the game is paused.
#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/dict_fwd.h"

class FeedbackSender;
class GameVersion;
class I18nManager;
class NotificationManager;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVariantAnimation;

// The account the form names in its report: "" without one for the current server.
struct FeedbackAccount {
  virtual ~FeedbackAccount() = default;
  virtual std::string account_name() const = 0;
};

struct FeedbackServices {
  FeedbackSender* sender = nullptr;
  I18nManager* i18n = nullptr;
  GameVersion* version = nullptr;
  NotificationManager* toasts = nullptr;
  std::string install_id, platform, channel;
  const FeedbackAccount* account = nullptr;  // none: the report names no account
  std::string draft_path;                     // default: user data feedback_draft.cfg
};

class FeedbackDialog : public QWidget {
  Q_OBJECT
 public:
  static constexpr int MAX_TEXT = 4000;
  static constexpr int MAX_CONTACT = 200;
  static constexpr const char* DRAFT_PATH = "feedback_draft.cfg";
  static constexpr const char* LAYER_NAME = "FeedbackLayer";
  static constexpr double THANKS_SEC = 3.0;
  static constexpr int FADE_MS = 200;

  // Opens the form over the window that holds host; an open form is returned
  // as it is (its context and replay stay).
  ~FeedbackDialog() override;
  static FeedbackDialog* open(QWidget* host, FeedbackServices services, const std::string& context = "menu",
                              const QByteArray& replay = {});

  Dict build_payload() const;
  void send();
  // Cancel or Escape: a non-empty message is kept as a draft.
  void close_form();

  const std::string& context() const { return _context; }
  QPlainTextEdit* message_edit() const { return _message; }
  QLineEdit* contact_edit() const { return _contact; }
  QCheckBox* attach_box() const { return _attach; }
  QLabel* status_label() const { return _status; }
  QPushButton* send_button() const { return _send; }
  QPushButton* cancel_button() const { return _cancel; }
  QWidget* card() const { return _card; }
  QVariantAnimation* fade() const { return _fade; }
  bool busy() const { return _state && _state->busy; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  FeedbackDialog(QWidget* layer, FeedbackServices services, std::string context, QByteArray replay);
  // What a send outlives the form with: its answer may come after a close.
  struct SendState {
    bool busy = false;
    bool form_gone = false;
    std::string draft_path;
    std::string sent_text, sent_contact;
  };
  std::string t(const std::string& key) const;
  void build();
  // Sets the form's texts in the current language; the typed text stays.
  void retranslate();
  void restore_draft();
  void save_draft() const;
  void on_text_changed();
  void on_answer(bool ok);
  void place_card();

  FeedbackServices _s;
  std::string _context;
  QByteArray _replay;
  std::shared_ptr<SendState> _state;
  QWidget* _card = nullptr;
  QLabel* _status = nullptr;
  QPlainTextEdit* _message = nullptr;
  QLineEdit* _contact = nullptr;
  QCheckBox* _attach = nullptr;
  QPushButton* _send = nullptr;
  QPushButton* _cancel = nullptr;
  QVariantAnimation* _fade = nullptr;
  int _column = 300;
  uint64_t _language_conn = 0;
};
