#pragma once
// The card inspection popup: one card large, with its art, stats, rules,
// keywords, live state and strategy hints, above everything on screen. The
// program makes one for the whole run as the root's child "PreviewManager";
// any screen opens it with a description record (CardPreviewContent).
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "core/dict.h"
#include "screens/card/card_preview_content.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class FrameClock;
class SquadBar;
class Tween;
class PreviewArt;

class CardPreviewPopup : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* NODE_NAME = "PreviewManager";
  static constexpr int LAYER_INDEX = 150;
  static constexpr int CARD_IMAGE_W = 250;
  static constexpr int CARD_IMAGE_H = 350;
  static constexpr int CARD_IMAGE_MIN_H = 210;
  static constexpr int CARD_IMAGE_MAX_H = 560;
  static constexpr double FADE_SEC = 0.2;
  // The longest lore the popup is laid out for (the editor's lore counter warns beyond it).
  static constexpr int LORE_CHAR_LIMIT = 260;
  static constexpr int LORE_MAX_WIDTH = 300;
  static constexpr int LORE_BOX_HEIGHT = 150;
  static constexpr int LORE_BOX_MIN = 60;
  static constexpr int RULES_FONT_PX = 16;
  static constexpr int GLOSSARY_FONT_PX = 13;
  static constexpr int INLINE_CHIP_GLYPH_PX = 20;
  static constexpr int PANEL_MIN_W = 640;
  static constexpr int PANEL_MIN_H = 420;

  // The match's answers the rules list needs (counters, hints) and the
  // catalogues it reads; the effects switch.
  struct Links {
    CardPreviewContent::Context context;
  };

  explicit CardPreviewPopup(QWidget* root, FrameClock* clock = nullptr);

  Links links;

  void show_preview(const Dict& record, bool sticky = false);
  void hide_preview();
  // Closes the root's popup at once, without the fade; nothing without one.
  static void close_now(QWidget* root);
  // Refills a visible popup from the catalogue after a language change.
  void on_language_changed();

  const std::string& current_card_id() const { return _card_id; }
  bool sticky() const { return _sticky; }
  bool shown() const { return isVisible() && !_hiding; }

  // For tests and screenshots: what the popup shows now.
  const std::vector<PreviewLine>& lines() const { return _lines; }
  QWidget* panel() const { return _panel; }
  QWidget* card_image() const;
  QWidget* lore_box() const;
  QPushButton* close_button() const { return _close; }
  QScrollArea* rules_area() const { return _rules_scroll; }
  bool stats_in_two_rows() const { return _stats_two_rows; }
  double backdrop_opacity() const { return _backdrop; }
  // Runs the fit to the screen now instead of one frame later.
  void fit_now();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  // The links' context, its unset catalogues taken from the popup's window.
  CardPreviewContent::Context content_context() const;
  void fill(const Dict& record);
  void fill_rules();
  void start_fit();
  void apply_input_mode();
  void play_show();
  void play_hide();
  void finish_hide();
  void center_panel();
  int panel_height_for(int panel_width);
  void relayout();
  void arrange_stats(bool two_rows);
  // The window's effect quality: simplified effects skip the fades.
  bool simplified() const;

  QPointer<QWidget> _root;
  QPointer<FrameClock> _clock;
  std::string _card_id;
  bool _sticky = false;
  bool _hiding = false;
  Dict _record;
  std::vector<PreviewLine> _lines;
  int _finish_tier = 0;
  double _backdrop = 0.0;
  double _panel_opacity = 1.0;
  int _fit_generation = 0;
  QPointer<Tween> _fade;

  QWidget* _panel = nullptr;
  QLabel* _title = nullptr;
  QWidget* _faction_row = nullptr;
  QLabel* _faction_emblem = nullptr;
  QLabel* _faction_name = nullptr;
  QWidget* _elements_box = nullptr;
  QLabel* _elements_caption = nullptr;
  QWidget* _sigils = nullptr;
  PreviewArt* _image = nullptr;
  SquadBar* _squad = nullptr;
  QLabel* _squad_caption = nullptr;
  QWidget* _stats = nullptr;
  bool _stats_two_rows = false;
  QLabel* _tier = nullptr;
  QLabel* _cost = nullptr;
  QLabel* _attack = nullptr;
  QLabel* _health = nullptr;
  QLabel* _section_title = nullptr;
  QPushButton* _close = nullptr;
  QScrollArea* _rules_scroll = nullptr;
  QWidget* _rules_holder = nullptr;
  QVBoxLayout* _rules_layout = nullptr;
  QScrollArea* _lore_scroll = nullptr;
  QLabel* _lore = nullptr;
  QWidget* _left = nullptr;
  QWidget* _right = nullptr;
};
