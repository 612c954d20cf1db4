/*
 * Wraps one shader object as a loadable resource. Create builds the object through CShader::Create
 * for the software abstraction and has it load the stream under the given data class id. Unload
 * deletes the object, and Reset requires that it is already gone. The free functions register and
 * unregister a factory for this class under the shader MIME key.
 */
#include "CResourceShader.h"

#include <new>

#include "CResourceFactory.h"
#include "CShader_MGL.h"
#include "ResourceIds.h"

CResourceShader::CResourceShader() : CResource(ClassId_CResourceShader) { CResourceShader::Reset(); }

CResourceShader::~CResourceShader() { CResourceShader::Unload(); }

void CResourceShader::Unload() {
  delete m_shader;
  m_shader = nullptr;
}

// The reported size is 8 bytes while an object is held and 0 otherwise.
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

// Because of nothrow, an allocation failure yields null instead of an exception.
CResource* CreateResourceShader() { return new (std::nothrow) CResourceShader(); }

namespace {
constexpr ResourceKindEntry kShaderKind = {MimeKey_Shader, &CreateResourceShader};
}  // namespace

bool RegisterShaderResourceKind() { return RegisterResourceKinds(&kShaderKind, 1); }

void UnregisterShaderResourceKind() { UnregisterResourceKinds(&kShaderKind, 1); }
