// Loading a screen-sized image (240x320) into an r5g6b5 pixel buffer: a
// 24-bit BMP and a truecolour PNG, from memory and from a compressed entry
// of a bigpack archive (the archive reader's window on the inflating
// stream). Next to them libpng's own png_read_image of the same PNG file,
// from memory and from the same archive entry, decoding rows without any
// conversion: the floor the PNG loader (libpng decode, one row buffer, the
// row conversion) is held to.
//
// items_per_second counts image pixels per second.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <vector>

#include "BigPack.h"
#include "BlitRegister.h"
#include "BlitUtil.h"
#include "CArrayInputStream.h"
#include "CBigFileReader.h"
#include "CMemoryFile.h"
#include "CRenderSurfaceBuffer.h"
#include "ImageFixtures.h"
#include "RSBFormat.h"

namespace {

constexpr u32 kWidth = 240;
constexpr u32 kHeight = 320;

// A photo-like picture: smooth gradients with a little noise, so that the
// PNG compresses as real artwork does (neither flat nor random).
fixtures::Image Picture() {
  fixtures::Image img;
  img.width = kWidth;
  img.height = kHeight;
  u32 seed = 12345;
  for (u32 y = 0; y < kHeight; ++y) {
    for (u32 x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      const u32 noise = seed >> 28;
      const u32 r = (x + noise) & 0xFF;
      const u32 g = (y * 3 / 4 + noise) & 0xFF;
      const u32 b = ((x + y) / 2) & 0xFF;
      img.pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
    }
  }
  return img;
}

// Keys of the two images in the archive.
constexpr u32 kBmpKey = 1;
constexpr u32 kPngKey = 2;

// The two files, and an archive that holds both as compressed entries.
struct Files {
  fixtures::Bytes bmp, png;
  u32 bmpEntryBytes = 0;
  u32 pngEntryBytes = 0;
  CBigFileReader reader;
  Files() {
    RegisterBuiltinBlitOps();
    const fixtures::Image img = Picture();
    bmp = fixtures::WriteBmp(img, fixtures::BmpParams{});
    png = fixtures::WritePng(img, fixtures::PngParams{});
    bigpack::Archive archive;
    for (u32 key : {kBmpKey, kPngKey}) {
      bigpack::Resource r;
      r.id = key;
      r.attribute = key == kBmpKey ? MimeKey_Bmp : MimeKey_Png;
      r.compressed = true;
      r.data = key == kBmpKey ? bmp : png;
      archive.resources.push_back(r);
    }
    std::vector<u8> bytes;
    std::string error;
    bigpack::Layout layout;
    if (bigpack::WriteArchive(archive, &bytes, &error, &layout) && reader.Open(new CMemoryFile(bytes))) {
      bmpEntryBytes = layout.entryOffsets[1] - layout.entryOffsets[0];
      pngEntryBytes = layout.entryOffsets[2] - layout.entryOffsets[1];
    }
  }
};

Files& GetFiles() {
  static Files files;
  return files;
}

// The source stream of one run: the file itself, or the archive reader's
// window on its compressed entry, inflated on the fly.
struct Source {
  CArrayInputStream raw;
  CInputStream window;
  CInputStream* Open(bool png, bool compressed) {
    Files& f = GetFiles();
    const fixtures::Bytes& file = png ? f.png : f.bmp;
    if (!compressed) {
      raw.Open(file.data(), static_cast<u32>(file.size()));
      return &raw;
    }
    return f.reader.Load(png ? kPngKey : kBmpKey, &window) ? &window : nullptr;
  }
};

void Load(benchmark::State& state, u32 mimeKey, bool compressed) {
  const Files& f = GetFiles();
  const bool png = mimeKey == MimeKey_Png;
  for (auto _ : state) {
    Source s;
    ImageSourceDesc d;
    d.m_stream = s.Open(png, compressed);
    if (d.m_stream == nullptr) {
      state.SkipWithError("archive entry missing");
      break;
    }
    d.m_mimeKey = mimeKey;
    d.m_formatMap[0][0] = {RSBFormat_R8G8B8, RSBFormat_R5G6B5};
    CRenderSurfaceBuffer b;
    if (!b.Create(0, 0, 0, false, nullptr, &d, 0, 0, nullptr)) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(b.m_pFirstRow);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
  state.counters["file_bytes"] =
      static_cast<double>(compressed ? (png ? f.pngEntryBytes : f.bmpEntryBytes) : (png ? f.png.size() : f.bmp.size()));
}

void BM_LoadBmp_Memory(benchmark::State& state) { Load(state, MimeKey_Bmp, false); }
void BM_LoadBmp_Zip(benchmark::State& state) { Load(state, MimeKey_Bmp, true); }
void BM_LoadPng_Memory(benchmark::State& state) { Load(state, MimeKey_Png, false); }
void BM_LoadPng_Zip(benchmark::State& state) { Load(state, MimeKey_Png, true); }

// libpng alone: the whole image with png_read_image into RGB rows.
void ReadFn(png_structp png, png_bytep dst, png_size_t n) {
  CInputStream* in = static_cast<CInputStream*>(png_get_io_ptr(png));
  if (in->Available() < n) png_error(png, "short read");
  in->Read(dst, static_cast<u32>(n));
}

bool ReadImage(CInputStream* in, png_bytep* rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, in, ReadFn);
  png_read_info(png, info);
  png_read_image(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void Libpng(benchmark::State& state, bool compressed) {
  std::vector<u8> pixels(kWidth * 3 * kHeight);
  std::vector<png_bytep> rows(kHeight);
  for (u32 y = 0; y < kHeight; ++y) rows[y] = pixels.data() + y * kWidth * 3;
  for (auto _ : state) {
    Source s;
    CInputStream* in = s.Open(true, compressed);
    if (in == nullptr || !ReadImage(in, rows.data())) {
      state.SkipWithError("png_read_image failed");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}

void BM_LibpngReadImage_Memory(benchmark::State& state) { Libpng(state, false); }
void BM_LibpngReadImage_Zip(benchmark::State& state) { Libpng(state, true); }

}  // namespace

BENCHMARK(BM_LoadBmp_Memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadBmp_Zip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPng_Memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibpngReadImage_Memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPng_Zip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibpngReadImage_Zip)->Unit(benchmark::kMicrosecond);
