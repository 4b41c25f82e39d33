/*
 * Two widget types for choosing a play mode: a frame that stands for one mode, and the page that
 * hands out such frames through cards(). Both declare a mode_selected signal carrying the mode id,
 * and PlaySection listens to the page's one to open the matching form. The page keeps the current
 * tab as one flag and the section as a separate choice for each tab. Its widget pointers start
 * null and _built starts false; PlaySection calls _ensure_layout() straight after constructing it.
 */
#pragma once
// The play-mode page: the catalogue of modes by tab and section as a row of
// clickable mode cards, and the title and description of each mode.
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "screens/lobby/play_mode_catalog.h"

class I18nManager;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class UIAssetManager;

class GameModeCard : public QFrame {
  Q_OBJECT
 public:
  static constexpr int MIN_WIDTH = 280;
  static constexpr double PRESS_PULSE = 1.06;
  static constexpr double HOVER_GROWTH = 1.035;
  explicit GameModeCard(UIAssetManager* assets, QWidget* parent = nullptr);
  void setup(const QString& id, const QString& title, const QString& desc, const QString& img_path);
  // The reference points into the card itself, so copy the id before doing anything that may
  // delete the card or set it up again.
  const QString& mode_id() const { return _mode_id; }
  bool hovered() const { return _hovered; }
  QLabel* image() const { return _image; }

 Q_SIGNALS:
  void mode_selected(const QString& mode_id);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void apply_look();
  void press();
  UIAssetManager* _assets;
  QString _mode_id;
  bool _hovered = false;
  QLabel* _image = nullptr;
  QLabel* _title = nullptr;
  QLabel* _desc = nullptr;
};

class PlayMenuUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr int CARD_MIN_W = 210;
  static constexpr int CARD_MAX_W = 280;
  static constexpr int CARD_GAP = 20;

  PlayMenuUI(const PlayModeCatalog& catalog, I18nManager* i18n, UIAssetManager* assets, QWidget* parent = nullptr);
  ~PlayMenuUI() override;

  std::string get_mode_title(const std::string& mode_id) const;
  std::string get_mode_description(const std::string& mode_id) const;
  const std::vector<PlayModeEntry>& modes_of(bool is_singleplayer, const std::string& section) const;
  std::string current_section() const;
  bool showing_singleplayer() const { return _single; }
  void show_tab(bool singleplayer);
  void show_section(const std::string& section);
  void _ensure_layout();
  // The width every card gets for n cards in a visible width.
  static int fit_width(int visible_width, int n);
  std::vector<GameModeCard*> cards() const;
  // Null while the tabs have not been made, since both pointers start out null.
  QPushButton* tab_button(bool singleplayer) const { return singleplayer ? _tab_single : _tab_online; }
  QPushButton* section_button(const std::string& section) const;

 Q_SIGNALS:
  void mode_selected(const QString& mode_id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void apply_texts();
  void fit_cards();
  std::string t(const std::string& key) const;

  // Held by reference, not copied: the catalogue must outlive the page.
  const PlayModeCatalog& _catalog;
  I18nManager* _i18n;
  UIAssetManager* _assets;
  uint64_t _language_conn = 0;
  bool _built = false;
  bool _single = true;
  // Keyed by the single-player flag, so each tab remembers its own section: storing "casual" under
  // true leaves the entry under false at "ranked". Both keys exist from the start.
  std::map<bool, std::string> _sections = {{true, PlayModeCatalog::SECTION_RANKED}, {false, PlayModeCatalog::SECTION_RANKED}};
  QLabel* _title = nullptr;
  QLabel* _blurb = nullptr;
  QPushButton* _tab_single = nullptr;
  QPushButton* _tab_online = nullptr;
  QPushButton* _sec_ranked = nullptr;
  QPushButton* _sec_casual = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _row = nullptr;
  QHBoxLayout* _row_layout = nullptr;
};
