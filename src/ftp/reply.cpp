// Reply lines and the continuation rule of multi-line replies.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "ftp/exchange.h"
#include "ftp/login.h"

void ReplyReader::reset() {
  current_.clear();
  line_.clear();
  code_.clear();
  first_ = true;
  continuing_ = false;
}

bool ReplyReader::feed(char byte) {
  if (byte == '\r' || byte == '\n') {
    // Line ends at the start of a line are skipped: no empty lines.
    if (current_.empty()) return false;
    line_.swap(current_);
    current_.clear();
    if (first_) {
      code_ = line_.substr(0, 3);
      first_ = false;
    }
    if (continuing_ && line_.compare(0, 3, code_) == 0) continuing_ = false;
    if (line_.size() > 3 && line_[3] == '-') continuing_ = true;
    return true;
  }
  // A NUL would end the line early wherever it is used as text.
  if (byte == '\0') return false;
  if (current_.size() < static_cast<size_t>(REPLY_LINE_MAX)) current_.push_back(byte);
  return false;
}

// The first digit of the line; 0 when the line does not start with one.
int reply_class(const std::string& line) {
  if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) return 0;
  return line[0] - '0';
}

std::size_t find_nocase(const std::string& text, const std::string& word) {
  std::string lower_text = text, lower_word = word;
  str_lower(lower_text);
  str_lower(lower_word);
  return lower_text.find(lower_word);
}

std::string_view command_verb(const char* command) {
  const std::string_view line(command, std::strcspn(command, "\r\n"));
  return line.substr(0, line.find(' '));
}

namespace {
// The transfer commands: they use the data connection that PASV, PORT and
// REST set up just before on the same control connection.
constexpr std::string_view DATA_COMMANDS[] = {"LIST", "NLST", "RETR", "STOR", "STOU", "APPE", "MLSD"};

// Replies that answer only certain commands: a reply starting with `code`
// to any other command was meant for something else.
struct ReplyOwners {
  std::string_view code;
  std::string_view verbs;  // each between blanks
};
constexpr ReplyOwners OWNED_REPLIES[] = {
    {"1", " LIST NLST RETR STOR STOU APPE MLSD "},
    {"227", " PASV "},
    {"228", " LPSV "},
    {"229", " EPSV "},
    {"257", " PWD XPWD MKD XMKD "},
};
}  // namespace

bool is_data_command(std::string_view verb) {
  for (std::string_view data : DATA_COMMANDS)
    if (verb == data) return true;
  return false;
}

bool reply_fits(const char* command, const std::string& reply) {
  const std::string verb = " " + std::string(command_verb(command)) + " ";
  for (const ReplyOwners& owned : OWNED_REPLIES)
    if (reply.compare(0, owned.code.size(), owned.code) == 0) return owned.verbs.find(verb) != std::string_view::npos;
  return true;
}
