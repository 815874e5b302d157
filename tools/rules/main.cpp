/*
 * Reads JSON queries from standard input, one per line, and writes one JSON answer line for each
 * until input ends; AnswerQuery builds every answer. Any command-line argument prints the usage
 * text instead of reading input. The exit code is then 0 only for --help and 2 for anything else.
 */
#include <iostream>
#include <string>
#include <string_view>

#include "query.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    std::cout << "usage: velmora-rules < queries\n"
                 "Reads one JSON query per line and writes one JSON answer per line:\n"
                 "  {\"op\":\"classify\",\"wild_rank\":W,\"wild_count\":C,\"wanted\":T,\"cards\":[v,...]}\n"
                 "  {\"op\":\"beats\",\"mine\":{\"type\":t,\"ranks\":[...]},\"last\":{\"type\":t,\"ranks\":[...]}}\n"
                 "  {\"op\":\"hints\",\"wild_rank\":W,\"hand\":[v,...],\"last\":{\"type\":t,\"ranks\":[...]}}\n"
                 "  {\"op\":\"moves\",\"wild_rank\":W,\"wild_count\":C,\"hand\":[v,...],\"last\":{\"type\":t,\"ranks\":[...]}}\n"
                 "    every legal play of the hand (last type 0: a free lead), answered as\n"
                 "    {\"moves\":[{\"type\":t,\"wild\":[...],\"ranks\":[...],\"cards\":[v,...]},...]}\n"
                 "A card v is a CardValue: rank * 256 + suit bit (1, 2, 4, 8) + 65536 for a wild card\n"
                 "+ CardId * 16777216, as a signed 32-bit integer.\n";
    return std::string_view(argv[1]) == "--help" ? 0 : 2;
  }
  // Dropping synchronisation with C stdio lets the C++ streams buffer on their own; nothing here
  // writes through printf.
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    // A trailing carriage return from Windows-style line endings is removed before parsing, so the
    // line holds only the JSON.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Answers are flushed one by one so a program driving the tool through
    // a pipe gets each answer as soon as it sent the query.
    std::cout << velmora::rules_tool::AnswerQuery(line) << '\n' << std::flush;
  }
  return 0;
}
