/*
 * Tests the rules query engine. AnswerQuery takes one JSON query whose "op" is classify, beats,
 * hints or moves, and returns one JSON answer, or an error object naming the first field it
 * rejects. Each table pairs a query with the exact answer text and compares them as strings, so
 * field order, spacing and number formatting in the answer all matter. The last test runs the
 * built program named by VELMORA_RULES_BIN with a temporary file as standard input. It checks that
 * each input line gets one output line, in order, and that a malformed line in the middle does not
 * stop the rest.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "query.h"

namespace {

using velmora::rules_tool::AnswerQuery;

// One query and the exact answer text it must produce; a reordered field or an added space makes
// the case fail.
struct QueryCase {
  const char* query;
  const char* answer;
};

// Card values: rank * 256 + suit bit, + 65536 for a wild card.
// 1281 = 5 of diamonds, 2305 = 9 of diamonds, 67329.. = the wild 7s.
TEST(RulesTool, Answers) {
  // In these answers the mask has bit (type - 1) set for each type that has a reading: readings of
  // types 3 and 8 give 4 + 128 = 132, and a type 11 reading gives 1 << 10 = 1024.
  const std::vector<QueryCase> cases = {
      {R"({"op":"classify","wild_rank":7,"wild_count":4,"wanted":0,"cards":[1281,2305,67329,67330,67332,67336]})",
       R"({"mask":132,"readings":[{"type":8,"wild":[7,7,7,7],"ranks":[7,7,7,7,5,9]},)"
       R"({"type":3,"wild":[4,6,7,8],"ranks":[4,5,6,7,8,9]},{"type":3,"wild":[6,7,8,10],"ranks":[5,6,7,8,9,10]}]})"},
      {R"({"op":"classify","wild_rank":7,"wild_count":4,"wanted":6,"cards":[1281,1282,1284,67336]})",
       R"({"mask":512,"readings":[{"type":10,"wild":[5],"ranks":[5,5,5,5]}]})"},
      // A natural first and a wild card of the same print: the engine writes
      // no wild rank, so the field reads 0.
      {R"({"op":"classify","wild_rank":7,"wild_count":4,"wanted":0,"cards":[1793,67330]})",
       R"({"mask":2,"readings":[{"type":2,"wild":[0],"ranks":[7,7]}]})"},
      {R"({"op":"classify","wild_rank":7,"wild_count":4,"wanted":0,"cards":[1281,1282,1284,1537,1538]})",
       R"({"mask":0,"readings":[]})"},
      // The mended bomb: 7 7 with both wild Ks of the round.
      {R"({"op":"classify","wild_rank":13,"wild_count":2,"wanted":0,"cards":[1793,1794,68868,68872]})",
       R"({"mask":1024,"readings":[{"type":11,"wild":[7,7],"ranks":[7,7,7,7]}]})"},
      {R"({"op":"beats","mine":{"type":10,"ranks":[5,5,5,5]},"last":{"type":11,"ranks":[4,4,4,4]}})",
       R"({"beats":false})"},
      {R"({"op":"beats","mine":{"type":11,"ranks":[4,4,4,4]},"last":{"type":10,"ranks":[5,5,5,5]}})",
       R"({"beats":true})"},
      {R"({"op":"beats","mine":{"type":3,"ranks":[8,7,6,5,4]},"last":{"type":3,"ranks":[3,4,5,6,7]}})",
       R"({"beats":true})"},
      {R"({"op":"hints","wild_rank":7,"hand":[2561,2562,3329,67329],"last":{"type":1,"ranks":[9]}})",
       R"({"hints":[{"type":1,"wild":[],"ranks":[10]},{"type":1,"wild":[],"ranks":[13]}]})"},
      {R"({"op":"hints","wild_rank":3,"hand":[2049,66305,66306],"last":{"type":2,"ranks":[5,5]}})",
       R"({"hints":[{"type":2,"wild":[8],"ranks":[8,8]}]})"},
      {R"({"op":"hints","wild_rank":7,"hand":[4097,4353],"last":{"type":12,"ranks":[16,17]}})", R"({"hints":[]})"},
      {R"({"op":"hints","wild_rank":7,"hand":[],"last":{"type":0,"ranks":[]}})", R"({"hints":[]})"},
  };
  // Streaming the query into the failure message shows which row of the table went wrong.
  for (const QueryCase& c : cases) EXPECT_EQ(AnswerQuery(c.query), c.answer) << c.query;
}

// Moves: suits do not make two moves, a different number of wild cards does.
TEST(RulesTool, Moves) {
  // Each move also lists the exact card values it uses. With last of type 0 and no ranks, every
  // single, pair and triple the hand can form is listed. Against a pair of 4s, only the pairs that
  // beat it remain.
  const std::vector<QueryCase> cases = {
      {R"({"op":"moves","wild_rank":7,"wild_count":4,"hand":[1281,1282,67329],"last":{"type":0,"ranks":[]}})",
       R"({"moves":[{"type":1,"wild":[],"ranks":[5],"cards":[1281]},{"type":1,"wild":[7],"ranks":[7],"cards":[67329]},)"
       R"({"type":2,"wild":[],"ranks":[5,5],"cards":[1281,1282]},{"type":2,"wild":[5],"ranks":[5,5],"cards":[1281,67329]},)"
       R"({"type":5,"wild":[5],"ranks":[5,5,5],"cards":[1281,1282,67329]}]})"},
      {R"({"op":"moves","wild_rank":7,"wild_count":4,"hand":[1281,1282,67329],"last":{"type":2,"ranks":[4,4]}})",
       R"({"moves":[{"type":2,"wild":[],"ranks":[5,5],"cards":[1281,1282]},{"type":2,"wild":[5],"ranks":[5,5],"cards":[1281,67329]}]})"},
      // Two natural 7s with both wild 7s of the round: a hard bomb.
      {R"({"op":"moves","wild_rank":7,"wild_count":2,"hand":[1793,1794,67332,67336,1281],"last":{"type":1,"ranks":[9]}})",
       R"({"moves":[{"type":11,"wild":[7,7],"ranks":[7,7,7,7],"cards":[1793,1794,67332,67336]}]})"},
      {R"({"op":"moves","wild_rank":7,"wild_count":4,"hand":[1281],"last":{"type":12,"ranks":[16,17]}})",
       R"({"moves":[]})"},
      {R"({"op":"moves","wild_rank":7,"wild_count":4,"hand":[1281]})", R"({"error":"missing field \"last\""})"},
      {R"({"op":"moves","wild_rank":7,"wild_count":5,"hand":[],"last":{"type":0,"ranks":[]}})",
       R"({"error":"wild_count must be from 0 to 4"})"},
  };
  for (const QueryCase& c : cases) EXPECT_EQ(AnswerQuery(c.query), c.answer) << c.query;
}

// Each error names the field and, for arrays, the index. 4294967295 is rejected because it lies
// outside the signed 32-bit range given in the message, not because it is an unknown card.
TEST(RulesTool, Errors) {
  const std::vector<QueryCase> cases = {
      {"", R"({"error":"not JSON"})"},
      {"{\"op\":", R"({"error":"not JSON"})"},
      {"[1,2]", R"({"error":"a query must be a JSON object"})"},
      {R"({"cards":[]})", R"({"error":"missing field \"op\""})"},
      {R"({"op":"shuffle"})", R"({"error":"unknown op \"shuffle\""})"},
      {R"({"op":"classify","wild_rank":7,"wanted":0,"cards":[1281]})", R"({"error":"missing field \"wild_count\""})"},
      {R"({"op":"classify","wild_rank":7,"wild_count":4,"wanted":0,"cards":[5]})",
       R"({"error":"cards[0] = 5 is not a card"})"},
      {R"({"op":"classify","wild_rank":7,"wild_count":4,"wanted":0,"cards":[1281.5]})",
       R"({"error":"cards[0] must be an integer"})"},
      {R"({"op":"classify","wild_rank":7,"wild_count":4,"wanted":0,"cards":[4294967295]})",
       R"({"error":"cards[0] must be from -2147483648 to 2147483647"})"},
      {R"({"op":"classify","wild_rank":7,"wild_count":4,"wanted":0,"cards":[]})", R"({"error":"cards is empty"})"},
      {R"({"op":"classify","wild_rank":7,"wild_count":4,"wanted":13,"cards":[1281]})",
       R"({"error":"wanted must be from 0 to 12"})"},
      {R"({"op":"classify","wild_rank":7,"wild_count":9,"wanted":0,"cards":[1281]})",
       R"({"error":"wild_count must be from 0 to 4"})"},
      {R"({"op":"classify","wild_rank":7,"wild_count":4,"wanted":0,"cards":[67329,67330,67332,67336,68865]})",
       R"({"error":"cards has more than 4 wild cards"})"},
      {R"({"op":"classify","wild_rank":7,"wild_count":4,"wanted":0,"cards":[769,769,769,769,769,769,769,769,769,769,769,769,769,769,769,769,769,769,769,769,769]})",
       R"({"error":"cards has more than 20 entries"})"},
      {R"({"op":"beats","mine":{"type":1,"ranks":[2]},"last":{"type":1,"ranks":[3]}})",
       R"({"error":"mine.ranks[0] must be from 3 to 17"})"},
      {R"({"op":"beats","mine":{"type":1},"last":{"type":1,"ranks":[3]}})", R"({"error":"missing field \"ranks\""})"},
      {R"({"op":"hints","wild_rank":2,"hand":[],"last":{"type":1,"ranks":[3]}})",
       R"({"error":"wild_rank must be 0 or from 3 to 15"})"},
  };
  for (const QueryCase& c : cases) EXPECT_EQ(AnswerQuery(c.query), c.answer) << c.query;
}

// The program itself: one answer line per query line, in order, and it
// carries on after a line it cannot take.
TEST(RulesTool, ProgramAnswersLineByLine) {
  // mkstemp replaces the trailing XXXXXX in place, so the path must be a writable array rather
  // than a string literal.
  char path[] = "/tmp/velmora-rules-test-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only the unique name is needed here, because the file is reopened by that name for writing.
  close(fd);
  {
    // The inner scope closes the stream, so every line is flushed to disk before the program reads
    // the file.
    std::ofstream in(path);
    in << R"({"op":"beats","mine":{"type":12,"ranks":[16,17]},"last":{"type":11,"ranks":[3,3,3,3]}})" << "\n"
       << "garbage\r\n"
       << R"({"op":"classify","wild_rank":7,"wild_count":0,"wanted":0,"cards":[4097,4353]})" << "\n";
  }
  // popen runs the command through the shell, so the "<" redirect feeds the file to the program's
  // standard input.
  const std::string command = std::string(VELMORA_RULES_BIN) + " < " + path;
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  // fgets reads at most 511 characters per call, so a longer line arrives in pieces; appending
  // each piece to text rebuilds it.
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
  // A zero status means the program ran to the end of its input and exited normally, even after
  // the garbage line.
  EXPECT_EQ(pclose(out), 0);
  std::remove(path);
  // The "\r\n" garbage line still gets exactly one "not JSON" line. In the last line, 4097 and
  // 4353 are ranks 16 and 17 (rank * 256 + suit bit), which read as type 12, so the mask is 1 <<
  // 11 = 2048.
  EXPECT_EQ(text,
            "{\"beats\":true}\n"
            "{\"error\":\"not JSON\"}\n"
            "{\"mask\":2048,\"readings\":[{\"type\":12,\"wild\":[],\"ranks\":[16,17]}]}\n");
}

}  // namespace
