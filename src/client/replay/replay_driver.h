// Plays a replay on a table client: the client is launched as the watcher of
// the replay's seat (it opens no input and shows that seat's plays from the
// packets), and each step's packets go through its own dispatcher at their
// time on the replay clock. Step k is delivered at a fixed time of that
// clock, so the table at step k is the same whether it was reached by
// playing, by stepping on or by going back: going back runs a fresh client
// from the start to that step, headless, which takes no time at all.
//
// The front end moves the replay on with advance(real milliseconds), maps
// keys to togglePlay / stepOn / stepBack / faster / slower, and draws
// client().scene() as for any table.
#pragma once

#include <memory>
#include <string>

#include "client/app/presentation_seams.h"
#include "client/app/table_client.h"
#include "client/replay/replay_platform.h"
#include "client/replay/replay_script.h"

namespace velmora::client::replay {

class ReplayDriver {
  // One table run from the start: its own replay clock and its client.
  struct Run {
    explicit Run(OutsidePorts outside) : platform(outside) {}
    ReplayPlatform platform;
    std::unique_ptr<TableClient> client;
  };

 public:
  // Replay clock from the setup to step 1, and from each step to the next, at ×1.
  static constexpr std::int64_t kFirstStepMs = 1000;
  static constexpr std::int64_t kStepMs = 1500;

  // `seams`: the table's presentation (the client's default one without).
  ReplayDriver(ReplayScript script, OutsidePorts outside, PresentationSeams* seams = nullptr);
  ~ReplayDriver();

  // Plays every step on a fresh, headless table: the reason it ended, or
  // empty when it took every packet. Nothing is shown or heard.
  std::string dryRun();
  // A fresh table at step 0, shown.
  void start();

  bool started() const { return run_ != nullptr; }
  TableClient& client() { return *run_->client; }
  const ReplayPlatform& platform() const { return run_->platform; }
  int step() const { return step_; }
  int steps() const { return script_.counted(); }
  bool atEnd() const { return step_ == steps(); }
  bool playing() const { return playing_; }
  int speed() const { return speed_; }

  void togglePlay();
  void setPlaying(bool on);
  // ×1, ×2 or ×4; anything else is taken to the nearest of them.
  void setSpeed(int speed);
  void faster() { setSpeed(speed_ * 2); }
  void slower() { setSpeed(speed_ / 2); }
  void stepOn();
  // Pauses, and shows the step before (from a fresh run).
  void stepBack();
  // A fresh table run headless to `step` (0..steps()), then shown.
  void goTo(int step);
  // `realMs` of the viewer's time pass: while playing, the replay clock
  // moves on `speed` times as far and the steps due are delivered. At the
  // last step the replay stops playing.
  void advance(std::int64_t realMs);

  // Summed over every run: attempts to reach the network, file changes refused.
  int connectAttempts() const { return connectAttempts_ + (run_ ? run_->platform.connectAttempts() : 0); }
  int writesRefused() const { return writesRefused_ + (run_ ? run_->platform.writesRefused() : 0); }
  // The viewer left the table (its leave button): the replay is over.
  bool left() const { return run_ && run_->platform.handedBack(); }

  // When step k (1..steps()) is delivered, on the replay clock.
  static std::int64_t timeOf(int k) { return kFirstStepMs + static_cast<std::int64_t>(k - 1) * kStepMs; }

 private:
  std::unique_ptr<Run> freshRun(bool quiet);
  void deliver(Run& run, int k);
  void showCounter();

  ReplayScript script_;
  OutsidePorts outside_;
  PresentationSeams* seams_;
  std::string launchLine_;
  std::unique_ptr<Run> run_;
  int step_ = 0;
  bool playing_ = false;
  int speed_ = 1;
  int connectAttempts_ = 0;
  int writesRefused_ = 0;
};

// The table's own additions for a replay: every opponent's hand laid open
// as the step left it, and the step counter "12 / 57" with the speed.
void ShowOpenHands(TableClient& client, const ReplayStep& step);
void ShowStepCounter(TableClient& client, int step, int steps, int speed, bool playing);

}  // namespace velmora::client::replay
