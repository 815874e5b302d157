// `velmora --replay`: the table window plays a replay. The replay driver
// (client/replay) does the work; this part reads the file, moves the replay
// on with the wall clock, and turns the replay's keys into its controls:
// Space plays or pauses, Right steps on, Left steps back, + and - change
// the speed.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "advert_fetcher.h"
#include "dialog_windows.h"
#include "front_end.h"
#include "port_set.h"
#include "program_folders.h"
#include "table_window.h"

namespace velmora::client::qt {
namespace {

// Larger than any record or a long evening's packet log.
constexpr qint64 kMaxReplayFile = 64ll * 1024 * 1024;
constexpr int kTickMs = 40;
// How long the last step stays on the screen before --quit-at-end ends.
constexpr std::int64_t kHoldAtEndMs = 2500;

std::optional<int> smallNumber(const QString& text, int low, int high) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < low || v > high) return std::nullopt;
  return v;
}

}  // namespace

std::variant<ReplayOptions, std::string> ParseReplayOptions(const QStringList& arguments) {
  ReplayOptions o;
  bool file = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (a == "--replay") {
      if (!hasValue) return std::string("--replay needs a file");
      o.file = arguments[++i];
      file = true;
    } else if (a == "--seat") {
      auto seat = hasValue ? smallNumber(arguments[++i], 0, 2) : std::nullopt;
      if (!seat) return std::string("--seat needs 0, 1 or 2");
      o.seat = seat;
    } else if (a == "--speed") {
      auto speed = hasValue ? smallNumber(arguments[++i], 1, 4) : std::nullopt;
      if (!speed || *speed == 3) return std::string("--speed needs 1, 2 or 4");
      o.speed = *speed;
    } else if (a == "--quit-at-end") {
      o.quitAtEnd = true;
    } else {
      return "unknown replay option " + a.toStdString();
    }
  }
  if (!file) return std::string("--replay needs a file");
  return o;
}

FrontEnd::FrontEnd(ReplayOptions replay) : painter_(pictures_), replayOptions_(std::move(replay)) {
  adverts_ = std::make_unique<AdvertFetcher>(*this);
  painter_.setAdvertSource([this](int pane) { return adverts_->view(pane); });
  // A replay makes no folder of the player's: it reads that folder if it is
  // there, and the shipped files otherwise.
  const ProgramFolders folders =
      ResolveProgramFolders(QCoreApplication::applicationDirPath(), qEnvironmentVariable("VELMORA_PROGRAM_DIR"),
                            qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
  const QString own = QFileInfo(folders.player).isDir() ? folders.player : folders.shipped;
  ports_ = std::make_unique<PortSet>(*this, folders.shipped, own);
  window_ = std::make_unique<TableWindow>(*this);
  dialogs_ = std::make_unique<DialogWindows>(*this, *window_);
}

void FrontEnd::endReplay(const std::string& reason, int status) {
  std::fprintf(stderr, "velmora: end: %s\n", reason.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void FrontEnd::startReplay() {
  const ReplayOptions& o = *replayOptions_;
  auto refuse = [&](const std::string& problem) {
    ports_->window.messageBox("回放", "无法回放：" + problem);
    std::fprintf(stderr, "velmora: replay refused: %s\n", problem.c_str());
    endReplay("the replay was refused", 1);
  };
  QFile file(o.file);
  if (!file.open(QIODevice::ReadOnly)) refuse("cannot read " + o.file.toStdString());
  if (file.size() > kMaxReplayFile) refuse(o.file.toStdString() + " is larger than 64 MB");
  const QByteArray bytes = file.read(kMaxReplayFile + 1);
  if (bytes.size() > kMaxReplayFile) refuse(o.file.toStdString() + " is larger than 64 MB");
  const std::string_view content(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  replay::ReplayRead read = replay::ReadReplayFile(content, o.seat);
  if (auto* refusal = std::get_if<replay::ReplayRefusal>(&read)) refuse(refusal->what);

  PortSet& p = *ports_;
  replay_ = std::make_unique<replay::ReplayDriver>(std::move(std::get<replay::ReplayScript>(read)),
                                                   replay::OutsidePorts{p.window, p.sound, p.files, p.end},
                                                   &presentation_);
  // The whole replay runs once headless first: a file the table cannot
  // take is refused before anything shows.
  if (std::string ended = replay_->dryRun(); !ended.empty()) {
    replay_.reset();
    refuse("the table gave up: " + ended);
  }
  replay_->setSpeed(o.speed);
  replay_->start();
  window_->redrawAll();
  syncWindows();
  QApplication::instance()->installEventFilter(this);
  replay_->setPlaying(true);
  replayClock_.start();
  auto* timer = new QTimer(this);
  QObject::connect(timer, &QTimer::timeout, [this] { replayTick(); });
  timer->start(kTickMs);
}

void FrontEnd::replayTick() {
  const std::int64_t elapsed = replayClock_.restart();
  if (replay_->client().ended()) return;  // the end port has already ended the process
  replay_->advance(elapsed);
  syncWindows();
  // Scripts and tests follow the replay on the error output.
  if (replay_->step() != stepSaid_) {
    stepSaid_ = replay_->step();
    std::fprintf(stderr, "velmora: replay: step %d / %d\n", stepSaid_, replay_->steps());
    std::fflush(stderr);
  }
  if (replay_->left()) endReplay("the replay was left", 0);
  if (!replayOptions_->quitAtEnd) return;
  if (!replay_->atEnd() || replay_->playing()) {
    replayEndedAt_ = -1;
    return;
  }
  if (replayEndedAt_ < 0) {
    replayEndedAt_ = 0;
    std::fprintf(stderr, "velmora: replay: at the end, step %d / %d\n", replay_->step(), replay_->steps());
    std::fflush(stderr);
  }
  replayEndedAt_ += elapsed;
  if (replayEndedAt_ >= kHoldAtEndMs) endReplay("the replay ended", 0);
}

bool FrontEnd::eventFilter(QObject* watched, QEvent* event) {
  if (!replay_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const int before = replay_->step();
  switch (key->key()) {
    case Qt::Key_Space: replay_->togglePlay(); break;
    case Qt::Key_Right:
      replay_->setPlaying(false);
      replay_->stepOn();
      break;
    case Qt::Key_Left: replay_->stepBack(); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: replay_->faster(); break;
    case Qt::Key_Minus: replay_->slower(); break;
    default: return QObject::eventFilter(watched, event);
  }
  // Going back made a new table: every window draws afresh.
  if (replay_->step() < before) window_->redrawAll();
  syncWindows();
  return true;
}

}  // namespace velmora::client::qt
