#include "picture_cache.h"

#include <QFile>
#include <QString>

// The generated resource file lives in this static library; name it once so
// the linker keeps it.
static void InitEmbeddedPictures() { Q_INIT_RESOURCE(velmora_pictures); }

namespace velmora::client::qt {

PictureCache::PictureCache() { InitEmbeddedPictures(); }

const QImage* PictureCache::picture(int id) {
  if (id <= 0) return nullptr;
  auto it = pictures_.find(id);
  if (it == pictures_.end()) {
    QImage image(QStringLiteral(":/pictures/%1.png").arg(id));
    // Opaque pictures stay without alpha: the table surface is then a copy, not a blend.
    if (!image.isNull())
      image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    it = pictures_.emplace(id, std::move(image)).first;  // a missing id is remembered as null
  }
  return it->second.isNull() ? nullptr : &it->second;
}

const QImage* PictureCache::scaled(int id, QSize size) {
  const QImage* original = picture(id);
  if (original == nullptr || size.isEmpty()) return nullptr;
  if (original->size() == size) return original;
  const std::uint64_t key = (std::uint64_t(std::uint32_t(id)) << 32) | (std::uint64_t(size.width() & 0xFFFF) << 16) |
                            std::uint64_t(size.height() & 0xFFFF);
  auto it = scaled_.find(key);
  if (it == scaled_.end())
    it = scaled_.emplace(key, original->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)).first;
  return &it->second;
}

}  // namespace velmora::client::qt
