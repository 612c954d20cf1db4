/*
 * Holds either a shader source (three header bytes and a body) or a list of compiled records, up
 * to mglShaderMaxCompiled of them, with each octet-stream Load adding one record. SelectCompiled
 * picks the first record whose attributes match and makes it current. An octet-stream Save writes
 * that current record, while any other Save writes the source. Clear frees both the records and
 * the source.
 */
#include "CShader_MGL.h"

#include <cstdlib>
#include <new>

#include "CInputStream.h"
#include "COutputStream.h"
#include "Debug.h"
#include "ICStdUtil.h"
#include "ResourceIds.h"

CShader_MGL::CShader_MGL()
    : m_type(0), m_source(nullptr), m_sourceSize(0), m_header{}, m_pCurrent(nullptr), m_compiled{} {}

CShader_MGL::~CShader_MGL() { CShader_MGL::Clear(); }

void CShader_MGL::Clear() {
  for (CompiledShader*& record : m_compiled) {
    delete record;
    record = nullptr;
  }
  FreeMemory(m_source);
  m_source = nullptr;
  m_sourceSize = 0;
  m_header[0] = m_header[1] = m_header[2] = 0;
  m_pCurrent = nullptr;
}

// Records fill m_compiled from slot 0 with no gaps, because Load always uses the first empty slot.
// The count therefore stops at the first null.
u32 CShader_MGL::GetCompiledCount() const {
  u32 n = 0;
  while (n < mglShaderMaxCompiled && m_compiled[n] != nullptr) ++n;
  return n;
}

bool CShader_MGL::Load(CInputStream* stream, u32 mimeKey) {
  if (stream == nullptr || stream->Available() == 0) return false;

  if (mimeKey == MimeKey_OctetStream) {
    const u32 slot = GetCompiledCount();
    if (slot >= mglShaderMaxCompiled) return false;  // no slot left
    const u32 bytes = stream->Available();
    // A stream shorter than kBytes fills only the front of the record; the remaining bytes keep
    // whatever the CompiledShader constructor left in them.
    if (bytes > CompiledShader::kBytes) return false;  // longer than a record
    CompiledShader* record = new (std::nothrow) CompiledShader();
    ASSERT_TEXT(record != nullptr, "cps");
    if (record == nullptr) return false;
    stream->Read(record, bytes);
    // After a failed read the record is deleted and its slot stays empty, so the prefix has no
    // gaps.
    if (stream->GetFail()) {
      delete record;
      return false;
    }
    m_compiled[slot] = record;
    return true;
  }

  // A source: three header bytes, then the body.
  if (stream->Available() > 3 + kMaxSourceBytes) return false;
  m_type = 2;
  m_header[0] = stream->ReadUInt8();
  m_header[1] = stream->ReadUInt8();
  m_header[2] = stream->ReadUInt8();
  FreeMemory(m_source);
  m_source = nullptr;
  m_sourceSize = 0;
  // This is the body length after the three header bytes; a 10-byte stream, for example, gives a
  // body of 7.
  const u32 bytes = stream->Available();
  if (bytes > 0) {
    m_source = static_cast<u8*>(std::malloc(bytes));
    ASSERT_TEXT(m_source != nullptr, "m_source");
    if (m_source != nullptr) {
      m_sourceSize = static_cast<u16>(bytes);
      stream->Read(m_source, bytes);
    }
  }
  // A failure here clears the whole object, including any compiled records loaded earlier, not
  // only the source.
  if (stream->GetFail() || (bytes > 0 && m_source == nullptr)) {
    Clear();
    return false;
  }
  return true;
}

bool CShader_MGL::Save(COutputStream* stream, u32 mimeKey) {
  if (stream == nullptr) return false;
  if (mimeKey == MimeKey_OctetStream) {
    // Octet output writes the full kBytes of the record chosen by SelectCompiled and fails when
    // none is selected.
    if (m_pCurrent == nullptr) return false;
    stream->Write(m_pCurrent, CompiledShader::kBytes);
    return !stream->GetFail();
  }
  stream->WriteUInt8(m_header[0]);
  stream->WriteUInt8(m_header[1]);
  stream->WriteUInt8(m_header[2]);
  if (m_sourceSize > 0 && m_source != nullptr) stream->Write(m_source, m_sourceSize);
  return !stream->GetFail();
}

bool CShader_MGL::SelectCompiled(i32 dstFormat, i32 srcFormat, i32 k115, i32 k2, i32 k31, u32 k5) {
  // Clearing m_pCurrent first means a failed search leaves no record selected. When several
  // records match, the lowest slot wins.
  m_pCurrent = nullptr;
  for (u32 i = 0; i < mglShaderMaxCompiled && m_compiled[i] != nullptr; ++i) {
    const CompiledShader* r = m_compiled[i];
    if (r->GetAttribute(ShaderAttr_DstFormat) == static_cast<u32>(dstFormat) &&
        r->GetAttribute(ShaderAttr_SrcFormat) == static_cast<u32>(srcFormat) &&
        r->GetAttribute(ShaderAttr_Key115) == static_cast<u32>(k115) &&
        r->GetAttribute(ShaderAttr_Key2) == static_cast<u32>(k2) &&
        r->GetAttribute(ShaderAttr_DepthSlot) == static_cast<u32>(k31) && r->GetAttribute(ShaderAttr_Key5) == k5) {
      m_pCurrent = m_compiled[i];
      return true;
    }
  }
  return false;
}

ICShader* CShader::Create(u32 abstraction) {
  if (abstraction != GraphicsAbstraction_Software) return nullptr;
  return new (std::nothrow) CShader_MGL();
}
