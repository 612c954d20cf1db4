#pragma once
// The resource kind of shaders (data class MimeKey_Shader): holds the
// software shader (CShader::Create(2)) and loads it with the shader's Load,
// handing over the stream and the data class id unchanged.
#include "CResource.h"

class ICShader;

constexpr u32 ClassId_CResourceShader = StringToKey("CResourceShader");
static_assert(ClassId_CResourceShader == 0xE61C2A06);

class CResourceShader : public CResource {
 public:
  CResourceShader();
  ~CResourceShader() override;

  // Deletes the held shader.
  void Unload() override;
  // 8 while a shader is held, else 0.
  u32 GetMemorySize() override;
  // The held ICShader (NULL when none).
  void* GetObject() override { return m_shader; }
  // With a stream: the shader's Load(stream, dataClassId) decides (3 loaded,
  // 0 failed and nothing held). Without one: an empty shader (1).
  i32 Create(u32 handle, CInputStream* stream, u32 dataClassId) override;
  // Requires that nothing is held.
  void Reset() override;

  ICShader* GetShader() const { return m_shader; }

 private:
  ICShader* m_shader = nullptr;
};

// A new, empty shader resource; null when there is no memory.
CResource* CreateResourceShader();

// The resource factory's maker for MimeKey_Shader: true for that id, with
// *out a new CResourceShader (NULL when there is no memory); any other id is
// passed on to the maker that was installed before RegisterShaderResourceKind
// (false when there was none).
bool MakeShaderResourceKind(u32 dataClassId, CResource** out);
// Installs MakeShaderResourceKind in the resource factory in front of the
// maker installed so far (which keeps answering for its own ids), so it is
// called after RegisterGraphicsResourceKinds at start-up.
void RegisterShaderResourceKind();
// Puts the previous maker back when the shader maker is still the installed one.
void UnregisterShaderResourceKind();
