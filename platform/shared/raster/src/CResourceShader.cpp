#include "CResourceShader.h"

#include <new>

#include "CResourceFactory.h"
#include "CShader_MGL.h"
#include "ResourceIds.h"

namespace {
// The maker that was installed before the shader maker.
ResourceKindMaker s_previousMaker = nullptr;
}  // namespace

CResourceShader::CResourceShader() : CResource(ClassId_CResourceShader) { CResourceShader::Reset(); }

CResourceShader::~CResourceShader() { CResourceShader::Unload(); }

void CResourceShader::Unload() {
  delete m_shader;
  m_shader = nullptr;
}

u32 CResourceShader::GetMemorySize() { return m_shader != nullptr ? 8 : 0; }

i32 CResourceShader::Create(u32 handle, CInputStream* stream, u32 dataClassId) {
  return CreateHeld(
      m_shader, "m_shader", "!m_shader", handle, stream, [] { return CShader::Create(GraphicsAbstraction_Software); },
      [dataClassId](ICShader* object, CInputStream* s) { return object->Load(s, dataClassId); });
}

void CResourceShader::Reset() {
  ASSERT_TEXT(m_shader == nullptr, "m_shader == NULL");
  CResource::Reset();
}

CResource* CreateResourceShader() { return new (std::nothrow) CResourceShader(); }

bool MakeShaderResourceKind(u32 dataClassId, CResource** out) {
  if (dataClassId != MimeKey_Shader) return s_previousMaker != nullptr && s_previousMaker(dataClassId, out);
  CResource* made = CreateResourceShader();
  if (out != nullptr) {
    *out = made;
  } else {
    delete made;
  }
  return true;
}

void RegisterShaderResourceKind() {
  const ResourceKindMaker previous = SetResourceKindMaker(&MakeShaderResourceKind);
  if (previous != &MakeShaderResourceKind) s_previousMaker = previous;
}

void UnregisterShaderResourceKind() {
  const ResourceKindMaker current = SetResourceKindMaker(s_previousMaker);
  if (current != &MakeShaderResourceKind) {
    SetResourceKindMaker(current);  // someone else's maker: leave it in place
    return;
  }
  s_previousMaker = nullptr;
}
