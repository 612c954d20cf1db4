#pragma once
// The built-in blit operations.

// Registers every built-in blit operation with its key, one registration per
// operation in a fixed order (lookups return the first matching record, so
// the order decides between overlapping keys). Called once at graphics
// start-up, before anything is looked up.
void RegisterBuiltinBlitOps();
