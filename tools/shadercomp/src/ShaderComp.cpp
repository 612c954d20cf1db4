/*
 * Builds a compiled shader record from a program's source text and its flat code binary.
 * ParseAttributes tokenises the "@ attribute" lines with Trim, NextWord and ParseNumber.
 * BuildRecord checks the code word by word, using UsesPcBase and IsUnconditionalBx, and lays the
 * code and attributes into a zero-filled record of fixed size. BuildRecordFiles reads both inputs,
 * runs those two steps in that order, and writes the result through a temporary file that is then
 * renamed.
 */
#include "ShaderComp.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace shadercomp {

namespace {

// Only spaces, tabs and carriage returns are trimmed, so a source with CRLF line ends parses like
// one with LF line ends.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The next blank-separated word of s (removed from s).
std::string_view NextWord(std::string_view* s) {
  *s = Trim(*s);
  // A word ends at a space or a tab; a blank remainder gives an empty word, which ParseNumber
  // rejects.
  size_t n = 0;
  while (n < s->size() && (*s)[n] != ' ' && (*s)[n] != '\t') ++n;
  const std::string_view word = s->substr(0, n);
  s->remove_prefix(n);
  return word;
}

// Decimal, negative decimal or 0x hexadecimal, fitting 32 bits.
bool ParseNumber(std::string_view word, uint32_t* out) {
  if (word.empty()) return false;
  bool negative = false;
  if (word.front() == '-') {
    negative = true;
    word.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" of size 2 is not taken as a prefix; it stays decimal and fails on the 'x'.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  }
  if (word.empty()) return false;
  uint64_t v = 0;
  for (const char c : word) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    v = v * base + static_cast<uint64_t>(digit);
    // The check runs after each digit, so v never overflows 64 bits: at most 0xFFFFFFFF * 16 + 15.
    if (v > 0xFFFFFFFFull) return false;
  }
  if (negative) {
    // The most negative value allowed is -0x80000000; the unsigned negation wraps, e.g. "-1" gives
    // 0xFFFFFFFF.
    if (v > 0x80000000ull) return false;
    *out = static_cast<uint32_t>(0 - static_cast<uint32_t>(v));
  } else {
    *out = static_cast<uint32_t>(v);
  }
  return true;
}

// Reads code word i from bytes 4i to 4i+3, low byte first; callers have already checked that the
// size is a multiple of 4.
uint32_t Word(const std::vector<uint8_t>& code, size_t i) {
  return static_cast<uint32_t>(code[4 * i]) | static_cast<uint32_t>(code[4 * i + 1]) << 8 |
         static_cast<uint32_t>(code[4 * i + 2]) << 16 | static_cast<uint32_t>(code[4 * i + 3]) << 24;
}

// Writes v low byte first at the byte offset, which the caller keeps at least four bytes inside
// the record.
void PutWord(std::vector<uint8_t>* bytes, size_t offset, uint32_t v) {
  for (int k = 0; k < 4; ++k) (*bytes)[offset + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Loads and stores whose base register is r15: single (bits 27-26 01),
// halfword and other extra transfers (bits 27-25 000, bits 7 and 4 set,
// bits 6-5 not 00) and block transfers (bits 27-25 100).
bool UsesPcBase(uint32_t w) {
  // Words with condition field 15 are left out of the check entirely.
  if ((w >> 28) == 15) return false;
  // Bits 19-16 hold the base register.
  const bool base15 = ((w >> 16) & 15) == 15;
  if (!base15) return false;
  if ((w & 0x0C000000) == 0x04000000) return true;
  // Bits 6-5 equal to 00 with bits 7 and 4 set encode multiplies and swaps rather than extra
  // transfers, so they are excluded.
  if ((w & 0x0E000090) == 0x00000090 && (w & 0x60) != 0) return true;
  if ((w & 0x0E000000) == 0x08000000) return true;
  return false;
}

// BX with the always condition: 0xE12FFF1m with any register m in the low four bits.
bool IsUnconditionalBx(uint32_t w) { return (w & 0xFFFFFFF0) == 0xE12FFF10; }

}  // namespace

bool ParseAttributes(std::string_view source, std::vector<Attribute>* out, std::string* error) {
  out->clear();
  bool seen[kAttributeWords] = {};
  size_t lineNumber = 0;
  while (!source.empty()) {
    ++lineNumber;
    // Lines split on '\n', numbered from 1; a last line with no newline is taken whole through
    // npos.
    const size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    line = Trim(line);
    // Any other line is skipped, including other '@' comments; NextWord trims first, so both
    // "@attribute" and "@  attribute" are accepted.
    if (line.empty() || line.front() != '@') continue;
    line.remove_prefix(1);
    if (NextWord(&line) != "attribute") continue;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    uint32_t index = 0, value = 0;
    // Only two words are read, so anything after the value is ignored; a bad index is reported
    // before a bad value or a duplicate.
    if (!ParseNumber(NextWord(&line), &index) || index >= kAttributeWords) {
      *error = where + "attribute index must be 0 to " + std::to_string(kAttributeWords - 1);
      return false;
    }
    if (!ParseNumber(NextWord(&line), &value)) {
      *error = where + "attribute value must be a 32-bit number";
      return false;
    }
    if (seen[index]) {
      *error = where + "attribute " + std::to_string(index) + " is given twice";
      return false;
    }
    seen[index] = true;
    out->push_back({index, value});
  }
  return true;
}

bool BuildRecord(const std::vector<uint8_t>& code, const std::vector<Attribute>& attributes,
                 std::vector<uint8_t>* record, std::string* error) {
  if (code.empty() || code.size() % 4 != 0) {
    *error = "the code must be a whole number of words (" + std::to_string(code.size()) + " bytes given)";
    return false;
  }
  const size_t words = code.size() / 4;
  if (words > kCodeWords) {
    *error = "the code has " + std::to_string(words) + " words; a record holds " + std::to_string(kCodeWords);
    return false;
  }
  // Every word is scanned, data words included, so any word that matches a pc-relative pattern is
  // refused.
  bool hasBx = false;
  for (size_t i = 0; i < words; ++i) {
    const uint32_t w = Word(code, i);
    if (IsUnconditionalBx(w)) hasBx = true;
    if (UsesPcBase(w)) {
      char text[96];
      std::snprintf(text, sizeof text, "word %zu (0x%08X) loads or stores relative to r15", i, w);
      *error = text;
      return false;
    }
  }
  if (!hasBx) {
    *error = "the code has no unconditional BX to end the span";
    return false;
  }
  // The range and duplicate checks run again here, so BuildRecord accepts attributes that did not
  // come from ParseAttributes.
  bool seen[kAttributeWords] = {};
  for (const Attribute& a : attributes) {
    if (a.index >= kAttributeWords || seen[a.index]) {
      *error = "attribute " + std::to_string(a.index) + " is out of range or given twice";
      return false;
    }
    seen[a.index] = true;
  }
  // Zero-filling leaves unused code words and unnamed attributes at 0; e.g. attribute 3 lands at
  // byte 2436 + 12 = 2448.
  record->assign(kRecordBytes, 0);
  for (size_t i = 0; i < words; ++i) PutWord(record, kCodeOffset + 4 * i, Word(code, i));
  for (const Attribute& a : attributes) PutWord(record, kAttributeOffset + 4 * a.index, a.value);
  return true;
}

bool BuildRecordFiles(const std::string& sourcePath, const std::string& codePath, const std::string& outputPath,
                      std::string* error) {
  // Reads the whole file as bytes; a file that cannot be opened sets a message naming its path.
  auto readAll = [&](const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      *error = "cannot read " + path;
      return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  };
  std::vector<uint8_t> source, code, record;
  if (!readAll(sourcePath, &source) || !readAll(codePath, &code)) return false;
  std::vector<Attribute> attributes;
  std::string why;
  // Errors are prefixed with the path they concern: the source path for attributes, the code path
  // for code.
  if (!ParseAttributes(std::string_view(reinterpret_cast<const char*>(source.data()), source.size()), &attributes,
                       &why)) {
    *error = sourcePath + ": " + why;
    return false;
  }
  if (!BuildRecord(code, attributes, &record, &why)) {
    *error = codePath + ": " + why;
    return false;
  }
  // Written beside the output and renamed over it, so a failed write leaves
  // no partial record behind.
  const std::string temporary = outputPath + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    out.close();
    // The stream state is checked after close, so a failure while writing or flushing is caught
    // and the temporary file removed.
    if (!out) {
      std::remove(temporary.c_str());
      *error = "cannot write " + outputPath;
      return false;
    }
  }
  // If the rename fails, the temporary file is removed and an error reported.
  if (std::rename(temporary.c_str(), outputPath.c_str()) != 0) {
    std::remove(temporary.c_str());
    *error = "cannot write " + outputPath;
    return false;
  }
  return true;
}

}  // namespace shadercomp
