#pragma once
// gamecontent: makes everything the game shows and plays — texts, fonts,
// sounds, compiled shader banks, images, the sprite database, the layout
// movies, the built-in song list and a demo song — and writes it as asset
// files plus a bigpack manifest that packs them into strumvale5.big.
//
// Every byte is generated here: the fonts come from a 5x7 pixel font kept in
// this tool's source, pictures are drawn from simple shapes, sounds are
// synthesised tones and noise bursts.
#include <string>
#include <vector>

#include "SvTypes.h"

namespace gamecontent {

// What a resource becomes once the game fetches it.
enum class Kind {
  Metadata,     // resource 583: locales and aggregate ids
  TextBundle,   // the aggregate of the locale's wide texts
  Text,         // one wide text of the bundle (0x21FF0000 + key)
  Binary,       // a byte block (font metrics, compiled shader records, song list)
  Pixels,       // a BMP a surface or the sprite engine decodes
  Surface,      // a render surface built from stored parameters (images, glyph sheets)
  Sound,        // 8 kHz mono 16-bit WAVE
  Shader,       // a compiled shader bank
  Movie,        // a layout movie (byte block)
  SpriteData,   // the sprite database or an archetype (byte block)
  Keyset,       // a list of resource keys
};

// One resource of the archive, as the manifest lists it.
struct Entry {
  u32 id = 0;
  Kind kind = Kind::Binary;
};

// A file written beside the manifest.
struct File {
  std::string name;
  std::vector<u8> bytes;
};

struct Content {
  std::vector<File> files;        // the archive's asset files
  std::vector<File> dataFiles;    // files for the program's data folder (demo song parts)
  std::vector<Entry> entries;     // every resource the manifest lists, in manifest order
  std::string manifest;           // bigpack manifest; file: sources name entries of files
};

struct Options {
  // Folder of the compiled span-program records (<program>.rec); empty: the
  // three shader banks are left out of the archive.
  std::string shaderRecordDir;
};

// Builds the whole content in memory. False with a message for a shader
// record that cannot be read or data that does not fit its format.
bool BuildContent(const Options& options, Content* out, std::string* error);

// Writes the files and manifest.txt into dir, and the data files into
// dataDir (when not empty). False with a message when a file cannot be
// written.
bool WriteContent(const Content& content, const std::string& dir, const std::string& dataDir, std::string* error);

// Ids the rest of the game and the tests refer to.
constexpr u32 kTextBundleId = 0x0800;       // the "en" locale's text aggregate
constexpr u32 kTextBase = 0x21FF0000;       // + member key = a text's id
constexpr u32 kResBankKeyset = 0x05000240;  // the front end's preloaded resources
constexpr u32 kSpriteKeyset = 0x05000246;   // database, archetype base, image base
constexpr u32 kSongListBuiltIn = 0x0300028A;
constexpr u32 kDemoSongId = 101;

}  // namespace gamecontent
