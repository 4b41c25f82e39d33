#pragma once
// The colour and emblem of each faction that has a look of its own, and the
// round gold-rimmed medallion any picture can be turned into.
#include <QColor>
#include <QImage>
#include <memory>
#include <string>

class QComboBox;
class QWidget;
class UIAssetManager;

class FactionStyle {
 public:
  static constexpr int OPTION_ICON = 26;

  static std::string normalize(const std::string& faction);
  static bool has_style(const std::string& faction);
  // Transparent black for a faction without a style.
  static QColor color(const std::string& faction);
  static std::string emblem_key(const std::string& faction);
  // None unless the faction is styled and the asset table has its emblem.
  static std::shared_ptr<const QImage> emblem(UIAssetManager* assets, const std::string& faction, int size_px = 32);
  // A picture widget "FactionEmblem", visible only when it has an emblem.
  static QWidget* make_emblem_rect(UIAssetManager* assets, const std::string& faction, double side,
                                   QWidget* parent = nullptr);
  // An entry of a faction chooser, with the emblem as its icon when there is one.
  static void add_option_item(UIAssetManager* assets, QComboBox* option, const std::string& faction,
                              const QString& label);
};

class RoundIcon {
 public:
  static constexpr int SIZE = 192;
  static constexpr double RING = 0.12;
  static constexpr double ZOOM = 0.9;

  // The medallion of the picture, cached by key (a file path, or any name
  // that stands for the picture); a picture with no pixels comes back as it is.
  static QImage of(const QImage& picture, const QString& key);
  static size_t cache_size();
};
