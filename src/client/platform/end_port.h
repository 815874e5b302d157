// Ending the client process. The real port writes "velmora: end: <reason>"
// to stderr and exits; the test fake records the reason. Either way the core
// treats the call as final: after it, every entry point does nothing.
#pragma once

#include <string_view>

namespace velmora::client {

class EndPort {
 public:
  virtual ~EndPort() = default;
  virtual void endClient(std::string_view reason) = 0;
};

}  // namespace velmora::client
