#include <iostream>
#include <string>

#include "query.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Answers are flushed one by one so a program driving the tool through
    // a pipe gets each answer as soon as it sent the query.
    std::cout << velmora::rules_tool::AnswerQuery(line) << '\n' << std::flush;
  }
  return 0;
}
