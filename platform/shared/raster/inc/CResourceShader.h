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

// Registers CreateResourceShader with the resource factory for MimeKey_Shader;
// false (with the factory's assertion) when the id already has a kind.
bool RegisterShaderResourceKind();
// Removes it again (a kind another library registered for the id stays).
void UnregisterShaderResourceKind();
