// Whether a round's record adds up: 54 distinct cards dealt as the deck has
// them, calls the protocol knows, every play in turn made of cards its
// player held and legal by the rules engine, and a settled round ending with
// a hand played out. The replay refuses a record that does not, and the
// tests judge the recorder with the same check.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace velmora::server {

// The first problem found, in words; empty when the record adds up.
std::string roundRecordProblem(const nlohmann::json& record);

}  // namespace velmora::server
