#pragma once
// Data files that end in a CRC-32 (songlist.dat, history.dat, scores.dat):
// bytes 0 .. n-1 the payload, bytes n .. n+3 the CRC-32 of the payload,
// little-endian.
#include "SvTypes.h"

// Reads the file at path. True with *data (new[], the caller's to free with
// delete[]) and *size (the payload's length, at least 1); false with *data
// NULL and *size 0 for a file of fewer than 5 bytes, no memory, a failed
// read or a CRC-32 that does not match, in which case the file is deleted.
bool ReadCheckedDataFile(const char16_t* path, u8** data, u32* size);
