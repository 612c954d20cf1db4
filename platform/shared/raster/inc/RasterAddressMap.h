#pragma once
// The rasteriser's 32-bit address space.
//
// Compiled span code works with 32-bit addresses: it finds the raster
// context in r0 and follows the address words it reads there (tables, vertex
// pool, plane rows, texture levels, palettes). On a host whose pointers are
// wider, every block the code may touch is registered here as a region with
// a 32-bit base address, and every access the code makes is translated
// through the map. An access that does not lie wholly inside one region (or
// that writes a read-only region) is refused; nothing outside the registered
// blocks can be reached.
//
// Each region has a fixed role (RasterRegion_*). Mapping a role again
// replaces its previous block; when the new block fits the span the role
// already holds, the base address stays the same. Bases are aligned to
// kRegionAlign and regions are kept kRegionGuard bytes apart, so an access
// that runs a little past the end of a block lands on no region. Address 0
// is never mapped (it stands for "none").
#include "SvTypes.h"

enum RasterRegion : u32 {
  RasterRegion_Context = 0,       // the context block itself (writable)
  RasterRegion_VertexPool,        // the RasterVertex pool (writable)
  RasterRegion_MantissaTable,     // read-only tables
  RasterRegion_ReciprocalTable,
  RasterRegion_ShiftTable,
  RasterRegion_CosTable,
  RasterRegion_SqrtTable,
  RasterRegion_ColorPlane,        // the bound target planes (writable)
  RasterRegion_DepthPlane,
  RasterRegion_StencilPlane,
  RasterRegion_ShaderRecord,      // the bound compiled shader record (read-only)
  RasterRegion_TexturePalette = 16,  // + texture unit (0..7), read-only
  RasterRegion_TextureLevel = 24,    // + unit * 10 + level, read-only
  RasterRegion_Count = 24 + 8 * 10,
};

// The region of a texture unit's palette and of one of its levels.
constexpr u32 RasterRegionTexturePalette(u32 unit) { return RasterRegion_TexturePalette + unit; }
constexpr u32 RasterRegionTextureLevel(u32 unit, u32 level) { return RasterRegion_TextureLevel + unit * 10 + level; }

class RasterAddressMap {
 public:
  static constexpr u32 kFirstAddress = 0x00010000;
  static constexpr u32 kLastAddress = 0xFFFF0000;  // no region reaches past this
  static constexpr u32 kRegionAlign = 0x10000;
  static constexpr u32 kRegionGuard = 0x10000;

  struct Region {
    u8* host = nullptr;     // first byte of the block; null when the role is unmapped
    u32 base = 0;           // 32-bit address of host[0]
    u32 size = 0;           // bytes of the block
    u32 span = 0;           // address space the role holds (size rounded up to kRegionAlign)
    bool writable = false;
  };

  RasterAddressMap() = default;
  RasterAddressMap(const RasterAddressMap&) = delete;
  RasterAddressMap& operator=(const RasterAddressMap&) = delete;

  // Registers host[0 .. size) under the role and returns its 32-bit base
  // address. A null block or size 0 only unmaps the role and gives 0; so does
  // a role out of range (assertion) and an address space without room.
  u32 Map(u32 role, void* host, u32 size, bool writable);
  // Forgets the role's block.
  void Unmap(u32 role);
  // Forgets every block.
  void Reset();

  bool IsMapped(u32 role) const { return role < RasterRegion_Count && m_regions[role].host != nullptr; }
  // Base address, size and block of a role; 0 / null when unmapped.
  u32 GetBase(u32 role) const { return IsMapped(role) ? m_regions[role].base : 0; }
  u32 GetSize(u32 role) const { return IsMapped(role) ? m_regions[role].size : 0; }
  u8* GetHost(u32 role) const { return IsMapped(role) ? m_regions[role].host : nullptr; }

  // The host pointer of [address, address + bytes) when the range lies wholly
  // inside one region (and that region is writable when write is set); null
  // otherwise. bytes 0 is taken as 1.
  u8* Translate(u32 address, u32 bytes, bool write) const;
  // The 32-bit address of a host pointer that lies inside a region (one past
  // the end counts as inside); 0 when it lies in none.
  u32 AddressOf(const void* host) const;

  // Little-endian accesses of 1, 2 and 4 bytes at any alignment. A refused
  // access returns false; a refused read leaves *out 0.
  bool Read8(u32 address, u32* out) const;
  bool Read16(u32 address, u32* out) const;
  bool Read32(u32 address, u32* out) const;
  bool Write8(u32 address, u32 value);
  bool Write16(u32 address, u32 value);
  bool Write32(u32 address, u32 value);

 private:
  // A free span of the address space for span bytes, 0 when none.
  u32 FindFreeSpan(u32 span, u32 exceptRole) const;

  Region m_regions[RasterRegion_Count];
  mutable u32 m_lastHit = 0;  // role of the latest translation, tried first
};
