// Drawing a full table: every control of a round in play (own hand of 20,
// both fans, bottom cards, wild cards, avatars, labels, buttons, message
// lists) painted into an image, at both screen sizes.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "client/view/card_render.h"
#include "client/view/table_layout.h"
#include "picture_cache.h"
#include "scene_painter.h"

namespace {

using namespace velmora::client;

void EnsureGuiApplication() {
  static int argc = 1;
  static char name[] = "velmora-bench";
  static char* argv[] = {name, nullptr};
  if (QGuiApplication::instance() == nullptr) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
  }
}

CardValue Card(int suitBit, int rank) { return suitBit | (rank << 8); }

struct FullTable {
  Scene scene;
  TableView view;
  RoundState round;

  explicit FullTable(ScreenSize screen) {
    view.geometry = FitWindowToScreen(scene, screen);
    view.pictures = BuildPictureTables(view.geometry.layoutScale);
    LayoutTable(scene, view.pictures, view.geometry);
    ResetTableDisplay(scene, round, view);
    const double s = view.geometry.layoutScale;
    CardRenderer cards(scene, view.pictures, s, [] {});

    // The own hand of 20, fanned along the hand row.
    for (int k = 0; k < kMaxHand; ++k) {
      round.slots[0].cards[k] = {Card(1 << (k % 4), 3 + (k * 7) % 13), static_cast<std::int16_t>(k)};
      Control& image = scene.main("cardImage0", k);
      image.left = (180 + 28 * k) * s;
      image.top = round.handTop;
      cards.ShowCardPicture(0, k, PictureIndexOf(round.slots[0].cards[k].value));  // as dealt
    }
    cards.ArrangeHand(round, 0, kMaxHand, true, 0);
    // Cards laid open for the left seat, fans for both.
    for (int k = 0; k < 8; ++k)
      round.slots[1].cards[k] = {Card(1 << (k % 4), 4 + k), static_cast<std::int16_t>(k)};
    cards.ArrangeHand(round, 1, 8, false, 0);
    cards.ShowBackFan(1, 17, 0);
    cards.ShowBackFan(2, 17, 20000);
    for (int i = 0; i < 3; ++i) {
      Control& bottom = scene.main("imgDipai", i);
      bottom.pictureId = view.pictures.cardPictures[16 * i + 14];
      bottom.visible = true;
    }
    for (int i = 0; i < 4; ++i) {
      Control& wild = scene.main("imgWildCard", i);
      wild.pictureId = view.pictures.cardPictures[16 * i + 7];
      wild.visible = true;
    }
    const char* names[3] = {"阿丽丝", "鲍勃", "卡萝尔"};
    for (int v = 0; v < kSeats; ++v) {
      Control& avatar = scene.main("Tou", v);
      avatar.pictureId = view.pictures.avatarPictures[v * 7];
      scene.main("Nid", v).caption = names[v];
      scene.main("Cash", v).caption = std::to_string(12000 + 3000 * v) + "金币";
      scene.main("Level", v).caption = "赌圣";
    }
    for (int i = 0; i < 3; ++i) scene.main("Operation", i).visible = true;
    scene.main("lblDifen").caption = "30";
    scene.main("lblBeishu").caption = "4";
    for (const char* name : {"lblDifen", "lblBeishu", "Time_Img", "Number", "imgDizhu"}) scene.main(name).visible = true;
    scene.main("Number").caption = "15";
    // The turn clock beside the local player, the landlord icon by its avatar.
    auto place = [&](const char* name, double left, double top) {
      scene.main(name).left = left * s;
      scene.main(name).top = top * s;
    };
    place("Time_Img", 640, 470);
    place("Number", 676, 477);
    place("imgDizhu", 100, 600);
    scene.main("Location").caption = "Velmora 第8桌";
    scene.main("Sysmsg", 0).lines = {"正在连接服务器...", "连接服务器成功！"};
    scene.main("Sysmsg", 1).lines = {"欢迎进入www.velmora.example", "鲍勃：快点吧，等到花儿都谢了"};
  }
};

void RenderTable(benchmark::State& state, ScreenSize screen) {
  EnsureGuiApplication();
  FullTable table(screen);
  velmora::client::qt::PictureCache pictures;
  velmora::client::qt::ScenePainter painter(pictures);
  // The format of the window's backing store on a 24-bit X screen.
  QImage image(screen.width, screen.height, QImage::Format_RGB32);
  {
    QPainter warm(&image);  // decode and scale the pictures once, as the client does
    painter.paint(warm, table.scene, "MainForm");
  }
  // VELMORA_RENDER_SNAPSHOT=DIR keeps the drawn table for a look by eye.
  if (const QByteArray dir = qgetenv("VELMORA_RENDER_SNAPSHOT"); !dir.isEmpty())
    image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/full-table-%1x%2.png").arg(screen.width).arg(screen.height));
  for (auto _ : state) {
    QPainter p(&image);
    painter.paint(p, table.scene, "MainForm");
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_RenderFullTable1024x768(benchmark::State& state) { RenderTable(state, {1024, 768}); }
void BM_RenderFullTable800x600(benchmark::State& state) { RenderTable(state, {800, 600}); }

BENCHMARK(BM_RenderFullTable1024x768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFullTable800x600)->Unit(benchmark::kMillisecond);

}  // namespace
