/*
 * Sends JSON requests to the lobby API through one QNetworkAccessManager and reduces each reply to
 * an ApiAnswer. SetAddress, and SetCaFile if wanted, come before any request. Get and Post both go
 * through Send, which refuses locally without a usable address and attaches a TLS configuration
 * for https. Send stores certificate error texts on the reply as a property. Finish reads that
 * property back to tell an untrusted server from an unreachable one, and the callbacks run only
 * while their receiver object still exists.
 */
#include "lobby/api_client.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>

namespace velmora::lobby {
namespace {

constexpr int kRequestTimeoutMs = 10000;
// A round record is the largest answer we take.
constexpr qsizetype kMaxAnswerBytes = 4 * 1024 * 1024;
constexpr qsizetype kMaxServerErrorChars = 200;
constexpr int kMaxRetryAfterSeconds = 7 * 24 * 3600;
constexpr const char* kSslErrorsProperty = "velmoraSslErrors";

bool IsTlsFailure(QNetworkReply::NetworkError error) {
  // UnknownNetworkError is counted here too; Finish treats either error as a TLS failure only when
  // the address is https.
  return error == QNetworkReply::SslHandshakeFailedError || error == QNetworkReply::UnknownNetworkError;
}

}  // namespace

ApiClient::ApiClient(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {
  // A server that says "go elsewhere" does not get our password elsewhere.
  network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

void ApiClient::SetAddress(const ApiAddress& address) {
  // Kept connections are dropped only when the URL really changes, so setting the same address
  // again keeps them.
  if (hasAddress_ && address.Url() != address_.Url()) network_->clearConnectionCache();
  address_ = address;
  hasAddress_ = true;
}

void ApiClient::ClearAddress() { hasAddress_ = false; }

bool ApiClient::SetCaFile(const QString& path, QString* why) {
  // Every PEM certificate in the file is taken. When there is none, the previous authorities stay
  // in place.
  const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
  if (certificates.isEmpty()) {
    if (why) *why = tr("%1 holds no PEM certificate").arg(path);
    return false;
  }
  authorities_ = certificates;
  // A connection kept from before was checked against the old authorities.
  network_->clearConnectionCache();
  return true;
}

QNetworkReply* ApiClient::Get(const QString& pathAndQuery, QObject* receiver, Callback done) {
  return Send(pathAndQuery, nullptr, receiver, std::move(done));
}

QNetworkReply* ApiClient::Post(const QString& path, const QJsonObject& body, QObject* receiver, Callback done) {
  const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
  return Send(path, &bytes, receiver, std::move(done));
}

QNetworkReply* ApiClient::Send(const QString& pathAndQuery, const QByteArray* body, QObject* receiver,
                               Callback done) {
  // The address was checked when it was set: https, or http to this computer.
  if (!hasAddress_ || (!address_.secure && !IsLoopbackHost(address_.host))) {
    ApiAnswer refused;
    refused.outcome = ApiAnswer::Outcome::NotAllowed;
    QPointer<QObject> guard(receiver);
    // The refusal goes through the event loop, so the callback never runs before Send returns,
    // just as on the network path. The guard drops the refusal if the receiver is gone by then.
    QMetaObject::invokeMethod(this, [guard, done, refused] {
      if (guard) done(refused);
    }, Qt::QueuedConnection);
    return nullptr;
  }
  QUrl url(QString::fromStdString(address_.Url()) + pathAndQuery);
  QNetworkRequest request(url);
  request.setTransferTimeout(kRequestTimeoutMs);
  if (address_.secure) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Custom authorities replace the default CA list for this request only; with none set, the
    // default configuration's list is used.
    if (!authorities_.isEmpty()) tls.setCaCertificates(authorities_);
    request.setSslConfiguration(tls);
  }
  QNetworkReply* reply = nullptr;
  if (body) {
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    reply = network_->post(request, *body);
  } else {
    reply = network_->get(request);
  }
  // The errors are only read, never ignored: an untrusted server gets no request.
  connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError>& errors) {
    QStringList texts;
    for (const QSslError& error : errors) texts << error.errorString();
    // The texts are stored on the reply itself, because Finish receives only the reply and reports
    // them from there.
    reply->setProperty(kSslErrorsProperty, texts.join(QStringLiteral("; ")));
  });
  QPointer<QObject> guard(receiver);
  // With receiver as the connection context, the handler runs on the receiver's thread and is
  // disconnected when the receiver is destroyed.
  connect(reply, &QNetworkReply::finished, receiver, [this, reply, guard, done] {
    if (guard) Finish(reply, done);
  });
  return reply;
}

void ApiClient::Finish(QNetworkReply* reply, const Callback& done) {
  // Deletion waits until control returns to the event loop, so the attributes and body below can
  // still be read.
  reply->deleteLater();
  ApiAnswer answer;
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QString sslErrors = reply->property(kSslErrorsProperty).toString();
  // Status 0 means no HTTP answer arrived. Recorded TLS errors, or a handshake-type error on
  // https, make the outcome Untrusted; anything else is NoAnswer.
  if (answer.status == 0) {
    const bool tls = !sslErrors.isEmpty() || (address_.secure && IsTlsFailure(reply->error()));
    answer.outcome = tls ? ApiAnswer::Outcome::Untrusted : ApiAnswer::Outcome::NoAnswer;
    answer.detail = sslErrors.isEmpty() ? reply->errorString() : sslErrors;
    done(answer);
    return;
  }
  answer.outcome = ApiAnswer::Outcome::Answered;
  // At most kMaxAnswerBytes are read. A body that is not JSON leaves json null and serverError
  // empty.
  answer.body = reply->read(kMaxAnswerBytes);
  answer.json = QJsonDocument::fromJson(answer.body);
  const QJsonValue error = answer.json.object().value(QStringLiteral("error"));
  if (error.isString()) answer.serverError = error.toString().left(kMaxServerErrorChars);
  bool number = false;
  // Only the seconds form is taken: "120" gives 120, while an HTTP date, a negative number or more
  // than a week leaves -1.
  const int retry = QString::fromLatin1(reply->rawHeader("Retry-After")).trimmed().toInt(&number);
  if (number && retry >= 0 && retry <= kMaxRetryAfterSeconds) answer.retryAfterSeconds = retry;
  done(answer);
}

}  // namespace velmora::lobby
