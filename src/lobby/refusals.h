#pragma once
// A refused or failed request to the lobby API, in the player's words: what
// happened and what to do about it, never an HTTP status alone.

#include <QCoreApplication>
#include <QString>

#include "lobby/api_address.h"
#include "lobby/api_client.h"

namespace velmora::lobby {

enum class ApiRequest { SignIn, CreateAccount, Seat, Watch, Tables, Rounds, Round, Leaderboard };

class Refusals {
  Q_DECLARE_TR_FUNCTIONS(Refusals)

 public:
  static QString Describe(const ApiAnswer& answer, ApiRequest request);
  static QString DescribeAddress(AddressProblem problem);
};

}  // namespace velmora::lobby
