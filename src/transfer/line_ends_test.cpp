#include "transfer/line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::vector<std::string> blocks;
  std::string expected;
};

std::string decoded(const std::vector<std::string>& blocks) {
  CrlfDecoder decoder;
  std::vector<char> out;
  for (const std::string& block : blocks) decoder.decode(block.data(), block.size(), out);
  decoder.finish(out);
  return std::string(out.begin(), out.end());
}

std::string encoded(const std::vector<std::string>& blocks) {
  CrlfEncoder encoder;
  std::vector<char> out;
  for (const std::string& block : blocks) encoder.encode(block.data(), block.size(), out);
  return std::string(out.begin(), out.end());
}

// Every way of cutting text in two gives what one block gives.
template <class Convert>
void expect_same_for_every_cut(const std::string& text, Convert convert) {
  const std::string whole = convert({text});
  for (size_t cut = 0; cut <= text.size(); cut++)
    EXPECT_EQ(convert({text.substr(0, cut), text.substr(cut)}), whole) << "cut at " << cut;
}

}  // namespace

TEST(CrlfDecoder, TurnsCrLfIntoLfAndKeepsLoneCr) {
  const Case cases[] = {
      {{"a\r\nb\r\n"}, "a\nb\n"},
      {{"a\nb"}, "a\nb"},                // bare LF stays
      {{"a\rb"}, "a\rb"},                // lone CR stays
      {{"\r\r\n"}, "\r\n"},              // CR before a CR LF
      {{"a\r"}, "a\r"},                  // CR at the very end of the data
      {{"a\r", "\nb"}, "a\nb"},          // CR LF split across two reads
      {{"a\r", "b"}, "a\rb"},            // CR at a block's end, no LF after
      {{"a\r", "\r", "\n"}, "a\r\n"},    // held CR, then a held CR LF
      {{"a\r", "", "\n"}, "a\n"},        // an empty block keeps the CR held
      {{"\n\r\n\r"}, "\n\n\r"},
      {{}, ""},
      {{std::string("\0\r\n\0", 4)}, std::string("\0\n\0", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.blocks), c.expected) << testing::PrintToString(c.blocks);
  expect_same_for_every_cut("x\r\n\r\ry\r\r\n\nz\r", decoded);
}

TEST(CrlfEncoder, SendsLfAsCrLfWithoutDoublingCr) {
  const Case cases[] = {
      {{"a\nb\n"}, "a\r\nb\r\n"},
      {{"\n\n"}, "\r\n\r\n"},
      {{"a\r\nb"}, "a\r\nb"},            // already CR LF
      {{"a\r", "\nb"}, "a\r\nb"},        // CR LF split across two reads
      {{"a", "\nb"}, "a\r\nb"},          // LF at a block's start
      {{"a\rb"}, "a\rb"},                // lone CR stays
      {{"a\r", "", "\n"}, "a\r\n"},      // an empty block does not forget the CR
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(encoded(c.blocks), c.expected) << testing::PrintToString(c.blocks);
  expect_same_for_every_cut("\nx\r\n\ny\r\r\nz\n", encoded);
}

TEST(CrlfConverters, DecodingUndoesEncodingOfLfText) {
  const std::string text = "one\ntwo\n\nthree\rfour\n";
  EXPECT_EQ(decoded({encoded({text})}), text);
}
