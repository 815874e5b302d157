#include "lobby/table_list_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <optional>

namespace velmora::lobby {
namespace {

constexpr int kRequestTimeoutMs = 10000;
constexpr qsizetype kMaxAnswerBytes = 1024 * 1024;
// More tables than a list can sensibly show are an answer we do not take.
constexpr qsizetype kMaxTables = 2000;
constexpr qsizetype kMaxCallingChars = 16;

// A whole number in first..last, else nothing.
std::optional<int> Count(const QJsonValue& value, int first, int last) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (number < first || number > last || number != static_cast<int>(number)) return std::nullopt;
  return static_cast<int>(number);
}

std::optional<TableInfo> ReadTable(const QJsonValue& value) {
  const QJsonObject object = value.toObject();
  const auto number = Count(object.value(QStringLiteral("table")), 0, 1 << 30);
  const auto humans = Count(object.value(QStringLiteral("humans")), 0, 3);
  const auto bots = Count(object.value(QStringLiteral("bots")), 0, 3);
  const auto free = Count(object.value(QStringLiteral("free")), 0, 3);
  const QJsonValue calling = object.value(QStringLiteral("calling"));
  const QJsonValue round = object.value(QStringLiteral("round"));
  if (!value.isObject() || !number || !humans || !bots || !free || !calling.isString() || !round.isBool() ||
      *humans + *bots + *free > 3) {
    return std::nullopt;
  }
  return TableInfo{*number, calling.toString().left(kMaxCallingChars), *humans, *bots, *free, round.toBool()};
}

}  // namespace

TableListClient::TableListClient(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)) {}

void TableListClient::Request(const QString& apiHost, int apiPort) {
  if (pending_) return;
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(apiHost);
  url.setPort(apiPort);
  url.setPath(QStringLiteral("/api/tables"));
  QNetworkRequest request(url);
  request.setTransferTimeout(kRequestTimeoutMs);
  pending_ = network_->get(request);
  connect(pending_, &QNetworkReply::finished, this, [this, reply = pending_] { Finish(reply); });
}

void TableListClient::Finish(QNetworkReply* reply) {
  reply->deleteLater();
  pending_ = nullptr;
  const QByteArray answer = reply->read(kMaxAnswerBytes);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status == 0) {
    emit failed(QStringLiteral("the lobby API did not answer: %1").arg(reply->errorString()));
    return;
  }
  if (status != 200) {
    emit failed(QStringLiteral("the lobby API has no table list (HTTP %1)").arg(status));
    return;
  }
  const QJsonValue tables = QJsonDocument::fromJson(answer).object().value(QStringLiteral("tables"));
  const QJsonArray entries = tables.toArray();
  if (!tables.isArray() || entries.size() > kMaxTables) {
    emit failed(QStringLiteral("the lobby API answered something that is not a table list"));
    return;
  }
  QList<TableInfo> list;
  for (const QJsonValue& entry : entries) {
    const auto table = ReadTable(entry);
    if (!table) {
      emit failed(QStringLiteral("the lobby API answered something that is not a table list"));
      return;
    }
    list << *table;
  }
  emit listed(list);
}

}  // namespace velmora::lobby
