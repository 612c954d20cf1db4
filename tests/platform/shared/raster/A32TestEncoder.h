#pragma once
// A small A32 word encoder for the interpreter tests. Each function builds
// one instruction word from its fields; the cross-check test assembles the
// same instructions with the GNU assembler (when installed) and compares.
#include <random>

#include "SvTypes.h"

namespace a32 {

enum Cond : u32 { EQ = 0, NE, CS, CC, MI, PL, VS, VC, HI, LS, GE, LT, GT, LE, AL, NV };
enum Shift : u32 { LSL = 0, LSR, ASR, ROR };
enum Op : u32 {
  AND = 0, EOR, SUB, RSB, ADD, ADC, SBC, RSC, TST, TEQ, CMP, CMN, ORR, MOV, BIC, MVN,
};
constexpr u32 SP = 13, LR = 14, PC = 15;

constexpr u32 C(Cond c) { return static_cast<u32>(c) << 28; }

// Data processing, second operand an 8-bit immediate rotated right by 2 * rot.
constexpr u32 DpImm(Op op, bool s, u32 rd, u32 rn, u32 imm8, u32 rot = 0, Cond c = AL) {
  return C(c) | 1u << 25 | static_cast<u32>(op) << 21 | (s ? 1u : 0u) << 20 | rn << 16 | rd << 12 | rot << 8 |
         (imm8 & 0xFF);
}
// Data processing, second operand Rm shifted by an immediate amount (0-31).
constexpr u32 DpReg(Op op, bool s, u32 rd, u32 rn, u32 rm, Shift sh = LSL, u32 amount = 0, Cond c = AL) {
  return C(c) | static_cast<u32>(op) << 21 | (s ? 1u : 0u) << 20 | rn << 16 | rd << 12 | (amount & 31) << 7 |
         static_cast<u32>(sh) << 5 | rm;
}
// Data processing, second operand Rm shifted by the low byte of Rs.
constexpr u32 DpRegShiftReg(Op op, bool s, u32 rd, u32 rn, u32 rm, Shift sh, u32 rs, Cond c = AL) {
  return C(c) | static_cast<u32>(op) << 21 | (s ? 1u : 0u) << 20 | rn << 16 | rd << 12 | rs << 8 |
         static_cast<u32>(sh) << 5 | 1u << 4 | rm;
}
constexpr u32 MovImm(u32 rd, u32 imm8, u32 rot = 0, Cond c = AL) { return DpImm(MOV, false, rd, 0, imm8, rot, c); }
constexpr u32 MovReg(u32 rd, u32 rm, Cond c = AL) { return DpReg(MOV, false, rd, 0, rm, LSL, 0, c); }
constexpr u32 Cmp(u32 rn, u32 rm) { return DpReg(CMP, true, 0, rn, rm); }

// LDR/STR/LDRB/STRB with a 12-bit immediate offset.
struct Xfer {
  bool load = true, byte = false, pre = true, up = true, writeBack = false;
};
constexpr u32 XferBits(const Xfer& x) {
  return (x.pre ? 1u : 0u) << 24 | (x.up ? 1u : 0u) << 23 | (x.byte ? 1u : 0u) << 22 | (x.writeBack ? 1u : 0u) << 21 |
         (x.load ? 1u : 0u) << 20;
}
constexpr u32 XferImm(Xfer x, u32 rd, u32 rn, u32 offset12, Cond c = AL) {
  return C(c) | 1u << 26 | XferBits(x) | rn << 16 | rd << 12 | (offset12 & 0xFFF);
}
// The same with Rm shifted by an immediate amount as the offset.
constexpr u32 XferReg(Xfer x, u32 rd, u32 rn, u32 rm, Shift sh = LSL, u32 amount = 0, Cond c = AL) {
  return C(c) | 1u << 26 | 1u << 25 | XferBits(x) | rn << 16 | rd << 12 | (amount & 31) << 7 |
         static_cast<u32>(sh) << 5 | rm;
}
constexpr u32 Ldr(u32 rd, u32 rn, u32 offset = 0) { return XferImm({}, rd, rn, offset); }
constexpr u32 Str(u32 rd, u32 rn, u32 offset = 0) { return XferImm({.load = false}, rd, rn, offset); }

// Halfword transfers: sh 1 = LDRH/STRH, 2 = LDRSB (load), 3 = LDRSH (load).
constexpr u32 HalfImm(Xfer x, u32 rd, u32 rn, u32 offset8, u32 sh = 1, Cond c = AL) {
  return C(c) | (x.pre ? 1u : 0u) << 24 | (x.up ? 1u : 0u) << 23 | 1u << 22 | (x.writeBack ? 1u : 0u) << 21 |
         (x.load ? 1u : 0u) << 20 | rn << 16 | rd << 12 | (offset8 & 0xF0) << 4 | 1u << 7 | sh << 5 | 1u << 4 |
         (offset8 & 0xF);
}
constexpr u32 HalfReg(Xfer x, u32 rd, u32 rn, u32 rm, u32 sh = 1, Cond c = AL) {
  return C(c) | (x.pre ? 1u : 0u) << 24 | (x.up ? 1u : 0u) << 23 | (x.writeBack ? 1u : 0u) << 21 |
         (x.load ? 1u : 0u) << 20 | rn << 16 | rd << 12 | 1u << 7 | sh << 5 | 1u << 4 | rm;
}

// LDM/STM: pre = increment or decrement before, up = ascending.
constexpr u32 Block(bool load, bool pre, bool up, bool writeBack, u32 rn, u32 list, bool userBank = false,
                    Cond c = AL) {
  return C(c) | 4u << 25 | (pre ? 1u : 0u) << 24 | (up ? 1u : 0u) << 23 | (userBank ? 1u : 0u) << 22 |
         (writeBack ? 1u : 0u) << 21 | (load ? 1u : 0u) << 20 | rn << 16 | (list & 0xFFFF);
}

// Multiplies.
constexpr u32 Mul(u32 rd, u32 rm, u32 rs, bool s = false, Cond c = AL) {
  return C(c) | (s ? 1u : 0u) << 20 | rd << 16 | rs << 8 | 0x90 | rm;
}
constexpr u32 Mla(u32 rd, u32 rm, u32 rs, u32 rn, bool s = false, Cond c = AL) {
  return C(c) | 1u << 21 | (s ? 1u : 0u) << 20 | rd << 16 | rn << 12 | rs << 8 | 0x90 | rm;
}
// Long multiplies: sign = SMULL/SMLAL, accumulate = *MLAL.
constexpr u32 MulLong(bool sign, bool accumulate, u32 rdLo, u32 rdHi, u32 rm, u32 rs, bool s = false, Cond c = AL) {
  return C(c) | 1u << 23 | (sign ? 1u : 0u) << 22 | (accumulate ? 1u : 0u) << 21 | (s ? 1u : 0u) << 20 |
         rdHi << 16 | rdLo << 12 | rs << 8 | 0x90 | rm;
}

// B/BL to the word `offset` + 2 words after the branch (A32 encoding).
constexpr u32 Branch(i32 offset, bool link = false, Cond c = AL) {
  return C(c) | 5u << 25 | (link ? 1u : 0u) << 24 | (static_cast<u32>(offset) & 0xFFFFFF);
}
constexpr u32 Bx(u32 rm, Cond c = AL) { return C(c) | 0x012FFF10 | rm; }

// A word for robustness runs of untrusted code: mostly loads and stores
// (word, byte, halfword, block) through one of the given base registers with
// aligned offsets of up to 252 bytes (now and then any offset), targets r5-r12
// (now and then any register), then data processing, short branches of any
// condition, BX of any condition and any word at all.
template <size_t N>
u32 RandomWord(std::mt19937& rng, const u32 (&bases)[N]) {
  auto pick = [&](u32 n) { return static_cast<u32>(rng() % n); };
  const u32 rn = bases[pick(N)];
  const u32 rd = pick(8) == 0 ? pick(16) : 5 + pick(8);
  const Xfer x{.load = pick(2) == 0, .byte = pick(4) == 0, .pre = pick(4) != 0, .up = pick(2) == 0,
               .writeBack = pick(4) == 0};
  const u32 offset = pick(16) == 0 ? pick(0x1000) : 4 * pick(64);
  switch (pick(16)) {
    case 0: case 1: case 2: case 3: case 4: return XferImm(x, rd, rn, offset);
    case 5: return XferReg(x, rd, rn, 5 + pick(8), static_cast<Shift>(pick(4)), pick(32));
    case 6: case 7: return HalfImm(x, rd, rn, offset & 0xFF, 1 + pick(3));
    case 8: return Block(x.load, x.pre, x.up, x.writeBack, rn, static_cast<u32>(rng()) & 0x1FF8);
    case 9: case 10: return Branch(static_cast<i32>(pick(12)) - 2, pick(2) == 0, static_cast<Cond>(pick(16)));
    case 11: return pick(3) == 0 ? Bx(LR, static_cast<Cond>(pick(16))) : static_cast<u32>(rng());
    case 12: case 13:
      return DpReg(static_cast<Op>(pick(16)), pick(2) == 0, rd, pick(16), pick(16), static_cast<Shift>(pick(4)),
                   pick(32), static_cast<Cond>(pick(16)));
    default: return static_cast<u32>(rng());
  }
}

}  // namespace a32
