#pragma once
// The bestiary: every creature that can appear in play and every hero, in
// two tabs grouped by faction with filter chips, and the selected entry's
// art, name, stats, lore and abilities or skills. It reads the catalogues
// and the art lookups and changes nothing.
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"

class ArtManager;
class CardDatabase;
class FactionDatabase;
class HeroDatabase;
class I18nManager;
class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTextBrowser;
class QVBoxLayout;
class UIAssetManager;

class BestiaryUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* LAST_BUCKET = "neutral";
  static constexpr int THUMB_W = 96, THUMB_H = 128;
  static constexpr int ART_MAX_W = 280, ART_MAX_H = 420, ART_MIN_HEIGHT = 240, ART_HEIGHT_RESERVE = 220;
  static constexpr int CHIP_MIN = 40;
  static constexpr int GRID_COLUMNS = 3;
  static constexpr int ART_SLICE_MS = 8;  // thumbnail pictures loaded per deferred step
  // Room the detail column keeps beside the art; a narrower page puts the detail under the list.
  static constexpr int DETAIL_TEXT_MIN_W = 240;

  struct Links {
    I18nManager& i18n;
    const CardDatabase& cards;
    const FactionDatabase& factions;
    const HeroDatabase& heroes;
    ArtManager* art = nullptr;
    UIAssetManager* assets = nullptr;
    // The home backdrop picture's key, asked once at the first showing ("" or
    // none: no picture): a page made and never opened draws no pick.
    std::function<std::string()> pick_background = {};
  };
  struct Entry {
    std::string id, name;
    int tier = 0;
    std::string key;  // the lower-cased name it sorts by
  };
  struct Group {
    std::string id;
    std::vector<Entry> entries;
  };

  explicit BestiaryUI(Links links, QWidget* parent = nullptr);
  ~BestiaryUI() override;

  void refresh_if_needed();
  void set_faction_filter(bool is_heroes, const std::string& faction_id);
  void select(const std::string& id, bool is_hero);

  // The lists as the tabs show them.
  static std::vector<Group> creature_groups(const CardDatabase& cards, const FactionDatabase& factions,
                                            const HeroDatabase& heroes, const I18nManager* i18n);
  static std::vector<Group> hero_groups(const HeroDatabase& heroes, const FactionDatabase& factions,
                                        const I18nManager* i18n);
  // The art rectangle for a window of that height.
  static QSize art_size(int window_height);

  const std::vector<Group>& groups(bool is_heroes) const { return is_heroes ? _hero_groups : _creature_groups; }
  const std::string& filter(bool is_heroes) const { return is_heroes ? _hero_filter : _creature_filter; }
  const std::string& selected_id() const { return _selected; }
  bool selected_is_hero() const { return _selected_hero; }
  bool populated() const { return _populated; }
  const std::string& background_key() const { return _background_key; }
  QString name_text() const;
  QString stats_text() const;
  QString abilities_html() const;
  QSize shown_art_size() const;
  // The detail stands under the list (a page too narrow for both side by side).
  bool stacked() const;
  // Shown sections and chips of a tab, for the host and tests.
  QStringList visible_sections(bool is_heroes) const;
  bool chips_shown(bool is_heroes) const;
  // Thumbnails still waiting for their picture.
  int thumbs_waiting() const { return static_cast<int>(_art_queue.size()); }
  QPushButton* back_button() const { return _back; }
  QTabWidget* tabs() const { return _tabs; }

 Q_SIGNALS:
  void closed();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  struct Tab {
    QWidget* chips_row = nullptr;
    QVBoxLayout* sections = nullptr;
    std::vector<std::pair<std::string, QWidget*>> section_widgets;
    std::vector<std::pair<std::string, QPushButton*>> chips;
  };
  QString t(const std::string& key, const Dict& values = Dict::object(), const std::string& fallback = "") const;
  void build();
  void retranslate();
  void build_tab(bool is_heroes);
  void apply_filter(bool is_heroes);
  void show_selected();
  void fit_art();
  QImage art_for(const std::string& id, bool is_hero, bool peek) const;
  QString faction_name(const std::string& group) const;
  void pump_art();
  struct PendingArt {
    QPointer<QWidget> thumb;
    std::string id;
    bool is_hero = false;
  };
  std::deque<PendingArt> _art_queue;
  bool _pump_queued = false;

  Links _links;
  std::vector<Group> _creature_groups, _hero_groups;
  std::string _creature_filter, _hero_filter;
  std::string _selected;
  bool _selected_hero = false;
  bool _populated = false;
  bool _background_asked = false;
  std::string _background_key;
  size_t _language_conn = 0;
  Tab _tab[2];
  QImage _art_image;
  QLabel* _title = nullptr;
  QPushButton* _back = nullptr;
  QTabWidget* _tabs = nullptr;
  QWidget* _tab_page[2] = {};
  QLabel* _art = nullptr;
  QBoxLayout* _body = nullptr;
  QLabel* _name = nullptr;
  QLabel* _stats = nullptr;
  QLabel* _lore_head = nullptr;
  QTextBrowser* _lore = nullptr;
  QLabel* _abilities_head = nullptr;
  QTextBrowser* _abilities = nullptr;
};
