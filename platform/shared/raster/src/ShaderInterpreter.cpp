/*
 * Interprets compiled shader code, a word array in an ARM-style instruction encoding, over sixteen
 * 32-bit registers and a four-bit N/Z/C/V flags value. RunShaderCode seeds r0-r2 from its
 * arguments and r13 with the context's code stack top. It then fetches words by index until a
 * BX-byte word, the end of the code, the step limit, a refused memory access or a branch outside
 * the code ends the run. Every load and store goes through CodeMemory, which keeps recently hit
 * address-map regions in front of the map's own lookup. ShaderInterpreter and the span hook
 * installed by InstallShaderInterpreter are thin wrappers around RunShaderCode.
 */
#include "ShaderInterpreter.h"

#include <cstring>
#include <utility>

#include "CShader_MGL.h"
#include "RasterAddressMap.h"
#include "RasterContext.h"
#include "RasterSpanCall.h"

namespace {

// Bit f of mask c is set when condition c holds for the flags value f
// (N 8, Z 4, C 2, V 1).
constexpr u16 kConditionMask[16] = {
    0xF0F0,  // EQ
    0x0F0F,  // NE
    0xCCCC,  // CS
    0x3333,  // CC
    0xFF00,  // MI
    0x00FF,  // PL
    0xAAAA,  // VS
    0x5555,  // VC
    0x0C0C,  // HI
    0xF3F3,  // LS
    0xAA55,  // GE
    0x55AA,  // LT
    0x0A05,  // GT
    0xF5FA,  // LE
    0xFFFF,  // AL
    0x0000,  // never
};

constexpr u32 kZ = kShaderFlagZ;
constexpr u32 kC = kShaderFlagC;
static_assert(kShaderFlagN == 1u << 3 && kShaderFlagV == 1u, "N is bit 31 moved to bit 3, V bit 31 moved to bit 0");

// N is bit 31 moved to bit 3, and Z is set only for zero, so 0x80000000 gives 8 and 0 gives 4; C
// and V always come out clear.
inline u32 FlagsNZ(u32 v) { return (v >> 31) << 3 | (v == 0 ? kZ : 0); }

// V (bit 0) is the sign bit of the overflow expression.
inline u32 FlagsAdd(u32 a, u32 b, u32 r, u32 carry) {
  // V is set when a and b share a sign that r lacks: 0x7FFFFFFF + 1 = 0x80000000 gives 0x80000001
  // >> 31 = 1, so the flags are N|V = 9.
  return FlagsNZ(r) | (carry != 0 ? kC : 0) | (((a ^ r) & (b ^ r)) >> 31);
}

inline u32 FlagsSub(u32 a, u32 b, u32 r, bool noBorrow) {
  // C here means no borrow; V is set when the operands differ in sign and r differs from a:
  // 0x80000000 - 1 = 0x7FFFFFFF gives C|V = 3.
  return FlagsNZ(r) | (noBorrow ? kC : 0) | (((a ^ b) & (a ^ r)) >> 31);
}

// n == 0 is handled apart because v << 32 is undefined; callers pass 0-31 only.
inline u32 RotateRight(u32 v, u32 n) { return n == 0 ? v : (v >> n) | (v << (32 - n)); }

// The shifter operand of bits 11-0 (register forms). RRX (ROR with an
// immediate amount of 0) replaces C at once, whatever the instruction.
inline u32 Shifter(u32 w, const u32* r, u32& flags) {
  const u32 v = r[w & 15];
  if ((w & 0xFF0) == 0) return v;  // the plain register (LSL #0)
  // Type 0-3 is LSL, LSR, ASR or ROR; no case in this function except RRX touches C.
  const u32 type = (w >> 5) & 3;
  // Nonzero when the amount comes from a register (bit 4) or is a nonzero immediate (bits 11-7);
  // otherwise an immediate 0 has a per-type meaning.
  if ((w & 0xF90) != 0) {
    // A register amount is the low byte of Rs (0-255, 0 included); an immediate amount here is
    // 1-31.
    const u32 amount = (w & 0x10) != 0 ? (r[(w >> 8) & 15] & 0xFF) : ((w >> 7) & 31);
    switch (type) {
      case 0:
        // Amounts of 32 or more are answered directly, since shifting a u32 that far is undefined.
        return amount >= 32 ? 0 : v << amount;
      case 1:
        return amount >= 32 ? 0 : v >> amount;
      case 2:
        return amount >= 32 ? (static_cast<i32>(v) < 0 ? 0xFFFFFFFFu : 0) : static_cast<u32>(static_cast<i32>(v) >> amount);
      default:
        // Masking makes a rotate by 32 a no-op and by 33 the same as by 1.
        return RotateRight(v, amount & 31);
    }
  }
  switch (type) {
    case 0:
      return v;                                             // LSL #0
    case 1:
      return 0;                                             // LSR #32
    case 2:
      return static_cast<i32>(v) < 0 ? 0xFFFFFFFFu : 0;     // ASR #32
    default: {                                              // RRX
      // The old C (bit 1) lands in bit 31 and bit 0 of v becomes C: v = 3 with C set gives
      // 0x80000001 and C stays set.
      const u32 out = (flags & kC) << 30 | v >> 1;
      flags = (flags & ~kC) | (v & 1) << 1;
      return out;
    }
  }
}

// Recently used regions of the address map, so that a span's alternating
// texel reads and pixel writes do not search the map every time. The map
// does not change during a run.
class CodeMemory {
 public:
  explicit CodeMemory(const RasterAddressMap& map) : m_map(map) {}

  // Host bytes of [address, address + bytes) or null when the access is
  // refused (outside every region, read-only for a write, or unaligned).
  u8* Access(u32 address, u32 bytes, bool write) {
    // Widths are 1, 2 or 4, so this rejects misaligned starts, e.g. a 4-byte access at 0x1002.
    if ((address & (bytes - 1)) != 0) return nullptr;
    for (u32 i = 0; i < m_count; ++i) {
      const Window& win = m_windows[i];
      // Unsigned wrap makes an address below base fail offset < size; the second test also
      // requires the whole access to fit, so offset 0xFE of a 0x100 window refuses 4 bytes and
      // falls through to the map.
      const u32 offset = address - win.base;
      if (offset < win.size && win.size - offset >= bytes) {
        // A write to a cached read-only window is refused here without asking the map.
        if (write && !win.writable) return nullptr;
        if (i != 0) std::swap(m_windows[0], m_windows[i]);  // the latest hit is tried first
        return m_windows[0].host + offset;
      }
    }
    // On a miss the map decides; a granted access caches the region that holds the address.
    u8* p = m_map.Translate(address, bytes, write);
    if (p != nullptr) Remember(address);
    return p;
  }

 private:
  struct Window {
    u32 base;
    u32 size;
    u8* host;
    bool writable;
  };
  static constexpr u32 kWindows = 4;

  void Remember(u32 address) {
    // Regions are tried in role order and the first that holds the address is cached; when none
    // does, nothing is cached.
    for (u32 role = 0; role < RasterRegion_Count; ++role) {
      if (!m_map.IsMapped(role)) continue;
      const u32 base = m_map.GetBase(role);
      const u32 size = m_map.GetSize(role);
      // One unsigned compare rejects addresses both below base and past the end.
      if (address - base >= size) continue;
      // The new window goes first; the least recently hit one drops out.
      const u32 keep = m_count < kWindows ? m_count++ : kWindows - 1;
      for (u32 i = keep; i > 0; --i) m_windows[i] = m_windows[i - 1];
      // Writability is probed once, with a 1-byte write translation at the region base.
      m_windows[0] = Window{base, size, m_map.GetHost(role), m_map.Translate(base, 1, true) != nullptr};
      return;
    }
  }

  const RasterAddressMap& m_map;
  Window m_windows[kWindows] = {};  // most recently hit first
  // Number of valid windows, 0 to kWindows.
  u32 m_count = 0;
};

inline u32 LoadLE(const u8* p, u32 bytes) {
  // memcpy reads possibly misaligned host bytes without aliasing trouble, in host byte order; any
  // width other than 1 or 2 reads 4 bytes.
  switch (bytes) {
    case 1:
      return *p;
    case 2: {
      u16 v;
      std::memcpy(&v, p, 2);
      return v;
    }
    default: {
      u32 v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

inline void StoreLE(u8* p, u32 bytes, u32 value) {
  // The value is truncated to the width; any width other than 1 or 2 writes 4 bytes.
  switch (bytes) {
    case 1:
      *p = static_cast<u8>(value);
      break;
    case 2: {
      const u16 v = static_cast<u16>(value);
      std::memcpy(p, &v, 2);
      break;
    }
    default:
      std::memcpy(p, &value, 4);
      break;
  }
}

}  // namespace

ShaderRunEnd RunShaderCode(RasterContext* ctx, const u32* code, u32 codeWords, u32 a0, u32 a1, u32 a2,
                           u32 stepLimit, ShaderRunState* state) {
  // Without a context or code the state is reset to its defaults and nothing runs.
  if (ctx == nullptr || code == nullptr) {
    if (state != nullptr) *state = ShaderRunState();
    return ShaderRun_NoCode;
  }
  // A limit of 0 selects the default kShaderStepLimit.
  if (stepLimit == 0) stepLimit = kShaderStepLimit;

  CodeMemory memory(ctx->GetAddressMap());
  u32 r[16] = {};
  r[0] = a0;
  r[1] = a1;
  r[2] = a2;
  // r13 starts as the stack pointer; r15 is an ordinary register, since the program counter is
  // kept apart.
  r[13] = ctx->GetAddress() + RasterOffset::CodeStackTop;
  u32 flags = 0;
  // pc counts words in code, not bytes, and no register exposes it.
  u32 pc = 0;  // index of the next word
  u32 steps = 0;
  u32 last = 0;
  u32 faultAddress = 0;
  // Stays Returned when a BX-byte word ends the loop.
  ShaderRunEnd end = ShaderRun_Returned;

  // One load or store; false (and the run ends) when it is refused.
  auto transfer = [&](u32 address, u32 bytes, bool load, u32 reg) -> bool {
    // Stores ask for write access, so read-only regions refuse them.
    u8* p = memory.Access(address, bytes, !load);
    if (p == nullptr) {
      faultAddress = address;
      return false;
    }
    if (load) {
      r[reg] = LoadLE(p, bytes);
    } else {
      StoreLE(p, bytes, r[reg]);
    }
    return true;
  };

  for (;;) {
    if (pc >= codeWords) {
      end = ShaderRun_EndOfCode;
      break;
    }
    // Checked before each fetch, so at most stepLimit words run, skipped ones included.
    if (steps >= stepLimit) {
      end = ShaderRun_StepLimit;
      break;
    }
    const u32 w = code[pc];
    last = pc;
    ++pc;
    ++steps;
    // The condition field picks a mask and the flags value picks its bit: EQ (mask 0xF0F0) with
    // flags 4 (Z) tests bit 4, which is 1, so the word runs.
    if (((kConditionMask[w >> 28] >> flags) & 1) == 0) continue;
    // Bits 27-20 select the instruction class below.
    const u32 b = (w >> 20) & 0xFF;

    // Multiplies and halfword transfers (bits 27-25 clear, bits 7 and 4 set).
    if ((w & 0x0E000090) == 0x00000090) {
      if ((w & 0xF0) == 0x90) {
        // Bytes 0-3 are MUL and MLA and 8-15 the long multiplies; every other multiply-shaped byte
        // does nothing.
        if (b > 15 || (b >= 4 && b <= 7)) continue;
        const u32 rm = r[w & 15];
        const u32 rs = r[(w >> 8) & 15];
        // Rd is bits 19-16 here; MLA (bytes 2-3) adds the register in bits 15-12.
        if (b < 4) {
          u32 result = rm * rs;
          if (b >= 2) result += r[(w >> 12) & 15];
          r[(w >> 16) & 15] = result;
          // FlagsNZ replaces every flag, so C and V are cleared.
          if ((b & 1) != 0) flags = FlagsNZ(result);
        } else {
          // Bit 22 selects the signed 64-bit product; bit 21 adds RdHi:RdLo.
          u64 product = (b & 4) != 0 ? static_cast<u64>(static_cast<i64>(static_cast<i32>(rm)) *
                                                         static_cast<i64>(static_cast<i32>(rs)))
                                     : static_cast<u64>(rm) * rs;
          const u32 hi = (w >> 16) & 15;
          const u32 lo = (w >> 12) & 15;
          if ((b & 2) != 0) product += static_cast<u64>(r[hi]) << 32 | r[lo];
          const u32 high = static_cast<u32>(product >> 32);
          const u32 low = static_cast<u32>(product);
          r[hi] = high;
          r[lo] = low;
          // Z tests the whole 64-bit result, not only the low word.
          if ((b & 1) != 0) flags = (high >> 31) << 3 | (product == 0 ? kZ : 0);
        }
        continue;
      }
      if ((w & 0xF0) != 0xB0) continue;  // signed loads, doubleword transfers
      // LDRH / STRH.
      const bool pre = (w & (1u << 24)) != 0;
      const bool writeBack = (w & (1u << 21)) != 0;
      // Post-indexed words with W set transfer nothing.
      if (!pre && writeBack) continue;
      const bool up = (w & (1u << 23)) != 0;
      const bool load = (w & (1u << 20)) != 0;
      const u32 n = (w >> 16) & 15;
      const u32 d = (w >> 12) & 15;
      // The immediate form joins bits 11-8 and 3-0: nibbles 1 and 4 give 0x14.
      auto offset = [&]() { return (w & (1u << 22)) != 0 ? ((w >> 4) & 0xF0) | (w & 0xF) : r[w & 15]; };
      if (pre) {
        const u32 off = offset();
        const u32 address = up ? r[n] + off : r[n] - off;
        // The base is updated before the access, so it keeps the new value even when the access
        // faults.
        if (writeBack) r[n] = address;
        if (!transfer(address, 2, load, d)) {
          end = ShaderRun_MemoryFault;
          break;
        }
      } else {
        if (!transfer(r[n], 2, load, d)) {
          end = ShaderRun_MemoryFault;
          break;
        }
        // The register offset is read after the transfer, so a load into Rm uses the loaded value,
        // and when Rn is Rd the base update replaces the loaded value.
        const u32 off = offset();
        r[n] = up ? r[n] + off : r[n] - off;
      }
      continue;
    }

    if (b < 64) {
      // Data processing.
      if (b == 18) break;  // BX (and anything else with this byte) ends the run
      // Compare opcodes (TST, TEQ, CMP, CMN) without S, register or immediate form, do nothing
      // here.
      if (b == 16 || b == 20 || b == 22 || b == 48 || b == 50 || b == 52 || b == 54) continue;
      // Immediates are 8 bits rotated right by twice bits 11-8: 0xFF with field 4 gives
      // 0xFF000000; only register forms can change C.
      const u32 op2 = (b & 32) != 0 ? RotateRight(w & 0xFF, ((w >> 8) & 15) * 2) : Shifter(w, r, flags);
      const u32 rn = r[(w >> 16) & 15];
      // When Rd is Rn, rn has already been read, so the result may overwrite it.
      u32& rd = r[(w >> 12) & 15];
      const bool s = (b & 1) != 0;
      // C as 0 or 1, for the carry-using opcodes.
      const u32 carry = (flags & kC) >> 1;
      switch ((w >> 21) & 15) {
        case 0:  // AND
          rd = rn & op2;
          if (s) flags = FlagsNZ(rd);
          break;
        case 1:  // EOR
          rd = rn ^ op2;
          if (s) flags = FlagsNZ(rd);
          break;
        case 2: {  // SUB
          const u32 res = rn - op2;
          if (s) flags = FlagsSub(rn, op2, res, rn >= op2);
          rd = res;
          break;
        }
        case 3: {  // RSB
          const u32 res = op2 - rn;
          if (s) flags = FlagsSub(op2, rn, res, op2 >= rn);
          rd = res;
          break;
        }
        case 4: {  // ADD
          const u32 res = rn + op2;
          if (s) flags = FlagsAdd(rn, op2, res, res < rn);
          rd = res;
          break;
        }
        case 5: {  // ADC
          // A 64-bit sum yields carry out including carry in: 0xFFFFFFFF + 0 + 1 gives sum >> 32 =
          // 1.
          const u64 sum = static_cast<u64>(rn) + op2 + carry;
          const u32 res = static_cast<u32>(sum);
          if (s) flags = FlagsAdd(rn, op2, res, static_cast<u32>(sum >> 32));
          rd = res;
          break;
        }
        case 6: {  // SBC
          // Carry clear means a borrow of 1 is subtracted.
          const u32 res = rn - op2 - (1 - carry);
          // Compared in 64 bits so that op2 + 1 cannot wrap when op2 is 0xFFFFFFFF.
          if (s) flags = FlagsSub(rn, op2, res, static_cast<u64>(rn) >= static_cast<u64>(op2) + (1 - carry));
          rd = res;
          break;
        }
        case 7: {  // RSC
          const u32 res = op2 - rn - (1 - carry);
          if (s) flags = FlagsSub(op2, rn, res, static_cast<u64>(op2) >= static_cast<u64>(rn) + (1 - carry));
          rd = res;
          break;
        }
        case 8:  // TST
          // Test and compare opcodes always set flags and write no register.
          flags = FlagsNZ(rn & op2);
          break;
        case 9:  // TEQ
          flags = FlagsNZ(rn ^ op2);
          break;
        case 10:  // CMP
          flags = FlagsSub(rn, op2, rn - op2, rn >= op2);
          break;
        case 11:  // CMN
          flags = FlagsAdd(rn, op2, rn + op2, (rn + op2) < rn);
          break;
        case 12:  // ORR
          rd = rn | op2;
          if (s) flags = FlagsNZ(rd);
          break;
        case 13:  // MOV
          rd = op2;
          if (s) flags = FlagsNZ(rd);
          break;
        case 14:  // BIC
          rd = rn & ~op2;
          if (s) flags = FlagsNZ(rd);
          break;
        default:  // MVN
          rd = ~op2;
          if (s) flags = FlagsNZ(rd);
          break;
      }
      continue;
    }

    if (b < 128) {
      // LDR, STR, LDRB, STRB.
      const bool pre = (w & (1u << 24)) != 0;
      const bool writeBack = (w & (1u << 21)) != 0;
      if (!pre && writeBack) continue;
      const bool up = (w & (1u << 23)) != 0;
      // Bit 22 selects a byte; word accesses must be 4-aligned or CodeMemory refuses them.
      const u32 bytes = (w & (1u << 22)) != 0 ? 1 : 4;
      const bool load = (w & (1u << 20)) != 0;
      // A register offset goes through Shifter, so an RRX offset changes C; an immediate offset is
      // 0-4095.
      const bool registerOffset = (w & (1u << 25)) != 0;
      const u32 n = (w >> 16) & 15;
      const u32 d = (w >> 12) & 15;
      if (pre) {
        const u32 off = registerOffset ? Shifter(w, r, flags) : (w & 0xFFF);
        const u32 address = up ? r[n] + off : r[n] - off;
        if (writeBack) r[n] = address;
        if (!transfer(address, bytes, load, d)) {
          end = ShaderRun_MemoryFault;
          break;
        }
      } else {
        if (!transfer(r[n], bytes, load, d)) {
          end = ShaderRun_MemoryFault;
          break;
        }
        const u32 off = registerOffset ? Shifter(w, r, flags) : (w & 0xFFF);
        r[n] = up ? r[n] + off : r[n] - off;
      }
      continue;
    }

    if (b < 160) {
      // LDM, STM.
      if ((w & (1u << 22)) != 0) continue;
      const bool pre = (w & (1u << 24)) != 0;
      const bool up = (w & (1u << 23)) != 0;
      const bool writeBack = (w & (1u << 21)) != 0;
      const bool load = (w & (1u << 20)) != 0;
      const u32 n = (w >> 16) & 15;
      // The lowest register always meets the lowest address: STMDB r13!, {r0,r1} with r13 = 0x100
      // stores r1 at 0xFC, r0 at 0xF8, and leaves r13 = 0xF8.
      const u32 list = w & 0xFFFF;
      u32 address = r[n];
      bool ok = true;
      if (up) {
        for (u32 i = 0; i < 16 && ok; ++i) {
          if ((list & (1u << i)) == 0) continue;
          if (pre) address += 4;
          ok = transfer(address, 4, load, i);
          if (!pre) address += 4;
        }
      } else {
        for (u32 i = 16; i-- > 0 && ok;) {
          if ((list & (1u << i)) == 0) continue;
          if (pre) address -= 4;
          ok = transfer(address, 4, load, i);
          if (!pre) address -= 4;
        }
      }
      // On a fault, registers loaded so far keep their new values and the base is not written
      // back.
      if (!ok) {
        end = ShaderRun_MemoryFault;
        break;
      }
      // When a load's list includes the base, write-back replaces the loaded value.
      if (writeBack) r[n] = address;
      continue;
    }

    if (b < 192) {
      // B (160-175) and BL (176-191; the link register is not written). The
      // target is the word after the branch plus offset + 1 words.
      const i64 target = static_cast<i64>(pc) + static_cast<i32>(w << 8) / 256 + 1;
      // A target outside [0, codeWords) ends the run instead of wrapping.
      if (target < 0 || target >= static_cast<i64>(codeWords)) {
        end = ShaderRun_BranchOutside;
        break;
      }
      pc = static_cast<u32>(target);
      continue;
    }
    // Coprocessor words and software interrupts (192-255): skipped.
  }

  if (state != nullptr) {
    state->end = end;
    std::memcpy(state->r, r, sizeof r);
    state->flags = flags;
    state->steps = steps;
    state->lastWord = last;
    // The fault address is reported only for memory faults, 0 otherwise.
    state->faultAddress = end == ShaderRun_MemoryFault ? faultAddress : 0;
  }
  return end;
}

ShaderRunEnd ShaderInterpreter(RasterContext* scratch, const u32* code, u32 a0, u32 a1, u32 a2) {
  // The code length is fixed at CompiledShader::kCodeWords; the step limit and state take their
  // defaults.
  return RunShaderCode(scratch, code, CompiledShader::kCodeWords, a0, a1, a2);
}

namespace {

void InterpretSpan(RasterContext* ctx, const u32* code, u32 codeWords, u32 a0, u32 a1, u32 a2) {
  // The run's result is dropped.
  RunShaderCode(ctx, code, codeWords, a0, a1, a2);
}

}  // namespace

// The hook that was installed before is discarded.
void InstallShaderInterpreter() { SetInterpretSpanHook(&InterpretSpan); }
