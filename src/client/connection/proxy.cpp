// ConnectMode 5: the connection through a SOCKS5 proxy.
#include "client/app/table_client.h"

namespace velmora::client {

void TableClient::startProxy() {
  // The SOCKS5 negotiation is not part of the client yet: a proxy launch
  // starts no connection and the table keeps showing that it is connecting.
  connection_.ringReceiving = true;
}

}  // namespace velmora::client
