/*
 * Lays out and draws a grid of cells separated by spacing bands. Cell sizes and contents come from
 * the hooks GetColumnWidth, GetRowHeight, DrawCellBackground and DrawCell. SetSize allocates the
 * per-row heights and per-column widths and forces a new layout. Layout fills those arrays only
 * when the widget width changes, and Draw walks them, moving the graphics origin to each cell.
 * GetCellBorders turns the border style flags into the per-side skip mask used for each cell's
 * border.
 */
#include "CTableWidget.h"

#include <new>

#include "CDrawUtil.h"
#include "CPaintContext.h"
#include "ICGraphics2d.h"

namespace {

// The most rows or columns a grid can have. Its cells are placed at 16-bit
// widget coordinates, so a grid of more rows or columns than that range has
// pixels is a caller's error; it is refused before anything is allocated,
// where it used to ask for up to 4 GB of zero-filled room.
constexpr i32 kMaxCount = 0xFFFF;

// Saturates instead of wrapping, so an oversized grid reports the largest i32 instead of a
// negative size.
i32 ClampI32(i64 v) {
  if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (v < -0x7FFFFFFF - 1) return -0x7FFFFFFF - 1;
  return static_cast<i32>(v);
}

}  // namespace

CTableWidget::CTableWidget() : CTableWidget(ClassId_CTableWidget) {}

CTableWidget::CTableWidget(u32 classId)
    : CUIWidget(classId),
      m_rows(0),
      m_columns(0),
      m_spacing(0),
      m_borderStyle(TableBorder_Grid),
      m_gridWidth(0),
      m_gridHeight(0),
      m_pRowHeights(nullptr),
      m_pColumnWidths(nullptr),
      m_laidOutWidth(0) {}

CTableWidget::~CTableWidget() { FreeArrays(); }

// The counts are reset together with the arrays, so Layout and Draw, which test the counts first,
// never index a freed array.
void CTableWidget::FreeArrays() {
  delete[] m_pRowHeights;
  delete[] m_pColumnWidths;
  m_pRowHeights = nullptr;
  m_pColumnWidths = nullptr;
  m_rows = 0;
  m_columns = 0;
}

// The old grid is freed before the checks, so a failed call leaves an empty table that still takes
// the new spacing and style, and returns false.
bool CTableWidget::SetSize(i32 rows, i32 columns, i32 spacing, u32 borderStyle) {
  FreeArrays();
  m_spacing = spacing;
  m_borderStyle = borderStyle;
  bool ok = false;
  if (rows > 0 && columns > 0 && rows <= kMaxCount && columns <= kMaxCount) {
    // Both arrays are zero-filled and use nothrow new; if either fails, both are released so the
    // widget never holds one without the other.
    i32* heights = new (std::nothrow) i32[rows]();
    i32* widths = new (std::nothrow) i32[columns]();
    if (heights != nullptr && widths != nullptr) {
      m_pRowHeights = heights;
      m_pColumnWidths = widths;
      m_rows = rows;
      m_columns = columns;
      ok = true;
    } else {
      delete[] heights;
      delete[] widths;
    }
  }
  // Zeroing the laid-out width forces the next Layout to recompute, even at the same width.
  m_laidOutWidth = 0;
  InvalidateLayout();
  return ok;
}

void CTableWidget::Layout() {
  if (m_laidOutWidth == 0 || m_laidOutWidth != m_rect.w) {
    m_laidOutWidth = m_rect.w;
    m_gridWidth = 0;
    m_gridHeight = 0;
    if (m_rows >= 1 && m_columns >= 1) {
      i64 width = m_spacing;
      i64 height = m_spacing;
      // left is the width still free after all spacing bands, and each column takes its share from
      // it. Example: width 100, spacing 2 and 3 columns leave 100 - 8 = 92 for the first column,
      // and 62 for the next after a 30-pixel column.
      i64 left = static_cast<i64>(m_rect.w) - static_cast<i64>(m_spacing) * (static_cast<i64>(m_columns) + 1);
      for (i32 c = 0; c < m_columns; ++c) {
        const i32 w = GetColumnWidth(c, ClampI32(left));
        m_pColumnWidths[c] = w;
        // The total is the leading band plus each column and the band after it.
        width += static_cast<i64>(w) + m_spacing;
        left -= w;
      }
      for (i32 r = 0; r < m_rows; ++r) {
        // All column widths are already stored when row heights are asked for.
        const i32 h = GetRowHeight(r);
        m_pRowHeights[r] = h;
        height += static_cast<i64>(h) + m_spacing;
      }
      m_gridWidth = ClampI32(width);
      m_gridHeight = ClampI32(height);
    }
  }
  // The content size is set on every call, even when the cached sizes are reused.
  m_contentWidth = m_gridWidth;
  m_contentHeight = m_gridHeight;
}

void CTableWidget::Draw() {
  CPaintContext* context = CPaintContext::GetInstance();
  if (!IsTransparent()) {
    TouchPaintSurface(context);
    FillRectColor(0, 0, m_rect.w, m_rect.h, m_bgColor);
  }
  if (m_rows < 1 || m_columns < 1) return;
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d == nullptr) return;
  const i32 s = m_spacing;
  i32 y = 0;
  for (i32 r = 0; r < m_rows; ++r) {
    const i32 rowHeight = m_pRowHeights[r];
    i32 x = 0;
    for (i32 c = 0; c < m_columns; ++c) {
      const i32 columnWidth = m_pColumnWidths[c];
      // Each cell rectangle covers its column plus a band on both sides, so neighbouring cells
      // overlap on their shared band; the cell content is drawn after a further shift by the
      // spacing. Example: spacing 2 and column 30 give a 34-pixel cell, and the next cell starts
      // 32 pixels on.
      const i32 cellW = columnWidth + 2 * s;
      const i32 cellH = rowHeight + 2 * s;
      // Push and Pop keep each cell's translations from adding up across cells.
      g2d->PushTransform();
      g2d->Translate(WidgetToFixed(x), WidgetToFixed(y));
      TouchPaintSurface(context);
      DrawCellBackground(r, c, cellW, cellH);
      TouchPaintSurface(context);
      const CRect cell = {0, 0, static_cast<i16>(cellW), static_cast<i16>(cellH)};
      CDrawUtil::DrawRectBorder(&cell, m_fgColor, s, GetCellBorders(r, c));
      g2d->Translate(WidgetToFixed(s), WidgetToFixed(s));
      TouchPaintSurface(context);
      DrawCell(r, c, columnWidth, rowHeight);
      g2d->PopTransform();
      x += s + columnWidth;
    }
    y += s + rowHeight;
  }
}

// Returns a mask of DrawBorder_Skip flags; every side without its flag is drawn.
u32 CTableWidget::GetCellBorders(i32 row, i32 col) {
  const u32 style = m_borderStyle;
  const i32 lastRow = m_rows - 1;
  const i32 lastCol = m_columns - 1;
  const bool outerOff = (style & TableBorder_Outer) == 0;
  const bool headerRows = (style & TableBorder_HeaderRow) != 0;
  const bool headerCols = (style & TableBorder_HeaderColumn) != 0;
  const bool headerRow = headerRows && row == 0;
  const bool headerCol = headerCols && col == 0;
  u32 mask = 0;
  // A header column keeps only its right band, a header row its bottom one.
  if (headerCol) mask = outerOff || headerRow ? 15 : 7;
  if (headerRow) mask = outerOff || headerCol ? 15 : 13;
  // Without outer borders, edge cells drop the sides that face outside the grid.
  if (outerOff) {
    if (row == 0) mask |= DrawBorder_SkipTop;
    if (row == lastRow) mask |= DrawBorder_SkipBottom;
    if (col == 0) mask |= DrawBorder_SkipLeft;
    if (col == lastCol) mask |= DrawBorder_SkipRight;
  }
  // Without row lines, the horizontal bands between rows are skipped.
  if ((style & TableBorder_Rows) == 0) {
    // The line under a header row stays.
    if (headerRows) {
      // Row 1 keeps its top and row 0 its bottom, so the band under the header row survives.
      if (row > 1) mask |= DrawBorder_SkipTop;
      if (row > 0 && row < lastRow) mask |= DrawBorder_SkipBottom;
    } else {
      if (row > 0) mask |= DrawBorder_SkipTop;
      if (row < lastRow) mask |= DrawBorder_SkipBottom;
    }
  }
  // With column lines on, every inner vertical band stays.
  if ((style & TableBorder_Columns) != 0) return mask;
  // Without column lines, the same rule as for rows applies, keeping the band beside the header
  // column.
  if (headerCols) {
    if (col > 1) mask |= DrawBorder_SkipLeft;
    if (col > 0 && col < lastCol) mask |= DrawBorder_SkipRight;
  } else {
    if (col > 0) mask |= DrawBorder_SkipLeft;
    if (col < lastCol) mask |= DrawBorder_SkipRight;
  }
  return mask;
}
