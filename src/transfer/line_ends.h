// ASCII-mode transfers: CR LF line ends on the wire, LF in local files.
#pragma once
#include <cstddef>
#include <vector>

// Received data: each CR LF becomes LF; a CR not followed by LF stays. A CR
// that ends a block is held until the next block (or the end of the data)
// shows what follows it.
class CrlfDecoder {
 public:
  // Appends the converted bytes of one block to out.
  void decode(const char* data, std::size_t length, std::vector<char>& out);
  // At the end of the data: a CR still held was a lone one.
  void finish(std::vector<char>& out);

 private:
  bool held_cr_ = false;
};

// Data to send: each LF goes as CR LF. An LF already preceded by CR (also
// across blocks) is sent as it is, so a CR LF text does not gain a second CR.
class CrlfEncoder {
 public:
  // Appends the converted bytes of one block to out.
  void encode(const char* data, std::size_t length, std::vector<char>& out);

 private:
  bool last_cr_ = false;
};
