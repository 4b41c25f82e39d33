#pragma once
// The card editor's fields below the id, texts and faction: tier, cost, the
// stats, the copy limit, the three flags, the keyword boxes, the sounds, the
// attack effect and one row per ability. It fills itself from a card entry
// without raising edited() and writes its keys over a copy of an entry, so
// every key it has no control for is carried through unchanged.
#include <QWidget>
#include <string>
#include <vector>

#include "core/dict.h"

class QCheckBox;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

class CardEditor : public QWidget {
  Q_OBJECT
 public:
  // One number control: the key it writes, its label and range.
  struct NumberField {
    const char* key;
    const char* label;
    const char* name;
    int min;
    int max;
  };
  static const std::vector<NumberField>& number_fields();

  explicit CardEditor(QWidget* parent = nullptr);

  // Shows the entry: every control holds its value within its own range, so
  // a value outside it is written back limited.
  void fill(const Dict& entry);
  // The editor of no card: tier 1, cost 0, attack 0, health 1, XP 10, five copies.
  void clear();
  // A copy of entry with every key the editor writes taken from its controls.
  Dict write_into(const Dict& entry) const;
  // The tags as stored: the ticked boxes in list order, then the entry's own
  // tags that have no box, in their order.
  Dict tags_for(const Dict& entry) const;

  // The keys ticked for an entry: its tags and the statuses its self-targeted
  // APPLY_STATUS abilities give.
  static std::vector<std::string> keywords_of(const Dict& entry);

  QSpinBox* spin(const std::string& key) const;
  QCheckBox* flag_box(const std::string& key) const;
  QCheckBox* tag_box(const std::string& key) const;

 Q_SIGNALS:
  // A control that the preview follows was changed by the admin.
  void edited();

 private:
  void add_number_rows(QVBoxLayout* column);
  void add_flag_boxes(QVBoxLayout* column);
  void add_keyword_boxes(QVBoxLayout* column);
  void changed();

  std::vector<std::pair<std::string, QSpinBox*>> _spins;
  std::vector<std::pair<std::string, QCheckBox*>> _flags;
  std::vector<std::pair<std::string, QCheckBox*>> _tags;
  bool _filling = false;
};
