#pragma once
// The UI Assets tab: the card-face flags and feedback link, then one row per
// asset key of the interface pictures.
#include <QPointer>
#include <QString>
#include <vector>

#include "core/dict.h"
#include "screens/admin/admin_tab.h"

class QLineEdit;
class QVBoxLayout;
class QWidget;
class UIAssetEditorRow;

class AdminUIAssetsTab : public AdminTab {
  Q_OBJECT
 public:
  explicit AdminUIAssetsTab(AdminPanel& panel);

  static constexpr const char* STORY_EXPORT_SETTINGS = "CMakeLists.txt";
  QWidget* _build_ui_assets_tab();
  void _populate_ui_asset_rows();
  void _add_card_face_settings_section();
  void _add_ui_asset_category(const QString& title_text, const Dict& entries);
  std::vector<UIAssetEditorRow*> ui_asset_rows() const;
  UIAssetEditorRow* ui_asset_row(const QString& key) const;
  QLineEdit* feedback_url_field() const { return _feedback_url; }

 private:
  QPointer<QWidget> _ui_asset_list;
  QVBoxLayout* _ui_asset_layout = nullptr;
  QLineEdit* _feedback_url = nullptr;
};
