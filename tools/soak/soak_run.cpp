/*
 * Runs the whole soak. start records the server's and this process's usage and the settled rounds
 * in the server log as baselines, and gives each slot its own relay. It then starts timers that
 * seat one slot every 40 ms, watch the clients every second, cut at random and end the run.
 * Seating posts an account and then a seat request, and the seat answer becomes the launch line of
 * a new SoakClient pointed at the slot's relay. watch replaces clients that ended or went back to
 * the lobby, and finish compares against the baselines, prints and exits 0 or 1.
 */
#include "soak_run.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace velmora::soak {

namespace {

// One slot per tick: 100 clients take about 4 s to have all seat requests sent.
constexpr int kSeatEveryMs = 40;
constexpr int kWatchEveryMs = 1000;
constexpr int kSeatRetryMs = 2000;
// A client that has handled no packet for this long is reported as stalled.
constexpr std::int64_t kStallMs = 120'000;
// The server's usage is printed every five minutes of the run.
constexpr std::int64_t kSampleEveryMs = 300'000;

// Settlements in the server's log ("table N landlord A ... ends"): those of
// tables with one of our clients, and those of tables of bots alone.
struct SettledRounds {
  long withClients = 0;
  long botsOnly = 0;
};

// A line counts only if it contains " landlord " and ends with " ends". It is a client table if "
// " plus the prefix appears anywhere in it: with prefix "soak", "table 3 landlord soak7 ends"
// counts as withClients. An unreadable log counts zero for both.
SettledRounds countSettledRounds(const std::string& log, const std::string& prefix) {
  SettledRounds n;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(" landlord ") == std::string::npos || !line.ends_with(" ends")) continue;
    if (line.find(" " + prefix) != std::string::npos) ++n.withClients;
    else ++n.botsOnly;
  }
  return n;
}

// Converts kB to MiB: 2048 kB gives 2.0.
double mib(long kb) { return static_cast<double>(kb) / 1024.0; }

}  // namespace

// slots_ is sized once and not resized afterwards, so the slot indices and references held by
// pending callbacks stay valid.
SoakRun::SoakRun(SoakOptions options) : o_(std::move(options)), slots_(static_cast<std::size_t>(o_.clients)), random_(o_.seed) {
  for (int i = 0; i < o_.clients; ++i) slots_[static_cast<std::size_t>(i)].number = i;
}

SoakRun::~SoakRun() {
  // Clients before their relays.
  for (Slot& slot : slots_) slot.client.reset();
}

std::string SoakRun::account(const Slot& slot) const { return o_.accountPrefix + std::to_string(slot.number); }

void SoakRun::start() {
  elapsed_.start();
  // These baselines are subtracted in finish, so only the run's own share is reported.
  serverAtStart_ = sampleProcess(o_.serverPid);
  selfAtStart_ = sampleProcess(static_cast<int>(getpid()));
  const SettledRounds rounds = countSettledRounds(o_.serverLog, o_.accountPrefix);
  roundsAtStart_[0] = rounds.withClients;
  roundsAtStart_[1] = rounds.botsOnly;
  std::printf("soak: %d clients for %d s, a cut every %d ms on average; server rss at the start %.1f MiB\n",
              o_.clients, o_.seconds, o_.cutMs, mib(serverAtStart_.rssKb));
  std::fflush(stdout);

  for (Slot& slot : slots_) {
    slot.relay = std::make_unique<CuttingRelay>(o_.gamePort);
    if (!slot.relay->listening()) {
      std::fprintf(stderr, "velmora-soak-clients: no relay port for client %d\n", slot.number);
      status_ = 1;
      // exit is posted to the loop because main calls start before exec, and exit does nothing
      // while no event loop runs.
      QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
      return;
    }
  }
  // Seated a few at a time, so that they fill tables together.
  QObject::connect(&seatTimer_, &QTimer::timeout, [this] {
    // The timer stops itself once every slot has been sent to seat.
    if (nextToSeat_ >= o_.clients) return seatTimer_.stop();
    seat(slots_[static_cast<std::size_t>(nextToSeat_++)]);
  });
  seatTimer_.start(kSeatEveryMs);
  QObject::connect(&watchTimer_, &QTimer::timeout, [this] { watch(); });
  watchTimer_.start(kWatchEveryMs);
  cutTimer_.setSingleShot(true);
  QObject::connect(&cutTimer_, &QTimer::timeout, [this] { cutOne(); });
  // A --cut-ms of 0 never starts the cut timer, which also keeps cutOne from dividing by zero.
  if (o_.cutMs > 0) cutTimer_.start(o_.cutMs);
  endTimer_.setSingleShot(true);
  QObject::connect(&endTimer_, &QTimer::timeout, [this] { finish(); });
  endTimer_.start(o_.seconds * 1000);
}

void SoakRun::seat(Slot& slot) {
  slot.seating = true;
  const QJsonObject body{{"account", QString::fromStdString(account(slot))},
                         {"password", QString::fromStdString("password-of-" + account(slot))}};
  auto post = [this, body](const char* path) {
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(o_.apiPort).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    return http_.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
  };
  const std::size_t index = static_cast<std::size_t>(slot.number);
  // The account first (409 once it exists: a client seated again), then the seat.
  QNetworkReply* creation = post("/api/account");
  QObject::connect(creation, &QNetworkReply::finished, [this, creation, index, post] {
    creation->deleteLater();
    const int status = creation->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any other status, including 0 when no HTTP answer came, retries the whole seating after 2 s.
    // A slot is retried without limit, and watchTimer_ as context drops the retry with the run.
    if (status != 201 && status != 409) {
      ++seatFailures_;
      QTimer::singleShot(kSeatRetryMs, &watchTimer_, [this, index] { seat(slots_[index]); });
      return;
    }
    seatRequest(index, post("/api/seat"));
  });
}

void SoakRun::seatRequest(std::size_t index, QNetworkReply* reply) {
  QObject::connect(reply, &QNetworkReply::finished, [this, reply, index] {
    reply->deleteLater();
    Slot& s = slots_[index];
    // Qt reports HTTP error statuses here too, so a refused seat is retried like a network
    // failure.
    if (reply->error() != QNetworkReply::NoError) {
      ++seatFailures_;
      QTimer::singleShot(kSeatRetryMs, &watchTimer_, [this, index] { seat(slots_[index]); });
      return;
    }
    seated(s, reply->readAll());
  });
}

void SoakRun::seated(Slot& slot, const QByteArray& answer) {
  // Missing or non-JSON fields become empty strings.
  const QJsonObject seat = QJsonDocument::fromJson(answer).object();
  const std::string code = seat.value("code").toString().toStdString();
  const std::string caption = seat.value("caption").toString().toStdString();
  // The ten launch fields, with the relay in place of the server.
  const std::string commandLine = account(slot) + "$" + code + "$127.0.0.1$" + std::to_string(slot.relay->port()) +
                                  "$" + caption + "$0$$0$$$";
  // Each client's seed is drawn from the run's generator, in the order that seat answers arrive.
  slot.client = std::make_unique<SoakClient>(commandLine, static_cast<std::uint32_t>(random_()), o_.autoPlayPauseMs);
  slot.client->start();
  slot.seating = false;
  slot.lobbyChecks = 0;
  // Reset so a new client is not reported as stalled from its predecessor's last packet.
  slot.lastPacketAtMs = elapsed_.elapsed();
  ++slot.seatings;
}

// Cuts come at random moments (exponential gaps around the mean), each to a
// client that is in a round and connected, so that it must reconnect.
void SoakRun::cutOne() {
  std::vector<Slot*> playing;
  for (Slot& slot : slots_) {
    SoakClient* c = slot.client.get();
    // Busy clients are skipped: they are inside one of their own events.
    if (!c || c->ended() || c->busy()) continue;
    if (c->core().round().roundInProgress && c->core().ports().socket.isConnected() &&
        !c->core().connection().reconnecting)
      playing.push_back(&slot);
  }
  if (!playing.empty()) {
    Slot& chosen = *playing[std::uniform_int_distribution<std::size_t>(0, playing.size() - 1)(random_)];
    // Counted only when the relay had a connection open.
    if (chosen.relay->cut() > 0) ++cuts_;
  }
  // A rate of 1/cutMs gives gaps averaging cutMs. Clamping keeps them within 1..10×cutMs, so with
  // 500 ms every gap lies in 1..5000 ms.
  std::exponential_distribution<double> gap(1.0 / o_.cutMs);
  cutTimer_.start(std::clamp(static_cast<int>(gap(random_)), 1, o_.cutMs * 10));
}

void SoakRun::watch() {
  const std::int64_t now = elapsed_.elapsed();
  // The server's memory along the way, to tell growth from a plateau.
  if (now - lastSampleMs_ >= kSampleEveryMs) {
    lastSampleMs_ = now;
    const ProcessSample server = sampleProcess(o_.serverPid);
    std::printf("soak: at %lld s: server rss %.1f MiB, cpu %.1f s; rounds settled by the clients %llu\n",
                static_cast<long long>(now / 1000), mib(server.rssKb), server.cpuSeconds,
                static_cast<unsigned long long>(totals().settlements));
    std::fflush(stdout);
  }
  for (Slot& slot : slots_) {
    SoakClient* c = slot.client.get();
    if (!c || c->busy()) continue;
    // Any change in the packet count marks the client as active now.
    if (c->tally().counts().packets != slot.lastPackets) {
      slot.lastPackets = c->tally().counts().packets;
      slot.lastPacketAtMs = now;
    }
    if (c->ended()) {
      replace(slot, "ended: " + c->endReason());
      continue;
    }
    // Two checks in a row: a reconnection starting at once is not a return.
    slot.lobbyChecks = c->backAtLobby() ? slot.lobbyChecks + 1 : 0;
    if (slot.lobbyChecks >= 2) replace(slot, "back at the lobby");
  }
}

// The player takes a seat again from the lobby, which starts a new client.
void SoakRun::replace(Slot& slot, const std::string& why) {
  // An ended client's reason text is part of the key, so each distinct reason gets its own count.
  ++replaced_[why];
  for (const std::string& odd : slot.client->tally().oddities()) oddities_.push_back(account(slot) + ": " + odd);
  // The old client's counts, message boxes and oddities are folded in before reset destroys its
  // tally and window.
  slot.before += slot.client->tally().counts();
  messageBoxes_ += slot.client->window().messageBoxes;
  if (slot.client->window().messageBoxes > 0) ++messages_[slot.client->window().lastMessage];
  slot.client.reset();
  // Cutting after the client is gone drops any pair left behind; the relay keeps listening for the
  // next client.
  slot.relay->cut();
  // The new client's tally starts from zero, so the comparison in watch starts from zero too.
  slot.lastPackets = 0;
  // The same account is used again, so account creation answers 409 and seating goes on.
  seat(slot);
}

StreamCounts SoakRun::totals() const {
  StreamCounts all;
  for (const Slot& slot : slots_) {
    all += slot.before;
    if (slot.client) all += slot.client->tally().counts();
  }
  return all;
}

void SoakRun::finish() {
  cutTimer_.stop();
  watchTimer_.stop();
  seatTimer_.stop();
  const double seconds = static_cast<double>(elapsed_.elapsed()) / 1000.0;
  const ProcessSample server = sampleProcess(o_.serverPid);
  const ProcessSample self = sampleProcess(static_cast<int>(getpid()));
  const SettledRounds rounds = countSettledRounds(o_.serverLog, o_.accountPrefix);
  const StreamCounts all = totals();

  int stalled = 0, withoutClient = 0;
  // fewest and most cover only slots with a client; with none, fewest stays at UINT64_MAX and is
  // set to 0 below.
  std::uint64_t fewest = UINT64_MAX, most = 0;
  for (const Slot& slot : slots_) {
    if (!slot.client) {
      ++withoutClient;
      continue;
    }
    if (elapsed_.elapsed() - slot.lastPacketAtMs > kStallMs) ++stalled;
    const std::uint64_t settled = slot.before.settlements + slot.client->tally().counts().settlements;
    fewest = std::min(fewest, settled);
    most = std::max(most, settled);
  }
  if (fewest == UINT64_MAX) fewest = 0;
  // Live clients' message boxes are added only here, and replaced ones only in replace, so each
  // window is counted once.
  for (const Slot& slot : slots_)
    if (slot.client) {
      messageBoxes_ += slot.client->window().messageBoxes;
      if (slot.client->window().messageBoxes > 0) ++messages_[slot.client->window().lastMessage];
    }

  std::printf("soak: ran %.0f s; cuts %d; reconnect logins answered: accepted %llu, no seat held (the round had "
              "ended) %llu, refused %llu\n",
              seconds, cuts_, static_cast<unsigned long long>(all.reconnectsAccepted),
              static_cast<unsigned long long>(all.reconnectsNoSeatHeld),
              static_cast<unsigned long long>(all.reconnectsRefused));
  std::printf("soak: clients' view: rounds dealt %llu, settled %llu (per client %llu..%llu); packets handled %llu, "
              "lost %llu, doubled %llu; settlements without a deal %llu; logins %llu\n"
              "soak: packets the clients let go themselves when pressing start (their receive buffer emptied) %llu\n",
              static_cast<unsigned long long>(all.deals), static_cast<unsigned long long>(all.settlements),
              static_cast<unsigned long long>(fewest), static_cast<unsigned long long>(most),
              static_cast<unsigned long long>(all.packets), static_cast<unsigned long long>(all.lost),
              static_cast<unsigned long long>(all.doubled), static_cast<unsigned long long>(all.settlementsWithoutDeal),
              static_cast<unsigned long long>(all.logins), static_cast<unsigned long long>(all.droppedAtStart));
  int seatedAgain = 0;
  for (const auto& entry : replaced_) seatedAgain += entry.second;
  std::printf("soak: clients seated again %d time(s)\n", seatedAgain);
  for (const auto& [why, n] : replaced_) std::printf("soak:   %d x %s\n", n, why.c_str());
  std::printf("soak: message boxes %d; seat requests failed %d; clients without a client at the end %d; "
              "stalled (no packet for %lld s) %d\n",
              messageBoxes_, seatFailures_, withoutClient, static_cast<long long>(kStallMs / 1000), stalled);
  for (const auto& [text, n] : messages_) std::printf("soak:   %d x \"%s\"\n", n, text.c_str());
  for (const Slot& slot : slots_)
    if (slot.client)
      for (const std::string& odd : slot.client->tally().oddities()) oddities_.push_back(account(slot) + ": " + odd);
  for (const std::string& odd : oddities_) std::printf("soak: stream fault: %s\n", odd.c_str());
  // Differences from the start, so rounds settled before the run are left out.
  const long clientRounds = rounds.withClients - roundsAtStart_[0];
  const long botRounds = rounds.botsOnly - roundsAtStart_[1];
  const double serverCpu = server.cpuSeconds - serverAtStart_.cpuSeconds;
  std::printf("soak: server: rounds settled %ld at tables with clients, %ld at tables of bots alone\n", clientRounds,
              botRounds);
  std::printf("soak: server: rss at the start %.1f MiB, at the end %.1f MiB (peak %.1f MiB); cpu %.1f s, %.2f ms "
              "per round settled\n",
              mib(serverAtStart_.rssKb), mib(server.rssKb), mib(server.peakKb), serverCpu,
              clientRounds + botRounds > 0 ? serverCpu * 1000.0 / static_cast<double>(clientRounds + botRounds) : 0.0);
  std::printf("soak: client process: rss at the end %.1f MiB (peak %.1f MiB); cpu %.1f s\n", mib(self.rssKb),
              mib(self.peakKb), self.cpuSeconds - selfAtStart_.cpuSeconds);
  std::fflush(stdout);
  // A settlement seen without a deal also fails the run, as do lost or doubled packets and no
  // settlement at all.
  const bool faultless = all.lost == 0 && all.doubled == 0 && all.settlementsWithoutDeal == 0 && all.settlements > 0;
  status_ = faultless ? 0 : 1;
  // Ends exec, so main returns this status.
  QCoreApplication::exit(status_);
}

}  // namespace velmora::soak
