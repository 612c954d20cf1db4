/*
 * Looks up text resources by handle and turns them into wide strings. Formats text by filling %s
 * placeholders in order. Writes numbers in bases 2 to 36 and builds the about and build lines.
 */
#include "GameText.h"

#include "CApp.h"
#include "CAppProperties.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CResourceStrWChar.h"
#include "Debug.h"
#include "ICStdUtil.h"

void AppendStringResource(CStrWChar& out, u32 id) {
  CResourceManager* manager = CApp::GetResourceManager();
  if (manager == nullptr) return;
  CResource* resource = nullptr;
  manager->GetResourceByHandle(id, &resource);
  // A handle that yields no resource is not released.
  if (resource == nullptr) return;
  // Only a text resource holds a CStrWChar.
  if (resource->GetClassId() == ClassId_CResourceStrWChar) {
    if (const CStrWChar* text = static_cast<const CStrWChar*>(resource->GetObject())) out.Append(text->GetBuffer());
  }
  // Released even when the resource was not text.
  manager->ReleaseResourceByHandle(id);
}

void LoadStringResource(CStrWChar& out, u32 id) {
  out.Clear();
  AppendStringResource(out, id);
}

// Each %s takes the next part; missing or null parts expand to nothing, and %% gives one '%'. The
// output stops at kMaxFormattedChars characters. Example: "a%sb%s" with parts {"X"} and count 1
// gives "aXb".
void FormatText(CStrWChar& out, const char16_t* format, const char16_t* const* parts, u32 count) {
  out.Clear();
  if (format == nullptr) return;
  char16_t buffer[kMaxFormattedChars + 1];
  i32 n = 0;
  u32 next = 0;
  auto put = [&](char16_t c) {
    if (n < kMaxFormattedChars) buffer[n++] = c;
  };
  // A '%' before the terminator or before any other character is copied as it is.
  for (const char16_t* p = format; *p != 0 && n < kMaxFormattedChars; ++p) {
    if (p[0] == u'%' && p[1] == u's') {
      const char16_t* part = next < count && parts != nullptr ? parts[next] : nullptr;
      ++next;
      for (; part != nullptr && *part != 0; ++part) put(*part);
      ++p;
    } else if (p[0] == u'%' && p[1] == u'%') {
      put(u'%');
      ++p;
    } else {
      put(*p);
    }
  }
  buffer[n] = 0;
  out = buffer;
}

void FormatNumber(CStrWChar& out, u32 value, u32 base) {
  out.Clear();
  // Only the low 8 bits count, so 258 acts as base 2.
  base &= 0xFF;
  if (base < 2 || base > 36) {
    ASSERT_TEXT(false, "base >= 2 && base <= 36");
    return;
  }
  char16_t digits[33];  // 32 binary digits and the terminator
  i32 i = 32;
  digits[i] = 0;
  do {
    const u32 d = value % base;
    // Digits are filled from the right; 255 in base 16 gives "ff".
    digits[--i] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + (d - 10));
    value /= base;
  } while (value != 0);
  out = digits + i;
}

void GetAboutVersionText(CStrWChar& out) {
  CAppProperties* props = CAppProperties::GetInstance();
  const char* version = props != nullptr ? props->GetString("Vex-About-Version") : nullptr;
  // With the property set the line is "\nv" plus its text; otherwise the built-in numbers are
  // formatted.
  if (version != nullptr) {
    out = u"\nv";
    out.Append(version);
  } else {
    const char16_t* const parts[] = {u"1", u"0"};
    FormatText(out, u"\nv9.%s.%s", parts, 2);
  }
}

void GetBuildInfoText(CStrWChar& out) {
  const CStrWChar date("Nov 13 2009");
  const CStrWChar time("18:00:14");
  const char16_t* const parts[] = {date.GetBuffer(), time.GetBuffer()};
  FormatText(out, u"\n\n\n$Name:  $\n%s %s", parts, 2);
}
