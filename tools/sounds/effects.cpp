// The table's effects (common/pkwvz/sysNNN.wav) and the short pieces of the
// music folder. Each is a few instruments of synth.h placed in time.
#include "sound_set.h"

#include <initializer_list>

#include "synth.h"

namespace velmora::sounds {
namespace {

Wave cardSlap(Noise& noise) {
  Wave w;
  addNoiseBurst(w, 0.0, 0.14, 2200, 0.018, 1.0f, noise);
  addNoiseBurst(w, 0.0, 0.10, 600, 0.025, 0.6f, noise);
  return w;
}

// A riffle of the deck: quick clicks that slow down at the end.
Wave riffle(Noise& noise, int clicks) {
  Wave w;
  double t = 0;
  for (int i = 0; i < clicks; ++i) {
    addNoiseBurst(w, t, 0.05, 2600 + 80 * (i % 5), 0.008, 0.8f, noise);
    t += 0.035 + 0.004 * i;
  }
  addNoiseBurst(w, t, 0.15, 900, 0.03, 1.0f, noise);  // the deck squared on the table
  return w;
}

Wave tick(double fromHz, double toHz, Noise& noise) {
  Wave w;
  addNoiseBurst(w, 0.0, 0.05, 3500, 0.004, 0.5f, noise);
  addTone(w, 0.0, fromHz, 0.03, 0.5f);
  addTone(w, 0.025, toHz, 0.035, 0.4f);
  return w;
}

Wave explosion(Noise& noise, double seconds, double cutoff, double crackle) {
  Wave w;
  addThump(w, 0.0, 140, 38, seconds * 0.8, 1.0f);
  addRumble(w, 0.0, seconds, cutoff, 0.9f, noise);
  for (int i = 0; i < static_cast<int>(crackle * 12); ++i)
    addNoiseBurst(w, 0.05 + 0.06 * i + 0.013 * (i % 3), 0.05, 3000, 0.01, 0.25f, noise);
  return w;
}

Wave arpeggio(std::initializer_list<int> notes, double step, double ring, float level) {
  Wave w;
  double t = 0;
  for (int n : notes) {
    addBell(w, t, noteHz(n), ring, level);
    t += step;
  }
  return w;
}

}  // namespace

std::vector<SoundFile> makeEffects() {
  Noise noise(0x5EEDCAFEull);
  std::vector<SoundFile> files;
  files.push_back({"pkwvz/sys010.wav", riffle(noise, 16), -1.0});  // the deal
  files.push_back({"pkwvz/sys020.wav", tick(1500, 2100, noise), -3.0});  // a card raised
  files.push_back({"pkwvz/sys030.wav", tick(1700, 1200, noise), -3.0});  // a card lowered
  files.push_back({"pkwvz/sys040.wav", explosion(noise, 0.9, 420, 0.5), -1.0});  // hard bomb
  files.push_back({"pkwvz/sys050.wav", explosion(noise, 0.7, 260, 0.2), -2.0});  // soft bomb
  files.push_back({"pkwvz/sys060.wav", explosion(noise, 1.3, 600, 1.0), -1.0});  // the big blast
  files.push_back({"pkwvz/sys070.wav", cardSlap(noise), -2.0});                  // a play
  {
    Wave pass;  // two soft wooden knocks
    addNoiseBurst(pass, 0.0, 0.08, 900, 0.012, 0.8f, noise);
    addTone(pass, 0.0, 520, 0.06, 0.4f);
    addNoiseBurst(pass, 0.11, 0.08, 700, 0.012, 0.6f, noise);
    addTone(pass, 0.11, 440, 0.06, 0.3f);
    files.push_back({"pkwvz/sys080.wav", std::move(pass), -4.0});
  }
  files.push_back({"pkwvz/sys110.wav", arpeggio({81, 88}, 0.08, 0.45, 0.5f), -4.0});  // hint
  files.push_back({"pkwvz/sys121.wav", arpeggio({72, 76, 79, 84, 88}, 0.11, 0.9, 0.4f), -1.0});  // won
  files.push_back({"pkwvz/sys150.wav", arpeggio({67, 63, 60, 55}, 0.18, 0.9, 0.4f), -3.0});  // lost
  {
    Wave cheer = arpeggio({79, 84, 88, 91}, 0.07, 0.7, 0.35f);  // a spring: a bright flourish
    Wave chord = arpeggio({72, 76, 79}, 0.0, 1.0, 0.3f);
    auto& s = cheer.reach(0.35 + chord.seconds());
    for (std::size_t i = 0; i < chord.samples.size(); ++i) s[cheer.at(0.35) + i] += chord.samples[i];
    files.push_back({"pkwvz/sys160.wav", std::move(cheer), -1.0});
  }
  // The clock warning: one short beep, played every second near the end.
  {
    Wave beep;
    addTone(beep, 0.0, 1046.5, 0.12, 0.6f);
    addTone(beep, 0.0, 2093.0, 0.12, 0.15f);
    files.push_back({"music/tishi.wav", std::move(beep), -3.0});
  }
  files.push_back({"music/dapai.wav", cardSlap(noise), -2.0});
  {
    Wave draw;
    addNoiseBurst(draw, 0.0, 0.2, 1800, 0.05, 0.6f, noise);
    files.push_back({"music/qupai.wav", std::move(draw), -4.0});
  }
  files.push_back({"music/xipai.wav", riffle(noise, 10), -2.0});
  {
    Wave dice;  // two dice rattling to a stop
    double t = 0;
    for (int i = 0; i < 9; ++i, t += 0.04 + 0.012 * i) addNoiseBurst(dice, t, 0.04, 4200 - 150 * i, 0.006, 0.7f, noise);
    files.push_back({"music/zhise.wav", std::move(dice), -3.0});
  }
  return files;
}

}  // namespace velmora::sounds
