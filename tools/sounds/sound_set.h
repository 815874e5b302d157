// The whole sound set: what each maker produces and where it lands under
// common/. main.cpp writes, measures and reports them.
#pragma once

#include <string>
#include <vector>

#include "wave.h"

namespace velmora::sounds {

struct SoundFile {
  std::string name;  // relative to common/, e.g. "pkwvz/sys010.wav"
  Wave wave;
  double peakDecibels = -1.0;  // normalised to this peak below full scale
};

std::vector<SoundFile> makeEffects();
// The looping background piece, music/majiang.wav.
SoundFile makeBackground();

struct VoiceReport {
  bool synthesiserFound = false;
  int made = 0;
  int failed = 0;
};
// Speaks every voice file our server's voice sets need with espeak-ng into
// `workFolder` and returns them trimmed; none when espeak-ng is missing.
std::vector<SoundFile> makeVoices(const std::string& workFolder, VoiceReport& report);

}  // namespace velmora::sounds
