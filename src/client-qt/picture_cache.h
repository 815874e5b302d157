// The client's pictures, decoded once from the embedded set and kept: a
// picture change costs a table look-up, never file I/O. Scaled copies for
// stretched controls are cached by size as well.
#pragma once

#include <QImage>
#include <QSize>
#include <unordered_map>

namespace velmora::client::qt {

class PictureCache {
 public:
  PictureCache();

  // The picture with this id, or nullptr when the set has none.
  const QImage* picture(int id);
  // The picture scaled to `size` (smoothly), or nullptr.
  const QImage* scaled(int id, QSize size);

 private:
  std::unordered_map<int, QImage> pictures_;
  std::unordered_map<std::uint64_t, QImage> scaled_;
};

}  // namespace velmora::client::qt
