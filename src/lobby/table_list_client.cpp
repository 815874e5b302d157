#include "lobby/table_list_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "lobby/api_client.h"
#include "lobby/refusals.h"

namespace velmora::lobby {
namespace {

// More tables than a list can sensibly show are an answer we do not take.
constexpr qsizetype kMaxTables = 2000;
constexpr qsizetype kMaxCallingChars = 16;
constexpr qsizetype kMaxServerChars = 64;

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
  // Older servers do not name the bots' level; a value that is not a short
  // word is not shown.
  const QJsonValue level = object.value(QStringLiteral("bot_level"));
  if (!level.isUndefined() && !level.isNull() && !level.isString()) return std::nullopt;
  // A name longer than a server's name may be is not a server we can ask for.
  const QJsonValue server = object.value(QStringLiteral("server"));
  if (!server.isUndefined() && !server.isNull() && (!server.isString() || server.toString().size() > kMaxServerChars))
    return std::nullopt;
  return TableInfo{*number, calling.toString().left(kMaxCallingChars), *humans, *bots, *free, round.toBool(),
                   level.toString().left(kMaxCallingChars), server.toString()};
}

}  // namespace

TableListClient::TableListClient(ApiClient& api, QObject* parent) : QObject(parent), api_(api) {}

void TableListClient::Request() {
  if (busy_) return;
  busy_ = true;
  api_.Get(QStringLiteral("/api/tables"), this, [this](const ApiAnswer& answer) { Finish(answer); });
}

void TableListClient::Finish(const ApiAnswer& answer) {
  busy_ = false;
  if (!answer.ok()) {
    emit failed(Refusals::Describe(answer, ApiRequest::Tables));
    return;
  }
  const QJsonValue tables = answer.json.object().value(QStringLiteral("tables"));
  const QJsonArray entries = tables.toArray();
  if (!tables.isArray() || entries.size() > kMaxTables) {
    emit failed(tr("The server answered something that is not a table list."));
    return;
  }
  QList<TableInfo> list;
  for (const QJsonValue& entry : entries) {
    const auto table = ReadTable(entry);
    if (!table) {
      emit failed(tr("The server answered something that is not a table list."));
      return;
    }
    list << *table;
  }
  emit listed(list);
}

}  // namespace velmora::lobby
