// The graphics factory of programs without a display: a new memory device
// with the size and format chosen by CGraphics_Memory::SetFactoryWindowFormat.
#include <new>

#include "CGraphics_Memory.h"

ICGraphics* CreateGraphics() {
  u32 width = 0;
  u32 height = 0;
  u32 format = 0;
  CGraphics_Memory::GetFactoryWindowFormat(&width, &height, &format);
  return new (std::nothrow) CGraphics_Memory(width, height, format);
}
