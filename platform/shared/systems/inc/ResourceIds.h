#pragma once
// Resource handles and data class ids.
//
// A resource handle is a 32-bit id:
//   bits 0-14   key: the resource's number in the archive or in its aggregate
//   bits 16-23  aggregate or variant: for a member, which aggregate (255 = the
//               current locale's); for type 6, the variant (0 composite,
//               1 alias through the meta table)
//   bits 24-28  resource type (1 texts, 6 the manager's own indirect handles)
//   bit 29      member of an aggregate
//   bits 30, 31 tagged: never an archive entry (named resources use bit 31)
//
// A data class id says what a resource's bytes are; the resource factory
// makes the kind of resource object that goes with it.
#include "CAggregateTable.h"
#include "CBinary.h"
#include "CClass.h"
#include "CPalette.h"
#include "CStrWChar.h"
#include "SvTypes.h"

constexpr u32 ResourceHandle_KeyMask = 0x7FFF;
constexpr u32 ResourceHandle_VariantShift = 16;
constexpr u32 ResourceHandle_VariantMask = 0xFF;
constexpr u32 ResourceHandle_TypeShift = 24;
constexpr u32 ResourceHandle_TypeMask = 0x1F;
constexpr u32 ResourceHandle_MemberBit = 0x20000000;
constexpr u32 ResourceHandle_TagBits = 0xC0000000;
constexpr u32 ResourceHandle_NameBit = 0x80000000;

// The aggregate number of the current locale's texts.
constexpr u32 ResourceHandle_LocaleAggregate = 255;
// Types the manager treats specially.
constexpr u32 ResourceType_Text = 1;
constexpr u32 ResourceType_Indirect = 6;
// Variants of type 6.
constexpr u32 ResourceVariant_Composite = 0;
constexpr u32 ResourceVariant_Alias = 1;

constexpr u32 ResourceKey(u32 h) { return h & ResourceHandle_KeyMask; }
constexpr u32 ResourceVariant(u32 h) { return (h >> ResourceHandle_VariantShift) & ResourceHandle_VariantMask; }
constexpr u32 ResourceType(u32 h) { return (h >> ResourceHandle_TypeShift) & ResourceHandle_TypeMask; }
constexpr bool ResourceIsMember(u32 h) { return (h & ResourceHandle_MemberBit) != 0; }
constexpr bool ResourceIsTagged(u32 h) { return (h & ResourceHandle_TagBits) != 0; }

// The archive resource that holds the manager's metadata (meta table,
// locales, aggregate ids).
constexpr u32 kResourceMetadataId = 583;

// Data class ids. Defined elsewhere and used here: ClassId_CBinary,
// ClassId_CStrWChar, MimeKey_Text, ClassId_CPalette, MimeKey_PngPalette,
// MimeKey_RawPalette.
constexpr u32 MimeKey_OctetStream = 0xF4E02223;
constexpr u32 MimeKey_Image = 0x107DD145;
#ifndef SV_MIMEKEY_BMP_DEFINED  // also defined beside the image loaders
#define SV_MIMEKEY_BMP_DEFINED
constexpr u32 MimeKey_Bmp = 0xB717945F;
#endif
constexpr u32 MimeKey_Shader = 0xD65E722E;
constexpr u32 MimeKey_Keyset = 0x69E5D35C;
constexpr u32 MimeKey_Aggregate = ClassId_CAggregateTable;
constexpr u32 MimeKey_Aggregate2 = 0x69E4C505;
#ifndef SV_MIMEKEY_SURFACE_DEFINED  // also defined beside the render surfaces
#define SV_MIMEKEY_SURFACE_DEFINED
constexpr u32 MimeKey_Surface1 = 0x59EFBC42;
constexpr u32 MimeKey_Surface2 = 0x59F4BC42;
constexpr u32 MimeKey_Surface3 = 0x59F4BC59;
constexpr u32 MimeKey_Surface4 = 0x9F4BC472;
constexpr u32 MimeKey_Surface5 = 0xE179EFBE;
constexpr u32 MimeKey_Surface6 = 0xE179F4BE;
#endif
constexpr u32 ClassId_CMedia = StringToKey("CMedia");
constexpr u32 MimeKey_Audio0 = 0x2FD9AA54;
constexpr u32 MimeKey_Vorbis = 0x32FD99E1;
constexpr u32 MimeKey_Audio2 = 0xFD878582;
constexpr u32 MimeKey_Audio4 = 0x2FD9B34A;
constexpr u32 MimeKey_Adpcm = 0x32FD9F47;
constexpr u32 MimeKey_Audio6 = 0x32FD8642;
constexpr u32 MimeKey_Wave = 0xFD8A7754;
constexpr u32 MimeKey_Pcm = 0xFD94B3C1;

// Archive attributes of the image in a composite, and the data class each
// gives the composite.
constexpr u32 ResourceImage_Packed = 0xA575942F;   // -> MimeKey_PackedImage
constexpr u32 ResourceImage_Bitmap2 = 0xE017CF77;  // -> MimeKey_Image (as MimeKey_Bmp)
constexpr u32 MimeKey_PackedImage = 0x7CD69754;

static_assert(ClassId_CMedia == 0x027B32F1);
static_assert(MimeKey_Aggregate == 0x521B2402);
