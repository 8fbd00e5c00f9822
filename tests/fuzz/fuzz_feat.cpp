// The FEAT reply reader, fed the input's lines as the reply's lines (line
// ends and all, since it must not rely on the reply reader's trimming).
#include <algorithm>
#include <string>
#include <vector>

#include "ftp/exchange.h"
#include "ftp/features.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzz_text(data, size);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const ServerFeatures f = parse_features(lines);
  FUZZ_CHECK(f.names.size() <= FEATURES_MAX && f.mlst_facts.size() <= FEATURES_MAX);
  if (lines.empty() || reply_class(lines.front()) != 2) FUZZ_CHECK(f.names.empty());
  for (const std::string& name : f.names) {
    FUZZ_CHECK(!name.empty() && name.find_first_of(" \t\r\n") == std::string::npos);
    FUZZ_CHECK(f.offers(name));
  }
  for (const MlstFact& fact : f.mlst_facts) {
    FUZZ_CHECK(!fact.name.empty() && fact.name.find(';') == std::string::npos);
    FUZZ_CHECK(fact.name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos);
    FUZZ_CHECK(f.has_fact(fact.name));
  }
  // A flag only for a feature named.
  FUZZ_CHECK(!f.utf8 || f.offers("UTF8"));
  FUZZ_CHECK(!f.mlst || f.offers("MLST") || f.offers("MLSD"));
  FUZZ_CHECK(!f.rest_stream || f.offers("REST"));
  FUZZ_CHECK(f.mlst_facts.empty() || f.offers("MLST"));
  return 0;
}
