// What a server says it can do: its answer to FEAT, asked after every login.
#pragma once

struct Session;
#include <string>
#include <string_view>
#include <vector>

#include "ftp/ftp_result.h"

// One fact of the MLST feature ("size*" is the fact size, sent unasked).
struct MlstFact {
  std::string name;  // lower case
  bool selected = false;
};

struct ServerFeatures {
  bool mlst = false;         // MLST and MLSD
  bool mdtm = false;         // modification time of a file
  bool mfmt = false;         // setting that time
  bool size = false;         // SIZE
  bool utf8 = false;         // names in UTF-8
  bool rest_stream = false;  // REST in stream mode
  bool tvfs = false;         // Unix-like paths
  bool epsv = false;         // extended passive mode
  bool eprt = false;         // extended active mode
  std::vector<MlstFact> mlst_facts;
  // Every feature named, as the server wrote it.
  std::vector<std::string> names;

  // Whether the server named the feature (letter case aside).
  bool offers(std::string_view name) const;
  // Whether MLST lists the fact (letter case aside).
  bool has_fact(std::string_view fact) const;
};

// More feature lines than this are ignored: no server has so many.
constexpr std::size_t FEATURES_MAX = 256;

// Reads the lines of a FEAT reply (first to last, as logged). A reply of
// another class than 2 offers nothing. The feature lines are those between
// the first and the closing line; leading blanks and tabs, letter case and
// line ends do not matter.
ServerFeatures parse_features(const std::vector<std::string>& lines);

// The MLST parameters ("type*;size*;modify*;") as facts.
std::vector<MlstFact> parse_mlst_facts(std::string_view params);

// Asks FEAT and keeps the answer in the site's features; when the server
// offers UTF8, asks it to use it (OPTS UTF8 ON). A refusal of either is no
// failure and says nothing: only a lost connection or an abort is returned.
FtpResult ask_features(Session& s);
