/*
 * Chooses the voice and effect for a shown play and for settlement. A bomb or the rocket may get a
 * voice at once and an effect queued for the delayed-sound timer. Any other play gets a single
 * immediate effect.
 */
#include "client/sound/game_sounds.h"

#include <string_view>

#include "client/app/table_client.h"
#include "client/sound/sound_player.h"

namespace velmora::client::sound {
namespace {

constexpr int kSoftBomb = 10;
constexpr int kHardBomb = 11;
constexpr int kRocket = 12;

// Half the time the big blast, otherwise the bomb's own sound.
std::string_view blastOr(TableClient& client, std::string_view own) {
  return client.ports().random.below(2) == 1 ? "sys060.wav" : own;
}

}  // namespace

void playShownPlaySounds(TableClient& client, int view, int type) {
  const SoundState& state = client.sound();
  if (type >= kSoftBomb && type <= kRocket) {
    // With voices off a bomb plays nothing at all, not even its effect.
    if (!state.voiceOn) return;
    const std::string_view code = type == kSoftBomb ? "05" : type == kHardBomb ? "04" : "07";
    if (client.round().wildCardCount > 0) playVoice(client, view, code);
    if (!state.effectsOn) return;
    const std::string_view effect = type == kSoftBomb   ? blastOr(client, "sys050.wav")
                                    : type == kHardBomb ? blastOr(client, "sys040.wav")
                                                        : std::string_view("sys060.wav");
    queueDelayedSound(client, effectPath(effect));
    return;
  }
  // A type of 0 or below plays nothing.
  if (type >= 1 && state.effectsOn) playEffect(client, "sys070.wav");
}

void playSpringVoice(TableClient& client, int winnerView) {
  if (client.sound().voiceOn) playVoice(client, winnerView, "09");
  if (client.sound().effectsOn) queueDelayedSound(client, effectPath("sys160.wav"));
}

void playSettlementEffect(TableClient& client, double ownFinalAmount) {
  // An amount of exactly 0 takes the second sound; playEffect skips both while effects are off.
  playEffect(client, ownFinalAmount > 0 ? "sys121.wav" : "sys150.wav");
}

}  // namespace velmora::client::sound
