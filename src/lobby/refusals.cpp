/*
 * Maps a lobby API answer, or a rejected server address, to a translated sentence for the player.
 * Transport outcomes are handled first. For answered requests, the server's error text is matched
 * by case-insensitive substrings, and then the HTTP status and the kind of request choose the
 * message. Anything unmatched ends in a generic line that carries the status and, when present,
 * the server's own text.
 */
#include "lobby/refusals.h"

namespace velmora::lobby {
namespace {

// The test is a case-insensitive substring match, so an error of "Not enough COINS" matches
// "coin".
bool Says(const ApiAnswer& answer, const char* words) {
  return answer.serverError.contains(QLatin1String(words), Qt::CaseInsensitive);
}

}  // namespace

QString Refusals::DescribeAddress(AddressProblem problem) {
  switch (problem) {
    case AddressProblem::None:
      // No problem gives an empty string.
      return {};
    case AddressProblem::Malformed:
      return tr("The server address must look like https://lobby.example.org:8443 (or 127.0.0.1:8001 for a "
                "server on this computer).");
    case AddressProblem::UnknownScheme:
      return tr("The server address must start with https:// (or http:// for a server on this computer).");
    case AddressProblem::PlainHttpNotLocal:
      return tr("This address uses plain http:// to another computer: your password would cross the network "
                "unencrypted, so orsetta does not send it. Use the server's https:// address.");
  }
  return {};
}

QString Refusals::Describe(const ApiAnswer& answer, ApiRequest request) {
  switch (answer.outcome) {
    case ApiAnswer::Outcome::NotAllowed:
      return DescribeAddress(AddressProblem::PlainHttpNotLocal);
    case ApiAnswer::Outcome::NoAnswer:
      return tr("The server did not answer (%1). Check the address, or try again later.").arg(answer.detail);
    case ApiAnswer::Outcome::Untrusted:
      return tr("The server's certificate is not trusted (%1). Nothing was sent, not even your password. "
                "If this is your own server, give orsetta its certificate authority with --ca-file.")
          .arg(answer.detail);
    case ApiAnswer::Outcome::Answered:
      break;
  }
  // This check runs before the status, so any answer whose error mentions coins gets this message
  // whatever its status.
  if (Says(answer, "coin")) return tr("You do not have enough coins to sit at this table.");
  switch (answer.status) {
    case 400:
      if (Says(answer, "bot-")) return tr("Names starting with \"bot-\" belong to the server's bots; choose another.");
      if (Says(answer, "account name"))
        return tr("Account names are 1 to 16 letters, digits, '_' or '-'.");
      if (Says(answer, "password")) return tr("The password must be 8 to 128 characters long.");
      // A 400 with none of these words falls through to the generic message at the end.
      break;
    case 403:
      if (Says(answer, "bot-")) return tr("Names starting with \"bot-\" belong to the server's bots; choose another.");
      // Outside the bot-name case, a 403 means a round that is not the player's for Round, and bad
      // credentials for every other request.
      if (request == ApiRequest::Round) return tr("That round is not one of yours.");
      return tr("Wrong account or password.");
    case 404:
      switch (request) {
        case ApiRequest::Seat:
        case ApiRequest::Watch:
          return tr("That table is not there any more; the list has been refreshed.");
        case ApiRequest::Round:
          return tr("That round is no longer kept on the server.");
        default:
          return tr("This server does not offer that.");
      }
    case 409:
      if (request == ApiRequest::CreateAccount) return tr("That account name is taken: choose another, or sign in.");
      if (Says(answer, "round is running")) return tr("A round is running at that table: sit down after it.");
      if (Says(answer, "no free seat")) return tr("That table has no free seat.");
      if (Says(answer, "at a table already")) return tr("You are at a table already.");
      break;
    case 413:
    case 431:
      return tr("The request was too large for the server.");
    case 429:
      if (request == ApiRequest::CreateAccount || Says(answer, "account"))
        return tr("Too many new accounts were made from this address; try again later.");
      return tr("Too many attempts: wait a few minutes and try again.");
    case 503:
      if (answer.retryAfterSeconds >= 0) {
        // Seconds are rounded up to minutes: 0 and 60 give 1 minute or less, 61 gives 2, and 150
        // gives 3. A negative value means no retry time and gives the busy message.
        const int minutes = (answer.retryAfterSeconds + 59) / 60;
        return minutes <= 1 ? tr("The server is going down for maintenance; try again in a minute.")
                            : tr("The server is going down for maintenance; try again in about %1 minutes.")
                                  .arg(minutes);
      }
      return tr("The server is busy; try again in a moment.");
    default:
      break;
  }
  // Unmatched statuses such as 500, and unmatched texts, end here, with the server's error
  // appended when it sent one.
  if (answer.serverError.isEmpty()) return tr("The server refused (HTTP %1).").arg(answer.status);
  return tr("The server refused (HTTP %1): %2").arg(answer.status).arg(answer.serverError);
}

}  // namespace velmora::lobby
