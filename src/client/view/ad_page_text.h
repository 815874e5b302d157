// The text of an advertisement page, read without a browser: tags dropped,
// scripts and styles dropped unread, character references decoded, white
// space run together. One pass over the page, with a limit on how deeply its
// elements nest and on the time spent: a page past either is not shown (its
// pane stays hidden) and the table goes on. A page of 100,000 nested
// elements once kept a general-purpose HTML reader busy for minutes.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::client {

struct PageTextLimits {
  std::size_t maxDepth = 256;  // open elements at once
  std::chrono::milliseconds maxTime{250};
};

// UTF-8 text of the page, or nothing when it goes past a limit.
std::optional<std::string> AdvertPageText(std::string_view html, PageTextLimits limits = {});

}  // namespace velmora::client
