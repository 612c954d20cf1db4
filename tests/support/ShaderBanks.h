#pragma once
// The compiled shader banks of the 2-D renderer's image draws as resources of
// an archive written at test time: the copy, colour-key and colour-key with
// constant alpha banks, each with its span program records for r5g6b5 and
// x8r8g8b8 targets. The records are those tools/shaders builds; a test
// program that uses them is compiled with SV_SHADER_RECORD_DIR (the build
// defines it where the records can be built).
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BigPack.h"
#include "ResourceIds.h"
#include "SvTypes.h"

namespace fixtures {

// The bytes of the span program record of that name; empty when it cannot
// be read or the program was built without the records.
inline std::vector<u8> ReadShaderRecord(const char* name) {
#ifdef SV_SHADER_RECORD_DIR
  std::ifstream in(std::string(SV_SHADER_RECORD_DIR) + "/" + name + ".rec", std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
#else
  (void)name;
  return {};
#endif
}

// Appends the three banks and their six member records. False, naming the
// record in *missing, when one cannot be read.
inline bool AddShaderBanks(std::vector<bigpack::Resource>* out, std::string* missing) {
  struct Member {
    u32 bank;
    u32 id;
    const char* program;
  };
  static const Member kMembers[] = {
      {0x0300026E, 0x0300025A, "span_r5g6b5_copy"},      {0x0300026E, 0x030002A6, "span_x8r8g8b8_copy"},
      {0x0300025C, 0x030002D7, "span_r5g6b5_key"},       {0x0300025C, 0x0300027C, "span_x8r8g8b8_key"},
      {0x0300028B, 0x03000295, "span_r5g6b5_key_alpha"}, {0x0300028B, 0x030002D0, "span_x8r8g8b8_key_alpha"},
  };
  auto add = [out](u32 id, u32 attribute, std::vector<u8> data) {
    bigpack::Resource r;
    r.id = id;
    r.attribute = attribute;
    r.data = std::move(data);
    out->push_back(std::move(r));
  };
  // A bank's own bytes are a source shader: three header bytes and a body.
  for (u32 bank : {0x0300026Eu, 0x0300025Cu, 0x0300028Bu}) add(bank, MimeKey_Shader, {1, 0, 0, 'm', 'g', 'l'});
  for (const Member& m : kMembers) {
    std::vector<u8> record = ReadShaderRecord(m.program);
    if (record.empty()) {
      *missing = m.program;
      return false;
    }
    add(m.id, MimeKey_OctetStream, std::move(record));
  }
  return true;
}

}  // namespace fixtures
