// The manifest reader of bigpack. See README.md for the format.
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

#include "BigPack.h"
#include "CStringToKey.h"

namespace bigpack {

namespace {

// A cursor over one manifest line.
class Line {
 public:
  // Keeps a reference to text, which must outlive the Line; m_at is the cursor into it.
  explicit Line(const std::string& text) : m_text(text), m_at(0) {}

  // Only spaces and tabs count as blanks.
  void SkipBlanks() {
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t')) ++m_at;
  }
  bool AtEnd() {
    SkipBlanks();
    return m_at >= m_text.size();
  }
  // The next blank-separated word ("" at the end).
  std::string Word() {
    SkipBlanks();
    const size_t start = m_at;
    while (m_at < m_text.size() && m_text[m_at] != ' ' && m_text[m_at] != '\t') ++m_at;
    return m_text.substr(start, m_at - start);
  }
  // Looks at the next word without taking it.
  std::string Peek() {
    // Restores the cursor to before the skipped blanks as well, so the next Word or Rest sees the
    // same text.
    const size_t at = m_at;
    std::string w = Word();
    m_at = at;
    return w;
  }
  // Everything left, from the next non-blank character.
  std::string Rest() {
    // Inner and trailing blanks are kept, so file paths and texts may contain spaces.
    SkipBlanks();
    std::string r = m_text.substr(m_at);
    m_at = m_text.size();
    return r;
  }

 private:
  const std::string& m_text;
  size_t m_at;
};

bool ParseNumber(const std::string& w, u32* out) {
  // hash:<name> turns the text after the prefix into a key through StringToKey; a bare hash: is
  // rejected.
  if (w.rfind("hash:", 0) == 0) {
    if (w.size() == 5) return false;
    *out = StringToKey(w.c_str() + 5);
    return true;
  }
  // Requiring a leading digit rejects signs and blanks that strtoull would accept. Base 0 then
  // reads 0x1F as 31 and 017 as octal 15.
  if (w.empty() || !std::isdigit(static_cast<unsigned char>(w[0]))) return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(w.c_str(), &end, 0);
  // The whole word must be consumed and fit in 32 bits, so 12ab and 0x100000000 both fail.
  if (end == nullptr || *end != '\0' || v > 0xFFFFFFFFull) return false;
  *out = static_cast<u32>(v);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text's bytes with \n, \r, \t, \0, \\ and \xHH replaced.
bool Unescape(const std::string& text, std::string* out, std::string* error) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out->push_back(text[i]);
      continue;
    }
    // The comma expression stores the message and yields false; error must not be null here or in
    // the other helpers.
    if (++i >= text.size()) return (*error = "a lone '\\' ends the text", false);
    switch (text[i]) {
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      case 't': out->push_back('\t'); break;
      case '0': out->push_back('\0'); break;
      case '\\': out->push_back('\\'); break;
      case 'x': {
        // Exactly two digits are taken: \x4a1 gives byte 0x4A followed by the character 1.
        const int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return (*error = "\\x needs two hex digits", false);
        out->push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default:
        return (*error = std::string("unknown escape \\") + text[i], false);
    }
  }
  return true;
}

// UTF-8 to UTF-16 little-endian bytes; characters above U+FFFF become
// surrogate pairs.
bool Utf16LE(const std::string& utf8, std::vector<u8>* out, std::string* error) {
  out->clear();
  const auto put = [out](u32 c) {
    out->push_back(static_cast<u8>(c));
    out->push_back(static_cast<u8>(c >> 8));
  };
  // Each step decodes one sequence. The lead byte fixes its length n (1 to 4) and its first
  // payload bits, and each continuation byte must match 10xxxxxx and adds six more bits.
  for (size_t i = 0; i < utf8.size();) {
    const u8 b = static_cast<u8>(utf8[i]);
    u32 c;
    size_t n;
    if (b < 0x80) {
      c = b;
      n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      n = 4;
    } else {
      return (*error = "malformed UTF-8", false);
    }
    if (i + n > utf8.size()) return (*error = "truncated UTF-8", false);
    for (size_t k = 1; k < n; ++k) {
      const u8 t = static_cast<u8>(utf8[i + k]);
      if ((t & 0xC0) != 0x80) return (*error = "malformed UTF-8", false);
      c = (c << 6) | (t & 0x3F);
    }
    i += n;
    if (c > 0x10FFFF) return (*error = "malformed UTF-8", false);
    // U+1F600 becomes 0xF600 after subtracting 0x10000, giving the pair 0xD83D (0xD800 + 0x3D) and
    // 0xDE00 (0xDC00 + 0x200).
    if (c >= 0x10000) {
      c -= 0x10000;
      put(0xD800 + (c >> 10));
      put(0xDC00 + (c & 0x3FF));
    } else {
      // put writes the low 16 bits, low byte first.
      put(c);
    }
  }
  return true;
}

// A source: file:<path>, hex:<digits>, text:<text>, wtext:<text> or empty.
// Every form but empty takes the rest of the line.
bool ParseSource(Line& line, const std::string& baseDir, std::vector<u8>* out, std::string* error) {
  out->clear();
  // A source takes the whole rest of the line, so it must come last.
  const std::string rest = line.Rest();
  if (rest == "empty") return true;
  // The kind is everything before the first colon; the value is everything after it, further
  // colons included.
  const size_t colon = rest.find(':');
  if (colon == std::string::npos) return (*error = "a source (file:, hex:, text:, wtext: or empty) is missing", false);
  const std::string kind = rest.substr(0, colon);
  const std::string value = rest.substr(colon + 1);
  if (kind == "file") {
    std::string path = value;
    // Paths starting with '/' are used as given; others are joined to baseDir with '/'.
    if (!path.empty() && path[0] != '/' && !baseDir.empty()) path = baseDir + "/" + path;
    if (!ReadFileBytes(path, out)) return (*error = "cannot read " + path, false);
    return true;
  }
  if (kind == "hex") {
    int high = -1;
    for (char c : value) {
      // Blanks are skipped and digit pairing runs across them: 0a 1B and 0a1b both give bytes 0x0A
      // 0x1B. high holds a pending first digit.
      if (c == ' ' || c == '\t') continue;
      const int d = HexDigit(c);
      if (d < 0) return (*error = "bad hex digit", false);
      if (high < 0) {
        high = d;
      } else {
        out->push_back(static_cast<u8>(high * 16 + d));
        high = -1;
      }
    }
    if (high >= 0) return (*error = "odd number of hex digits", false);
    return true;
  }
  if (kind == "text" || kind == "wtext") {
    std::string bytes;
    if (!Unescape(value, &bytes, error)) return false;
    // text keeps the unescaped bytes as they are; wtext reads them as UTF-8 and converts them to
    // UTF-16LE, so bytes produced by \x must still form valid UTF-8 there.
    if (kind == "text") {
      out->assign(bytes.begin(), bytes.end());
      return true;
    }
    return Utf16LE(bytes, out, error);
  }
  return (*error = "unknown source kind \"" + kind + "\"", false);
}

bool ParseStorage(const std::string& w, bool* compressed, std::string* error) {
  if (w == "stored") {
    *compressed = false;
  } else if (w == "zlib") {
    *compressed = true;
  } else {
    return (*error = "expected stored or zlib, found \"" + w + "\"", false);
  }
  return true;
}

// name=<number> options; true when w was one of them.
bool ParseOption(const std::string& w, const char* name, u32* value, bool* matched, std::string* error) {
  // Returns false only when the word has the prefix but a bad number. A non-matching word returns
  // true and leaves *matched untouched, so callers start with matched false.
  const std::string prefix = std::string(name) + "=";
  if (w.rfind(prefix, 0) != 0) return true;
  *matched = true;
  if (!ParseNumber(w.substr(prefix.size()), value)) return (*error = "bad number in " + w, false);
  return true;
}

bool ParseHeaderSize(u32 v, u16* out, std::string* error) {
  if (v < 4 || v > 0xFFFF) return (*error = "header size must be 4 to 65535", false);
  *out = static_cast<u16>(v);
  return true;
}

// Parses one line. *aggregate is the aggregate resource that member lines add to; it is non-null
// only right after an aggregate line or its members.
bool ParseLine(const std::string& text, const std::string& baseDir, Archive* archive, Resource** aggregate,
               std::string* error) {
  Line line(text);
  if (line.AtEnd()) return true;
  // Peek cannot be empty here because AtEnd was false; a first word starting with '#' makes the
  // line a comment.
  if (line.Peek()[0] == '#') return true;
  const std::string verb = line.Word();
  u32 v = 0;

  if (verb == "sorted" || verb == "ranges") {
    archive->rangeTable = verb == "ranges";
  } else if (verb == "range") {
    u32 first, count, base;
    if (!ParseNumber(line.Word(), &first) || !ParseNumber(line.Word(), &count) || !ParseNumber(line.Word(), &base) ||
        count > 0xFFFF || base > 0xFFFF) {
      return (*error = "range needs <first key> <count (to 65535)> <base index (to 65535)>", false);
    }
    archive->rangeTable = true;
    archive->ranges.push_back(Range{first, static_cast<u16>(count), static_cast<u16>(base)});
  } else if (verb == "resource" || verb == "aggregate") {
    Resource r;
    if (!ParseNumber(line.Word(), &r.id)) return (*error = "bad id", false);
    if (!ParseNumber(line.Word(), &r.attribute)) return (*error = "bad attribute", false);
    if (!ParseStorage(line.Word(), &r.compressed, error)) return false;
    r.isAggregate = verb == "aggregate";
    // Options are peeked and consumed only when recognized, so the first other word stays on the
    // line for the source.
    for (;;) {
      const std::string w = line.Peek();
      bool matched = false;
      if (!ParseOption(w, "header", &v, &matched, error)) return false;
      if (matched) {
        if (!ParseHeaderSize(v, &r.headerSize, error)) return false;
      } else if (r.isAggregate && w == "consecutive") {
        r.aggregate.flags |= kAggregateConsecutive;
      } else if (r.isAggregate && w == "wide") {
        r.aggregate.flags |= kAggregateWideOffsets;
      } else if (r.isAggregate && w == "attributes") {
        r.aggregate.flags |= kAggregateAttributes;
      } else {
        break;
      }
      line.Word();
    }
    if (r.isAggregate) {
      // An aggregate line carries no source; its payload comes from the member lines that follow.
      if (!line.AtEnd()) return (*error = "unexpected \"" + line.Word() + "\"", false);
    } else if (!ParseSource(line, baseDir, &r.data, error)) {
      return false;
    }
    archive->resources.push_back(std::move(r));
    *aggregate = verb == "aggregate" ? &archive->resources.back() : nullptr;
  } else if (verb == "member") {
    if (*aggregate == nullptr) return (*error = "member outside an aggregate", false);
    Member m;
    // Member keys are limited to 0..0x7FFF here, the same limit BuildAggregatePayload enforces.
    if (!ParseNumber(line.Word(), &m.key) || m.key > 0x7FFF) return (*error = "bad member key", false);
    // attribute=, header= and flags= may come in any order and may repeat, with the last value
    // winning. The loop stops at the first other word, where the source begins.
    for (;;) {
      const std::string w = line.Peek();
      bool matched = false;
      if (!ParseOption(w, "attribute", &m.attribute, &matched, error)) return false;
      if (!matched) {
        if (!ParseOption(w, "header", &v, &matched, error)) return false;
        if (matched && !ParseHeaderSize(v, &m.headerSize, error)) return false;
      }
      if (!matched) {
        if (!ParseOption(w, "flags", &v, &matched, error)) return false;
        if (matched) {
          if (v > 0xFF) return (*error = "flags above 0xff", false);
          m.flags = static_cast<u8>(v);
        }
      }
      if (!matched) break;
      line.Word();
    }
    if (!ParseSource(line, baseDir, &m.data, error)) return false;
    (*aggregate)->aggregate.members.push_back(std::move(m));
  } else if (verb == "metadata") {
    archive->hasMetadata = true;
    // A metadata line takes only options, and any other word is an error. Meta, aggregates and
    // locale lines also set hasMetadata, so the resource is written even without this line.
    while (!line.AtEnd()) {
      const std::string w = line.Word();
      bool matched = false;
      if (!ParseOption(w, "attribute", &archive->metadataAttribute, &matched, error)) return false;
      if (!matched && !ParseOption(w, "namelength", &archive->metadata.nameLength, &matched, error)) return false;
      if (!matched && !ParseOption(w, "displaylength", &archive->metadata.displayLength, &matched, error)) {
        return false;
      }
      if (!matched) return (*error = "unexpected \"" + w + "\"", false);
    }
  } else if (verb == "meta" || verb == "aggregates") {
    archive->hasMetadata = true;
    // Repeated meta or aggregates lines append to the same list.
    std::vector<u32>& list = verb == "meta" ? archive->metadata.meta : archive->metadata.aggregateIds;
    while (!line.AtEnd()) {
      const std::string w = line.Word();
      if (!ParseNumber(w, &v)) return (*error = "bad number \"" + w + "\"", false);
      list.push_back(v);
    }
  } else if (verb == "locale") {
    archive->hasMetadata = true;
    Locale l;
    if (!ParseNumber(line.Word(), &l.bundleId)) return (*error = "bad bundle id", false);
    l.name = line.Word();
    if (l.name.empty()) return (*error = "locale needs a name", false);
    // The display name is the unescaped rest of the line, kept as UTF-8 bytes; it may be empty.
    if (!Unescape(line.Rest(), &l.displayName, error)) return false;
    archive->metadata.locales.push_back(std::move(l));
  } else {
    return (*error = "unknown line \"" + verb + "\"", false);
  }
  // Any other verb ends the current aggregate, so a later member line fails. Blank and comment
  // lines return earlier and leave the aggregate open.
  if (verb != "resource" && verb != "aggregate" && verb != "member") *aggregate = nullptr;
  return true;
}

}  // namespace

// Starts from an empty Archive; on failure *out keeps what was parsed before the bad line.
bool ParseManifest(const std::string& text, const std::string& baseDir, Archive* out, std::string* error) {
  *out = Archive();
  std::string message;
  // Carries the open aggregate from one line to the next.
  Resource* aggregate = nullptr;
  size_t start = 0;
  // The <= bound also processes the text after the last newline. A trailing newline yields one
  // final empty line, which is skipped. Line numbers count from 1.
  for (u32 number = 1; start <= text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Drops the '\r' of CRLF line endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Messages go to a local string first, so a null error is allowed.
    if (!ParseLine(line, baseDir, out, &aggregate, &message)) {
      if (error != nullptr) *error = "line " + std::to_string(number) + ": " + message;
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace bigpack
