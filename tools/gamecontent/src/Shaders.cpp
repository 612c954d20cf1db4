// The three compiled shader banks the graphics front loads at start: each
// bank is a small shader resource, and its members are the compiled span
// program records that tools/shaders builds.
#include "BigPack.h"
#include "ContentBuilder.h"

namespace gamecontent {

namespace {

struct Bank {
  u32 id;
  const char* name;  // the bank's own (source) text
  struct Member {
    u32 id;
    const char* program;
  } members[2];
};

constexpr Bank kBanks[] = {
    {0x0300026E, "copy", {{0x0300025A, "span_r5g6b5_copy"}, {0x030002A6, "span_x8r8g8b8_copy"}}},
    {0x0300025C, "key", {{0x030002D7, "span_r5g6b5_key"}, {0x0300027C, "span_x8r8g8b8_key"}}},
    {0x0300028B, "key_alpha", {{0x03000295, "span_r5g6b5_key_alpha"}, {0x030002D0, "span_x8r8g8b8_key_alpha"}}},
};

}  // namespace

bool AddShaders(Builder& b, const std::string& recordDir, std::string* error) {
  b.Comment("Compiled shader banks and their span program records.");
  for (const Bank& bank : kBanks) {
    // A bank's own bytes are a source shader: three header bytes, then its
    // body (here the bank's name).
    std::vector<u8> source = {1, 0, 0};
    for (const char* p = bank.name; *p != 0; ++p) source.push_back(static_cast<u8>(*p));
    b.Resource(bank.id, kAttrShader, Kind::Shader, source, false);
    for (const Bank::Member& member : bank.members) {
      std::vector<u8> record;
      const std::string path = recordDir + "/" + member.program + ".rec";
      if (!bigpack::ReadFileBytes(path, &record)) {
        *error = "cannot read the span program record " + path;
        return false;
      }
      b.Resource(member.id, kAttrOctet, Kind::Binary, record);
    }
  }
  return true;
}

}  // namespace gamecontent
