// Memory and CPU time of a process, read from /proc.
#pragma once

namespace velmora::tools {

struct ProcessSample {
  long rssKb = 0;
  long peakKb = 0;
  double cpuSeconds = 0;
};

// Zeros when the process cannot be read.
ProcessSample sampleProcess(int pid);

}  // namespace velmora::tools
