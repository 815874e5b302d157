// What each numbered message from the table means at the moment it comes.
#include "lobby/table_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby/link_frame.h"

namespace velmora::lobby {
namespace {

// One step: we post (`posted` != 0) or the table posts `received`, and what
// orsetta makes of the latter.
struct Step {
  std::uint32_t posted;
  std::uint32_t received;
  const char* label;
  bool idle;
};

void Follow(const char* story, const std::vector<Step>& steps) {
  TableMessages messages;
  messages.Restart();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.posted) messages.Posted(step.posted);
    if (!step.received) continue;
    const MessageMeaning meaning = messages.Received(step.received);
    EXPECT_EQ(std::string(meaning.label), step.label) << story << ", step " << i;
    EXPECT_EQ(meaning.tableIdle, step.idle) << story << ", step " << i;
    // The list of tables is asked for again when the server has taken the login.
    EXPECT_EQ(meaning.loggedIn, std::string(step.label) == "logged in: the server accepted the login")
        << story << ", step " << i;
    // Only a loss during a round offers the player "connect again".
    EXPECT_EQ(meaning.connectionLost, std::string(step.label).rfind("the connection was lost", 0) == 0)
        << story << ", step " << i;
  }
}

TEST(TableMessages, ANormalStartIsConnectingThenLoginSentThenLoggedIn) {
  Follow("start", {{0, kMsgConnect, "connecting to the server", false},
                   {0, kMsgLoggedIn, "login sent, waiting for the server", false},
                   {0, kMsgLoggedIn, "logged in: the server accepted the login", false},
                   {0, kMsgRoundDealt, "a round was dealt", false}});
}

TEST(TableMessages, A22AfterTheLoginWasSentIsARefusal) {
  Follow("refused first login", {{0, kMsgConnect, "connecting to the server", false},
                                 {0, kMsgLoggedIn, "login sent, waiting for the server", false},
                                 {0, kMsgConnect, "the server refused the login", true}});
  // Our "connect again" after a leave starts a new connection, refused or not.
  Follow("connect again", {{0, kMsgConnect, "connecting to the server", false},
                           {0, kMsgLoggedIn, "login sent, waiting for the server", false},
                           {0, kMsgLoggedIn, "logged in: the server accepted the login", false},
                           {kMsgLoggedIn, kMsgLeft, "left the table", true},
                           {kMsgConnect, kMsgConnect, "connecting to the server", false},
                           {0, kMsgLoggedIn, "login sent, waiting for the server", false},
                           {0, kMsgConnect, "the server refused the login", true}});
}

TEST(TableMessages, ANewConnectionDuringARoundIsAReconnection) {
  Follow("reconnect", {{0, kMsgConnect, "connecting to the server", false},
                       {0, kMsgLoggedIn, "login sent, waiting for the server", false},
                       {0, kMsgLoggedIn, "logged in: the server accepted the login", false},
                       {0, kMsgRoundDealt, "a round was dealt", false},
                       {0, kMsgConnect, "the connection was lost: reconnecting to the server", false},
                       {0, kMsgLoggedIn, "login sent, waiting for the server", false},
                       // The reconnection is answered by the server alone; a
                       // second loss starts another attempt, not a refusal.
                       {0, kMsgConnect, "the connection was lost: reconnecting to the server", false}});
}

TEST(TableMessages, AnswersFollowTheQuestionWeAsked) {
  Follow("answers", {{kMsgRoundQuery, kMsgLeft, "no round is in progress", false},
                     {kMsgRoundQuery, kMsgRoundQuery, "a round is in progress", false},
                     {kMsgLoggedIn, kMsgRoundQuery, "a round is in progress: the table stays", false},
                     {kMsgLoggedIn, kMsgLoginPending, "its login is still pending: the table stays", false},
                     {kMsgLoggedIn, kMsgLeft, "left the table", true},
                     {0, 4242, "a message orsetta does not know", true},
                     {kMsgRoundQuery, kMsgLeft, "no round is in progress", true},
                     {0, kMsgConnect, "connecting to the server", false}});
}

}  // namespace
}  // namespace velmora::lobby
