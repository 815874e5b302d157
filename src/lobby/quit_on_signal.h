#pragma once
// Turns SIGINT and SIGTERM into an orderly quit of the event loop, so the
// table client we started is stopped with us (Ctrl-C in `make play`).

class QObject;

namespace velmora::lobby {

void QuitOnTerminationSignals(QObject* parent);

}  // namespace velmora::lobby
