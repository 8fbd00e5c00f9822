#include "ftp/transfer_mode.h"

#include "ftp/engine_observer.h"
#include "ftp/exchange.h"
#include "ftp/session.h"

// The command is sent every time, also when the type does not change.
int SetTransferMode(int mode) {
  if (mode == TYPE_BINARY) {
    site.transfer_type = site.chosen_type = TYPE_BINARY;
    return SendToServer(nullptr, nullptr, "TYPE I");
  }
  if (mode == TYPE_ASCII) {
    site.transfer_type = site.chosen_type = TYPE_ASCII;
    return SendToServer(nullptr, nullptr, "TYPE A");
  }
  engine_fatal("wrong mode in SetTransferMode");
}
