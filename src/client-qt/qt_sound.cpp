#include "qt_sound.h"

#include <QAudioDevice>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <cmath>

namespace velmora::client::qt {

QtSoundPort::QtSoundPort(QString programFolder) : folder_(std::move(programFolder)) {}

QtSoundPort::~QtSoundPort() = default;

bool QtSoundPort::open() {
  if (buffer_) return true;
  const QAudioDevice output = QMediaDevices::defaultAudioOutput();
  if (output.isNull()) return false;
  buffer_ = std::make_unique<QSoundEffect>(output);
  deviceFailed_ = false;
  // Our wave files are known to be good: an error while one loads or plays
  // means the device has gone.
  QObject::connect(buffer_.get(), &QSoundEffect::statusChanged, [this] {
    if (buffer_ && buffer_->status() == QSoundEffect::Error && QFileInfo(buffer_->source().toLocalFile()).isReadable())
      deviceFailed_ = true;
  });
  return true;
}

void QtSoundPort::close() {
  if (buffer_) buffer_->stop();
  buffer_.reset();
}

QString QtSoundPort::pathOf(std::string_view file) const {
  QString name = QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size()));
  name.replace('\\', '/');
  return QDir::cleanPath(folder_ + '/' + name);
}

SoundResult QtSoundPort::play(std::string_view file, bool looping) {
  if (!buffer_ || deviceFailed_) return SoundResult::DeviceFailed;
  buffer_->stop();
  const QString path = pathOf(file);
  if (!QFileInfo(path).isReadable()) return SoundResult::FileUnavailable;
  buffer_->setSource(QUrl::fromLocalFile(path));
  buffer_->setLoopCount(looping ? QSoundEffect::Infinite : 1);
  buffer_->play();  // plays as soon as the file has loaded
  return SoundResult::Done;
}

SoundResult QtSoundPort::stop() {
  if (!buffer_ || deviceFailed_) return SoundResult::DeviceFailed;
  buffer_->stop();
  return SoundResult::Done;
}

SoundResult QtSoundPort::setGain(int hundredthsOfDecibel) {
  if (!buffer_ || deviceFailed_) return SoundResult::DeviceFailed;
  // Hundredths of a decibel to a linear amplitude: 10^(dB / 20).
  buffer_->setVolume(static_cast<float>(std::pow(10.0, hundredthsOfDecibel / 2000.0)));
  return SoundResult::Done;
}

}  // namespace velmora::client::qt
