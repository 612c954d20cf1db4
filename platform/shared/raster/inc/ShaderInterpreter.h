#pragma once
// The shader interpreter: runs the A32 span code of a compiled shader record
// (CompiledShader::m_code) with a private register file.
//
// Supported: data processing (register, shifted register and immediate
// operands), MUL/MLA/UMULL/UMLAL/SMULL/SMLAL, LDR/STR/LDRB/STRB, LDRH/STRH,
// LDM/STM (IA, IB, DA, DB), B and BL (bits 27-20 0xA0-0xBF). Every other
// word is skipped. A BX (any word whose bits 27-20 are 0x12 and whose
// condition holds) ends the run. Decoding is one look at bits 27-20 after
// the condition; loads and stores use the address map's regions, the few a
// run touches kept at hand.
//
// Registers: r0-r15 are plain 32-bit slots; r15 is not the instruction
// address (reading it gives what was last written to it, 0 at entry), and BL
// does not write r14. Flags NZCV start clear.
//
// Set-up: r0 = a0 (the context's 32-bit address), r1 = a1, r2 = a2, r13 =
// the context's address + RasterOffset::CodeStackTop (the stack grows down
// into the context's stack area), every other register 0.
//
// Span code is resource data and is not trusted:
//   - every load and store goes through the context's address map; an access
//     that does not lie wholly inside one mapped region (or writes a
//     read-only one) ends the run with ShaderRun_MemoryFault before anything
//     is transferred;
//   - word and halfword accesses must be aligned (address multiple of 4 or
//     2); an unaligned one is a memory fault as well;
//   - the run ends at the end of the code area (ShaderRun_EndOfCode), at a
//     branch whose target lies outside it (ShaderRun_BranchOutside), and
//     after the step limit (ShaderRun_StepLimit);
//   - words outside the subset are skipped.
// A run that ends early leaves whatever the code stored before that point;
// nothing outside the mapped regions is ever touched.
//
// Drawing thread only; the stack area belongs to the one context, so two
// runs on one context may not overlap.
#include "SvTypes.h"

class RasterContext;

// How a run ended.
enum ShaderRunEnd : u32 {
  ShaderRun_Returned = 0,      // a BX
  ShaderRun_NoCode,            // no context or no code
  ShaderRun_MemoryFault,       // a load or store outside the mapped regions, or unaligned
  ShaderRun_EndOfCode,         // ran past the last code word
  ShaderRun_BranchOutside,     // a branch to a word outside the code area
  ShaderRun_StepLimit,         // the step limit was reached
};

// Words executed or skipped by one run before it is stopped. A textured span
// costs a few tens of words per pixel, so this covers spans thousands of
// pixels long.
constexpr u32 kShaderStepLimit = 1u << 18;

// Flag bits of ShaderRunState::flags.
constexpr u32 kShaderFlagN = 8;
constexpr u32 kShaderFlagZ = 4;
constexpr u32 kShaderFlagC = 2;
constexpr u32 kShaderFlagV = 1;

// What a run leaves behind (for callers that look: tests, tools).
struct ShaderRunState {
  ShaderRunEnd end = ShaderRun_NoCode;
  u32 r[16] = {};
  u32 flags = 0;         // N 8, Z 4, C 2, V 1
  u32 steps = 0;         // words fetched (executed or skipped)
  u32 lastWord = 0;      // index of the last word fetched
  u32 faultAddress = 0;  // the refused address of a memory fault
};

// Runs codeWords words of span code from `code` (host memory of the caller,
// usually the bound record's m_code) against the context. stepLimit 0 means
// kShaderStepLimit. `state` may be null.
ShaderRunEnd RunShaderCode(RasterContext* ctx, const u32* code, u32 codeWords, u32 a0, u32 a1, u32 a2,
                           u32 stepLimit = 0, ShaderRunState* state = nullptr);

// The rasteriser's form: runs a record's code (CompiledShader::kCodeWords
// words) with the context as the scratch area and r0 = a0, r1 = a1, r2 = a2.
ShaderRunEnd ShaderInterpreter(RasterContext* scratch, const u32* code, u32 a0, u32 a1, u32 a2);

// Makes this interpreter the one the scan converter runs compiled span code
// with (RasterSpanCall.h). Called once at graphics start-up.
void InstallShaderInterpreter();
