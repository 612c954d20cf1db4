#pragma once
// Shaders of the software rasteriser.
//
// A CShader_MGL holds up to 30 compiled shader records (CompiledShader) or
// the bytes of a source shader. A compiled record carries the span code the
// rasteriser runs once per scan line and attribute words that say for which
// destination format, source format and rasterisation mode it was compiled
// and how many interpolants it needs.
//
// Stream forms (the mime key comes from the resource's directory entry):
//   MimeKey_OctetStream: one compiled record, at most 2960 bytes, stored
//                        byte for byte (a shorter stream fills the start of
//                        the record, the rest stays 0);
//   any other key:       a source shader: three header bytes, then the
//                        source bytes (at most 65,535 of them).
#include <bit>

#include "ICGraphicsResource.h"
#include "SvTypes.h"

class CInputStream;
class COutputStream;

constexpr u32 ClassId_ICShader = 0xD65E722E;

static_assert(std::endian::native == std::endian::little, "compiled records are used in place");

// Attribute words of a compiled record that the system reads.
enum CompiledShaderAttribute : u32 {
  ShaderAttr_DstFormat = 0,         // destination RSBFormat the code writes
  ShaderAttr_Key2 = 2,              // selection key
  ShaderAttr_Key5 = 5,              // selection key
  ShaderAttr_Word28 = 28,           // copied into the context for the span code
  ShaderAttr_PerspectiveMask = 29,  // bit i: interpolant i scaled by the perspective depth term
  ShaderAttr_DepthSlot = 31,        // negative: no depth interpolant; selection key
  ShaderAttr_DepthRegister = 32,    // depth interpolant register + 128
  ShaderAttr_InterpolantCount = 37,
  ShaderAttr_SecondCount = 38,
  ShaderAttr_PrimitiveMode = 42,    // 1-2 edge records, 3-4 gradients
  ShaderAttr_SrcFormat = 91,        // source (texture unit 0) RSBFormat the code reads
  ShaderAttr_Key115 = 115,          // selection key
};

// One compiled shader record: 740 little-endian words, used in place.
struct CompiledShader {
  static constexpr u32 kBytes = 2960;
  static constexpr u32 kCodeWords = 608;
  static constexpr u32 kAttributeWords = 131;

  // Header word 0, code and attributes 0.
  CompiledShader() : m_header(0), m_code{}, m_attributes{} {}

  // Attribute word k (0 for k outside the record).
  u32 GetAttribute(u32 k) const { return k < kAttributeWords ? m_attributes[k] : 0; }
  i32 GetAttributeI32(u32 k) const { return static_cast<i32>(GetAttribute(k)); }

  u32 m_header;                        // nothing reads it
  u32 m_code[kCodeWords];              // A32 span code, ended by a BX
  u32 m_attributes[kAttributeWords];   // attribute k at byte 2436 + 4k
};

static_assert(sizeof(CompiledShader) == 2960);
static_assert(offsetof(CompiledShader, m_code) == 4);
static_assert(offsetof(CompiledShader, m_attributes) == 2436);

// Shader interface. Slot order: destructor, GetAbstraction, ReservedOp1,
// ReservedOp2, Clear, Load, Save, GetType.
class ICShader : public ICGraphicsResource {
 public:
  ICShader() : ICGraphicsResource(ClassId_ICShader) {}
  ~ICShader() override {}

  virtual void ReservedOp1() = 0;
  virtual bool ReservedOp2(u32) = 0;
  virtual void Clear() = 0;
  virtual bool Load(CInputStream* stream, u32 mimeKey) = 0;
  virtual bool Save(COutputStream* stream, u32 mimeKey) = 0;
  virtual u32 GetType() = 0;
};

// Compiled-record slots of one shader.
constexpr u32 mglShaderMaxCompiled = 30;

class CShader_MGL : public ICShader {
 public:
  static constexpr u32 kMaxSourceBytes = 65535;

  // Empty: type 0, no source, no records, no current record.
  CShader_MGL();
  ~CShader_MGL() override;
  CShader_MGL(const CShader_MGL&) = delete;
  CShader_MGL& operator=(const CShader_MGL&) = delete;

  u32 GetAbstraction() override { return GraphicsAbstraction_Software; }
  void ReservedOp1() override {}
  bool ReservedOp2(u32) override { return false; }
  // Deletes every record and the source; header bytes, source size and
  // current record cleared. The type is kept.
  void Clear() override;
  // Empty stream: false, nothing changes.
  // MimeKey_OctetStream: the whole stream becomes a new record in the first
  // empty slot. Refused (false, nothing changes) when every slot is taken or
  // the stream is longer than a record; a stream that fails while reading
  // leaves the slot empty (false). The current record is not changed.
  // Other keys: type 2, then the three header bytes and the source bytes
  // (replacing any earlier source). A source of more than 65,535 bytes is
  // refused before anything changes (false); a stream that fails while
  // reading clears the shader (false, the type stays 2).
  bool Load(CInputStream* stream, u32 mimeKey) override;
  // MimeKey_OctetStream: the 2960 bytes of the current record (false and
  // nothing written without one). Other keys: the three header bytes, then
  // the source bytes. True unless the stream failed.
  bool Save(COutputStream* stream, u32 mimeKey) override;
  // 0 when built, 2 once a source was loaded.
  u32 GetType() override { return m_type; }

  // Makes the first record (slot order) whose attributes 0, 91, 115, 2, 31
  // and 5 equal dst, src, k115, k2, k31 and k5 the current record (true);
  // none: no current record (false).
  bool SelectCompiled(i32 dstFormat, i32 srcFormat, i32 k115, i32 k2, i32 k31, u32 k5);

  const CompiledShader* GetCurrent() const { return m_pCurrent; }
  // The record in slot i (null when empty or out of range).
  const CompiledShader* GetCompiled(u32 i) const { return i < mglShaderMaxCompiled ? m_compiled[i] : nullptr; }
  u32 GetCompiledCount() const;
  const u8* GetSource() const { return m_source; }
  u16 GetSourceSize() const { return m_sourceSize; }
  const u8* GetSourceHeader() const { return m_header; }

  u32 m_type;
  u8* m_source;                 // source bytes (std::malloc), or null
  u16 m_sourceSize;
  u8 m_header[3];               // kept and written back unchanged
  CompiledShader* m_pCurrent;   // chosen by the last SelectCompiled, or null
  CompiledShader* m_compiled[mglShaderMaxCompiled];  // filled from 0 without gaps
};

// The shader of a rendering back end: a new CShader_MGL for the software
// abstraction (2), null for any other (and when there is no memory). The
// caller owns the result.
class CShader {
 public:
  static ICShader* Create(u32 abstraction);
};
