// velmora-pictures OUTPUT_DIR: draws every picture the client names and
// writes OUTPUT_DIR/<id>.png plus OUTPUT_DIR/pictures.qrc, which the client
// compiles into its executable. Exits non-zero if any picture is missing.
// velmora-pictures --icons OUTPUT_DIR: the desktop icon at the usual sizes,
// as OUTPUT_DIR/hicolor/<N>x<N>/apps/velmora.png (the packages install it).
#include <QFile>
#include <QGuiApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>
#include <vector>

#include "art.h"
#include "client/view/picture_ids.h"

namespace {

namespace ids = velmora::client::pictures;

QImage DrawPicture(int id) {
  QImage image = velmora::pictures::DrawCardPicture(id);
  if (image.isNull()) image = velmora::pictures::DrawControlPicture(id);
  if (image.isNull()) image = velmora::pictures::DrawFormPicture(id);
  return image;
}

std::vector<int> AllPictureIds() {
  std::vector<int> all;
  for (const ids::IdRange& r : ids::kResourceRanges)
    for (int id = r.first; id <= r.last; ++id) all.push_back(id);
  all.insert(all.end(), ids::kFormPictures.begin(), ids::kFormPictures.end());
  return all;
}

int WriteIcons(const QString& folder) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const QString dir = QString("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
    if (!QDir().mkpath(dir) || !velmora::pictures::DrawAppIcon(size).save(dir + "/velmora.png", "PNG")) {
      std::fprintf(stderr, "velmora-pictures: icon %dx%d not written\n", size, size);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Drawing text needs a font database but never a screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc == 3 && QByteArray(argv[1]) == "--icons") return WriteIcons(QString::fromLocal8Bit(argv[2]));
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmora-pictures OUTPUT_DIR | --icons OUTPUT_DIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "velmora-pictures: cannot create %s\n", argv[1]);
    return 1;
  }
  QFile qrc(out.filePath("pictures.qrc"));
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QTextStream list(&qrc);
  list << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/pictures\">\n";
  int failures = 0;
  for (int id : AllPictureIds()) {
    const QImage image = DrawPicture(id);
    const QString name = QString::number(id) + ".png";
    if (image.isNull() || !image.save(out.filePath(name), "PNG")) {
      std::fprintf(stderr, "velmora-pictures: picture %d not written\n", id);
      ++failures;
      continue;
    }
    list << "  <file alias=\"" << name << "\">" << out.absoluteFilePath(name) << "</file>\n";
  }
  list << "</qresource>\n</RCC>\n";
  return failures == 0 ? 0 : 1;
}
