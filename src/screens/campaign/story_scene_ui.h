#pragma once
// The screen the campaign is played on: one story node at a time over its
// picture, the place and speaker, the text written out on the frame clock,
// the choices (one may run on a timer), the chapter summary, and the reward
// overlay while an offer is pending. What a node or a choice does to the
// progress is the story director's; this screen draws it and moves on.
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "model/campaign/story_director.h"
#include "screens/campaign/campaign_screen_services.h"

class QLabel;
class QPushButton;
class QProgressBar;
class QVBoxLayout;
class CampaignRewardPanel;
class BackdropVideo;

class StorySceneUI : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString start_node_id READ start_node_id WRITE set_start_node_id)
 public:
  explicit StorySceneUI(const CampaignScreenServices& services, QWidget* parent = nullptr);
  ~StorySceneUI() override;

  QString start_node_id() const { return QString::fromStdString(_start_node_id); }
  void set_start_node_id(const QString& id) { _start_node_id = id.trimmed().toStdString(); }
  void setup(const std::string& node_id);
  void load_node(const std::string& node_id);
  CampaignRewardPanel* offer_pending_reward();

  // What tests and the screen read.
  bool choices_ready() const { return _choices_ready; }
  bool timer_running() const { return _timer_running; }
  double timer_left() const { return _timer_left; }
  const std::vector<QPushButton*>& choice_buttons() const { return _buttons; }
  QString shown_text() const;
  const std::string& node_id() const { return _director.current().node_id; }
  // Skips the typewriter as a click on the text does.
  void finish_typewriter();
  // The video file playing behind the node ("" when a picture shows).
  QString video_file() const;
  // The packaged voice line of the node shown ("" when none plays).
  const std::string& voice_line() const { return _voice_line; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void reset_node();
  void show_shown();
  void show_visual(const Dict& node);
  void play_voice(const Dict& node);
  void stop_media();
  void show_summary(const Dict& node);
  void reveal_choices();
  void on_frame(double delta);
  void on_choice(size_t index);
  void leave(StoryDirector::Leave where);
  void warn(const std::string& key, const std::string& fallback, const Dict& values = Dict::object());

  CampaignScreenServices _services;
  StoryDirector _director;
  std::string _start_node_id = "prologue_start";
  bool _entered = false;

  QPixmap _picture;
  QImage _video_frame;
  BackdropVideo* _video = nullptr;
  std::string _voice_line;
  QLabel* _place = nullptr;
  QPushButton* _map_button = nullptr;
  QPushButton* _flow_button = nullptr;
  QWidget* _summary = nullptr;
  QLabel* _summary_text = nullptr;
  QWidget* _subtitles = nullptr;
  QLabel* _speaker = nullptr;
  QLabel* _text = nullptr;
  QWidget* _choices_box = nullptr;
  QVBoxLayout* _choices = nullptr;
  QProgressBar* _timer_bar = nullptr;
  QLabel* _timer_label = nullptr;
  std::vector<QPushButton*> _buttons;
  QPointer<CampaignRewardPanel> _reward;

  QString _full_text;
  double _write_elapsed = 0.0;
  bool _writing = false;
  bool _choices_ready = false;
  bool _locked = false;
  bool _timer_running = false;
  double _timer_left = 0.0;
};
