#pragma once
// shadercomp: turns assembled span code and its attribute words into a
// compiled shader record, the 2960-byte form the archive stores and
// CShader_MGL::Load reads (MimeKey_OctetStream):
//
//   bytes 0-3        header word, 0
//   bytes 4-2435     608 code words (A32, little-endian); unused words 0
//   bytes 2436-2959  131 attribute words; attribute k at byte 2436 + 4k
//
// A span program's source is A32 assembly (tools/shaders/*.s). Its
// attributes are written in the source as comment lines
//
//   @ attribute <index> <value>   [anything after the value is a comment]
//
// with decimal, negative decimal or 0x hexadecimal numbers; attributes not
// named are 0. The code is the program's .text section as a flat binary.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shadercomp {

constexpr uint32_t kRecordBytes = 2960;
constexpr uint32_t kCodeWords = 608;
constexpr uint32_t kAttributeWords = 131;
constexpr uint32_t kCodeOffset = 4;
constexpr uint32_t kAttributeOffset = kCodeOffset + kCodeWords * 4;

struct Attribute {
  uint32_t index;
  uint32_t value;
};

// Collects the "@ attribute" lines of a program's source. False (with a
// message naming the line) for a malformed line, an index of 131 or more,
// an index given twice, or a value that does not fit 32 bits.
bool ParseAttributes(std::string_view source, std::vector<Attribute>* out, std::string* error);

// Checks the code for what the interpreter needs and builds the record into
// *record (kRecordBytes bytes). Refused (false, message): code that is empty,
// not whole words, longer than 608 words, without an unconditional BX, or
// that loads or stores relative to r15 (r15 is not the instruction address
// where span code runs); attributes out of range or given twice.
bool BuildRecord(const std::vector<uint8_t>& code, const std::vector<Attribute>& attributes,
                 std::vector<uint8_t>* record, std::string* error);

// The files form: reads the source (for its attributes) and the flat code
// binary and writes the record to outputPath. Nothing is written on failure.
bool BuildRecordFiles(const std::string& sourcePath, const std::string& codePath, const std::string& outputPath,
                      std::string* error);

}  // namespace shadercomp
