// The shader interpreter: flags and conditions, the shifter, single,
// halfword and block transfers, multiplies, branches, skipped words, and the
// limits that keep untrusted span code inside its code area and the mapped
// regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "A32TestEncoder.h"
#include "CShader_MGL.h"
#include "RasterContext.h"
#include "ShaderInterpreter.h"

using namespace a32;

namespace {

// Tests for the shader interpreter build ARM words with the test encoder, run them through
// RunShaderCode against a fresh RasterContext, and check the returned ShaderRunState: registers,
// flags, step count, end reason and fault address. The fixture maps a 64-byte writable
// colour-plane block followed by unmapped canary bytes, and a 32-byte read-only texture level, so
// tests can check both what memory a run changed and that nothing past a mapping was touched. Most
// tests are tables that pair an encoded word with r1 and r2 inputs and the expected outcome. Run
// appends a BX LR so that a run that finishes normally ends as Returned. Later tests feed edge
// cases and random words to check faults, branch bounds and step limits, and an optional test
// compares the encoder with an external assembler.
constexpr u32 N = kShaderFlagN, Z = kShaderFlagZ, CF = kShaderFlagC, V = kShaderFlagV;

// The condition codes written out as their definitions.
bool Holds(u32 cond, u32 f) {
  // Each flag is pulled out of the state word by its mask, so Holds serves as an independent
  // reference for the interpreter's own condition checks.
  const bool n = f & N, z = f & Z, c = f & CF, v = f & V;
  switch (cond) {
    case EQ: return z;
    case NE: return !z;
    case CS: return c;
    case CC: return !c;
    case MI: return n;
    case PL: return !n;
    case VS: return v;
    case VC: return !v;
    case HI: return c && !z;
    case LS: return !c || z;
    case GE: return n == v;
    case LT: return n != v;
    case GT: return !z && n == v;
    case LE: return z || n != v;
    case AL: return true;
    // NV is not listed, so it lands here and never holds, which matches what
    // ConditionNeverAndAlways expects of the interpreter.
    default: return false;
  }
}

// Each test gets a new context and freshly mapped blocks from SetUp, so stack contents and stores
// from one test never reach another.
class InterpreterTest : public ::testing::Test {
 protected:
  // Only these bytes are mapped. The canary bytes after them stay outside every region and must
  // keep their fill value.
  static constexpr u32 kDataBytes = 64;
  static constexpr u32 kCanaryBytes = 64;

  void SetUp() override {
    // A new context per test resets the address map, the context block and the code stack.
    m_ctx = std::make_unique<RasterContext>();
    // A writable block with canary bytes past its mapped end.
    m_storage.assign(kDataBytes + kCanaryBytes, 0xC5);
    // Only the mapped part is zeroed. The tail keeps 0xC5, which CanaryIntact looks for.
    std::memset(m_storage.data(), 0, kDataBytes);
    // Map returns the address the code uses for the block. The ASSERT treats 0 as a failed
    // mapping. The final argument marks the block writable.
    m_data = m_ctx->GetAddressMap().Map(RasterRegion_ColorPlane, m_storage.data(), kDataBytes, true);
    ASSERT_NE(m_data, 0u);
    // A read-only block.
    for (u32 i = 0; i < sizeof m_readOnly; ++i) m_readOnly[i] = static_cast<u8>(0xA0 + i);
    m_readOnlyAddress =
        m_ctx->GetAddressMap().Map(RasterRegionTextureLevel(0, 0), m_readOnly, sizeof m_readOnly, false);
    ASSERT_NE(m_readOnlyAddress, 0u);
  }

  // Runs the words (a BX is appended) with r1, r2 and a step limit.
  ShaderRunState Run(std::vector<u32> code, u32 r1 = 0, u32 r2 = 0, u32 stepLimit = 0) {
    // The appended BX LR makes a run that falls through every test word end as Returned rather
    // than EndOfCode, and it adds one step.
    code.push_back(Bx(LR));
    return RunRaw(code, r1, r2, stepLimit);
  }
  // Runs the words as they are.
  ShaderRunState RunRaw(const std::vector<u32>& code, u32 r1 = 0, u32 r2 = 0, u32 stepLimit = 0) {
    ShaderRunState st;
    // The context address is passed as the r0 value, as EntryRegisters confirms. A step limit of 0
    // gives the default kShaderStepLimit, which EndlessLoopStopsAtTheStepLimit relies on.
    RunShaderCode(m_ctx.get(), code.data(), static_cast<u32>(code.size()), m_ctx->GetAddress(), r1, r2, stepLimit,
                  &st);
    return st;
  }

  // Reads the host bytes through memcpy, so any offset works and the value is in host byte order.
  u32 DataWord(u32 offset) const {
    u32 v;
    std::memcpy(&v, m_storage.data() + offset, 4);
    return v;
  }
  void SetDataWord(u32 offset, u32 v) { std::memcpy(m_storage.data() + offset, &v, 4); }
  // Walks only the bytes past kDataBytes. Any store that escaped the mapped block would change one
  // of them from 0xC5.
  bool CanaryIntact() const {
    for (u32 i = kDataBytes; i < m_storage.size(); ++i) {
      if (m_storage[i] != 0xC5) return false;
    }
    return true;
  }

  std::unique_ptr<RasterContext> m_ctx;
  std::vector<u8> m_storage;
  u32 m_data = 0;
  u8 m_readOnly[32];
  u32 m_readOnlyAddress = 0;
};

// ---------------------------------------------------------------------------
// Register set-up

TEST_F(InterpreterTest, EntryRegisters) {
  // With no test words, only the appended BX runs, so the state shows the entry registers
  // untouched.
  const ShaderRunState st = Run({}, 0x1111, 0x2222);
  EXPECT_EQ(st.end, ShaderRun_Returned);
  EXPECT_EQ(st.r[0], m_ctx->GetAddress());
  EXPECT_EQ(st.r[1], 0x1111u);
  EXPECT_EQ(st.r[2], 0x2222u);
  EXPECT_EQ(st.r[13], m_ctx->GetAddress() + RasterOffset::CodeStackTop);
  // Every register not set at entry starts at zero, including r14 and r15.
  for (u32 i : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 14u, 15u}) EXPECT_EQ(st.r[i], 0u) << "r" << i;
  EXPECT_EQ(st.flags, 0u);
  // The single counted step is the BX.
  EXPECT_EQ(st.steps, 1u);
}

TEST_F(InterpreterTest, R15IsAPlainRegister) {
  // Reading r15 gives what was written to it (0 at entry); writing it does
  // not change the flow.
  const ShaderRunState st = Run({MovReg(3, PC), MovImm(PC, 8), MovReg(4, PC), MovImm(5, 1)});
  EXPECT_EQ(st.end, ShaderRun_Returned);
  EXPECT_EQ(st.r[3], 0u);
  EXPECT_EQ(st.r[4], 8u);
  EXPECT_EQ(st.r[5], 1u);
}

// ---------------------------------------------------------------------------
// Flags and conditions

struct FlagCase {
  const char* name;
  u32 word;  // sets r3 from r1 and r2
  u32 a, b;
  u32 result;
  u32 flags;
};

// Each row gives the word, the inputs r1 = a and r2 = b, and the expected r3 and flags. For
// example, 0x7FFFFFFF + 1 = 0x80000000: the sign flips from positive to negative, so N and V are
// set with no carry out of bit 31.
const FlagCase kFlagCases[] = {
    {"ADDS wraps to zero", DpReg(ADD, true, 3, 1, 2), 0xFFFFFFFF, 1, 0, Z | CF},
    {"SUBS 0 - 1", DpReg(SUB, true, 3, 1, 2), 0, 1, 0xFFFFFFFF, N},
    {"ADDS overflows", DpReg(ADD, true, 3, 1, 2), 0x7FFFFFFF, 1, 0x80000000, N | V},
    {"ADDS carries and overflows", DpReg(ADD, true, 3, 1, 2), 0x80000000, 0x80000000, 0, Z | CF | V},
    {"ADDS carry, positive overflow", DpReg(ADD, true, 3, 1, 2), 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, CF | V},
    {"ADDS plain", DpReg(ADD, true, 3, 1, 2), 1, 1, 2, 0},
    {"SUBS equal", DpReg(SUB, true, 3, 1, 2), 5, 5, 0, Z | CF},
    {"SUBS no borrow, overflow", DpReg(SUB, true, 3, 1, 2), 0x80000000, 1, 0x7FFFFFFF, CF | V},
    {"SUBS borrow", DpReg(SUB, true, 3, 1, 2), 3, 5, 0xFFFFFFFE, N},
    {"SUBS borrow, overflow", DpReg(SUB, true, 3, 1, 2), 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, N | V},
    {"RSBS", DpReg(RSB, true, 3, 1, 2), 5, 3, 0xFFFFFFFE, N},
    {"ANDS", DpReg(AND, true, 3, 1, 2), 0xF0F0F0F0, 0x80000001, 0x80000000, N},
    {"EORS to zero", DpReg(EOR, true, 3, 1, 2), 0x1234, 0x1234, 0, Z},
    {"ORRS", DpReg(ORR, true, 3, 1, 2), 0x10, 0x01, 0x11, 0},
    {"BICS", DpReg(BIC, true, 3, 1, 2), 0xFF, 0x0F, 0xF0, 0},
    {"MVNS", DpReg(MVN, true, 3, 0, 2), 0, 0, 0xFFFFFFFF, N},
};

// Every flag row is paired with all 16 condition codes, each in its own run. That is 16 × 16 runs,
// so any wrong condition shows up with the row name and code number.
TEST_F(InterpreterTest, FlagResultsAndEveryCondition) {
  for (const FlagCase& fc : kFlagCases) {
    for (u32 cond = 0; cond < 16; ++cond) {
      // r0 = 1 when the condition holds after the flag-setting word.
      const ShaderRunState st =
          Run({fc.word, MovImm(0, 0), MovImm(0, 1, 0, static_cast<Cond>(cond))}, fc.a, fc.b);
      ASSERT_EQ(st.end, ShaderRun_Returned) << fc.name;
      EXPECT_EQ(st.r[3], fc.result) << fc.name;
      EXPECT_EQ(st.flags, fc.flags) << fc.name;
      EXPECT_EQ(st.r[0], Holds(cond, fc.flags) ? 1u : 0u) << fc.name << ", condition " << cond;
    }
  }
}

TEST_F(InterpreterTest, ConditionNeverAndAlways) {
  // The NV move must never run and the AL move must always run. The flags are zero here.
  const ShaderRunState st = Run({MovImm(3, 1, 0, NV), MovImm(4, 1, 0, AL)});
  EXPECT_EQ(st.r[3], 0u);
  EXPECT_EQ(st.r[4], 1u);
}

// Cases that start from set flags: `pre` runs first (0 for none).
struct CarryCase {
  const char* name;
  u32 pre;
  u32 word;
  u32 a, b;
  u32 result;
  u32 flags;
};

// SUBS r4, r1, r1 sets Z and C.
constexpr u32 kSetZC = DpReg(SUB, true, 4, 1, 1);
// CMN of r0 (the context's address) and 0 clears every flag.
constexpr u32 kClearC = DpImm(CMN, true, 0, 0, 0);

// Worked rows: "RSCS without C" computes 7 - 5 - 1 = 1 with no borrow, so C is set. "SMLAL-style"
// borrow aside, "MOVS with a carrying shift" shifts 0x80000001 left by 1 to get 2, and the
// interpreter clears C even though a 1 left bit 31.
const CarryCase kCarryCases[] = {
    {"ADD ignores C", kSetZC, DpReg(ADD, false, 3, 1, 2), 7, 5, 12, Z | CF},
    {"ADC with C adds one more", kSetZC, DpReg(ADC, false, 3, 1, 2), 7, 5, 13, Z | CF},
    {"ADC without C", kClearC, DpReg(ADC, false, 3, 1, 2), 7, 5, 12, 0},
    {"ADCS with C wraps to zero, carry out", kSetZC, DpReg(ADC, true, 3, 1, 2), 0xFFFFFFFF, 0, 0, Z | CF},
    {"ADCS overflow", kClearC, DpReg(ADC, true, 3, 1, 2), 0x7FFFFFFF, 1, 0x80000000, N | V},
    {"SBC with C equals SUB", kSetZC, DpReg(SBC, false, 3, 1, 2), 7, 5, 2, Z | CF},
    {"SBC without C subtracts one more", kClearC, DpReg(SBC, false, 3, 1, 2), 7, 5, 1, 0},
    {"SBCS with C like SUBS", kSetZC, DpReg(SBC, true, 3, 1, 2), 5, 5, 0, Z | CF},
    {"SBCS without C borrows", kClearC, DpReg(SBC, true, 3, 1, 2), 5, 5, 0xFFFFFFFF, N},
    {"SBCS 0 - 0 without C", kClearC, DpReg(SBC, true, 3, 1, 2), 0, 0, 0xFFFFFFFF, N},
    {"RSC with C", kSetZC, DpReg(RSC, false, 3, 1, 2), 5, 7, 2, Z | CF},
    {"RSCS without C", kClearC, DpReg(RSC, true, 3, 1, 2), 5, 7, 1, CF},
    {"MOVS #0 clears C and V", DpReg(SUB, true, 4, 1, 2), DpImm(MOV, true, 3, 0, 0), 0x80000000, 1, 0, Z},
    {"MOVS with a carrying shift still clears C", 0, DpReg(MOV, true, 3, 0, 1, LSL, 1), 0x80000001, 0, 2, 0},
    {"ANDS keeps no C from the shifter", kSetZC, DpReg(AND, true, 3, 1, 2, LSR, 1), 0xFF, 0x3, 1, 0},
    {"TST", 0, DpReg(TST, true, 0, 1, 2), 0x80000000, 0x80000001, 0, N},
    {"TEQ equal", 0, DpReg(TEQ, true, 0, 1, 2), 0x55, 0x55, 0, Z},
    {"CMP less", 0, DpReg(CMP, true, 0, 1, 2), 1, 2, 0, N},
    {"CMN to zero", 0, DpReg(CMN, true, 0, 1, 2), 1, 0xFFFFFFFF, 0, Z | CF},
    {"logical without S keeps flags", kSetZC, DpReg(EOR, false, 3, 1, 2), 0xF0, 0x0F, 0xFF, Z | CF},
};

TEST_F(InterpreterTest, CarryAndLogicalFlags) {
  for (const CarryCase& cc : kCarryCases) {
    std::vector<u32> code;
    // A pre value of 0 means no set-up word. The all-zero word therefore cannot be used as a
    // set-up word.
    if (cc.pre != 0) code.push_back(cc.pre);
    code.push_back(cc.word);
    const ShaderRunState st = Run(code, cc.a, cc.b);
    ASSERT_EQ(st.end, ShaderRun_Returned) << cc.name;
    EXPECT_EQ(st.r[3], cc.result) << cc.name;
    EXPECT_EQ(st.flags, cc.flags) << cc.name;
  }
}

// For every opcode that writes Rd, the S bit must not change the result. C is 0 at entry in both
// runs, so ADC, SBC and RSC see the same carry. The compare-only opcodes are left out because they
// write no register.
TEST_F(InterpreterTest, SFormsGiveThePlainResults) {
  const u32 a = 0x89ABCDEF, b = 0x12345678;
  for (u32 op : {AND, EOR, SUB, RSB, ADD, ADC, SBC, RSC, ORR, MOV, BIC, MVN}) {
    const ShaderRunState plain = Run({DpReg(static_cast<Op>(op), false, 3, 1, 2)}, a, b);
    const ShaderRunState s = Run({DpReg(static_cast<Op>(op), true, 3, 1, 2)}, a, b);
    EXPECT_EQ(plain.r[3], s.r[3]) << "opcode " << op;
  }
}

// ---------------------------------------------------------------------------
// The shifter

struct ShiftCase {
  const char* name;
  u32 pre;     // 0 or a word run first (to set C)
  u32 word;    // r3 = shifted r1 (shift register r2)
  u32 value;   // r1
  u32 amount;  // r2
  u32 result;
  u32 flags;
};

// Immediate LSR #0 and ASR #0 mean a shift by 32, and ROR #0 means RRX. Traces: RRX of 3 with C =
// 0 gives 1 and C = 1 from bit 0, even without S. ROR by 36 acts as ROR by 4, giving 0x81234567. A
// shift register of 0x101 uses its low byte, 1, so 1 becomes 2. MovImm(3, 0xFF, 4) rotates 0xFF
// right by 8, giving 0xFF000000.
const ShiftCase kShiftCases[] = {
    {"LSL #4", 0, DpReg(MOV, false, 3, 0, 1, LSL, 4), 0x0000000F, 0, 0xF0, 0},
    {"LSR #0 is LSR #32", 0, DpReg(MOV, false, 3, 0, 1, LSR, 0), 0x80000000, 0, 0, 0},
    {"ASR #0 fills with the sign", 0, DpReg(MOV, false, 3, 0, 1, ASR, 0), 0x80000000, 0, 0xFFFFFFFF, 0},
    {"ASR #0 of a positive value", 0, DpReg(MOV, false, 3, 0, 1, ASR, 0), 0x7FFFFFFF, 0, 0, 0},
    {"ASR #4", 0, DpReg(MOV, false, 3, 0, 1, ASR, 4), 0x80000000, 0, 0xF8000000, 0},
    {"LSR #4", 0, DpReg(MOV, false, 3, 0, 1, LSR, 4), 0x80000000, 0, 0x08000000, 0},
    {"ROR #8", 0, DpReg(MOV, false, 3, 0, 1, ROR, 8), 0x12345678, 0, 0x78123456, 0},
    {"RRX without C sets C, no S", 0, DpReg(MOV, false, 3, 0, 1, ROR, 0), 3, 0, 1, CF},
    {"RRX with C clears C, no S", kSetZC, DpReg(MOV, false, 3, 0, 1, ROR, 0), 2, 0, 0x80000001, Z},
    {"RRX feeds ADC the new C", 0, DpReg(ADC, false, 3, 2, 1, ROR, 0), 1, 10, 11, CF},
    {"LSL by register 33", 0, DpRegShiftReg(MOV, false, 3, 0, 1, LSL, 2), 0xFFFFFFFF, 33, 0, 0},
    {"LSL by register 32", 0, DpRegShiftReg(MOV, false, 3, 0, 1, LSL, 2), 0xFFFFFFFF, 32, 0, 0},
    {"LSL by register 31", 0, DpRegShiftReg(MOV, false, 3, 0, 1, LSL, 2), 1, 31, 0x80000000, 0},
    {"LSL by register 0", 0, DpRegShiftReg(MOV, false, 3, 0, 1, LSL, 2), 0x1234, 0, 0x1234, 0},
    {"register shift uses the low byte", 0, DpRegShiftReg(MOV, false, 3, 0, 1, LSL, 2), 1, 0x101, 2, 0},
    {"LSR by register 33", 0, DpRegShiftReg(MOV, false, 3, 0, 1, LSR, 2), 0xFFFFFFFF, 33, 0, 0},
    {"LSR by register 32", 0, DpRegShiftReg(MOV, false, 3, 0, 1, LSR, 2), 0xFFFFFFFF, 32, 0, 0},
    {"ASR by register 40, negative", 0, DpRegShiftReg(MOV, false, 3, 0, 1, ASR, 2), 0x80000000, 40, 0xFFFFFFFF, 0},
    {"ASR by register 40, positive", 0, DpRegShiftReg(MOV, false, 3, 0, 1, ASR, 2), 0x70000000, 40, 0, 0},
    {"ROR by register 32 leaves the value", 0, DpRegShiftReg(MOV, false, 3, 0, 1, ROR, 2), 0x12345678, 32,
     0x12345678, 0},
    {"ROR by register 36", 0, DpRegShiftReg(MOV, false, 3, 0, 1, ROR, 2), 0x12345678, 36, 0x81234567, 0},
    {"immediate rotated", 0, MovImm(3, 0xFF, 4), 0, 0, 0xFF000000, 0},
    {"immediate rotated by 2", 0, MovImm(3, 0x03, 1), 0, 0, 0xC0000000, 0},
};

// The same set-up pattern as the carry table is used. The shifted value is in r1 and a register
// shift amount is in r2.
TEST_F(InterpreterTest, ShifterCases) {
  for (const ShiftCase& sc : kShiftCases) {
    std::vector<u32> code;
    if (sc.pre != 0) code.push_back(sc.pre);
    code.push_back(sc.word);
    const ShaderRunState st = Run(code, sc.value, sc.amount);
    ASSERT_EQ(st.end, ShaderRun_Returned) << sc.name;
    EXPECT_EQ(st.r[3], sc.result) << sc.name;
    EXPECT_EQ(st.flags, sc.flags) << sc.name;
  }
}

// ---------------------------------------------------------------------------
// Single and halfword transfers

TEST_F(InterpreterTest, WordAndByteTransfers) {
  // The word at offset 4·i is 0x01010101·(i+1), so a loaded value shows which offset was read.
  for (u32 i = 0; i < 8; ++i) SetDataWord(4 * i, 0x01010101u * (i + 1));
  struct Case {
    const char* name;
    u32 word;
    u32 r1, r2;
    u32 r3, r1After;
  };
  const u32 d = m_data;
  // Traces: a register offset of 3 LSL 2 = 12 reads word 3, 0x04040404. "Down, write-back" from
  // d+16 - 8 reads d+8 and leaves r1 = d+8. Post-indexed by register loads d+4 and moves r1 to
  // d+24.
  const Case cases[] = {
      {"LDR offset", Ldr(3, 1, 4), d, 0, 0x02020202, d},
      {"LDR pre-indexed write-back", XferImm({.writeBack = true}, 3, 1, 8), d, 0, 0x03030303, d + 8},
      {"LDR post-indexed", XferImm({.pre = false}, 3, 1, 12), d, 0, 0x01010101, d + 12},
      {"LDR down", XferImm({.up = false}, 3, 1, 4), d + 8, 0, 0x02020202, d + 8},
      {"LDR register offset, shifted", XferReg({}, 3, 1, 2, LSL, 2), d, 3, 0x04040404, d},
      {"LDR register offset, down, write-back", XferReg({.up = false, .writeBack = true}, 3, 1, 2), d + 16, 8,
       0x03030303, d + 8},
      {"LDR post-indexed register offset", XferReg({.pre = false}, 3, 1, 2), d + 4, 20, 0x02020202, d + 24},
      {"LDRB zero-extends", XferImm({.byte = true}, 3, 1, 0), d + 0x20, 0, 0x09, d + 0x20},
  };
  // This runs after the table is built but before any run. Byte 0 becomes 0x09 and the upper bytes
  // become 0xFF, so a sign-extending or word-wide LDRB would show.
  SetDataWord(0x20, 0xFFFFFF09);
  for (const Case& c : cases) {
    // r3 is first set to 0x77, so a load that was skipped leaves 0x77 visible.
    const ShaderRunState st = Run({MovImm(3, 0x77), c.word}, c.r1, c.r2);
    ASSERT_EQ(st.end, ShaderRun_Returned) << c.name;
    EXPECT_EQ(st.r[3], c.r3) << c.name;
    EXPECT_EQ(st.r[1], c.r1After) << c.name;
  }
  // LDRB of a high byte.
  SetDataWord(0x20, 0x80FF0102);
  // Offset 0x23 is byte 3 of the little-endian word at 0x20, which is 0x80. The expected value
  // shows there is no sign extension.
  EXPECT_EQ(Run({XferImm({.byte = true}, 3, 1, 0x23)}, d).r[3], 0x80u);
}

TEST_F(InterpreterTest, StoresWriteOnlyTheirBytes) {
  // The 0xEE fill shows exactly which bytes each store wrote.
  std::memset(m_storage.data(), 0xEE, kDataBytes);
  // STR pre-indexed with write-back, STRB of the low byte, STR post-indexed.
  const ShaderRunState st = Run({XferImm({.load = false, .writeBack = true}, 2, 1, 4),
                                 XferImm({.load = false, .byte = true}, 2, 1, 8),
                                 XferImm({.load = false, .pre = false}, 2, 1, 16)},
                                m_data, 0x12345678);
  ASSERT_EQ(st.end, ShaderRun_Returned);
  // Trace: the first STR writes at d+4 and writes back r1 = d+4. The STRB writes at d+12. The
  // post-indexed STR writes at d+4 again, then r1 becomes d+20.
  EXPECT_EQ(st.r[1], m_data + 4 + 16);
  EXPECT_EQ(DataWord(0), 0xEEEEEEEEu);
  EXPECT_EQ(DataWord(4), 0x12345678u);
  EXPECT_EQ(DataWord(12), 0xEEEEEE78u);  // only the low byte
  EXPECT_EQ(DataWord(20), 0xEEEEEEEEu);  // post-indexed: stored at the old address (4)
  EXPECT_EQ(DataWord(8), 0xEEEEEEEEu);
}

TEST_F(InterpreterTest, PostIndexedWithWriteBackIsSkipped) {
  SetDataWord(0, 0xABCD);
  for (bool byte : {false, true}) {
    // With pre = false and write-back both set, these words are skipped. r3 keeps 0x55 and r1 does
    // not move for both the word and the byte form.
    const ShaderRunState st =
        Run({MovImm(3, 0x55), XferImm({.byte = byte, .pre = false, .writeBack = true}, 3, 1, 4)}, m_data);
    EXPECT_EQ(st.end, ShaderRun_Returned);
    EXPECT_EQ(st.r[3], 0x55u);
    EXPECT_EQ(st.r[1], m_data);
  }
}

TEST_F(InterpreterTest, LoadIntoR15OnlySetsR15) {
  SetDataWord(0, 0x1000);
  // Loading r15 only sets the register: MovImm(3, 7) still runs. A store of r15 then writes the
  // 0x1000 held in the slot.
  const ShaderRunState st = Run({Ldr(PC, 1), MovImm(3, 7), XferImm({.load = false}, PC, 1, 4)}, m_data);
  EXPECT_EQ(st.end, ShaderRun_Returned);
  EXPECT_EQ(st.r[15], 0x1000u);
  EXPECT_EQ(st.r[3], 7u);
  EXPECT_EQ(DataWord(4), 0x1000u);  // a store of r15 stores the slot
}

TEST_F(InterpreterTest, HalfwordTransfers) {
  // Bytes from offset 0 are EE FF 01 80, so the halfword at 0 is 0xFFEE and the one at 2 is 0x8001
  // (bit 15 set, to show zero-extension).
  SetDataWord(0, 0x8001FFEE);
  SetDataWord(4, 0x00000000);
  struct Case {
    const char* name;
    u32 word;
    u32 r1, r2;
    u32 r3, r1After;
  };
  const u32 d = m_data;
  // Trace for "down, write-back": d+4 - 2 reads the halfword at d+2, 0x8001, and r1 becomes d+2.
  // The last argument 3 or 2 selects the signed forms, which are skipped and leave the 0x77
  // preload.
  const Case cases[] = {
      {"LDRH zero-extends", HalfImm({}, 3, 1, 0), d, 0, 0xFFEE, d},
      {"LDRH upper half", HalfImm({}, 3, 1, 2), d, 0, 0x8001, d},
      {"LDRH register offset", HalfReg({}, 3, 1, 2), d, 2, 0x8001, d},
      {"LDRH down, write-back", HalfImm({.up = false, .writeBack = true}, 3, 1, 2), d + 4, 0, 0x8001, d + 2},
      {"LDRH post-indexed", HalfImm({.pre = false}, 3, 1, 0x12), d, 0, 0xFFEE, d + 0x12},
      {"LDRH post-indexed register", HalfReg({.pre = false}, 3, 1, 2), d + 2, 6, 0x8001, d + 8},
      {"LDRH post-indexed write-back skipped", HalfImm({.pre = false, .writeBack = true}, 3, 1, 2), d, 0, 0x77, d},
      {"LDRSH leaves its target", HalfImm({}, 3, 1, 0, 3), d, 0, 0x77, d},
      {"LDRSB leaves its target", HalfImm({}, 3, 1, 0, 2), d, 0, 0x77, d},
  };
  for (const Case& c : cases) {
    const ShaderRunState st = Run({MovImm(3, 0x77), c.word}, c.r1, c.r2);
    ASSERT_EQ(st.end, ShaderRun_Returned) << c.name;
    EXPECT_EQ(st.r[3], c.r3) << c.name;
    EXPECT_EQ(st.r[1], c.r1After) << c.name;
  }
  // STRH stores the low 16 bits only.
  const ShaderRunState st = Run({HalfImm({.load = false}, 2, 1, 6)}, m_data, 0xABCD1234);
  EXPECT_EQ(st.end, ShaderRun_Returned);
  EXPECT_EQ(DataWord(4), 0x12340000u);
}

// ---------------------------------------------------------------------------
// Block transfers

TEST_F(InterpreterTest, PushAndPopThroughTheStack) {
  // The stack top as an address in the code's address space. r13 starts there, per EntryRegisters.
  const u32 top = m_ctx->GetAddress() + RasterOffset::CodeStackTop;
  // STMDB stores r4 at top-8 and r14 at top-4. LDMIA pops r4 and puts the saved r14 value into r15
  // without jumping, and r13 returns to the top.
  const ShaderRunState st = Run({
      MovImm(4, 0x44), MovImm(LR, 0xEE),
      Block(false, true, false, true, SP, 1u << 4 | 1u << LR),  // STMDB r13!, {r4, r14}
      MovImm(4, 0), MovImm(LR, 0),
      Block(true, false, true, true, SP, 1u << 4 | 1u << PC),  // LDMIA r13!, {r4, r15}
      MovImm(3, 1),                                              // the run goes on
  });
  ASSERT_EQ(st.end, ShaderRun_Returned);
  // GetU32 takes an offset into the context, so these reads see the two pushed words in the
  // context's stack area.
  EXPECT_EQ(m_ctx->GetU32(RasterOffset::CodeStackTop - 8), 0x44u);  // r4 at the lower address
  EXPECT_EQ(m_ctx->GetU32(RasterOffset::CodeStackTop - 4), 0xEEu);
  EXPECT_EQ(st.r[4], 0x44u);
  EXPECT_EQ(st.r[15], 0xEEu);
  EXPECT_EQ(st.r[14], 0u);
  EXPECT_EQ(st.r[13], top);
  EXPECT_EQ(st.r[3], 1u);
}

TEST_F(InterpreterTest, StoreMultipleForms) {
  struct Case {
    const char* name;
    bool pre, up;
    u32 offsets[3];  // where r2, r3, r5 land, relative to Rn
  };
  // The negative offsets wrap as u32, and adding them to 32 wraps back, for example 32 + -8u = 24.
  const Case cases[] = {
      {"IA", false, true, {0, 4, 8}},
      {"IB", true, true, {4, 8, 12}},
      {"DA", false, false, {-8u, -4u, 0}},
      {"DB", true, false, {-12u, -8u, -4u}},
  };
  for (const Case& c : cases) {
    for (bool writeBack : {false, true}) {
      std::memset(m_storage.data(), 0, kDataBytes);
      // The base sits in the middle of the 64-byte block, so both the increment and decrement
      // forms stay inside it.
      const u32 rn = m_data + 32;
      const ShaderRunState st =
          Run({MovImm(2, 0x22), MovImm(3, 0x33), MovImm(5, 0x55),
               Block(false, c.pre, c.up, writeBack, 1, 1u << 2 | 1u << 3 | 1u << 5)},
              rn);
      ASSERT_EQ(st.end, ShaderRun_Returned) << c.name;
      EXPECT_EQ(DataWord(32 + c.offsets[0]), 0x22u) << c.name;
      EXPECT_EQ(DataWord(32 + c.offsets[1]), 0x33u) << c.name;
      EXPECT_EQ(DataWord(32 + c.offsets[2]), 0x55u) << c.name;
      // Write-back moves the base by 4 bytes per listed register, which is 12 here, upward or
      // downward.
      EXPECT_EQ(st.r[1], writeBack ? (c.up ? rn + 12 : rn - 12) : rn) << c.name;
    }
  }
}

TEST_F(InterpreterTest, LoadMultipleForms) {
  // The word at offset k holds 0x100 + k, so each loaded value names its address.
  for (u32 i = 0; i < 16; ++i) SetDataWord(4 * i, 0x100 + 4 * i);
  struct Case {
    const char* name;
    bool pre, up;
    u32 r2, r3;  // the words loaded (their offsets + 0x100)
  };
  // Trace for DB from d+32: it pre-decrements to d+24 and d+28, loads 0x118 and 0x11C, and writes
  // back d+24.
  const Case cases[] = {
      {"IA", false, true, 0x100 + 32, 0x100 + 36},
      {"IB", true, true, 0x100 + 36, 0x100 + 40},
      {"DA", false, false, 0x100 + 28, 0x100 + 32},
      {"DB", true, false, 0x100 + 24, 0x100 + 28},
  };
  for (const Case& c : cases) {
    const ShaderRunState st = Run({Block(true, c.pre, c.up, true, 1, 1u << 2 | 1u << 3)}, m_data + 32);
    ASSERT_EQ(st.end, ShaderRun_Returned) << c.name;
    EXPECT_EQ(st.r[2], c.r2) << c.name;
    EXPECT_EQ(st.r[3], c.r3) << c.name;
    EXPECT_EQ(st.r[1], c.up ? m_data + 40 : m_data + 24) << c.name;
  }
  // Write-back overrides a value loaded into the base register.
  const ShaderRunState st = Run({Block(true, false, true, true, 1, 1u << 1 | 1u << 2)}, m_data);
  EXPECT_EQ(st.r[1], m_data + 8);
  EXPECT_EQ(st.r[2], 0x104u);
  // Without write-back the loaded value stays.
  EXPECT_EQ(Run({Block(true, false, true, false, 1, 1u << 1)}, m_data).r[1], 0x100u);
}

TEST_F(InterpreterTest, BlockTransferWithUserBankIsSkipped) {
  SetDataWord(0, 0x99);
  // The final true sets the user-bank form, which is skipped. r2 keeps 7 and r1 is not written
  // back.
  const ShaderRunState st = Run({MovImm(2, 7), Block(true, false, true, true, 1, 1u << 2, true)}, m_data);
  EXPECT_EQ(st.end, ShaderRun_Returned);
  EXPECT_EQ(st.r[2], 7u);
  EXPECT_EQ(st.r[1], m_data);
}

// ---------------------------------------------------------------------------
// Multiplies

TEST_F(InterpreterTest, Multiplies) {
  struct Case {
    const char* name;
    u32 pre;
    u32 word;  // r3 (and r4 for long forms) from r1 and r2; r3 = 100, r4 = 200 before
    u32 a, b;
    u32 r3, r4;
    u32 flags;
  };
  // Traces: MLA gives 7·6 + 200 = 242. 0x10000·0x10001 = 0x1_0001_0000 keeps the low word 0x10000.
  // SMLAL adds -256 to 200:100, so the low word becomes 0xFFFFFF64 and borrows, leaving the high
  // word 199. UMULLS of 0x80000000·2 gives lo 0 and hi 1, and the whole 64 bits are nonzero, so Z
  // stays clear.
  const Case cases[] = {
      {"MUL", 0, Mul(3, 1, 2), 7, 6, 42, 200, 0},
      {"MUL keeps the low 32 bits", 0, Mul(3, 1, 2), 0x10000, 0x10001, 0x10000, 200, 0},
      {"MLA", 0, Mla(3, 1, 2, 4), 7, 6, 242, 200, 0},
      {"MULS zero clears C and V", DpImm(SUB, true, 5, 1, 1), Mul(3, 1, 2, true), 0x80000000, 0, 0, 200, Z},
      {"MULS negative", 0, Mul(3, 1, 2, true), 0xFFFFFFFF, 2, 0xFFFFFFFE, 200, N},
      {"MLAS", 0, Mla(3, 1, 2, 4, true), 1, 1, 201, 200, 0},
      {"UMULL", 0, MulLong(false, false, 3, 4, 1, 2), 0xFFFFFFFF, 0xFFFFFFFF, 1, 0xFFFFFFFE, 0},
      {"SMULL -1 by 1", 0, MulLong(true, false, 3, 4, 1, 2), 0xFFFFFFFF, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0},
      {"SMULL", 0, MulLong(true, false, 3, 4, 1, 2), 0xFFFF0000, 0x10000, 0, 0xFFFFFFFF, 0},
      {"UMLAL", 0, MulLong(false, true, 3, 4, 1, 2), 0xFFFFFFFF, 2, 100 + 0xFFFFFFFE, 200 + 2, 0},
      {"SMLAL", 0, MulLong(true, true, 3, 4, 1, 2), 0xFFFFFFFF, 1, 99, 200, 0},
      {"SMLAL borrows from the high word", 0, MulLong(true, true, 3, 4, 1, 2), 0xFFFFFF00, 1, 0xFFFFFF64, 199, 0},
      {"UMULLS takes N from the high word", 0, MulLong(false, false, 3, 4, 1, 2, true), 0xFFFFFFFF, 0xFFFFFFFF, 1,
       0xFFFFFFFE, N},
      {"UMULLS with only a high word is not zero", 0, MulLong(false, false, 3, 4, 1, 2, true), 0x80000000, 2, 0, 1,
       0},
      {"SMULLS negative", 0, MulLong(true, false, 3, 4, 1, 2, true), 0x80000000, 2, 0, 0xFFFFFFFF, N},
      {"SMULLS zero", 0, MulLong(true, false, 3, 4, 1, 2, true), 0, 5, 0, 0, Z},
  };
  for (const Case& c : cases) {
    std::vector<u32> code;
    if (c.pre != 0) code.push_back(c.pre);
    // r3 = 100 and r4 = 200 are the accumulators: r4 for MLA, and lo r3 with hi r4 for the long
    // accumulate forms.
    code.insert(code.end(), {MovImm(3, 100), MovImm(4, 200), c.word});
    const ShaderRunState st = Run(code, c.a, c.b);
    ASSERT_EQ(st.end, ShaderRun_Returned) << c.name;
    EXPECT_EQ(st.r[3], c.r3) << c.name;
    EXPECT_EQ(st.r[4], c.r4) << c.name;
    EXPECT_EQ(st.flags, c.flags) << c.name;
  }
}

TEST_F(InterpreterTest, LongMultiplyWritesRdHiFirst) {
  // RdHi and RdLo the same register: the low word is what remains.
  const ShaderRunState st = Run({MulLong(false, false, 3, 3, 1, 2)}, 0x10000, 0x10003);
  EXPECT_EQ(st.r[3], 0x30000u);
}

// ---------------------------------------------------------------------------
// Branches and the end of a run

TEST_F(InterpreterTest, Branches) {
  // B skips one word (offset 0 is the word after next).
  ShaderRunState st = Run({Branch(0), MovImm(3, 1), MovImm(4, 2)});
  EXPECT_EQ(st.r[3], 0u);
  EXPECT_EQ(st.r[4], 2u);
  // A backward loop: r3 += 2 while --r1 != 0.
  st = Run({DpImm(SUB, true, 1, 1, 1), DpImm(ADD, false, 3, 3, 2), Branch(-4, false, NE)}, 5);
  EXPECT_EQ(st.end, ShaderRun_Returned);
  EXPECT_EQ(st.r[3], 10u);
  // BL jumps the same way and leaves r14 alone.
  st = Run({MovImm(LR, 0x5A), Branch(0, true), MovImm(3, 1), MovImm(4, 2)});
  EXPECT_EQ(st.r[3], 0u);
  EXPECT_EQ(st.r[4], 2u);
  EXPECT_EQ(st.r[14], 0x5Au);
  // A branch whose condition fails falls through.
  st = Run({Branch(0, false, EQ), MovImm(3, 1)});
  EXPECT_EQ(st.r[3], 1u);
}

TEST_F(InterpreterTest, AnyBxEndsTheRun) {
  // The register's value does not matter. Each BX stops the run at once after one step, before
  // MovImm(3, 1).
  for (u32 reg : {0u, 3u, LR, PC}) {
    const ShaderRunState st = RunRaw({Bx(reg), MovImm(3, 1), Bx(LR)});
    EXPECT_EQ(st.end, ShaderRun_Returned);
    EXPECT_EQ(st.r[3], 0u);
    EXPECT_EQ(st.steps, 1u);
  }
  // A conditional BX whose condition fails does not end it.
  const ShaderRunState st = RunRaw({Bx(LR, EQ), MovImm(3, 1), Bx(LR)});
  EXPECT_EQ(st.r[3], 1u);
  EXPECT_EQ(st.steps, 3u);
  // Other words with operation byte 0x12 end it as well (MSR CPSR_fc, r0).
  EXPECT_EQ(RunRaw({0xE129F000, MovImm(3, 1), Bx(LR)}).r[3], 0u);
}

TEST_F(InterpreterTest, UnsupportedWordsAreSkipped) {
  SetDataWord(0, 0x1234);
  const u32 words[] = {
      0xE10F3000,  // MRS r3, CPSR
      0xE328F20F,  // MSR CPSR_f, #0xF0000000
      0xE1C130D0,  // LDRD r3, [r1]
      0xE1C130F0,  // STRD r3, [r1]
      0xE1D130D0,  // LDRSB r3, [r1]
      0xE1013092,  // SWP r3, r2, [r1]
      0xE0432192,  // UMAAL r2, r3, r2, r1
      0xE0632192,  // MLS r3, r2, r1, r2
      0xE4B13004,  // LDRT r3, [r1], #4
      0xEE073F9A,  // MCR p15, 0, r3, c7, c10, 4
      0xEC813A02,  // VSTMIA-class coprocessor transfer
      0xEF000000,  // SWI 0
      0xF5D1F000,  // PLD [r1] (condition 15)
      0xE3013234,  // MOVW r3, #0x1234
      0xE3413234,  // MOVT r3, #0x1234
      0xE1400002,  // CMP without S (status register move encoding)
      0xE1600002,  // CMN without S
  };
  // The baseline fills the test slot with MovReg(0, 0), which does nothing. Each unsupported word
  // put in that slot must leave every register and the flags as the baseline does. The check at
  // the end shows no store-like word wrote memory.
  const ShaderRunState baseline = Run({MovImm(3, 5), MovReg(0, 0), DpImm(ADD, false, 3, 3, 1)}, m_data, 0x77);
  ASSERT_EQ(baseline.r[3], 6u);
  for (u32 w : words) {
    const ShaderRunState st = Run({MovImm(3, 5), w, DpImm(ADD, false, 3, 3, 1)}, m_data, 0x77);
    EXPECT_EQ(st.end, ShaderRun_Returned) << std::hex << w;
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(st.r[i], baseline.r[i]) << std::hex << w << " r" << std::dec << i;
    EXPECT_EQ(st.flags, baseline.flags) << std::hex << w;
  }
  EXPECT_EQ(DataWord(0), 0x1234u);
}

// ---------------------------------------------------------------------------
// Untrusted code

TEST_F(InterpreterTest, LoadOutsideEveryRegionEndsTheRun) {
  // The addresses cover zero, a low address, the word just before the block, the word just past
  // it, and the last word of the address space.
  for (u32 address : {0u, 0x10u, m_data - 4, m_data + kDataBytes, 0xFFFFFFFCu}) {
    const ShaderRunState st = Run({MovImm(3, 0x77), Ldr(3, 1), MovImm(4, 1)}, address);
    EXPECT_EQ(st.end, ShaderRun_MemoryFault) << std::hex << address;
    EXPECT_EQ(st.faultAddress, address);
    EXPECT_EQ(st.r[3], 0x77u);  // not loaded
    EXPECT_EQ(st.r[4], 0u);     // nothing after the fault ran
  }
}

// r2 = 0xFFFFFFFF, so any byte that leaked into the canary would differ from 0xC5.
TEST_F(InterpreterTest, StoresPastARegionTouchNothing) {
  struct Case {
    const char* name;
    u32 word;
    u32 r1;
  };
  // The pre-indexed row targets d+0x100, and the "down" row targets d-4. Both are outside the
  // mapping even though the base is inside.
  const Case cases[] = {
      {"word just past the end", Str(2, 1), m_data + kDataBytes},
      {"byte just past the end", XferImm({.load = false, .byte = true}, 2, 1, 0), m_data + kDataBytes},
      {"halfword past the end", HalfImm({.load = false}, 2, 1, 0), m_data + kDataBytes},
      {"pre-indexed past the end", XferImm({.load = false, .writeBack = true}, 2, 1, 0x100), m_data},
      {"negative offset before the start", XferImm({.load = false, .up = false}, 2, 1, 4), m_data},
  };
  for (const Case& c : cases) {
    std::memset(m_storage.data(), 0, kDataBytes);
    const ShaderRunState st = Run({c.word}, c.r1, 0xFFFFFFFF);
    EXPECT_EQ(st.end, ShaderRun_MemoryFault) << c.name;
    EXPECT_TRUE(CanaryIntact()) << c.name;
  }
  // A store multiple that runs off the end stores the words inside and stops.
  std::memset(m_storage.data(), 0, kDataBytes);
  // The mask 0x1C lists r2, r3 and r4. From end-8 they go to end-8, end-4 and end. The first two
  // are stored, and the third faults at the end address.
  const ShaderRunState st =
      Run({MovImm(2, 0x22), MovImm(3, 0x33), MovImm(4, 0x44), Block(false, false, true, true, 1, 0x1C)},
          m_data + kDataBytes - 8);
  EXPECT_EQ(st.end, ShaderRun_MemoryFault);
  EXPECT_EQ(st.faultAddress, m_data + kDataBytes);
  EXPECT_EQ(DataWord(kDataBytes - 8), 0x22u);
  EXPECT_EQ(DataWord(kDataBytes - 4), 0x33u);
  EXPECT_TRUE(CanaryIntact());
}

TEST_F(InterpreterTest, StoresToAReadOnlyRegionAreRefused) {
  // The STR faults first, so the run ends before the STRB. Bytes 0 and 3 keep their original
  // values.
  const ShaderRunState st = Run({Str(2, 1), XferImm({.load = false, .byte = true}, 2, 1, 5)}, m_readOnlyAddress,
                                0xFFFFFFFF);
  EXPECT_EQ(st.end, ShaderRun_MemoryFault);
  EXPECT_EQ(m_readOnly[0], 0xA0);
  EXPECT_EQ(m_readOnly[3], 0xA3);
  // Loads from it work.
  const ShaderRunState load = Run({Ldr(3, 1)}, m_readOnlyAddress);
  EXPECT_EQ(load.end, ShaderRun_Returned);
  EXPECT_EQ(load.r[3], 0xA3A2A1A0u);
}

TEST_F(InterpreterTest, AccessesAcrossManyRegions) {
  // Six regions in turn (more than the interpreter keeps at hand): the
  // context, the data block, two more writable planes and two read-only
  // levels. Each read finds its own region, and a read-only region read
  // before still refuses a store.
  u32 depth[4] = {0, 20, 0, 0}, stencil[4] = {0, 0, 300, 0}, level1[4] = {4000, 0, 0, 0}, level2[4] = {0, 0, 0, 50000};
  RasterAddressMap& map = m_ctx->GetAddressMap();
  const u32 addresses[5] = {m_data, map.Map(RasterRegion_DepthPlane, depth, sizeof depth, true) + 4,
                            map.Map(RasterRegion_StencilPlane, stencil, sizeof stencil, true) + 8,
                            map.Map(RasterRegionTextureLevel(1, 0), level1, sizeof level1, false),
                            map.Map(RasterRegionTextureLevel(2, 0), level2, sizeof level2, false) + 12};
  SetDataWord(0, 1);
  // The five addresses are placed at context offsets 0–16, so the code reaches them through r0.
  for (u32 i = 0; i < 5; ++i) m_ctx->SetU32(4 * i, addresses[i]);
  std::vector<u32> code;
  // Two rounds make each region be looked up again after the others, so the sum r9 is twice the
  // five words.
  for (u32 round = 0; round < 2; ++round) {
    for (u32 i = 0; i < 5; ++i) {
      code.push_back(Ldr(4, 0, 4 * i));               // the address, from the context
      code.push_back(Ldr(3, 4));                      // the word there
      code.push_back(DpReg(ADD, false, 9, 9, 3));
    }
  }
  code.push_back(Ldr(4, 0, 0));
  // The store to the writable block succeeds and replaces word 0 with the sum.
  code.push_back(Str(9, 4));                          // into the data block
  code.push_back(Ldr(4, 0, 16));
  // addresses[4] is in the read-only second level, so the run must fault there and leave level2
  // unchanged.
  code.push_back(Str(9, 4));                          // into a read-only level: refused
  const ShaderRunState st = Run(code);
  EXPECT_EQ(st.end, ShaderRun_MemoryFault);
  EXPECT_EQ(st.faultAddress, addresses[4]);
  EXPECT_EQ(st.r[9], 2u * (1 + 20 + 300 + 4000 + 50000));
  EXPECT_EQ(DataWord(0), st.r[9]);
  EXPECT_EQ(level2[3], 50000u);
}

TEST_F(InterpreterTest, UnalignedAccessesAreRefused) {
  SetDataWord(0, 0x11223344);
  SetDataWord(4, 0x55667788);
  struct Case {
    const char* name;
    u32 word;
    u32 r1;
  };
  const Case cases[] = {
      {"LDR +1", Ldr(3, 1), m_data + 1},
      {"LDR +2", Ldr(3, 1), m_data + 2},
      {"STR +3", Str(2, 1), m_data + 3},
      {"LDRH +1", HalfImm({}, 3, 1, 0), m_data + 1},
      {"STRH +3", HalfImm({.load = false}, 2, 1, 0), m_data + 3},
      {"LDM +2", Block(true, false, true, false, 1, 1u << 3), m_data + 2},
      {"STM +1", Block(false, false, true, false, 1, 1u << 2), m_data + 1},
  };
  for (const Case& c : cases) {
    // r2 = 0xFFFFFFFF, so a misaligned store that went through would change the checked words.
    const ShaderRunState st = Run({MovImm(3, 0x77), c.word}, c.r1, 0xFFFFFFFF);
    EXPECT_EQ(st.end, ShaderRun_MemoryFault) << c.name;
    EXPECT_EQ(st.r[3], 0x77u) << c.name;
    EXPECT_EQ(DataWord(0), 0x11223344u) << c.name;
    EXPECT_EQ(DataWord(4), 0x55667788u) << c.name;
  }
  // Bytes have no alignment.
  EXPECT_EQ(Run({XferImm({.byte = true}, 3, 1, 0)}, m_data + 3).r[3], 0x11u);
}

TEST_F(InterpreterTest, RunawayStackEndsAtTheContextsStart) {
  // Push forever: the stack runs down through the context block and the run
  // ends at its first byte, with nothing written below it.
  const ShaderRunState st = RunRaw({Block(false, true, false, true, SP, 0x00FF), Branch(-3)});
  EXPECT_EQ(st.end, ShaderRun_MemoryFault);
  EXPECT_LT(st.faultAddress, m_ctx->GetAddress());
}

TEST_F(InterpreterTest, RunStopsAtTheEndOfTheCode) {
  // There is no BX, so the run ends after both words as EndOfCode.
  const ShaderRunState st = RunRaw({MovImm(3, 1), MovImm(4, 2)});
  EXPECT_EQ(st.end, ShaderRun_EndOfCode);
  EXPECT_EQ(st.steps, 2u);
  EXPECT_EQ(st.r[4], 2u);
}

TEST_F(InterpreterTest, RecordWithoutBxStopsAtItsLastWord) {
  // A whole record of words that do nothing: the run reads exactly the 608
  // code words (the record is allocated on its own, so a read past it would
  // be caught by the address sanitizer).
  auto record = std::make_unique<CompiledShader>();
  // The attribute words that follow m_code are all BX. If the interpreter read past the code words
  // into them, the run would end as Returned instead of EndOfCode.
  for (u32 i = 0; i < CompiledShader::kCodeWords; ++i) record->m_code[i] = MovReg(0, 0);
  for (u32 i = 0; i < CompiledShader::kAttributeWords; ++i) record->m_attributes[i] = Bx(LR);
  // Given no count, ShaderInterpreter treats the record's code as kCodeWords long.
  EXPECT_EQ(ShaderInterpreter(m_ctx.get(), record->m_code, m_ctx->GetAddress(), 0, 0), ShaderRun_EndOfCode);
  auto exact = std::make_unique<u32[]>(CompiledShader::kCodeWords);
  for (u32 i = 0; i < CompiledShader::kCodeWords; ++i) exact[i] = MovReg(0, 0);
  ShaderRunState st;
  // An exact-size heap array. Stopping at its end takes exactly kCodeWords steps.
  RunShaderCode(m_ctx.get(), exact.get(), CompiledShader::kCodeWords, 0, 0, 0, 0, &st);
  EXPECT_EQ(st.end, ShaderRun_EndOfCode);
  EXPECT_EQ(st.steps, CompiledShader::kCodeWords);
}

TEST_F(InterpreterTest, BranchesOutsideTheCodeEndTheRun) {
  struct Case {
    const char* name;
    std::vector<u32> code;
  };
  // Targets are word + 2 + offset. Branch(0) at word 0 reaches word 2 of a two-word code.
  // Branch(-4) at word 1 reaches word -1.
  const Case cases[] = {
      {"forward past the end", {Branch(10), Bx(LR)}},
      {"to the word after the last", {Branch(0), Bx(LR)}},  // branch at 0 to word 2 of 2
      {"backward before the start", {MovImm(3, 1), Branch(-4), Bx(LR)}},
      {"far backward", {Branch(-0x800000), Bx(LR)}},
      {"BL far forward", {Branch(0x7FFFFF, true), Bx(LR)}},
  };
  for (const Case& c : cases) {
    const ShaderRunState st = RunRaw(c.code);
    EXPECT_EQ(st.end, ShaderRun_BranchOutside) << c.name;
  }
  // A branch to the last word is inside.
  EXPECT_EQ(RunRaw({Branch(-1), Bx(LR)}).end, ShaderRun_Returned);
}

TEST_F(InterpreterTest, EndlessLoopStopsAtTheStepLimit) {
  // Branch(-2) targets itself, so the run is stopped by the explicit limit of 1000 steps.
  ShaderRunState st = RunRaw({Branch(-2), Bx(LR)}, 0, 0, 1000);
  EXPECT_EQ(st.end, ShaderRun_StepLimit);
  EXPECT_EQ(st.steps, 1000u);
  auto record = std::make_unique<CompiledShader>();
  record->m_code[0] = DpImm(ADD, false, 3, 3, 1);
  // The branch at word 1 returns to word 0. Each two-step pass adds 1 to r3, so r3 ends at half
  // the default limit.
  record->m_code[1] = Branch(-3);
  EXPECT_EQ(ShaderInterpreter(m_ctx.get(), record->m_code, m_ctx->GetAddress(), 0, 0), ShaderRun_StepLimit);
  RunShaderCode(m_ctx.get(), record->m_code, CompiledShader::kCodeWords, 0, 0, 0, 0, &st);
  EXPECT_EQ(st.steps, kShaderStepLimit);
  EXPECT_EQ(st.r[3], kShaderStepLimit / 2);
}

TEST_F(InterpreterTest, RandomCodeStaysInsideTheMappedRegions) {
  // Records of generated words (a32::RandomWord), most of them loads and
  // stores through r4 (inside the context), r1 (the middle of a writable
  // block of 4 KB), r2 (the read-only block) and r13 (the stack). Whatever
  // they do, a run ends (the step limit is small here), the bytes past the
  // writable blocks and the read-only block are untouched, and the host's
  // view of the address map is unchanged (a store past the context block
  // would land there).
  constexpr u32 kBlockBytes = 4096;
  std::vector<u8> block(kBlockBytes + kCanaryBytes, 0xC5);
  RasterAddressMap& map = m_ctx->GetAddressMap();
  const u32 blockAddress = map.Map(RasterRegion_DepthPlane, block.data(), kBlockBytes, true);
  ASSERT_NE(blockAddress, 0u);
  u8 readOnlyBefore[sizeof m_readOnly];
  std::memcpy(readOnlyBefore, m_readOnly, sizeof m_readOnly);
  // The host pointer, base and size of these four regions are captured before the runs and must
  // match after them.
  const u32 roles[4] = {RasterRegion_Context, RasterRegion_ColorPlane, RasterRegion_DepthPlane,
                        RasterRegionTextureLevel(0, 0)};
  u8* hosts[4];
  u32 addresses[4], sizes[4];
  for (u32 i = 0; i < 4; ++i) {
    hosts[i] = map.GetHost(roles[i]);
    addresses[i] = map.GetBase(roles[i]);
    sizes[i] = map.GetSize(roles[i]);
  }

  std::mt19937 rng(0x5EED);
  // The base registers handed to RandomWord: r4, r1 and r13 three times each, and r2 once.
  const u32 bases[10] = {4, 4, 4, 1, 1, 1, SP, SP, SP, 2};
  std::vector<u32> code(48);
  // Counts runs by end reason. The array size relies on StepLimit being the largest reason, which
  // the ASSERT_LE below enforces for each run.
  u32 ends[ShaderRun_StepLimit + 1] = {};
  for (u32 run = 0; run < 3000; ++run) {
    // The immediate 1 with rotate field 10 is rotated right by 20, giving 0x1000, so r4 points 4
    // KB into the context.
    code[0] = DpImm(ADD, false, 4, 0, 1, 10);  // r4 = r0 + 0x1000
    for (u32 i = 1; i < code.size(); ++i) code[i] = RandomWord(rng, bases);
    ShaderRunState st;
    // r1 is the middle of the 4 KB block, r2 is the read-only level, and the step limit is 2000.
    RunShaderCode(m_ctx.get(), code.data(), static_cast<u32>(code.size()), m_ctx->GetAddress(),
                  blockAddress + kBlockBytes / 2, m_readOnlyAddress, 2000, &st);
    ASSERT_NE(st.end, ShaderRun_NoCode);
    ASSERT_LE(st.end, ShaderRun_StepLimit);
    ++ends[st.end];
    // After every run, the canary tail of the 4 KB block, the fixture's canary and the read-only
    // bytes must be unchanged.
    ASSERT_TRUE(std::all_of(block.begin() + kBlockBytes, block.end(), [](u8 b) { return b == 0xC5; })) << run;
    ASSERT_TRUE(CanaryIntact()) << run;
    ASSERT_EQ(std::memcmp(m_readOnly, readOnlyBefore, sizeof m_readOnly), 0) << run;
  }
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(map.GetHost(roles[i]), hosts[i]);
    EXPECT_EQ(map.GetBase(roles[i]), addresses[i]);
    EXPECT_EQ(map.GetSize(roles[i]), sizes[i]);
  }
  // The generated records reach every way a run can end, and stores landed.
  for (u32 end : {ShaderRun_Returned, ShaderRun_MemoryFault, ShaderRun_EndOfCode, ShaderRun_BranchOutside,
                  ShaderRun_StepLimit}) {
    EXPECT_GT(ends[end], 0u) << end;
  }
  // At least one random store must have reached the mapped part of the 4 KB block.
  EXPECT_FALSE(std::all_of(block.begin(), block.begin() + kBlockBytes, [](u8 b) { return b == 0xC5; }));
}

TEST_F(InterpreterTest, NoCodeOrNoContext) {
  // Null code ends as NoCode, and so does a null context with valid code.
  EXPECT_EQ(ShaderInterpreter(m_ctx.get(), nullptr, 0, 0, 0), ShaderRun_NoCode);
  const u32 code[] = {Bx(LR)};
  EXPECT_EQ(ShaderInterpreter(nullptr, code, 0, 0, 0), ShaderRun_NoCode);
}

// ---------------------------------------------------------------------------
// The encoder against the GNU assembler

#ifdef SV_ARM_AS
TEST(InterpreterEncoder, MatchesTheAssembler) {
  struct Line {
    const char* text;
    u32 word;
  };
  const Line lines[] = {
      {"adds r3, r1, r2", DpReg(ADD, true, 3, 1, 2)},
      {"sub r3, r1, r2, lsl #3", DpReg(SUB, false, 3, 1, 2, LSL, 3)},
      {"rsbs r3, r1, r2, asr #31", DpReg(RSB, true, 3, 1, 2, ASR, 31)},
      {"adc r3, r2, r1, rrx", DpReg(ADC, false, 3, 2, 1, ROR, 0)},
      {"mov r3, r1, ror #8", DpReg(MOV, false, 3, 0, 1, ROR, 8)},
      {"mov r3, r1, lsl r2", DpRegShiftReg(MOV, false, 3, 0, 1, LSL, 2)},
      {"orrs r3, r4, r1, lsr r2", DpRegShiftReg(ORR, true, 3, 4, 1, LSR, 2)},
      {"mov r3, #0xff000000", MovImm(3, 0xFF, 4)},
      {"movne r0, #1", MovImm(0, 1, 0, NE)},
      {"cmp r1, r2", Cmp(1, 2)},
      {"cmn r0, #0", DpImm(CMN, true, 0, 0, 0)},
      {"teq r1, r2", DpReg(TEQ, true, 0, 1, 2)},
      {"mvns r3, r2", DpReg(MVN, true, 3, 0, 2)},
      {"bic r3, r1, #0x1f", DpImm(BIC, false, 3, 1, 0x1F)},
      {"ldr r3, [r1, #4]", Ldr(3, 1, 4)},
      {"ldr r3, [r1, #8]!", XferImm({.writeBack = true}, 3, 1, 8)},
      {"ldr r3, [r1], #12", XferImm({.pre = false}, 3, 1, 12)},
      {"ldr r3, [r1, #-4]", XferImm({.up = false}, 3, 1, 4)},
      {"ldr r3, [r1, r2, lsl #2]", XferReg({}, 3, 1, 2, LSL, 2)},
      {"ldr r3, [r1, -r2]!", XferReg({.up = false, .writeBack = true}, 3, 1, 2)},
      {"ldr r3, [r1], r2", XferReg({.pre = false}, 3, 1, 2)},
      {"ldrb r3, [r1, #0x23]", XferImm({.byte = true}, 3, 1, 0x23)},
      {"strb r2, [r1, #8]", XferImm({.load = false, .byte = true}, 2, 1, 8)},
      {"str r2, [r1], #16", XferImm({.load = false, .pre = false}, 2, 1, 16)},
      {"ldrt r3, [r1], #4", XferImm({.pre = false, .writeBack = true}, 3, 1, 4)},
      {"ldrh r3, [r1, #2]", HalfImm({}, 3, 1, 2)},
      {"ldrh r3, [r1, #-2]!", HalfImm({.up = false, .writeBack = true}, 3, 1, 2)},
      {"ldrh r3, [r1], #0x12", HalfImm({.pre = false}, 3, 1, 0x12)},
      {"ldrh r3, [r1, r2]", HalfReg({}, 3, 1, 2)},
      {"ldrh r3, [r1], r2", HalfReg({.pre = false}, 3, 1, 2)},
      {"strh r2, [r1, #6]", HalfImm({.load = false}, 2, 1, 6)},
      {"ldrsh r3, [r1]", HalfImm({}, 3, 1, 0, 3)},
      {"ldrsb r3, [r1]", HalfImm({}, 3, 1, 0, 2)},
      {"stmdb sp!, {r4, lr}", Block(false, true, false, true, SP, 1u << 4 | 1u << LR)},
      {"ldmia sp!, {r4, pc}", Block(true, false, true, true, SP, 1u << 4 | 1u << PC)},
      {"stmib r1, {r2, r3, r5}", Block(false, true, true, false, 1, 1u << 2 | 1u << 3 | 1u << 5)},
      {"ldmda r1!, {r2, r3}", Block(true, false, false, true, 1, 1u << 2 | 1u << 3)},
      {"mul r3, r1, r2", Mul(3, 1, 2)},
      {"muls r3, r1, r2", Mul(3, 1, 2, true)},
      {"mla r3, r1, r2, r4", Mla(3, 1, 2, 4)},
      {"umull r3, r4, r1, r2", MulLong(false, false, 3, 4, 1, 2)},
      {"umlal r3, r4, r1, r2", MulLong(false, true, 3, 4, 1, 2)},
      {"smull r3, r4, r1, r2", MulLong(true, false, 3, 4, 1, 2)},
      {"smlals r3, r4, r1, r2", MulLong(true, true, 3, 4, 1, 2, true)},
      {"bx lr", Bx(LR)},
      {"bxeq r3", Bx(3, EQ)},
  };
  // The three temporary files are placed in gtest's temporary directory and removed at the end.
  const std::string dir = ::testing::TempDir();
  const std::string src = dir + "sv_encoder_check.s";
  const std::string obj = dir + "sv_encoder_check.o";
  const std::string bin = dir + "sv_encoder_check.bin";
  {
    std::ofstream out(src);
    out << "\t.syntax unified\n\t.arm\n\t.text\n";
    for (const Line& l : lines) out << "\t" << l.text << "\n";
  }
  // The source is assembled for ARMv6, and only .text is copied out as raw bytes, giving one word
  // per line.
  const std::string assemble = std::string(SV_ARM_AS) + " -march=armv6 -o " + obj + " " + src + " && " +
                               SV_ARM_OBJCOPY + " -O binary -j .text " + obj + " " + bin;
  ASSERT_EQ(std::system(assemble.c_str()), 0) << assemble;
  std::ifstream in(bin, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The line count times 4 bytes shows that each line assembled to exactly one word.
  ASSERT_EQ(bytes.size(), sizeof lines / sizeof lines[0] * 4);
  for (size_t i = 0; i < sizeof lines / sizeof lines[0]; ++i) {
    u32 w;
    // The word is read in host byte order, which matches the assembler's little-endian output on a
    // little-endian host.
    std::memcpy(&w, bytes.data() + 4 * i, 4);
    EXPECT_EQ(w, lines[i].word) << lines[i].text << std::hex << " assembled 0x" << w << ", encoder 0x"
                                << lines[i].word;
  }
  // Branches: a label two words ahead and one behind.
  {
    std::ofstream out(src);
    // Branch offsets are target - word - 2. b ahead goes from word 0 to 3, giving 1. bl back goes
    // from word 1 to 0, giving -3. bne back goes from word 3 to 0, giving -5.
    out << "\t.arm\n\t.text\nback:\n\tb ahead\n\tbl back\n\tnop\nahead:\n\tbne back\n";
  }
  ASSERT_EQ(std::system(assemble.c_str()), 0);
  std::ifstream in2(bin, std::ios::binary);
  const std::vector<char> b2((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
  ASSERT_EQ(b2.size(), 16u);
  u32 w[4];
  std::memcpy(w, b2.data(), 16);
  EXPECT_EQ(w[0], Branch(1));
  EXPECT_EQ(w[1], Branch(-3, true));
  EXPECT_EQ(w[3], Branch(-5, false, NE));
  std::remove(src.c_str());
  std::remove(obj.c_str());
  std::remove(bin.c_str());
}
#endif

}  // namespace
