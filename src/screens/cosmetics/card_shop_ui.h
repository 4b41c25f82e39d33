#pragma once
// The living-art gallery ("shop_panel"), the main menu's "shop" section: the
// "anims" tab shows every catalogue item as a tile (an animated preview card,
// its name, card and description, and an on/off switch), filtered by faction
// and sorted by faction, tier and name; tapping a preview opens it large. The
// "look" tab hosts the look picker. The host only creates the panel, fills
// its content area with it and shows or hides it: becoming visible rebuilds
// the current tab, becoming hidden closes the big preview.
//
// Tiles are built FILL_FIRST at once after a refresh, then FILL_BUDGET_USEC
// of building per frame, so a long catalogue never blocks the menu.
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "screens/card/card_ui.h"
#include "screens/card/living_art_item.h"
#include "screens/cosmetics/appearance_panel.h"

class CardCosmetics;
class CardDatabase;
class Clock;
class FactionDatabase;
class FrameClock;
class I18nManager;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class UIAssetManager;

class CardShopUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr int TILE_WIDTH = 236;
  static constexpr int TILE_CARD_W = 150, TILE_CARD_H = 218;
  static constexpr int BIG_CARD_W = 300, BIG_CARD_H = 436;
  static constexpr int NAME_STRIP_ROOM = 4;
  static constexpr const char* TAB_ANIMS = "anims";
  static constexpr const char* TAB_LOOK = "look";
  static constexpr int FILL_FIRST = 12;
  static constexpr int FILL_BUDGET_USEC = 6000;
  static constexpr double TAP_SLOP = 16.0;
  static constexpr int TAP_ECHO_MS = 350;
  // The panel's side margins less one cell gap, in the column count.
  static constexpr int COLUMN_ROOM = 24;

  struct Links {
    CardCosmetics& cosmetics;
    const CardDatabase& cards;
    const FactionDatabase& factions;
    I18nManager& i18n;       // texts; a language change rebuilds the panel
    UIAssetManager* assets;  // faction emblems (may be null: none)
    FrameClock& frames;      // tile building per frame
    const Clock& clock;      // the building budget and the taps' echo pause
    AppearancePanel::Links look;
  };

  // One gallery row: a catalogue item and its card's resolved faction.
  struct Row {
    LivingArtItem item;
    std::string faction;
  };

  explicit CardShopUI(Links links, QWidget* parent = nullptr);
  ~CardShopUI() override;

  // The factions that have items, in the faction catalogue's order, "neutral" last.
  std::vector<std::string> shop_factions() const;
  // Every item whose card is in the catalogue, by faction, tier and card name.
  std::vector<Row> sorted_items() const;
  // max(1, floor((width - 24 + 12) / (236 + 12))).
  static int columns_for(int width);
  // The big preview card's scale on a panel this high: (h - 120) / 436 in [0.5, 1].
  static double big_scale(int panel_height);

  void select_tab(const QString& tab);
  // "" shows every faction.
  void set_faction_filter(const std::string& faction);
  void refresh();
  // Builds queued tiles: at least at_least, then while the budget lasts; the count built.
  int fill_step(int at_least);
  void open_big(const Row& row);
  void close_big();
  void retranslate();

  const QString& current_tab() const { return _tab; }
  const std::string& faction_filter() const { return _filter; }
  QPushButton* tab_button(const QString& tab) const;
  QComboBox* faction_box() const { return _faction_box; }
  QLabel* title_label() const { return _title; }
  QWidget* tile(const QString& item_id) const;
  std::vector<QWidget*> tiles() const;
  int queued() const { return static_cast<int>(_queue.size()); }
  bool filling() const { return static_cast<bool>(_fill_conn); }
  int columns() const { return _columns; }
  QWidget* big_preview() const { return _big; }
  CardUI* big_card() const { return _big_card; }
  AppearancePanel* look_panel() const { return _look; }
  QScrollArea* scroll_area() const { return _scroll; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void fill_factions();
  void add_tile(const Row& row);
  void fit_columns();
  void place_tiles();
  void set_filling(bool on);
  void on_switch(QPushButton* button, const QString& item_id, bool on);
  void label_switch(QPushButton* button, bool on) const;
  // Shows the mark on the tiles of items the account owns.
  void mark_owned();
  double now_ms() const;
  QString text_of(const std::string& key) const;

  Links _l;
  QString _tab = TAB_ANIMS;
  std::string _filter;
  std::vector<Row> _queue;
  std::vector<QWidget*> _tiles;
  std::vector<std::pair<CardUI*, Row>> _preview_rows;
  QPointF _press_at{1e18, 1e18};
  double _big_changed_ms = -100000.0;
  int _columns = 3;
  uint64_t _language_conn = 0;
  QMetaObject::Connection _fill_conn;

  QLabel* _title = nullptr;
  QPushButton* _tab_anims = nullptr;
  QPushButton* _tab_look = nullptr;
  QComboBox* _faction_box = nullptr;
  QLabel* _subtitle = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _grid_host = nullptr;
  QGridLayout* _grid = nullptr;
  AppearancePanel* _look = nullptr;
  QPointer<QWidget> _big;
  QPointer<CardUI> _big_card;
};
