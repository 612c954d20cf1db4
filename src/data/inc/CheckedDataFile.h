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

// The CRC-32 of the bytes (0 when there is no CRC-32 service).
u32 DataFileChecksum(const u8* data, u32 n);
// Stores the CRC-32 of buffer's first size - 4 bytes in its last 4 bytes
// (little-endian) and writes the buffer as the file name of the writable
// folder with the safe write. False for size < 4 or a failed write (the
// old file stays).
bool WriteCheckedDataFile(const char16_t* name, u8* buffer, u32 size);
