// The few instruments every effect and the music are made of. Each adds
// into a wave at a start time; nothing here clips, the files are normalised
// afterwards.
#pragma once

#include "wave.h"

namespace velmora::sounds {

// A struck bell or chime: a few inharmonic partials, exponential decay.
void addBell(Wave& wave, double start, double frequency, double seconds, float level);
// A plucked string (Karplus-Strong), warm and short.
void addPluck(Wave& wave, double start, double frequency, double seconds, float level, Noise& noise);
// A pure tone with soft attack and release.
void addTone(Wave& wave, double start, double frequency, double seconds, float level);
// A burst of noise through a resonant band-pass around `centre`, decaying
// with time constant `decay`: card slaps, clicks and crackle.
void addNoiseBurst(Wave& wave, double start, double seconds, double centre, double decay, float level,
                   Noise& noise);
// A low thump that falls in pitch: the body of an explosion.
void addThump(Wave& wave, double start, double fromHz, double toHz, double seconds, float level);
// Low-passed noise with a slow decay: the rumble after an explosion.
void addRumble(Wave& wave, double start, double seconds, double cutoff, float level, Noise& noise);

// Equal-tempered pitch: MIDI note number to hertz.
double noteHz(int midiNote);

}  // namespace velmora::sounds
