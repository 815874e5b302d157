// The soak of many headless clients against one server: seats each client
// through the lobby API, runs it behind its own cutting relay, cuts one
// connection in a round at random moments, seats again any client that went
// back to the lobby or ended, and reports at the end.
#pragma once

#include <QNetworkAccessManager>
#include <QTimer>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cutting_relay.h"
#include "process_sample.h"
#include "soak_client.h"

namespace velmora::soak {

using tools::ProcessSample;
using tools::sampleProcess;

struct SoakOptions {
  quint16 gamePort = 0;
  quint16 apiPort = 0;
  int clients = 300;
  int seconds = 1800;
  int cutMs = 1000;        // a cut every this often, on average
  int autoPlayPauseMs = 700;
  int serverPid = 0;
  std::string serverLog;   // the server's log, where rounds settled are counted
  std::uint32_t seed = 1;
  std::string accountPrefix = "soak";
};

class SoakRun {
 public:
  explicit SoakRun(SoakOptions options);
  ~SoakRun();
  // Starts seating; the Qt loop runs the rest and quits with the status.
  void start();
  int status() const { return status_; }

 private:
  struct Slot {
    int number = 0;
    std::unique_ptr<CuttingRelay> relay;
    std::unique_ptr<SoakClient> client;
    StreamCounts before;  // the counts of its earlier clients
    int seatings = 0;
    int lobbyChecks = 0;  // checks in a row that found it back at the lobby
    std::uint64_t lastPackets = 0;
    std::int64_t lastPacketAtMs = 0;
    bool seating = false;
  };
  void seat(Slot& slot);
  void seatRequest(std::size_t index, QNetworkReply* reply);
  void seated(Slot& slot, const QByteArray& answer);
  void cutOne();
  void watch();
  void replace(Slot& slot, const std::string& why);
  void finish();
  StreamCounts totals() const;
  std::string account(const Slot& slot) const;

  SoakOptions o_;
  QNetworkAccessManager http_;
  std::vector<Slot> slots_;
  std::mt19937 random_;
  QTimer cutTimer_, watchTimer_, endTimer_, seatTimer_;
  QElapsedTimer elapsed_;
  int nextToSeat_ = 0;
  int cuts_ = 0;
  int seatFailures_ = 0;
  std::map<std::string, int> replaced_;
  int messageBoxes_ = 0;
  std::map<std::string, int> messages_;
  // Gaps and repeats as the clients saw them, with the account.
  std::vector<std::string> oddities_;
  std::int64_t lastSampleMs_ = 0;
  ProcessSample serverAtStart_;
  ProcessSample selfAtStart_;
  long roundsAtStart_[2] = {0, 0};
  int status_ = 0;
};

}  // namespace velmora::soak
