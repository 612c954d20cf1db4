#pragma once
// How the rasteriser runs the bound span code for one scan line.
//
// The primitive functions call RunSpanCode(ctx, a1, a2) once per covered row
// inside the viewport rows, with the context's colour and depth row words
// addressing that row. a1 and a2 are what the span code receives in r1 and
// r2 (the context's 32-bit address is r0):
//   primitive modes 1-2: the 32-bit addresses (RasterContext::GetAddress()
//     + offset) of the two edge records, the one with the smaller x first;
//   primitive modes 3-4: the 16.16 x positions of the span's two ends, the
//     smaller first.
//
// Two kinds of span code exist:
//   - a host span function (BindSpanFunction; direct-call flag 1): called
//     directly as fn(ctx, (i32)a1, (i32)a2). FillSpanSolid and the built-in
//     textured span are bound this way;
//   - a compiled record (BindCompiledShader; direct-call flag 0): its code
//     words are run by the shader interpreter through the hook below.
//
// The interpreter is installed by setting the hook (SetInterpretSpanHook).
// It receives the context (its address map translates every 32-bit address
// the code forms, and its stack area lies below RasterOffset::CodeStackTop),
// the record's code words and their number (the run must stay inside them),
// and r0, r1, r2. While no interpreter is installed, interpreted span code
// draws nothing.
//
// Drawing thread only; the hook is set once at start-up.
#include <cstring>

#include "FixedMath.h"
#include "RasterContext.h"
#include "SvTypes.h"

// Runs `codeWords` words of A32 span code from `code` with r0 = a0,
// r1 = a1, r2 = a2 (a0 is ctx->GetAddress()).
typedef void (*RasterInterpretSpanFn)(RasterContext* ctx, const u32* code, u32 codeWords, u32 a0, u32 a1, u32 a2);

// The installed interpreter; null while none is installed.
extern RasterInterpretSpanFn g_pfnInterpretSpan;

// Installs the interpreter (null removes it); returns the previous one.
RasterInterpretSpanFn SetInterpretSpanHook(RasterInterpretSpanFn fn);

// Runs the bound span code once: a host span function directly, a compiled
// record through the interpreter hook. Nothing is bound, or interpreted code
// without an interpreter: nothing happens.
inline void RunSpanCode(RasterContext* ctx, u32 a1, u32 a2) {
  static_assert(RasterOffset::DirectCall + 4 <= RasterContext::kBytes);
  u32 directCall;
  std::memcpy(&directCall, ctx->GetBlock() + RasterOffset::DirectCall, 4);
  if (directCall != 0) {
    const RasterSpanFn fn = ctx->GetSpanFunction();
    CallFixedFunction3(fn, ctx, static_cast<i32>(a1), static_cast<i32>(a2));
    return;
  }
  const u32* code = ctx->GetSpanCode();
  const RasterInterpretSpanFn interpret = g_pfnInterpretSpan;
  if (code != nullptr && interpret != nullptr) {
    interpret(ctx, code, RasterContext::GetSpanCodeWords(), ctx->GetAddress(), a1, a2);
  }
}
