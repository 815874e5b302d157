/*
 * Reads a process's resident and peak memory in kB from /proc/PID/status and its user plus system
 * processor time from /proc/PID/stat, with clock ticks turned into seconds.
 */
#include "process_sample.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace velmora::tools {

ProcessSample sampleProcess(int pid) {
  ProcessSample s;
  if (pid <= 0) return s;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  // A file that fails to open leaves the stream failed, so the loop never runs and both sizes stay
  // zero.
  while (status >> key) {
    if (key == "VmRSS:") status >> s.rssKb;
    else if (key == "VmHWM:") status >> s.peakKb;
  }
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The fields after the command name in parentheses; utime and stime are 14 and 15.
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 > line.size()) return s;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  // Ticks divided by the tick rate. For example, 250 ticks at 100 per second gives 2.5 s.
  s.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return s;
}

}  // namespace velmora::tools
