/*
 * Offers an effect and a place in two combo boxes and turns them into a small object and back. The
 * entries' item data hold the stored values and their texts are only for display, so setup()
 * searches by data and get_data() reads it. The boxes are built late by ensure_built(), and
 * _filling keeps changes made by the code from being raised as edits.
 */
#include "screens/admin/vfx_editor_block.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "core/text.h"
#include "screens/vfx/vfx_defaults.h"
#include "screens/vfx/vfx_library.h"
#include "screens/vfx/vfx_recipe.h"

// "TARGET" must stay first: setup() falls back to index 0, and get_data() names it outright before
// the boxes exist.
const std::vector<std::string> VFXEditorBlock::POSITIONS = {"TARGET", "CASTER", "CENTER", "TRAVEL"};

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

VFXEditorBlock::VFXEditorBlock(QWidget* parent) : QWidget(parent) { setObjectName("VFXEditorBlock"); }

void VFXEditorBlock::showEvent(QShowEvent* event) {
  ensure_built();
  QWidget::showEvent(event);
}

std::vector<std::string> VFXEditorBlock::packaged_effects() {
  // The library's effects are built in code, so its ids are the list rather
  // than the files of its folder; authored scenes follow.
  std::vector<std::string> out;
  for (const auto& [id, layers] : VFXRecipe::table()) out.push_back(std::string(VFXDefaults::LIBRARY_DIR) + id);
  // A scene already listed is skipped, so one path has one entry for findData() to meet.
  for (const std::string& path : VFXLibrary::authored_scenes())
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  return out;
}

void VFXEditorBlock::ensure_built() {
  // _effect doubles as the mark that building is done.
  if (_effect) return;
  _filling = true;
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel("VFX:", this);
  caption->setFixedWidth(48);
  _effect = new QComboBox(this);
  _effect->setObjectName("VFXEffect");
  _effect->setMinimumWidth(160);
  _effect->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  _effect->addItem(NONE_TEXT, QString());
  // A list that was handed in replaces the scan, even when it is empty.
  const std::vector<std::string> effects = _effects ? std::vector<std::string>() : packaged_effects();
  for (const std::string& path : _effects ? *_effects : effects) _effect->addItem(q(VFXLibrary::scene_name(path)), q(path));
  _position = new QComboBox(this);
  _position->setObjectName("VFXPosition");
  _position->setMinimumWidth(100);
  for (const std::string& p : POSITIONS) _position->addItem(q(p), q(p));
  line->addWidget(caption);
  line->addWidget(_effect, 1);
  line->addWidget(_position);
  _effect->setCurrentIndex(0);
  _position->setCurrentIndex(0);
  connect(_effect, &QComboBox::currentIndexChanged, this, &VFXEditorBlock::changed);
  connect(_position, &QComboBox::currentIndexChanged, this, &VFXEditorBlock::changed);
  _filling = false;
}

QComboBox* VFXEditorBlock::effect_box() {
  ensure_built();
  return _effect;
}

QComboBox* VFXEditorBlock::position_box() {
  ensure_built();
  return _position;
}

void VFXEditorBlock::changed() {
  if (!_filling) Q_EMIT data_changed();
}

void VFXEditorBlock::setup(const Dict& vfx_data) {
  ensure_built();
  const Dict data = vfx_data.is_object() ? vfx_data : Dict::object();
  const std::string path = text::trim(dict_str(data, "path", ""));
  // " center " is matched as "CENTER"; an unknown place such as "LEFT" ends at index 0.
  const std::string position = text::upper(text::trim(dict_str(data, "position", "")));
  _filling = true;
  int index = path.empty() ? 0 : _effect->findData(q(path));
  // The added entry stays in the box, so a later setup() with the same path finds it instead of
  // adding another.
  if (index < 0) {
    // A scene deleted or renamed since: kept, so saving does not lose it.
    _effect->addItem(QString("%1 [missing]").arg(QFileInfo(q(path)).completeBaseName()), q(path));
    index = _effect->count() - 1;
  }
  _effect->setCurrentIndex(index);
  const int place = _position->findData(q(position));
  _position->setCurrentIndex(place < 0 ? 0 : place);
  _filling = false;
}

// Being const, it cannot build the boxes, hence the null tests.
Dict VFXEditorBlock::get_data() const {
  // Before it is built the picker shows its defaults, which this is.
  const std::string path = _effect && _effect->currentIndex() >= 0 ? _effect->currentData().toString().toStdString() : "";
  const std::string position =
      _position && _position->currentIndex() >= 0 ? _position->currentData().toString().toStdString() : "TARGET";
  return Dict{{"path", path}, {"position", position}};
}
