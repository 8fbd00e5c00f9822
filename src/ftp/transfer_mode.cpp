#include "ftp/transfer_mode.h"

#include "ftp/engine_observer.h"
#include "ftp/exchange.h"
#include "ftp/session.h"

// The command is sent every time, also when the type does not change.
FtpResult SetTransferMode(Session& s, int mode) {
  if (mode == TYPE_BINARY) {
    s.transfer_type = s.chosen_type = TYPE_BINARY;
    return SendToServer(s, nullptr, nullptr, "TYPE I");
  }
  if (mode == TYPE_ASCII) {
    s.transfer_type = s.chosen_type = TYPE_ASCII;
    return SendToServer(s, nullptr, nullptr, "TYPE A");
  }
  engine_fatal(s, "wrong mode in SetTransferMode");
}
