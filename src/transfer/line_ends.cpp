/*
 * Converts line ends block by block: the decoder turns CR LF into LF, and the encoder turns LF
 * into CR LF unless a CR already precedes it. Each keeps one flag between calls, so a pair split
 * across blocks converts as it would inside one block. The decoder needs finish() after its last
 * block.
 */
#include "transfer/line_ends.h"

#include <cstring>

void CrlfDecoder::decode(const char* data, std::size_t length, std::vector<char>& out) {
  if (length == 0) return;
  std::size_t from = 0;
  // A CR held from the previous block is dropped only when this block starts with LF.
  if (held_cr_) {
    held_cr_ = false;
    if (data[0] != '\n') out.push_back('\r');
  }
  while (from < length) {
    const void* cr = std::memchr(data + from, '\r', length - from);
    const std::size_t at = cr ? static_cast<const char*>(cr) - data : length;
    out.insert(out.end(), data + from, data + at);
    if (cr == nullptr) break;
    // A CR that ends the block is held, because only the next block shows what follows it.
    if (at + 1 == length) {
      held_cr_ = true;
      break;
    }
    // The LF after it starts the next run.
    if (data[at + 1] != '\n') out.push_back('\r');
    from = at + 1;
  }
}

void CrlfDecoder::finish(std::vector<char>& out) {
  if (held_cr_) out.push_back('\r');
  held_cr_ = false;
}

void CrlfEncoder::encode(const char* data, std::size_t length, std::vector<char>& out) {
  if (length == 0) return;
  std::size_t from = 0;
  while (from < length) {
    const void* lf = std::memchr(data + from, '\n', length - from);
    const std::size_t at = lf ? static_cast<const char*>(lf) - data : length;
    out.insert(out.end(), data + from, data + at);
    if (lf == nullptr) break;
    const bool after_cr = at > 0 ? data[at - 1] == '\r' : last_cr_;
    if (!after_cr) out.push_back('\r');
    out.push_back('\n');
    from = at + 1;
  }
  // Empty blocks returned early, so the flag survives them and data[length - 1] exists here.
  last_cr_ = data[length - 1] == '\r';
}
