// Compiled and source shaders: load by mime key, selection order, save round
// trips, the limits of a record and of the slot table, and the resource kind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "CArrayInputStream.h"
#include "CArrayOutputStream.h"
#include "CResourceBinary.h"
#include "CResourceFactory.h"
#include "CResourceShader.h"
#include "CShader_MGL.h"
#include "Debug.h"
#include "RSBFormat.h"
#include "RasterContext.h"
#include "ResourceIds.h"

namespace {

// Holds the six keys that SelectCompiled compares. RecordBytes stores dst, src, k115, k2, k31 and
// k5 as attributes 0, 91, 115, 2, 31 and 5. The defaults are the same on both sides, so a record
// built from Keys() is found by Select(s, Keys()).
struct Keys {
  u32 dst = RSBFormat_R5G6B5;
  u32 src = RSBFormat_A8R8G8B8;
  u32 k115 = 2;
  u32 k2 = 0;
  u32 k31 = 0xFFFFFFFF;
  u32 k5 = 0;
};

// Copies the four bytes of v in host byte order. The caller must keep byteOffset + 4 within the
// vector.
void PutWord(std::vector<u8>& bytes, u32 byteOffset, u32 v) { std::memcpy(bytes.data() + byteOffset, &v, 4); }

// The stored form of a record: 2960 bytes, attribute k at byte 2436 + 4k.
std::vector<u8> RecordBytes(const Keys& keys, u32 tag) {
  // Every byte is first filled with i * 7 + tag so records with different tags differ everywhere.
  // A byte-for-byte compare then catches any shifted or dropped byte. For example, tag 10 gives
  // byte 3 the value 31.
  std::vector<u8> bytes(CompiledShader::kBytes);
  for (u32 i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(i * 7 + tag);
  // The tests below read this word back as m_code[0], so byte 4 is the first code word.
  PutWord(bytes, 4, tag);  // first code word tells the records apart
  PutWord(bytes, 2436 + 4 * 0, keys.dst);
  PutWord(bytes, 2436 + 4 * 91, keys.src);
  PutWord(bytes, 2436 + 4 * 115, keys.k115);
  PutWord(bytes, 2436 + 4 * 2, keys.k2);
  PutWord(bytes, 2436 + 4 * 31, keys.k31);
  PutWord(bytes, 2436 + 4 * 5, keys.k5);
  // Attributes 37 and 42 are the ones the bound context reports, as the round-trip test reads an
  // interpolant count of 2 and a primitive mode of 3 after BindCompiledShader.
  PutWord(bytes, 2436 + 4 * 37, 2);  // n
  PutWord(bytes, 2436 + 4 * 38, 0);  // m
  PutWord(bytes, 2436 + 4 * 42, 3);  // mode
  return bytes;
}

// The stream reads straight from the vector, so the vector must outlive the Load call.
bool LoadBytes(CShader_MGL& shader, const std::vector<u8>& bytes, u32 mimeKey) {
  CArrayInputStream in;
  in.Open(bytes.data(), static_cast<u32>(bytes.size()));
  return shader.Load(&in, mimeKey);
}

// The first five keys are cast to i32, so the default k31 of 0xFFFFFFFF is passed as -1.
bool Select(CShader_MGL& shader, const Keys& k) {
  return shader.SelectCompiled(static_cast<i32>(k.dst), static_cast<i32>(k.src), static_cast<i32>(k.k115),
                               static_cast<i32>(k.k2), static_cast<i32>(k.k31), k.k5);
}

// A stream that claims bytes but fails when they are read.
class FailingStream : public CInputStream {
 public:
  // Available reports the claimed count only until the first Read. Read zero-fills the buffer
  // instead of delivering data, and every later Available call returns 0.
  explicit FailingStream(u32 claimed) : m_claimed(claimed) {}
  u32 Available() override { return m_fail ? 0 : m_claimed; }
  void Read(void* buf, u32 n) override {
    m_fail = true;
    if (buf != nullptr) std::memset(buf, 0, n);
  }

 private:
  u32 m_claimed;
};

// A new shader has type 0, no records, nothing current and no source. Create builds a shader only
// for abstraction 2 and returns null for 1.
TEST(CShaderMGL, ConstructedEmpty) {
  CShader_MGL s;
  EXPECT_EQ(s.GetClassId(), 0xD65E722Eu);
  EXPECT_EQ(s.GetAbstraction(), GraphicsAbstraction_Software);
  EXPECT_EQ(s.GetType(), 0u);
  EXPECT_EQ(s.GetCompiledCount(), 0u);
  EXPECT_EQ(s.GetCurrent(), nullptr);
  EXPECT_EQ(s.GetSource(), nullptr);
  EXPECT_FALSE(s.ReservedOp2(1));
  s.ReservedOp1();
  std::unique_ptr<ICShader> made(CShader::Create(2));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetAbstraction(), 2u);
  EXPECT_EQ(CShader::Create(1), nullptr);
}

// r0 differs from the others only in dst. r1 and r2 carry identical keys, so which of them gets
// selected shows the search order.
TEST(CShaderMGL, CompiledLoadSelectSaveRoundTrip) {
  CShader_MGL s;
  Keys other;
  other.dst = RSBFormat_X8R8G8B8;
  const Keys wanted;
  const std::vector<u8> r0 = RecordBytes(other, 10);
  const std::vector<u8> r1 = RecordBytes(wanted, 11);
  const std::vector<u8> r2 = RecordBytes(wanted, 12);  // matches too, but comes later
  ASSERT_TRUE(LoadBytes(s, r0, MimeKey_OctetStream));
  ASSERT_TRUE(LoadBytes(s, r1, MimeKey_OctetStream));
  ASSERT_TRUE(LoadBytes(s, r2, MimeKey_OctetStream));
  EXPECT_EQ(s.GetCompiledCount(), 3u);
  EXPECT_EQ(s.GetCompiled(0)->m_code[0], 10u);
  EXPECT_EQ(s.GetCompiled(1)->m_code[0], 11u);
  EXPECT_EQ(s.GetCompiled(2)->m_code[0], 12u);
  EXPECT_EQ(s.GetCurrent(), nullptr);  // loading selects nothing
  EXPECT_EQ(s.GetType(), 0u);          // compiled loads keep the type

  // The first match in load order wins, which is slot 1 and not slot 2.
  ASSERT_TRUE(Select(s, wanted));
  EXPECT_EQ(s.GetCurrent(), s.GetCompiled(1));
  // Selection can be repeated, and each call searches the table again from slot 0.
  ASSERT_TRUE(Select(s, other));
  EXPECT_EQ(s.GetCurrent(), s.GetCompiled(0));
  ASSERT_TRUE(Select(s, wanted));

  // Save writes the current record's 2960 bytes exactly as loaded.
  std::vector<u8> out(CompiledShader::kBytes + 16, 0xEE);
  CArrayOutputStream os;
  os.Open(out.data(), static_cast<u32>(out.size()));
  ASSERT_TRUE(s.Save(&os, MimeKey_OctetStream));
  EXPECT_EQ(os.GetPosition(), CompiledShader::kBytes);
  EXPECT_EQ(std::memcmp(out.data(), r1.data(), CompiledShader::kBytes), 0);
  EXPECT_EQ(out[CompiledShader::kBytes], 0xEE);

  // The saved bytes load into an equal record of another shader.
  CShader_MGL copy;
  // The buffer is trimmed to exactly one record, since a longer stream is refused (see
  // OversizeCompiledStreamIsRefused).
  out.resize(CompiledShader::kBytes);
  ASSERT_TRUE(LoadBytes(copy, out, MimeKey_OctetStream));
  EXPECT_EQ(std::memcmp(copy.GetCompiled(0), s.GetCompiled(1), CompiledShader::kBytes), 0);

  // The selected record binds into a context.
  RasterContext ctx;
  ASSERT_TRUE(InitRasterContext(&ctx, 100));
  ASSERT_TRUE(BindCompiledShader(&ctx, s.GetCurrent()));
  EXPECT_EQ(ctx.GetSpanCode(), s.GetCurrent()->m_code);
  EXPECT_EQ(ctx.GetInterpolantCount(), 2);
  EXPECT_EQ(ctx.GetPrimitiveMode(), 3);
}

// Each pass raises one key by one. Selecting base first makes a record current, so the failed
// selection must actively clear it. For which == 4, k31 wraps from 0xFFFFFFFF to 0, which is still
// a mismatch.
TEST(CShaderMGL, EveryKeyMustMatch) {
  CShader_MGL s;
  const Keys base;
  ASSERT_TRUE(LoadBytes(s, RecordBytes(base, 1), MimeKey_OctetStream));
  for (int which = 0; which < 6; ++which) {
    Keys k = base;
    u32* fields[6] = {&k.dst, &k.src, &k.k115, &k.k2, &k.k31, &k.k5};
    *fields[which] += 1;
    ASSERT_TRUE(Select(s, base));
    EXPECT_FALSE(Select(s, k)) << which;
    EXPECT_EQ(s.GetCurrent(), nullptr) << which;  // a failed selection clears the current record
  }
}

// Loading does not select anything, so Save finds no current record and leaves the stream position
// at 0.
TEST(CShaderMGL, SaveWithoutCurrentRecordWritesNothing) {
  CShader_MGL s;
  ASSERT_TRUE(LoadBytes(s, RecordBytes(Keys(), 1), MimeKey_OctetStream));
  u8 out[8] = {};
  CArrayOutputStream os;
  os.Open(out, sizeof(out));
  EXPECT_FALSE(s.Save(&os, MimeKey_OctetStream));
  EXPECT_EQ(os.GetPosition(), 0u);
}

// A 100-byte stream is accepted and copied into the first 100 bytes, and the rest of the record
// stays zero. m_code[30] sits at byte 124 and the primitive mode at byte 2604, both past the
// copied part.
TEST(CShaderMGL, ShortCompiledStreamFillsTheStartOfTheRecord) {
  CShader_MGL s;
  std::vector<u8> bytes = RecordBytes(Keys(), 3);
  bytes.resize(100);
  ASSERT_TRUE(LoadBytes(s, bytes, MimeKey_OctetStream));
  const CompiledShader* r = s.GetCompiled(0);
  EXPECT_EQ(std::memcmp(r, bytes.data(), 100), 0);
  EXPECT_EQ(r->m_code[30], 0u);
  EXPECT_EQ(r->GetAttribute(ShaderAttr_PrimitiveMode), 0u);
}

// One byte over a record is refused without using a slot, and so is a stream three records long.
TEST(CShaderMGL, OversizeCompiledStreamIsRefused) {
  CShader_MGL s;
  std::vector<u8> bytes = RecordBytes(Keys(), 3);
  bytes.push_back(0x55);  // one byte more than a record holds
  EXPECT_FALSE(LoadBytes(s, bytes, MimeKey_OctetStream));
  EXPECT_EQ(s.GetCompiledCount(), 0u);
  std::vector<u8> huge(3 * CompiledShader::kBytes, 1);
  EXPECT_FALSE(LoadBytes(s, huge, MimeKey_OctetStream));
  EXPECT_EQ(s.GetCompiledCount(), 0u);
}

TEST(CShaderMGL, ThirtyFirstRecordIsRefused) {
  CShader_MGL s;
  for (u32 i = 0; i < mglShaderMaxCompiled; ++i) {
    ASSERT_TRUE(LoadBytes(s, RecordBytes(Keys(), static_cast<u8>(i)), MimeKey_OctetStream)) << i;
  }
  EXPECT_EQ(s.GetCompiledCount(), 30u);
  EXPECT_FALSE(LoadBytes(s, RecordBytes(Keys(), 99), MimeKey_OctetStream));
  EXPECT_EQ(s.GetCompiledCount(), 30u);
  EXPECT_EQ(s.GetCompiled(29)->m_code[0], 29u);
  // The last slot still takes part in selection.
  Keys last;
  last.k5 = 7;
  CShader_MGL t;
  for (u32 i = 0; i < 29; ++i) ASSERT_TRUE(LoadBytes(t, RecordBytes(Keys(), 1), MimeKey_OctetStream));
  ASSERT_TRUE(LoadBytes(t, RecordBytes(last, 2), MimeKey_OctetStream));
  ASSERT_TRUE(Select(t, last));
  EXPECT_EQ(t.GetCurrent(), t.GetCompiled(29));
}

// An empty stream is refused under both mime keys, and so is a null stream. None of these refusals
// changes the type.
TEST(CShaderMGL, EmptyAndFailingStreams) {
  CShader_MGL s;
  CArrayInputStream empty;
  EXPECT_FALSE(s.Load(&empty, MimeKey_OctetStream));
  EXPECT_FALSE(s.Load(&empty, MimeKey_Shader));
  EXPECT_FALSE(s.Load(nullptr, MimeKey_Shader));
  EXPECT_EQ(s.GetType(), 0u);

  // A compiled read that fails leaves the slot empty.
  FailingStream failing(100);
  EXPECT_FALSE(s.Load(&failing, MimeKey_OctetStream));
  EXPECT_EQ(s.GetCompiledCount(), 0u);

  // A source read that fails clears the shader; the type stays 2.
  ASSERT_TRUE(LoadBytes(s, RecordBytes(Keys(), 1), MimeKey_OctetStream));
  const std::vector<u8> twoBytes = {1, 2};
  EXPECT_FALSE(LoadBytes(s, twoBytes, MimeKey_Shader));
  EXPECT_EQ(s.GetType(), 2u);
  EXPECT_EQ(s.GetCompiledCount(), 0u);
  EXPECT_EQ(s.GetSource(), nullptr);
  FailingStream failingSource(50);
  EXPECT_FALSE(s.Load(&failingSource, MimeKey_Shader));
  EXPECT_EQ(s.GetSource(), nullptr);
  EXPECT_EQ(s.GetSourceSize(), 0);
}

// A source stream is a 3-byte header followed by the body, so the size is the total minus 3: here
// 303 - 3 = 300. A shader holding only source has no records to select.
TEST(CShaderMGL, SourceLoadSaveRoundTripSelectsNothing) {
  CShader_MGL s;
  std::vector<u8> bytes = {0xA1, 0xB2, 0xC3};
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<u8>(i));
  ASSERT_TRUE(LoadBytes(s, bytes, MimeKey_Shader));
  EXPECT_EQ(s.GetType(), 2u);
  EXPECT_EQ(s.GetSourceSize(), 300);
  EXPECT_EQ(s.GetSourceHeader()[0], 0xA1);
  EXPECT_EQ(s.GetSourceHeader()[2], 0xC3);
  EXPECT_FALSE(Select(s, Keys()));
  EXPECT_EQ(s.GetCurrent(), nullptr);

  // Save writes the header and then the body, 303 bytes in all, into a 400-byte buffer.
  std::vector<u8> out(400, 0);
  CArrayOutputStream os;
  os.Open(out.data(), static_cast<u32>(out.size()));
  ASSERT_TRUE(s.Save(&os, MimeKey_Shader));
  EXPECT_EQ(os.GetPosition(), 303u);
  EXPECT_EQ(std::memcmp(out.data(), bytes.data(), 303), 0);

  // Too small a stream: the save reports the failure.
  u8 tiny[10];
  // The stream holds 10 bytes, which is less than the 303 needed. Resetting the assertion log
  // before and after the call discards whatever the failing save records there.
  CArrayOutputStream small;
  small.Open(tiny, sizeof(tiny));
  AssertReset();
  EXPECT_FALSE(s.Save(&small, MimeKey_Shader));
  AssertReset();

  // Header only: an empty source.
  CShader_MGL h;
  // A header-only stream leaves a null source and a size of 0 rather than a zero-length block.
  const std::vector<u8> headerOnly = {1, 2, 3};
  ASSERT_TRUE(LoadBytes(h, headerOnly, MimeKey_Shader));
  EXPECT_EQ(h.GetSourceSize(), 0);
  EXPECT_EQ(h.GetSource(), nullptr);
}

// The second load replaces the first, so both the size and the content come from the 10-byte body.
TEST(CShaderMGL, SecondSourceReplacesTheFirst) {
  CShader_MGL s;
  std::vector<u8> first(3 + 1000, 0x11);
  std::vector<u8> second(3 + 10, 0x22);
  ASSERT_TRUE(LoadBytes(s, first, MimeKey_Shader));
  ASSERT_TRUE(LoadBytes(s, second, MimeKey_Shader));  // the first block is freed (ASan would report a leak)
  EXPECT_EQ(s.GetSourceSize(), 10);
  EXPECT_EQ(s.GetSource()[9], 0x22);
}

// A body of 65535 bytes is accepted, while 65536 is refused before anything in the shader changes.
TEST(CShaderMGL, SourceLimitIs65535Bytes) {
  CShader_MGL s;
  std::vector<u8> largest(3 + 65535, 0x33);
  ASSERT_TRUE(LoadBytes(s, largest, MimeKey_Shader));
  EXPECT_EQ(s.GetSourceSize(), 65535);

  std::vector<u8> tooLarge(3 + 65536, 0x44);
  EXPECT_FALSE(LoadBytes(s, tooLarge, MimeKey_Shader));
  // Refused before anything changed: the earlier source is still there.
  EXPECT_EQ(s.GetSourceSize(), 65535);
  EXPECT_EQ(s.GetSource()[0], 0x33);

  // The refused oversize load leaves a fresh shader at type 0. In contrast, the 2-byte source in
  // EmptyAndFailingStreams had already set type 2.
  CShader_MGL fresh;
  EXPECT_FALSE(LoadBytes(fresh, tooLarge, MimeKey_Shader));
  EXPECT_EQ(fresh.GetType(), 0u);
}

// Clear drops the records, the current record, the source and its header, but the type stays 2.
TEST(CShaderMGL, ClearKeepsTheType) {
  CShader_MGL s;
  std::vector<u8> src = {1, 2, 3, 4, 5};
  ASSERT_TRUE(LoadBytes(s, src, MimeKey_Shader));
  ASSERT_TRUE(LoadBytes(s, RecordBytes(Keys(), 1), MimeKey_OctetStream));
  ASSERT_TRUE(Select(s, Keys()));
  s.Clear();
  EXPECT_EQ(s.GetType(), 2u);
  EXPECT_EQ(s.GetCompiledCount(), 0u);
  EXPECT_EQ(s.GetCurrent(), nullptr);
  EXPECT_EQ(s.GetSource(), nullptr);
  EXPECT_EQ(s.GetSourceSize(), 0);
  EXPECT_EQ(s.GetSourceHeader()[0], 0);
}

// ---------------------------------------------------------------------------
// The resource kind

TEST(CResourceShaderKind, CreatesAndLoadsTheSoftwareShader) {
  // Create loads the stream into a new CShader_MGL and keeps the handle it was given. For this
  // 5-byte stream the body is 2 bytes and the memory size goes from 0 to 8.
  CResourceShader r;
  EXPECT_EQ(r.GetClassId(), 0xE61C2A06u);
  EXPECT_EQ(r.GetMemorySize(), 0u);
  std::vector<u8> src = {9, 8, 7, 6, 5};
  CArrayInputStream in;
  in.Open(src.data(), static_cast<u32>(src.size()));
  EXPECT_EQ(r.Create(0x1234, &in, MimeKey_Shader), ResourceResult_Loaded);
  auto* shader = static_cast<CShader_MGL*>(r.GetObject());
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->GetType(), 2u);
  EXPECT_EQ(shader->GetSourceSize(), 2);
  EXPECT_EQ(r.GetMemorySize(), 8u);
  EXPECT_EQ(r.GetHandle(), 0x1234u);

  // The data class id reaches Load unchanged: an octet stream is a record.
  CResourceShader compiled;
  const std::vector<u8> record = RecordBytes(Keys(), 4);
  CArrayInputStream rin;
  rin.Open(record.data(), static_cast<u32>(record.size()));
  EXPECT_EQ(compiled.Create(1, &rin, MimeKey_OctetStream), ResourceResult_Loaded);
  EXPECT_EQ(static_cast<CShader_MGL*>(compiled.GetObject())->GetCompiledCount(), 1u);
}

TEST(CResourceShaderKind, EmptyWithoutStreamAndNothingOnFailure) {
  // A null stream still yields an object, an empty type-0 shader, and reports Empty. An empty
  // stream reports Failed and leaves no object and a memory size of 0.
  CResourceShader empty;
  EXPECT_EQ(empty.Create(1, nullptr, MimeKey_Shader), ResourceResult_Empty);
  ASSERT_NE(empty.GetObject(), nullptr);
  EXPECT_EQ(static_cast<CShader_MGL*>(empty.GetObject())->GetType(), 0u);

  CResourceShader failed;
  CArrayInputStream none;
  EXPECT_EQ(failed.Create(1, &none, MimeKey_Shader), ResourceResult_Failed);
  EXPECT_EQ(failed.GetObject(), nullptr);
  EXPECT_EQ(failed.GetMemorySize(), 0u);

  // CreateResourceShader makes the kind directly, whether or not it is registered with the
  // factory.
  std::unique_ptr<CResource> made(CreateResourceShader());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClassId(), ClassId_CResourceShader);
}

// A kind of another library, registered beside the shader kind.
constexpr u32 kOtherKindId = 0x12345678;
// Allocates with std::nothrow, so allocation failure gives null instead of throwing.
CResource* MakeOtherKind() { return new (std::nothrow) CResourceBinary(); }

// The class id of the kind the factory makes for the id; 0 (after its
// assertion "FALSE", which is cleared) when it makes none.
u32 KindOf(u32 dataClassId) {
  // For an unregistered id the factory returns null after raising the assertion "FALSE". KindOf
  // checks that assertion and clears it, so the AssertGetCount checks in the tests stay at 0.
  std::unique_ptr<CResource> r(CreateResourceObject(dataClassId));
  if (r == nullptr) {
    EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
    AssertReset();
    return 0;
  }
  return r->GetClassId();
}

// The test expects the factory to start with nothing on the shader id. Each test in this group
// unregisters whatever it registers, so the next test starts clean.
TEST(CResourceShaderKind, FactoryMakesItForTheShaderIdOnceRegistered) {
  AssertReset();
  EXPECT_EQ(KindOf(MimeKey_Shader), 0u);
  ASSERT_TRUE(RegisterShaderResourceKind());
  EXPECT_EQ(KindOf(MimeKey_Shader), ClassId_CResourceShader);
  EXPECT_EQ(AssertGetCount(), 0u);
  // A second registration is refused and the first one stays.
  EXPECT_FALSE(RegisterShaderResourceKind());
  EXPECT_STREQ(AssertGetLastExpression(), "kind already registered");
  AssertReset();
  EXPECT_EQ(KindOf(MimeKey_Shader), ClassId_CResourceShader);
  // Unregistering removes it.
  UnregisterShaderResourceKind();
  EXPECT_EQ(KindOf(MimeKey_Shader), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

// Both orders register the same two kinds and then remove them in the same order they were added.
// 0x0BADC0DE is used as an id that nothing registers.
TEST(CResourceShaderKind, RegistrationOrderDoesNotMatter) {
  AssertReset();
  for (bool shaderFirst : {true, false}) {
    SCOPED_TRACE(shaderFirst ? "shader first" : "other first");
    if (shaderFirst) {
      ASSERT_TRUE(RegisterShaderResourceKind());
      ASSERT_TRUE(RegisterResourceKind(kOtherKindId, &MakeOtherKind));
    } else {
      ASSERT_TRUE(RegisterResourceKind(kOtherKindId, &MakeOtherKind));
      ASSERT_TRUE(RegisterShaderResourceKind());
    }
    EXPECT_EQ(KindOf(MimeKey_Shader), ClassId_CResourceShader);
    EXPECT_EQ(KindOf(kOtherKindId), ClassId_CResourceBinary);
    EXPECT_EQ(KindOf(0x0BADC0DE), 0u);
    // Either one goes without taking the other along.
    if (shaderFirst) {
      UnregisterShaderResourceKind();
      EXPECT_EQ(KindOf(kOtherKindId), ClassId_CResourceBinary);
      EXPECT_EQ(KindOf(MimeKey_Shader), 0u);
      UnregisterResourceKind(kOtherKindId);
    } else {
      UnregisterResourceKind(kOtherKindId);
      EXPECT_EQ(KindOf(MimeKey_Shader), ClassId_CResourceShader);
      EXPECT_EQ(KindOf(kOtherKindId), 0u);
      UnregisterShaderResourceKind();
    }
    EXPECT_EQ(KindOf(MimeKey_Shader), 0u);
    EXPECT_EQ(KindOf(kOtherKindId), 0u);
  }
}

// Another kind is registered on the shader id first, so the shader registration is refused.
// UnregisterShaderResourceKind leaves that kind in place, and only the generic
// UnregisterResourceKind removes it.
TEST(CResourceShaderKind, AnotherKindOnTheShaderIdIsKept) {
  AssertReset();
  ASSERT_TRUE(RegisterResourceKind(MimeKey_Shader, &MakeOtherKind));
  EXPECT_FALSE(RegisterShaderResourceKind());
  EXPECT_STREQ(AssertGetLastExpression(), "kind already registered");
  AssertReset();
  // The shader library's unregistering does not remove a kind it does not own.
  UnregisterShaderResourceKind();
  EXPECT_EQ(KindOf(MimeKey_Shader), ClassId_CResourceBinary);
  UnregisterResourceKind(MimeKey_Shader);
  EXPECT_EQ(KindOf(MimeKey_Shader), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

}  // namespace
