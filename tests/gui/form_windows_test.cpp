// The dialog windows and the repaint bookkeeping, on Qt's offscreen
// platform: a real client core on the fake ports writes the scene, the
// windows follow it, and input on a dialog window reaches the core with
// that dialog's name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "client/view/table_presentation.h"
#include "dialog_windows.h"
#include "drawn_form.h"
#include "fakes/fake_platform.h"
#include "picture_cache.h"

namespace velmora::client::qt {
namespace {

class CoreHost final : public SceneHost {
 public:
  CoreHost() : painter_(pictures_) {
    client = fake.makeClient();
    client->setPresentation(presentation);
    client->load("alice$code$127.0.0.1$8000$T$0$$0$$$");
    fake.advance(200);
  }
  const Scene& scene() const override { return client->scene(); }
  ScenePainter& painter() override { return painter_; }
  void deliver(const std::function<void(TableClient&)>& event, std::string_view) override {
    event(*client);
    ++delivered;
  }

  fakes::FakePlatform fake;
  TablePresentation presentation;
  std::unique_ptr<TableClient> client;
  int delivered = 0;

 private:
  PictureCache pictures_;
  ScenePainter painter_;
};

void Click(QWidget& window, QPoint at) {
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, QPointF(at), QPointF(window.mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
  }
}

TEST(DialogWindows, FollowTheirFormsAndReportInputByTheirName) {
  CoreHost host;
  QWidget table;
  DialogWindows dialogs(host, table);
  dialogs.sync({});
  EXPECT_EQ(dialogs.find("frmExit"), nullptr);  // made when first shown

  host.client->onLeftClick({"MainForm", "AnNiu", 8});
  dialogs.sync({});
  FormWindow* exit = dialogs.find("frmExit");
  ASSERT_NE(exit, nullptr);
  EXPECT_TRUE(exit->isVisible());
  EXPECT_EQ(exit->geometry(), QRect(362, 309, 300, 150));
  EXPECT_EQ(exit->windowTitle(), QString("退出"));
  // An ordinary dialog belongs to the table window.
  EXPECT_EQ(exit->parentWidget(), &table);
  EXPECT_FALSE(exit->windowFlags() & Qt::WindowStaysOnTopHint);

  // pbCancel on the dialog closes it: the click reached the core as frmExit's.
  Click(*exit, QPoint(165 + 30, 106 + 15));
  EXPECT_FALSE(host.scene().findForm("frmExit")->visible);
  dialogs.sync({});
  EXPECT_FALSE(exit->isVisible());

  // A topmost form is a window of its own above all others.
  host.client->scene().form("frmOtherExit").visible = true;
  dialogs.sync({});
  FormWindow* departure = dialogs.find("frmOtherExit");
  ASSERT_NE(departure, nullptr);
  EXPECT_TRUE(departure->isVisible());
  EXPECT_EQ(departure->parentWidget(), nullptr);
  EXPECT_TRUE(departure->windowFlags() & Qt::WindowStaysOnTopHint);

  // Dialogs stand on the table window where it is now.
  host.client->onLeftClick({"MainForm", "AnNiu", 5});
  dialogs.sync(QPoint(100, 50));
  const Form& score = *host.scene().findForm("Score");
  EXPECT_EQ(dialogs.find("Score")->pos(), QPoint(int(score.left) + 100, int(score.top) + 50));
  // ...and stay where the player moved them until the scene moves them.
  dialogs.find("Score")->move(5, 5);
  dialogs.sync(QPoint(100, 50));
  EXPECT_EQ(dialogs.find("Score")->pos(), QPoint(5, 5));
}

TEST(DialogWindows, AModalFormDisablesTheTable) {
  CoreHost host;
  QWidget table;
  DialogWindows dialogs(host, table);
  Form& chooser = host.client->scene().form("frmSelect");
  ASSERT_TRUE(chooser.modal);
  chooser.visible = true;
  dialogs.sync({});
  EXPECT_FALSE(table.isEnabled());
  EXPECT_TRUE(dialogs.find("frmSelect")->isVisible());
  chooser.visible = false;
  dialogs.sync({});
  EXPECT_TRUE(table.isEnabled());
}

// What a form view repaints: nothing while the scene stands still, and only
// the old and new places of a control that changed.
TEST(DrawnForm, RepaintsOnlyWhatChanged) {
  PictureCache pictures;
  ScenePainter painter(pictures);
  Scene scene;
  Form& form = scene.form("Hero");
  form.width = 480;
  form.height = 320;
  Control& label = scene.control("Hero", "ID", 0);
  label.kind = ControlKind::Label;
  label.left = 10;
  label.top = 10;
  label.width = 100;
  label.height = 20;
  label.visible = true;
  Control& list = scene.control("Hero", "Num", 0);
  list.kind = ControlKind::List;
  list.left = 200;
  list.top = 100;
  list.width = 80;
  list.height = 100;
  list.visible = true;
  Control& elsewhere = scene.control("Score", "ID", 0);
  elsewhere.visible = true;

  DrawnForm drawn("Hero");
  EXPECT_EQ(drawn.takeChanges(scene, painter).boundingRect(), QRect(0, 0, 480, 320));
  EXPECT_TRUE(drawn.takeChanges(scene, painter).isEmpty());

  const QRect labelArea(8, 8, 104, 24);  // its rectangle and a margin for shadows
  struct Change {
    const char* what;
    std::function<void()> apply;
    QRegion expected;
  };
  const Change changes[] = {
      {"caption", [&] { label.caption = "alice"; }, labelArea},
      {"colour", [&] { label.colour = 0xFF0000; }, labelArea},
      {"brought to the front", [&] { scene.bringToFront(label); }, labelArea},
      {"moved", [&] { label.left = 50; }, QRegion(labelArea) + labelArea.translated(40, 0)},
      {"hidden", [&] { label.visible = false; }, labelArea.translated(40, 0)},
      {"shown again", [&] { label.visible = true; }, labelArea.translated(40, 0)},
      {"a line added", [&] { list.lines.push_back("1"); }, QRect(198, 98, 84, 104)},
      {"another form", [&] { elsewhere.caption = "bob"; }, QRegion()},
  };
  for (const Change& c : changes) {
    c.apply();
    EXPECT_EQ(drawn.takeChanges(scene, painter), c.expected) << c.what;
    EXPECT_TRUE(drawn.takeChanges(scene, painter).isEmpty()) << c.what;
  }
  form.backgroundPictureId = 1044;
  EXPECT_EQ(drawn.takeChanges(scene, painter).boundingRect(), QRect(0, 0, 480, 320));
}

}  // namespace
}  // namespace velmora::client::qt
