/*
 * Holds the single span-interpreter hook; setting it returns the hook it replaced.
 */
#include "RasterSpanCall.h"

RasterInterpretSpanFn g_pfnInterpretSpan = nullptr;

RasterInterpretSpanFn SetInterpretSpanHook(RasterInterpretSpanFn fn) {
  const RasterInterpretSpanFn previous = g_pfnInterpretSpan;
  g_pfnInterpretSpan = fn;
  return previous;
}
