// The FEAT reply: which extensions a server offers.
#include "ftp/features.h"

#include <strings.h>

#include <algorithm>

#include "ftp/exchange.h"
#include "ftp/login.h"
#include "ftp/session.h"

namespace {

// Carriage return and line feed are included so that a line's leftover line ends are trimmed along
// with the spaces.
constexpr std::string_view kBlanks = " \t\r\n";

bool equal_nocase(std::string_view a, std::string_view b) {
  // The size check comes first, so strncasecmp reads only bytes that both views hold, neither of
  // which needs a NUL.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view s) {
  const std::size_t from = s.find_first_not_of(kBlanks);
  if (from == std::string_view::npos) return {};
  // Gives an empty view for an empty or all-blank line; "  MDTM \r" becomes "MDTM".
  return s.substr(from, s.find_last_not_of(kBlanks) - from + 1);
}

// The features that are a plain flag, by name.
struct FlagFeature {
  std::string_view name;
  // A member pointer lets one table set different flags; MLST and MLSD both set mlst.
  bool ServerFeatures::*flag;
};
constexpr FlagFeature kFlags[] = {
    {"MLST", &ServerFeatures::mlst}, {"MLSD", &ServerFeatures::mlst},
    {"MDTM", &ServerFeatures::mdtm}, {"MFMT", &ServerFeatures::mfmt},
    {"SIZE", &ServerFeatures::size}, {"UTF8", &ServerFeatures::utf8},
    {"TVFS", &ServerFeatures::tvfs}, {"EPSV", &ServerFeatures::epsv},
    {"EPRT", &ServerFeatures::eprt},
};

bool is_reply_code(std::string_view line) {
  return line.size() >= 3 && line.substr(0, 3).find_first_not_of("0123456789") == std::string_view::npos;
}

// The line that ends a multi-line reply: its code and nothing but a blank after it.
bool is_closing_line(std::string_view line) {
  // "211 End" and a bare "211" close a reply; "211-Features:" does not.
  return is_reply_code(line) && (line.size() == 3 || line[3] == ' ');
}

// One feature line: "MLST type*;size*;" names MLST with its parameters.
void add_feature(std::string_view line, ServerFeatures& out) {
  // Some servers repeat the code in front of each line ("211-MDTM").
  if (is_reply_code(line) && line.size() > 3 && line[3] == '-') line = trimmed(line.substr(4));
  // Duplicate names are kept; once FEATURES_MAX names are stored, further lines are ignored.
  if (line.empty() || out.names.size() >= FEATURES_MAX) return;
  // With no blank, find_first_of gives npos and min gives the size, so the whole line is the name
  // and params is empty.
  const std::size_t end = std::min(line.find_first_of(kBlanks), line.size());
  const std::string_view name = line.substr(0, end);
  const std::string_view params = trimmed(line.substr(end));
  out.names.emplace_back(name);
  for (const FlagFeature& f : kFlags)
    if (equal_nocase(name, f.name)) out.*f.flag = true;
  if (equal_nocase(name, "MLST")) out.mlst_facts = parse_mlst_facts(params);
  if (equal_nocase(name, "REST") && equal_nocase(params, "STREAM")) out.rest_stream = true;
}

}  // namespace

bool ServerFeatures::offers(std::string_view name) const {
  for (const std::string& n : names)
    if (equal_nocase(n, name)) return true;
  return false;
}

bool ServerFeatures::has_fact(std::string_view fact) const {
  for (const MlstFact& f : mlst_facts)
    if (equal_nocase(f.name, fact)) return true;
  return false;
}

std::vector<MlstFact> parse_mlst_facts(std::string_view params) {
  std::vector<MlstFact> facts;
  while (!params.empty() && facts.size() < FEATURES_MAX) {
    // "type*;size;" gives type (selected) and size (not selected); an empty piece such as ";;", or
    // a lone "*", is skipped.
    const std::size_t semicolon = std::min(params.find(';'), params.size());
    std::string_view fact = trimmed(params.substr(0, semicolon));
    // The min keeps the final piece, which has no semicolon, from stepping past the end.
    params.remove_prefix(std::min(semicolon + 1, params.size()));
    MlstFact f;
    f.selected = !fact.empty() && fact.back() == '*';
    if (f.selected) fact.remove_suffix(1);
    if (fact.empty()) continue;
    f.name = fact;
    str_lower(f.name);
    facts.push_back(std::move(f));
  }
  return facts;
}

ServerFeatures parse_features(const std::vector<std::string>& lines) {
  ServerFeatures out;
  if (lines.empty() || reply_class(lines.front()) != 2) return out;
  std::size_t last = lines.size();
  // The first line, the header, is never a feature; the closing line is dropped only when there is
  // more than one line, so a one-line "211 none" adds nothing.
  if (lines.size() > 1 && is_closing_line(trimmed(lines.back()))) --last;
  for (std::size_t i = 1; i < last; ++i) add_feature(trimmed(lines[i]), out);
  return out;
}

namespace {
FtpResult exchange_features(Session& s) {
  int cls = 0;
  FtpResult result = SendToServer(s, &cls, nullptr, "FEAT");
  // A refused FEAT still returns FTP_OK, leaving the features empty.
  if (result != FTP_OK || cls != 2) return result;
  s.features = parse_features(last_reply_lines(s));
  if (!s.features.utf8) return FTP_OK;
  // The reply to OPTS UTF8 ON is not checked; only failing to exchange it counts.
  return SendToServer(s, nullptr, nullptr, "OPTS UTF8 ON");
}
}  // namespace

FtpResult ask_features(Session& s) {
  // Cleared first, so a refused or failed FEAT leaves nothing from an earlier ask.
  s.features = ServerFeatures{};
  return exchange_features(s);
}
