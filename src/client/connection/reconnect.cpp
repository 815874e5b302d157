// Reconnection after the connection was lost during a round: an attempt
// every 3 seconds, at most 21, each a fresh connect with the reconnect login.
#include "client/app/table_client.h"
#include "client/platform/timer_port.h"
#include "wire/commands.h"

namespace velmora::client {
namespace {

constexpr int kMaxReconnectAttempts = 21;
constexpr std::string_view kReconnectForm = "frmReconnect";

void showWait(Scene& scene, int seconds) {
  scene.control(kReconnectForm, "lbTime").caption = std::to_string(seconds) + " 秒后自动重连";
}

}  // namespace

void TableClient::beginReconnection() {
  // The form is loaded hidden and never shown; it only carries the timers.
  Form& form = scene_.form(kReconnectForm);
  form.visible = false;
  scene_.control(kReconnectForm, "lbReconnect").caption = "发现网络断开，需要重连吗？";
  connection_.reconnecting = true;
  connection_.reconnectCount = 0;
  connection_.reconnectWait = 0;
  showWait(scene_, 0);
  ports_.timers.setEnabled(timer::kReconnect, true);
  ports_.timers.setEnabled(timer::kCount, false);
}

void TableClient::reconnectTimer(std::string_view name) {
  if (!connection_.reconnecting) {
    ports_.timers.setEnabled(name, false);
    return;
  }
  if (name == timer::kReconnect) {
    --connection_.reconnectWait;
    showWait(scene_, connection_.reconnectWait);
    if (connection_.reconnectWait < 1) {
      ports_.timers.setEnabled(timer::kReconnect, false);
      connection_.reconnectWait = 0;
      showWait(scene_, 0);
      ports_.timers.setEnabled(timer::kCount, true);
      scene_.form(kReconnectForm).visible = false;
    }
    return;
  }
  // TimerCount: one attempt per period.
  if (ports_.socket.isConnected()) {
    ports_.timers.setEnabled(timer::kCount, false);
    connection_.reconnecting = false;
  } else if (connection_.reconnectCount >= kMaxReconnectAttempts) {
    ports_.window.messageBox("Velmora", "重连失败，请检查您的网络！");
    restoreLobby();
    endClient("reconnecting failed");
  } else if (round_.roundInProgress) {
    ++connection_.reconnectCount;
    reconnectOnce();
  } else {
    ports_.timers.setEnabled(timer::kCount, false);
  }
}

void TableClient::reconnectOnce() {
  scene_.main("Sysmsg", 0).lines.clear();
  scene_.main("Sysmsg", 1).lines.clear();
  scene_.main("Sysmsg", 0).lines.emplace_back("正在重新连接服务器...");
  wire::Packet& login = connection_.loginPacket;
  login[wire::offset::kReconnectMark] = wire::kReconnectLoginMark;
  login[261] = connection_.serverTag[0];
  login[262] = connection_.serverTag[1];
  connection_.ringReceiving = true;
  ports_.socket.close();
  // Bytes of a packet cut off by the loss would put the new stream out of
  // step with the 272-byte boundaries.
  connection_.receiveRing.dropPartialPacket();
  startConnection();
}

}  // namespace velmora::client
