#pragma once
// The one way orsetta talks to the lobby API: JSON over HTTPS (or plain HTTP
// on this computer), the certificate checked against the system's trust
// store or the certificate authorities of --ca-file. Every answer comes back
// as an ApiAnswer, which says whether the server answered at all, whether
// its certificate was trusted, and what it said.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>

#include "lobby/api_address.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora::lobby {

struct ApiAnswer {
  enum class Outcome {
    Answered,   // the server answered with a status
    NoAnswer,   // refused, unreachable, timed out, name unknown
    Untrusted,  // TLS: the certificate is not trusted (or the handshake failed)
    NotAllowed, // no address, or one we do not send passwords to
  };
  Outcome outcome = Outcome::NoAnswer;
  int status = 0;
  QByteArray body;
  QJsonDocument json;
  QString serverError;        // the {"error": TEXT} of a refusal, bounded
  int retryAfterSeconds = -1; // from Retry-After, when given in seconds
  QString detail;             // the network's or TLS's own words

  bool ok() const { return outcome == Outcome::Answered && status >= 200 && status < 300; }
};

class ApiClient : public QObject {
  Q_OBJECT

 public:
  explicit ApiClient(QObject* parent = nullptr);

  void SetAddress(const ApiAddress& address);
  void ClearAddress();
  bool hasAddress() const { return hasAddress_; }
  const ApiAddress& address() const { return address_; }

  // The certificate authorities a https server must be signed by, in place of
  // the system's; false (and none taken) when the file holds no certificate.
  bool SetCaFile(const QString& path, QString* why);

  using Callback = std::function<void(const ApiAnswer&)>;
  // The callback runs once, on the receiver's thread, unless the receiver is
  // gone. pathAndQuery starts with "/".
  QNetworkReply* Get(const QString& pathAndQuery, QObject* receiver, Callback done);
  QNetworkReply* Post(const QString& path, const QJsonObject& body, QObject* receiver, Callback done);

 private:
  QNetworkReply* Send(const QString& pathAndQuery, const QByteArray* body, QObject* receiver, Callback done);
  void Finish(QNetworkReply* reply, const Callback& done);

  QNetworkAccessManager* network_;
  ApiAddress address_;
  bool hasAddress_ = false;
  QList<QSslCertificate> authorities_;
};

}  // namespace velmora::lobby
