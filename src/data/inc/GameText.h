#pragma once
// Text operations of the game: string resources, safe insertion of parts
// into a text, numbers in a base, and the About texts.
#include "CStrWChar.h"
#include "SvTypes.h"

// The most characters a formatted text keeps.
constexpr i32 kMaxFormattedChars = 1999;

// Appends the text of the string resource id (a CStrWChar resource fetched
// from the resource manager and released again); a missing resource or one
// without text appends nothing.
void AppendStringResource(CStrWChar& out, u32 id);
// The same into an emptied out.
void LoadStringResource(CStrWChar& out, u32 id);

// out = format with its parts inserted: each "%s" takes the next of the
// count parts (NULL parts, and "%s" beyond the parts, insert nothing); "%%"
// is one '%'; any other '%' stands as it is. The texts come from the
// archive and properties, so nothing else of them is read as a directive.
// At most kMaxFormattedChars characters are kept.
void FormatText(CStrWChar& out, const char16_t* format, const char16_t* const* parts, u32 count);

// The digits of value in base (the low 8 bits of the argument, 2 to 36),
// most significant first, digits above 9 as lowercase letters; 0 gives "0".
// Any other base is an assertion and gives the empty text.
void FormatNumber(CStrWChar& out, u32 value, u32 base);

// "\nv" and the Vex-About-Version property when present, else "\nv9.1.0".
void GetAboutVersionText(CStrWChar& out);
// "\n\n\n$Name:  $\n" followed by the build's date and time texts.
void GetBuildInfoText(CStrWChar& out);
