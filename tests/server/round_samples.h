// Rounds recorded from fixed inputs, and the documents the server wrote for
// them when it kept each record as JSON text (with the seats' titles, which
// came later, added after their nicknames): what /api/round serves must
// stay these, byte for byte, whatever form the store keeps them in.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/store/account_store.h"

namespace velmora::testing {

struct RoundSample {
  const char* what;
  server::RoundRow row;
  std::string document;  // as the JSON writer produced it
};

// A settled call round with four wild cards and odd names (quotes, escapes,
// bytes that are not UTF-8, CJK), big and negative amounts; a grab round
// without wild cards whose plays hold a card of no deck; an abandoned round
// before the calling ended.
std::vector<RoundSample> roundSamples();

// The JSON document of a record as the store keeps it; a record that does
// not expand fails the test and gives an empty object.
nlohmann::json keptDocument(const std::string& stored);

}  // namespace velmora::testing
