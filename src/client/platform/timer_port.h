// Named timers of the table window and its dialogs. The core sets an
// interval once and switches timers on and off by name; the front end calls
// TableClient::onTimer(name) at every period while a timer is enabled.
// A timer that falls behind (the thread was blocked) fires once, not once
// per missed period.
#pragma once

#include <string_view>

namespace velmora::client {

namespace timer {
inline constexpr std::string_view kBong = "TimerBong";            // 50 ms pump
inline constexpr std::string_view kKeepAlive = "TimerKeepAlive";  // 5000 ms
inline constexpr std::string_view kChat = "TimerChat";            // 800 ms chat rate gate
inline constexpr std::string_view kMusic = "TimerMusic";          // 500 ms delayed second sound
inline constexpr std::string_view kFormer = "Timerformer";        // 3000 ms previous plays view
inline constexpr std::string_view kCount = "TimerCount";          // 3000 ms reconnect attempts
inline constexpr std::string_view kReconnect = "TimerReconnect";  // 1 ms reconnect countdown
inline constexpr std::string_view kAutoPlay = "TimerAutoPlay";    // 100 ms while auto-play is on
}  // namespace timer

class TimerPort {
 public:
  virtual ~TimerPort() = default;
  // Creates the timer on first use (disabled). Changing the interval of a
  // running timer restarts its period.
  virtual void setInterval(std::string_view name, int milliseconds) = 0;
  // Enabling a disabled timer starts a full period; enabling an enabled one
  // changes nothing.
  virtual void setEnabled(std::string_view name, bool enabled) = 0;
  virtual bool isEnabled(std::string_view name) const = 0;
};

}  // namespace velmora::client
