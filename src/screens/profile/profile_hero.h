#pragma once
// The head of the profile screen: the player's avatar disc with frame and
// best-league medal, the season line, the name, chips (league, account level,
// leaderboard place, placement or calibration games left) and the online and
// solo rating tiles with league progress. It shows whatever profile it is
// handed and fetches nothing.
#include <QColor>
#include <QImage>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <vector>

#include "core/dict.h"

class I18nManager;
class LookPictures;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class RankedManager;
class UIAssetManager;

class ProfileHero : public QWidget {
  Q_OBJECT
 public:
  static constexpr int AVATAR = 116;
  static constexpr int MEDAL = 56;
  static constexpr int TILE_MEDAL = 34;

  struct Links {
    const I18nManager& i18n;
    RankedManager& ranks;
    UIAssetManager* assets = nullptr;
    const LookPictures* pictures = nullptr;
  };

  explicit ProfileHero(Links links, QWidget* parent = nullptr);

  void show_profile(const Dict& profile);
  void set_compact(bool compact, bool very_narrow = false);
  QString league_label(const std::string& league_id, int mmr) const;
  // The panel style of every tile on the profile screen, and a panel drawn in it
  // whose layout margins are the style's.
  struct TileStyle {
    QColor fill, border;
    int radius = 14;
    QMargins margins;
  };
  static TileStyle tile_style();
  static QWidget* tile_panel(QWidget* parent = nullptr);
  // 1 234 567, -1 000.
  static QString group_digits(long long value);

  bool compact() const { return _compact; }
  bool tiles_hidden() const { return _very_narrow; }
  QColor ring_color() const { return _ring; }
  QColor outer_ring_color() const { return _outer; }
  QString initial() const { return _initial; }
  bool has_portrait() const { return !_portrait.isNull(); }
  bool has_chosen_frame() const { return !_chosen_frame.empty(); }
  QLabel* medal() const { return _medal; }
  QLabel* name_label() const { return _name; }
  QLabel* season_label() const { return _season; }
  QStringList chip_texts() const;
  // Each tile: its value, sub-line, and whether it has a medal and a bar.
  struct TileInfo {
    QString value, sub;
    bool medal = false, bar = false;
    double progress = 0;
    int min_width = 0;
  };
  std::vector<TileInfo> tile_info() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class AvatarDisc;
  void place_medal();
  int _medal_side = MEDAL;
  struct LeagueShown {
    std::string id;
    int rating = 0;
    QString text, placement;
  };
  void render();
  void render_chips(const QString& league_text);
  void render_tiles(const LeagueShown& online, const LeagueShown& solo, bool has_solo);
  QWidget* make_tile(const QString& caption, const LeagueShown& league);
  void apply_sizes();
  QString tr_key(const std::string& key, const Dict& values = Dict::object()) const;

  Links _links;
  Dict _profile = Dict::object();
  bool _compact = false, _very_narrow = false;
  QColor _ring, _outer = Qt::transparent;
  QImage _portrait;
  QString _initial = QStringLiteral("?");
  std::string _chosen_frame;
  AvatarDisc* _avatar = nullptr;
  QLabel* _medal = nullptr;
  QLabel* _season = nullptr;
  QLabel* _name = nullptr;
  QWidget* _chips = nullptr;
  QLayout* _chips_row = nullptr;
  QWidget* _tiles = nullptr;
  QHBoxLayout* _tiles_row = nullptr;
  std::vector<TileInfo> _tile_info;
};
