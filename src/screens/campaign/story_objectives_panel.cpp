/*
 * Shows battle objectives as a column of labels over a glass backdrop. show_lines empties the
 * layout, adds the title and one row per objective, then calls fit, which sizes the panel to its
 * rows. A change of size reaches resizeEvent, which stretches the glass over the same rectangle.
 * The glass is a child outside the layout, so its geometry and its place behind the labels are
 * kept by hand.
 */
#include "screens/campaign/story_objectives_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "screens/theme/glass_panel.h"
#include "screens/theme/theme_manager.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_tokens.h"

const QMargins StoryObjectivesPanel::INNER(12, 8, 12, 8);

StoryObjectivesPanel::StoryObjectivesPanel(const QString& title, QWidget* parent) : QWidget(parent), _title(title) {
  setObjectName("StoryObjectives");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The glass lies behind the rows and follows the panel's size; the rows keep their own margins.
  _glass = new GlassPanel(this);
  _glass->setObjectName("GlassPanel");
  _glass->setAttribute(Qt::WA_TransparentForMouseEvents);
  _glass->lower();
  _rows = new QVBoxLayout(this);
  _rows->setSizeConstraint(QLayout::SetFixedSize);
  _rows->setContentsMargins(INNER);
  _rows->setSpacing(4);
  hide();
}

// A state not named here, "pending" included, gets the bullet, while "info" gets no mark at all.
QString StoryObjectivesPanel::mark_of(const std::string& state) {
  if (state == "done") return QString::fromUtf8("✓");
  if (state == "failed") return QString::fromUtf8("✗");
  if (state == "info") return QString();
  return QString::fromUtf8("•");
}

QColor StoryObjectivesPanel::color_of(const std::string& state) {
  if (state.empty() || state == "pending") return QColor::fromRgbF(0.96, 0.93, 0.86);
  if (state == "done") return QColor::fromRgbF(0.45, 0.9, 0.5);
  if (state == "failed") return QColor::fromRgbF(1.0, 0.45, 0.4);
  if (state == "info") return QColor::fromRgbF(0.75, 0.72, 0.66);
  return Qt::white;
}

QMargins StoryObjectivesPanel::face_margins() const {
  PanelStylePtr style = _glass->current_style();
  if (!style) return {};
  const QMarginsF m = ThemedStyle::reserved(*style) * ThemeManager::ui_scale_for(_glass);
  return QMargins(int(std::ceil(m.left())), int(std::ceil(m.top())), int(std::ceil(m.right())),
                  int(std::ceil(m.bottom())));
}

void StoryObjectivesPanel::fit() {
  const QMargins m = face_margins() + INNER;
  if (_rows->contentsMargins() != m) _rows->setContentsMargins(m);
  // Redoes the layout now rather than at the next event, so adjustSize works from the current rows
  // and margins.
  _rows->activate();
  adjustSize();
}

void StoryObjectivesPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _glass->setGeometry(rect());
}

void StoryObjectivesPanel::show_lines(const std::vector<ObjectiveLine>& lines) {
  setVisible(!lines.empty());
  // takeAt hands over the item but does not delete its label, so both are deleted here. The title
  // is in this layout too and is rebuilt on each call.
  while (QLayoutItem* item = _rows->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto row = [this](const QString& text, const QColor& color, int size, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setMinimumWidth(240);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(
        QString("color: %1; font-size: %2px; background: transparent;").arg(color.name()).arg(size));
    _rows->addWidget(label);
    label->show();
  };
  row(_title, UITokens::GOLD, UITokens::FONT_BODY, "ObjectivesTitle");
  _glass->lower();
  for (const ObjectiveLine& line : lines) {
    const std::string state = line.state.empty() ? "pending" : line.state;
    // With "info" the mark is empty, and trimmed drops the space left in front of the text.
    const QString text = (mark_of(state) + " " + QString::fromStdString(line.text)).trimmed();
    row(text, color_of(state), UITokens::FONT_CAPTION + 1, "ObjectiveRow");
  }
  // The glass takes its face when it is first shown, above.
  fit();
}
