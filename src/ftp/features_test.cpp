#include "ftp/features.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> facts_of(const ServerFeatures& f) {
  std::vector<std::string> out;
  for (const MlstFact& fact : f.mlst_facts) out.push_back(fact.name + (fact.selected ? "*" : ""));
  return out;
}

TEST(Features, StockMultiLineReply) {
  // As pyftpdlib answers.
  const ServerFeatures f = parse_features({
      "211-Features supported:",
      " EPRT",
      " EPSV",
      " MDTM",
      " MFMT",
      " MLST type*;perm*;size*;modify*;unique*;unix.mode;unix.uid;unix.gid;",
      " REST STREAM",
      " SIZE",
      " TVFS",
      " UTF8",
      "211 End FEAT.",
  });
  EXPECT_TRUE(f.eprt && f.epsv && f.mdtm && f.mfmt && f.mlst && f.rest_stream && f.size && f.tvfs && f.utf8);
  EXPECT_EQ(facts_of(f), (std::vector<std::string>{"type*", "perm*", "size*", "modify*", "unique*",
                                                   "unix.mode", "unix.uid", "unix.gid"}));
  EXPECT_EQ(f.names, (std::vector<std::string>{"EPRT", "EPSV", "MDTM", "MFMT", "MLST", "REST", "SIZE",
                                               "TVFS", "UTF8"}));
  EXPECT_TRUE(f.has_fact("UNIX.mode") && f.has_fact("modify") && !f.has_fact("lang"));
  EXPECT_TRUE(f.offers("utf8") && f.offers("Rest") && !f.offers("UTF") && !f.offers("AUTH"));
}

TEST(Features, LenientLines) {
  // Tabs and several blanks, lower case, line ends left on, lines that repeat
  // the code, parameters with blanks around them.
  const ServerFeatures f = parse_features({
      "211-Extensions supported:\r",
      "\tmdtm\r\n",
      "   size ",
      "211-utf8",
      " rest   stream  ",
      " mlst Type*; Size* ;modify;;*;",
      " AUTH TLS",
      "mlsd",
      "211 END",
  });
  EXPECT_TRUE(f.mdtm && f.size && f.utf8 && f.rest_stream && f.mlst);
  EXPECT_FALSE(f.mfmt || f.tvfs || f.epsv || f.eprt);
  EXPECT_EQ(facts_of(f), (std::vector<std::string>{"type*", "size*", "modify"}));
  EXPECT_EQ(f.names, (std::vector<std::string>{"mdtm", "size", "utf8", "rest", "mlst", "AUTH", "mlsd"}));
}

TEST(Features, OffersNothing) {
  const std::vector<std::vector<std::string>> replies = {
      {},
      {"500 'FEAT': command not understood."},
      {"502 Command not implemented."},
      {"530 Please login with USER and PASS."},
      {"211 No features"},
      {"211-Features:", "211 End"},
      // A refusal of several lines names nothing either.
      {"550-No", " UTF8", "550 End"},
  };
  for (const auto& reply : replies) {
    const ServerFeatures f = parse_features(reply);
    EXPECT_TRUE(f.names.empty() && f.mlst_facts.empty());
    EXPECT_FALSE(f.utf8 || f.mlst || f.size || f.mdtm || f.rest_stream);
  }
}

TEST(Features, OddLines) {
  // REST without STREAM is no stream restart; blank lines name nothing; a
  // closing line in the middle is a feature line as the server sent it.
  const ServerFeatures f = parse_features({"211-x", " REST", "   ", "\t", " REST STREAMING", "211 End"});
  EXPECT_FALSE(f.rest_stream);
  EXPECT_EQ(f.names, (std::vector<std::string>{"REST", "REST"}));
  // A reply of one line is only its code line.
  EXPECT_TRUE(parse_features({"211-UTF8"}).names.empty());
  // Very many features: the first FEATURES_MAX are kept.
  std::vector<std::string> many = {"211-Features:"};
  for (int i = 0; i < 1000; ++i) many.push_back(" X" + std::to_string(i));
  many.push_back(" UTF8");
  many.push_back("211 End");
  const ServerFeatures lots = parse_features(many);
  EXPECT_EQ(lots.names.size(), FEATURES_MAX);
  EXPECT_FALSE(lots.utf8);
}

TEST(Features, MlstFacts) {
  EXPECT_TRUE(parse_mlst_facts("").empty());
  EXPECT_TRUE(parse_mlst_facts(";;; * ;").empty());
  const std::vector<MlstFact> facts = parse_mlst_facts("Type*;size;UNIX.mode*");
  ASSERT_EQ(facts.size(), 3u);
  EXPECT_EQ(facts[0].name, "type");
  EXPECT_TRUE(facts[0].selected);
  EXPECT_FALSE(facts[1].selected);
  EXPECT_EQ(facts[2].name, "unix.mode");
  EXPECT_TRUE(facts[2].selected);
  EXPECT_EQ(parse_mlst_facts(std::string(100000, ';') + "size").size(), 1u);
}

}  // namespace
