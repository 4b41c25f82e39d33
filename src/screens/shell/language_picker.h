#pragma once
// A drop-down of the languages that have locale tables. It shows the
// language in force and switches the program's language when the player
// picks another one.
#include <QComboBox>
#include <cstdint>

class I18nManager;

class LanguagePicker : public QComboBox {
  Q_OBJECT
 public:
  // The localisation service defaults to the installed one.
  explicit LanguagePicker(QWidget* parent = nullptr, I18nManager* i18n = nullptr);
  ~LanguagePicker() override;

  void refresh();
  void select_current();
  QString code_at(int index) const;

 private:
  void on_pick(int index);
  I18nManager* _i18n = nullptr;
  uint64_t _reload_id = 0;
  uint64_t _language_id = 0;
};
