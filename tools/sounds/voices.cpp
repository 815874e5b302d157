// The spoken voices, made with espeak-ng's Mandarin voice. Our server hands
// every account the voice set "std" (and an empty second part), so the files
// are v + std + sex + variant + code: sex 0 with variants 0 and 2, sex 1 with
// variants 0 and 3 (the variant is 0 until the first bid of a round).
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/chat/voice_phrases.h"
#include "sound_set.h"

extern char** environ;

namespace velmora::sounds {
namespace {

struct Speaker {
  int sex;
  std::array<int, 2> variants;
  const char* voice;
  const char* pitch;
  const char* speed;
};

constexpr Speaker kSpeakers[] = {
    {0, {0, 2}, "cmn+f2", "70", "210"},
    {1, {0, 3}, "cmn", "38", "200"},
};

// Runs espeak-ng with its arguments as given (no shell). Returns its exit
// status, or -1 when it could not be started.
int speak(const Speaker& speaker, std::string_view words, const std::string& outFile) {
  const std::string text(words);
  std::vector<const char*> argv = {"espeak-ng", "-v", speaker.voice, "-p", speaker.pitch, "-s", speaker.speed,
                                   "-w",        outFile.c_str(),     text.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
    return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::vector<SoundFile> makeVoices(const std::string& workFolder, VoiceReport& report) {
  std::vector<SoundFile> files;
  report = {};
  for (const Speaker& speaker : kSpeakers) {
    for (const auto& line : client::chat::kSpokenLines) {
      const std::string raw = workFolder + "/voice-" + std::to_string(speaker.sex) + "-" + std::string(line.code) + ".wav";
      const int status = speak(speaker, line.words, raw);
      if (status == -1) return files;  // no espeak-ng on this machine
      report.synthesiserFound = true;
      auto wave = status == 0 ? readWave(raw) : std::nullopt;
      std::remove(raw.c_str());
      if (!wave || wave->samples.empty()) {
        ++report.failed;
        continue;
      }
      trimSilence(*wave, 0.01f);
      resample(*wave, 16000);  // plenty for speech, and a third smaller
      fadeEnds(*wave, 0.008);
      for (int variant : speaker.variants) {
        files.push_back({"pkwvz/vstd" + std::to_string(speaker.sex) + std::to_string(variant) + std::string(line.code) +
                             ".wav",
                         *wave, -1.0});
        ++report.made;
      }
    }
  }
  return files;
}

}  // namespace velmora::sounds
