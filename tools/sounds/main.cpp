// velmora-sounds: makes the client's sound set at build time.
//
//   velmora-sounds COMMON_FOLDER         writes music/ and pkwvz/ below it and
//                                        prints each file's duration and peak
//   velmora-sounds --measure FILE...     the same figures for existing files
//
// Effects and music are synthesised here; voices come from espeak-ng when
// it is installed, and are left out (with a note) when it is not.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sound_set.h"

namespace fs = std::filesystem;
using namespace velmora::sounds;

namespace {

void printFigures(const std::string& name, const Wave& wave, std::uintmax_t bytes) {
  std::printf("  %-24s %6.2f s  peak %6.1f dBFS  %7ju bytes\n", name.c_str(), wave.seconds(), peakDecibels(wave),
              bytes);
}

int measure(int argc, char** argv) {
  int bad = 0;
  for (int i = 2; i < argc; ++i) {
    auto wave = readWave(argv[i]);
    if (!wave) {
      std::fprintf(stderr, "velmora-sounds: %s: not a 16-bit PCM wave file\n", argv[i]);
      ++bad;
      continue;
    }
    std::error_code ec;
    printFigures(argv[i], *wave, fs::file_size(argv[i], ec));
  }
  return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--measure") return measure(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmora-sounds COMMON_FOLDER | --measure FILE...\n");
    return 2;
  }
  const fs::path common = argv[1];
  std::error_code ec;
  fs::create_directories(common / "music", ec);
  fs::create_directories(common / "pkwvz", ec);
  if (ec) {
    std::fprintf(stderr, "velmora-sounds: cannot create %s: %s\n", common.c_str(), ec.message().c_str());
    return 1;
  }

  std::vector<SoundFile> files = makeEffects();
  files.push_back(makeBackground());
  VoiceReport voices;
  for (SoundFile& voice : makeVoices((common / "pkwvz").string(), voices)) files.push_back(std::move(voice));

  std::uintmax_t total = 0;
  std::printf("velmora-sounds: %zu files in %s\n", files.size(), common.c_str());
  for (SoundFile& file : files) {
    normalise(file.wave, file.peakDecibels);
    const fs::path path = common / file.name;
    if (!writeWave(path.string(), file.wave)) {
      std::fprintf(stderr, "velmora-sounds: cannot write %s\n", path.c_str());
      return 1;
    }
    const std::uintmax_t bytes = fs::file_size(path, ec);
    total += bytes;
    printFigures(file.name, file.wave, bytes);
  }
  std::printf("velmora-sounds: %ju bytes in all\n", total);
  if (!voices.synthesiserFound)
    std::printf("velmora-sounds: espeak-ng not found: no voices made (install espeak-ng for spoken voices)\n");
  else if (voices.failed > 0)
    std::printf("velmora-sounds: espeak-ng failed on %d voice lines; those voices are missing\n", voices.failed);
  return 0;
}
