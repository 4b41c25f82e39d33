/*
 * Plays the story node by node. load_node clears the old node and asks the director for the new
 * one, then show_shown fills the picture, voice, labels and hidden choice buttons from the
 * director's current node. on_frame writes the text out, reveals the choices and runs their timer;
 * a click or a timeout ends in on_choice, which loads the next node or leaves for a battle, the
 * map or the flowchart. The flags _writing, _choices_ready, _locked and _timer_running say which
 * phase the node is in, and reset_node has to clear them before another node is shown.
 */
#include "screens/campaign/story_scene_ui.h"

#include <QEvent>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "core/log.h"
#include "core/text.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "screens/campaign/campaign_reward_panel.h"
#include "screens/shell/notification_manager.h"
#include "screens/shell/scene_manager.h"
#include "screens/theme/backdrop_video.h"
#include "screens/theme/glass_panel.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/frame_clock.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Red, green and blue go in as 0 to 255, alpha as a fraction from 0 to 1.
QString color_css(const QColor& c) {
  return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// The dark vignette drawn when a node has no picture.
QPixmap drawn_fallback() {
  QImage img(8, 8, QImage::Format_RGB32);
  const QColor base = UITokens::BG_DEEP;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Distance from the middle of the image by the larger axis: 0.5 / 4 = 0.125 for the four
      // centre pixels and 3.5 / 4 = 0.875 along the border. Each channel loses a small share of it
      // and is held at zero, since a dark base could otherwise go negative. Eight pixels a side
      // are enough because paintEvent scales the image smoothly.
      const double e = std::max(std::abs(x - 3.5), std::abs(y - 3.5)) / 4.0;
      img.setPixelColor(x, y, QColor::fromRgbF(std::max(0.0, base.redF() - e * 0.02), std::max(0.0, base.greenF() - e * 0.015),
                                               std::max(0.0, base.blueF() - e * 0.01)));
    }
  return QPixmap::fromImage(img);
}

// A summary line's text with every story flag as a value: reals as their whole part.
Dict summary_values(const Dict& flags) {
  Dict values = Dict::object();
  for (auto it = flags.begin(); it != flags.end(); ++it) {
    const Dict& v = it.value();
    if (v.is_number_float()) values[it.key()] = static_cast<int64_t>(std::trunc(v.get<double>()));
    else if (v.is_string()) values[it.key()] = v;
    else values[it.key()] = v.dump();
  }
  return values;
}

}  // namespace

// The state and the engine are dereferenced here for the director, so both must be set and must
// outlive the screen. The frame clock may be null, but then nothing writes the text out or counts
// the timer down.
StorySceneUI::StorySceneUI(const CampaignScreenServices& services, QWidget* parent)
    : QWidget(parent), _services(services), _director(*services.state, *services.engine, services.heroes) {
  setObjectName("StorySceneUI");
  build();
  if (_services.frames) connect(_services.frames, &FrameClock::ticked, this, &StorySceneUI::on_frame);
}

// The voice stops with the screen; the story music goes on.
StorySceneUI::~StorySceneUI() {
  if (!_voice_line.empty() && _services.play_voice) _services.play_voice("");
}

// Called once from the constructor, before anything can touch the widgets. The stretch between the
// top row and the choices takes the spare height, which keeps the choices and the subtitles at the
// bottom.
void StorySceneUI::build() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(UITokens::SPACE_MD * 2, UITokens::SPACE_MD, UITokens::SPACE_MD * 2, UITokens::SPACE_MD * 2);
  root->setSpacing(UITokens::SPACE_MD);

  auto* top = new QHBoxLayout();
  _map_button = new QPushButton(qs(_services.t("ui.campaign.world_map", "World Map")), this);
  _map_button->setObjectName("WorldMapButton");
  _flow_button = new QPushButton(qs(_services.t("ui.campaign.flowchart", "Flowchart")), this);
  _flow_button->setObjectName("FlowchartButton");
  _place = new QLabel(this);
  _place->setObjectName("PlaceLabel");
  _place->setAlignment(Qt::AlignCenter);
  _place->setStyleSheet(QString("color: %1; font-size: 22px; background: transparent;").arg(color_css(UITokens::GOLD)));
  // Its own width: the place line beside it may be hidden.
  top->addWidget(_map_button, 0, Qt::AlignTop | Qt::AlignLeft);
  top->addWidget(_place, 1, Qt::AlignTop);
  auto* right = new QVBoxLayout();
  right->addWidget(_flow_button, 0, Qt::AlignRight);
  auto* summary = new GlassPanel(this);
  summary->setObjectName("SummaryPanel");
  auto* summary_outer = new QVBoxLayout(summary);
  summary_outer->setContentsMargins(0, 0, 0, 0);
  auto* summary_inner = new QWidget(summary);
  summary_outer->addWidget(summary_inner);
  auto* summary_col = new QVBoxLayout(summary_inner);
  summary_col->setContentsMargins(UITokens::SPACE_MD, UITokens::SPACE_MD, UITokens::SPACE_MD, UITokens::SPACE_MD);
  _summary_text = new QLabel(summary_inner);
  _summary_text->setObjectName("SummaryText");
  _summary_text->setWordWrap(true);
  _summary_text->setMinimumWidth(420);
  _summary_text->setStyleSheet(QString("color: %1; background: transparent;").arg(color_css(UITokens::TEXT_PRIMARY)));
  summary_col->addWidget(_summary_text);
  _summary = summary;
  _summary->hide();
  right->addWidget(_summary, 0, Qt::AlignRight);
  top->addLayout(right);
  root->addLayout(top);
  root->addStretch(1);

  // The timer label and bar are put into this layout once and stay there. show_shown inserts
  // button i at position i, ahead of both, so the timer ends up below the choices.
  _choices_box = new QWidget(this);
  _choices_box->setObjectName("Choices");
  _choices = new QVBoxLayout(_choices_box);
  _choices->setContentsMargins(0, 0, 0, 0);
  _choices->setSpacing(UITokens::SPACE_SM);
  _timer_bar = new QProgressBar(_choices_box);
  _timer_bar->setObjectName("ChoiceTimerBar");
  _timer_bar->setTextVisible(false);
  _timer_bar->setFixedHeight(4);
  _timer_bar->setStyleSheet(QString("QProgressBar { background: %1; border: none; } QProgressBar::chunk { background: %2; }")
                                .arg(color_css(UITokens::SURFACE), color_css(UITokens::GOLD)));
  _timer_label = new QLabel(_choices_box);
  _timer_label->setObjectName("ChoiceTimerLabel");
  _timer_label->setStyleSheet(QString("color: %1; background: transparent;").arg(color_css(UITokens::GOLD)));
  _choices->addWidget(_timer_label, 0, Qt::AlignRight);
  _choices->addWidget(_timer_bar);
  _timer_bar->hide();
  _timer_label->hide();
  root->addWidget(_choices_box);

  auto* box = new GlassPanel(this);
  box->setObjectName("Subtitles");
  box->setMinimumHeight(110);
  // The panel's own layout margins follow its skin; the text keeps its inset on an inner widget.
  auto* box_outer = new QVBoxLayout(box);
  box_outer->setContentsMargins(0, 0, 0, 0);
  auto* inner = new QWidget(box);
  box_outer->addWidget(inner);
  auto* box_col = new QVBoxLayout(inner);
  box_col->setContentsMargins(UITokens::SPACE_MD * 2, UITokens::SPACE_MD, UITokens::SPACE_MD * 2, UITokens::SPACE_MD);
  _speaker = new QLabel(inner);
  _speaker->setObjectName("SpeakerLabel");
  _speaker->setStyleSheet(QString("color: %1; font-size: 18px; font-weight: 600; background: transparent;")
                              .arg(color_css(UITokens::GOLD)));
  _text = new QLabel(inner);
  _text->setObjectName("DialogueText");
  _text->setWordWrap(true);
  _text->setTextFormat(Qt::RichText);
  _text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  _text->setStyleSheet(QString("color: %1; font-size: 17px; background: transparent;").arg(color_css(UITokens::TEXT_PRIMARY)));
  // A label has no clicked signal, so presses on the text are caught in eventFilter.
  _text->installEventFilter(this);
  box_col->addWidget(_speaker);
  box_col->addWidget(_text, 1);
  _subtitles = box;
  root->addWidget(box);

  connect(_map_button, &QPushButton::clicked, this, [this] { leave(StoryDirector::Leave::WorldMap); });
  connect(_flow_button, &QPushButton::clicked, this, [this] { leave(StoryDirector::Leave::Flowchart); });
  _picture = drawn_fallback();
}

// The first show starts the music and the story; later ones, such as after hiding, must not
// restart the node, which _entered prevents. The saved node is used when the start id is empty.
// Since that id begins as "prologue_start", a caller who wants to resume has to clear it before
// the screen is shown.
void StorySceneUI::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_entered) return;
  _entered = true;
  if (_services.play_music) _services.play_music(CampaignScreenServices::STORY_MUSIC);
  std::string first = _start_node_id;
  if (first.empty()) first = _services.state->current_node_id;
  if (first.empty()) first = "prologue_start";
  load_node(first);
  offer_pending_reward();
}

// Before the first show this just stores the id for showEvent to load; afterwards it switches to
// the node at once.
void StorySceneUI::setup(const std::string& node_id) {
  _start_node_id = text::trim(node_id);
  if (_entered) load_node(_start_node_id);
}

void StorySceneUI::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Cover the screen keeping the picture's aspect.
  const QSize scaled = _picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
  const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
  p.drawPixmap(target, _picture);
  // The video layer is stretched over the whole screen.
  if (!_video_frame.isNull()) p.drawImage(rect(), _video_frame);
  // The veil darkens the lower part behind the choices and subtitles and is painted last to lie
  // over picture and video alike. At a height of 1080 it starts at 518.
  const int veil_top = static_cast<int>(height() * 0.48);
  p.fillRect(QRect(0, veil_top, width(), height() - veil_top), QColor::fromRgbF(0, 0, 0, 0.45));
}

void StorySceneUI::reset_node() {
  _choices_ready = false;
  _locked = false;
  _timer_running = false;
  _timer_bar->hide();
  _timer_label->hide();
  // Deletion is deferred, so a button whose signal is still being handled stays valid until
  // control returns to the event loop. The list is emptied right away so that no later step
  // reaches the old buttons.
  for (QPushButton* b : _buttons) b->deleteLater();
  _buttons.clear();
  _writing = false;
  stop_media();
}

// A non-empty _voice_line means this screen started a voice, and just then is there one to stop.
// The player object is kept for the next video, while the null frame makes paintEvent skip the
// video layer.
void StorySceneUI::stop_media() {
  if (!_voice_line.empty() && _services.play_voice) _services.play_voice("");
  _voice_line.clear();
  if (_video) _video->stop();
  _video_frame = QImage();
}

void StorySceneUI::load_node(const std::string& node_id) {
  reset_node();
  const StoryDirector::Shown shown = _director.show(node_id);
  // A missing node is reported but does not end the load: what the director returned is still
  // followed, be it a leave or a node to show.
  if (shown.missing)
    warn("ui.campaign.missing_story_node", "Missing story node: {id}", Dict{{"id", shown.node_id}});
  if (shown.leave != StoryDirector::Leave::None) {
    // A switch asked for while this screen is being mounted waits for the mount to finish.
    QPointer<StorySceneUI> self(this);
    const StoryDirector::Leave where = shown.leave;
    QTimer::singleShot(0, this, [self, where] {
      if (self) self->leave(where);
    });
    return;
  }
  show_shown();
}

// Relies on _director.show having run, because the node, its id and its choices are read back from
// the director. The buttons are created in the order of shown.choices, and that index is what
// on_choice hands to the director, so the two orders must stay equal.
void StorySceneUI::show_shown() {
  const StoryDirector::Shown& shown = _director.current();
  const Dict& node = shown.node;
  show_visual(node);
  play_voice(node);
  const StoryEngine& engine = *_services.engine;
  const std::string speaker = text::trim(engine.resolve_character_name(node));
  _speaker->setText(qs(speaker));
  // The narrator is recognised by the translated name, so the comparison uses the same key as the
  // text on screen.
  _speaker->setVisible(!speaker.empty() && speaker != _services.t("story.char.narrator", "Narrator"));
  const std::string place = text::trim(engine.resolve_location_name(node));
  _place->setText(qs(place));
  _place->setVisible(!place.empty());
  _full_text = qs(engine.resolve_node_text(node));
  _text->setText(QString());
  for (size_t i = 0; i < shown.choices.size(); ++i) {
    auto* button = new QPushButton(qs(engine.resolve_choice_text(shown.choices[i])), _choices_box);
    button->setObjectName(QString("Choice%1").arg(i));
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const std::string icon = engine.content_file(dict_str(shown.choices[i], "button_image"));
    if (!icon.empty()) {
      const QPixmap pic(qs(icon));
      if (!pic.isNull()) button->setIcon(QIcon(pic));
    }
    button->hide();
    connect(button, &QPushButton::clicked, this, [this, i] { on_choice(i); });
    _choices->insertWidget(static_cast<int>(i), button);
    _buttons.push_back(button);
  }
  show_summary(node);
  _write_elapsed = 0.0;
  // With no text there is nothing for on_frame to write, so the choices come up immediately.
  if (_full_text.isEmpty()) {
    reveal_choices();
  } else {
    _writing = true;
  }
}

// A node marked as video must also have a file detected as one; if not, a warning is logged and
// the file is tried as a picture. A file that is absent or cannot be loaded as a picture ends in
// the drawn fallback, so _picture is set on each path.
void StorySceneUI::show_visual(const Dict& node) {
  const std::string visual = text::trim(dict_str(node, "visual"));
  const std::string file = _services.engine->content_file(visual);
  const bool exists = !file.empty() && QFileInfo(qs(file)).isFile();
  if (exists && dict_bool(node, "is_video", false)) {
    if (QMimeDatabase().mimeTypeForFile(qs(file)).name().startsWith("video/")) {
      if (!_video) {
        _video = new BackdropVideo(this);
        // Keeps the latest frame and asks for a repaint; paintEvent does the drawing. The player
        // is created for the first video and reused after that.
        _video->on_frame = [this](const QImage& frame) {
          _video_frame = frame;
          update();
        };
      }
      _picture = drawn_fallback();  // under the video until its first frame
      _video->play(qs(file), false);
      update();
      return;
    }
    Log::warning("StorySceneUI: " + visual + " is not a video.");
  }
  QPixmap pic;
  if (exists) pic.load(qs(file));
  _picture = pic.isNull() ? drawn_fallback() : pic;
  update();
}

QString StorySceneUI::video_file() const { return _video ? _video->file() : QString(); }

// Stays silent unless the voice hook exists, story voice is switched on and the file is present
// and detected as audio. _voice_line is set just before playback, after these checks, so the
// places that stop the voice can tell whether one was started.
void StorySceneUI::play_voice(const Dict& node) {
  if (!_services.play_voice || !_services.story_voice || !_services.story_voice()) return;
  const std::string path = _services.engine->voice_path(_director.current().node_id, node);
  const std::string file = _services.engine->content_file(path);
  if (path.empty() || file.empty() || !QFileInfo(qs(file)).isFile()) return;
  if (!QMimeDatabase().mimeTypeForFile(qs(file)).name().startsWith("audio/")) return;
  _voice_line = path;
  _services.play_voice(path);
}

// Entries whose requirements the current state does not meet are left out; an entry without a
// requires object is shown unconditionally. If no line remains, the panel is hidden, which also
// removes the summary of the node before.
void StorySceneUI::show_summary(const Dict& node) {
  QStringList lines;
  const Dict values = summary_values(_services.state->story_flags);
  for (const Dict& entry : dict_arr(node, "summary")) {
    if (!entry.is_object()) continue;
    const Dict& reqs = dict::get(entry, "requires");
    if (reqs.is_object() && !_services.state->meets_requires(reqs)) continue;
    const std::string key = dict_str(entry, "text_key");
    lines << QString::fromUtf8("• ") + qs(_services.t(key, key, values));
  }
  if (lines.isEmpty()) {
    _summary->hide();
    return;
  }
  _summary_text->setText("<b>" + qs(_services.t("ui.campaign.chapter_summary", "Chapter summary")).toHtmlEscaped() +
                         "</b><br>" + lines.join("<br>"));
  _summary->show();
}

QString StorySceneUI::shown_text() const { return _text->text(); }

// Does nothing once the choices are up. A second reveal would set the timer back to its full time.
void StorySceneUI::finish_typewriter() {
  if (_choices_ready) return;
  _writing = false;
  _text->setText(_full_text);
  reveal_choices();
}

// Both the typewriter and the skip end here. The countdown starts now rather than when the node
// loads, so the time spent writing the text is not taken from it, and it needs at least one button
// to choose.
void StorySceneUI::reveal_choices() {
  _text->setText(_full_text);
  for (QPushButton* b : _buttons) b->show();
  _choices_ready = true;
  const StoryDirector::Shown& shown = _director.current();
  if (shown.timer_seconds > 0.0 && !_buttons.empty()) {
    _timer_left = shown.timer_seconds;
    _timer_running = true;
    _timer_bar->setRange(0, 1000);
    _timer_bar->setValue(1000);
    _timer_label->setText(QString::number(static_cast<int>(std::ceil(_timer_left))));
    _timer_bar->show();
    _timer_label->show();
  }
}

// A left press on the text is consumed while the text is being written. Once the choices are
// ready, presses pass through as usual.
bool StorySceneUI::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _text && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !_choices_ready) {
    finish_typewriter();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Writing comes first, so the frame that completes the text can start the timer and already take
// its delta from it.
void StorySceneUI::on_frame(double delta) {
  if (_writing) {
    _write_elapsed += delta;
    const size_t length = static_cast<size_t>(_full_text.size());
    const size_t shown = StoryPacing::shown_chars(length, _write_elapsed);
    if (shown >= length) {
      _writing = false;
      reveal_choices();
    } else {
      _text->setText(_full_text.left(static_cast<int>(shown)));
    }
  }
  if (_timer_running && _choices_ready && !_locked) {
    _timer_left -= delta;
    const double total = _director.current().timer_seconds;
    // The bar counts in thousandths of the full time and the label rounds up. With 2.5 of 8
    // seconds left the bar is at 312 and the label reads 3. The total cannot be zero here, because
    // the timer is started for positive times alone.
    _timer_bar->setValue(static_cast<int>(1000.0 * std::max(0.0, _timer_left) / total));
    _timer_label->setText(QString::number(static_cast<int>(std::ceil(std::max(0.0, _timer_left)))));
    if (_timer_left <= 0.0) {
      _timer_running = false;
      // A negative index means that running out of time picks nothing: the countdown stops and the
      // buttons stay usable.
      const int index = StoryPacing::timed_index(_director.current().timer_default, static_cast<int>(_buttons.size()));
      if (index >= 0) on_choice(static_cast<size_t>(index));
    }
  }
}

// The lock keeps a second click, or a timeout after a click, from taking another choice for the
// same node. It is released when the director ignores the choice or finds no next node, though the
// timer stays stopped; otherwise it holds until reset_node runs for the next node.
void StorySceneUI::on_choice(size_t index) {
  if (_locked) return;
  _locked = true;
  _timer_running = false;
  _timer_bar->hide();
  _timer_label->hide();
  if (!_voice_line.empty() && _services.play_voice) _services.play_voice("");
  _voice_line.clear();
  const StoryDirector::Taken taken = _director.choose(index);
  if (taken.ignored) {
    _locked = false;
    return;
  }
  if (taken.no_next) {
    warn("ui.campaign.choice_no_next", "Choice has no next node.");
    _locked = false;
    return;
  }
  if (taken.leave == StoryDirector::Leave::Battle) {
    // A start_battle hook takes precedence over the scene manager.
    if (_services.start_battle) _services.start_battle(taken.match_config);
    else if (_services.scenes) _services.scenes->start_game(taken.match_config);
    return;
  }
  if (taken.leave != StoryDirector::Leave::None) {
    leave(taken.leave);
    return;
  }
  // The next node once this press has been handled: the pressed button goes with the old node.
  QPointer<StorySceneUI> self(this);
  // Copied by value, since the callback runs after taken has gone out of scope.
  const std::string next = taken.next_node;
  QTimer::singleShot(0, this, [self, next] {
    if (self) self->load_node(next);
  });
}

// Progress is saved before another screen opens, and also when there is no scene manager to open
// one. Anything other than Flowchart leads to the world map.
void StorySceneUI::leave(StoryDirector::Leave where) {
  _timer_running = false;
  stop_media();
  _services.state->save_progress();
  if (!_services.scenes) return;
  if (where == StoryDirector::Leave::Flowchart) _services.scenes->open_story_flowchart(_services.state->current_chapter_id);
  else _services.scenes->open_world_map();
}

// Returns the new panel, or null when no reward is pending or a panel is already open. _reward is
// a QPointer, so it also clears itself if the panel is destroyed without a claim.
CampaignRewardPanel* StorySceneUI::offer_pending_reward() {
  if (!_services.state->has_pending_reward() || _reward) return nullptr;
  auto* panel = new CampaignRewardPanel(_services, this);
  // Once a reward is taken the story beneath is the player's again.
  connect(panel, &CampaignRewardPanel::reward_claimed, this, [this] {
    _reward = nullptr;
    // Before the reveal the buttons are hidden and cannot usefully take the focus, so it is left
    // alone.
    if (!_buttons.empty() && _choices_ready) _buttons.front()->setFocus();
  });
  panel->show();
  panel->raise();
  _reward = panel;
  return panel;
}

// Without a notification manager the translated warning goes to the log instead.
void StorySceneUI::warn(const std::string& key, const std::string& fallback, const Dict& values) {
  const std::string text = _services.t(key, fallback, values);
  if (_services.notices) _services.notices->show_warning(qs(text), 2.0);
  else Log::warning("StorySceneUI: " + text);
}
