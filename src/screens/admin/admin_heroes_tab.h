#pragma once
// The Heroes tab: the hero list, each hero's id, texts, starting health and
// three skill tiers, the portrait column with its generation; writes the hero
// file only when it changed.
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/dict.h"
#include "screens/admin/admin_tab.h"
#include "screens/admin/card_choices.h"

class HeroSkillEditorRow;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class WheelGuard;

class AdminHeroesTab : public AdminTab {
  Q_OBJECT
 public:
  explicit AdminHeroesTab(AdminPanel& panel);

  QWidget* build_heroes_page();

  void _load_heroes_from_json();
  // Stores the shown hero and writes the hero file; true when it wrote.
  bool _save_heroes_to_json();
  bool heroes_changed() const;
  void _on_create_new_hero();
  void _on_hero_selected(int index);
  void _populate_hero_editor(const Dict& hero);
  Dict _collect_hero_from_ui();
  void _clear_hero_editor();
  void _refresh_hero_list();
  // force: the editor's form even when nothing was edited (Save).
  void store_shown_hero(bool force = false);
  bool commit_hero_id(int index, const std::string& new_id);
  static Dict _normalize_tier_skills(const Dict& raw_tier, int tier_cost, const std::string& hero_id,
                                     const std::string& tier_key);
  static Dict _make_default_hero_skills(const std::string& hero_id);
  static Dict _make_default_skill(const std::string& skill_type, int cost, const std::string& skill_id);
  // Portraits: the preview, and generation into the user art folder.
  static constexpr const char* HERO_PORTRAIT_DIR = "assets/images/heroes/";
  static constexpr const char* USER_PORTRAIT_DIR = "arts/heroes/";
  void _refresh_hero_art_preview();
  void _on_hero_generate_image();
  QString hero_portrait_prompt(const std::string& hero_id) const;
  bool generating_hero_portrait() const { return _generating_hero_portrait; }
  QLabel* hero_art_status() const { return _hero_art_status; }
  QPushButton* hero_generate_button() const { return _hero_generate; }
  QListWidget* hero_list() const { return _hero_list; }
  QLineEdit* hero_id_field() const { return _hero_id; }
  QLineEdit* hero_name_field() const { return _hero_name; }
  QPlainTextEdit* hero_description_field() const { return _hero_description; }
  QSpinBox* hero_health_field() const { return _hero_health; }
  const std::vector<HeroSkillEditorRow*>& hero_skill_rows() const { return _hero_skill_rows; }

 private:
  std::string hero_id_at(int index) const;
  void add_skill_row(const std::string& tier_key, const Dict& skill, const std::vector<CardChoice>& cards);
  QWidget* build_hero_image_column();

  std::vector<Dict> _saved_heroes;  // the heroes as the file holds them
  Dict _shown_hero_form;            // the shown hero as the editor first read it
  QListWidget* _hero_list = nullptr;
  QLineEdit* _hero_id = nullptr;
  QLineEdit* _hero_name = nullptr;
  QPlainTextEdit* _hero_description = nullptr;
  QSpinBox* _hero_health = nullptr;
  std::vector<std::pair<std::string, QBoxLayout*>> _hero_tier_containers;
  std::vector<HeroSkillEditorRow*> _hero_skill_rows;
  bool _suspend_hero_preview = false;
  bool _generating_hero_portrait = false;
  QLabel* _hero_preview = nullptr;
  QLabel* _hero_art_status = nullptr;
  QLabel* _hero_art_note = nullptr;
  QPushButton* _hero_generate = nullptr;
  bool _filling_heroes = false;
  // Keeps the wheel that scrolls the hero editor from changing its fields.
  WheelGuard* _hero_wheel_guard = nullptr;
  // The effect scenes offered by the skill rows, read once per hero shown.
  std::shared_ptr<const std::vector<std::string>> _hero_effects;
};
