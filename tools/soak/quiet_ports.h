// The ports of a headless client core that stand in for the desktop: a
// lobby that is always there and answers at once, a window nobody sees, an
// in-memory program folder, and an end that is recorded rather than ending
// the process. The packet log is not kept: each line the dispatcher writes
// is read into the client's StreamTally instead.
#pragma once

#include <map>
#include <string>

#include "client/platform/ports.h"
#include "stream_tally.h"

namespace velmora::soak {

class QuietLobby final : public client::LobbyPort {
 public:
  bool lobbyExists() override { return true; }
  void post(std::uint32_t) override {}
  bool sendSystemCommand(client::LobbyCommand command) override {
    // The table hands the player back to the lobby by restoring it.
    backAtLobby = command == client::LobbyCommand::Restore;
    return true;
  }
  bool backAtLobby = false;
};

class QuietWindow final : public client::WindowPort {
 public:
  client::ScreenSize screenSize() const override { return {1024, 768}; }
  void minimise() override { minimised_ = true; }
  void restore() override { minimised_ = false; }
  void maximise() override { minimised_ = false; }
  bool isMinimised() const override { return minimised_; }
  void setTopmost(std::string_view, bool) override {}
  void focus(std::string_view, std::string_view, int) override {}
  void startWindowMove() override {}
  void messageBox(std::string_view title, std::string_view text) override;
  void openWebAddress(std::string_view) override {}
  bool anotherInstanceRunning() override { return false; }
  void navigateAdvertisement(int, std::string_view) override {}

  int messageBoxes = 0;
  std::string lastMessage;

 private:
  bool minimised_ = false;
};

class QuietFiles final : public client::FilesPort {
 public:
  explicit QuietFiles(StreamTally& tally) : tally_(tally) {}
  std::optional<std::string> read(std::string_view name) override;
  bool write(std::string_view name, std::string_view content) override;
  bool append(std::string_view name, std::string_view content) override;
  bool exists(std::string_view name) override { return files_.count(std::string(name)) != 0; }
  bool remove(std::string_view name) override { return files_.erase(std::string(name)) != 0; }

 private:
  StreamTally& tally_;
  std::map<std::string, std::string> files_;
};

class RecordedEnd final : public client::EndPort {
 public:
  void endClient(std::string_view reason) override { this->reason = reason; }
  std::string reason;
};

}  // namespace velmora::soak
