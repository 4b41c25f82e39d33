// The program's drag scrolling on the stage view, as the game runs by
// default: the view's native window takes the input in window pixels and
// the scroller maps it onto the stage.
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "program_fixture.h"
#include "screens/shell/stage_view.h"

namespace {

class ProgramDragScroll : public ProgramFixture {};

}  // namespace

TEST_F(ProgramDragScroll, ALeftButtonDragOnTheStageViewScrollsTheAreaUnderIt) {
  Program::Options options;
  options.threaded_bots = false;
  options.keyring = false;
  options.stage_view = true;
  start_program(options, 11);
  StageView* view = program->stage_view();
  ASSERT_TRUE(view);
  view->resize(2 * StageView::DESIGN_W, 2 * StageView::DESIGN_H);  // a stretch of 2
  view->show();
  step(2);
  ASSERT_DOUBLE_EQ(view->stretch(), 2.0);

  // A scroll area on the stage, at stage (100, 100).
  auto* area = new QScrollArea(&program->window());
  area->setGeometry(100, 100, 300, 200);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  page->setFixedSize(280, 2000);
  area->setWidget(page);
  area->show();
  area->raise();
  step(2);

  QWindow* input = view->windowHandle();
  ASSERT_TRUE(input);
  const auto at = [view](QPoint stage) { return view->to_window(QPointF(stage)).toPoint(); };
  QTest::mousePress(input, Qt::LeftButton, {}, at({250, 250}));
  for (QPoint stage : {QPoint(250, 244), QPoint(250, 236), QPoint(250, 200)}) {
    const QPoint w = at(stage);
    QMouseEvent move(QEvent::MouseMove, QPointF(w), QPointF(view->mapToGlobal(w)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(input, &move);
  }
  // 50 stage pixels dragged (100 window pixels), the 12 of slop not scrolled.
  EXPECT_EQ(area->verticalScrollBar()->value(), 38);
  QTest::mouseRelease(input, Qt::LeftButton, {}, at({250, 200}));
}
