#pragma once
// A grid widget: a fixed number of rows and columns, a spacing that is both
// the gap between cells and the thickness of the cell border lines, and a
// border style that says which lines are drawn. The table measures and
// draws the grid; a derived class supplies the row heights, the column
// widths, the cell backgrounds and the cell contents.
//
// Adjacent cells overlap by one spacing band, so a line two cells share is
// one band wide.
//
// UI thread only.
#include "CUIWidget.h"

constexpr u32 ClassId_CTableWidget = 0xE6B8947E;

// Border style bits (SetSize).
enum : u32 {
  TableBorder_Outer = 0x1,         // the outer frame is drawn
  TableBorder_Rows = 0x2,          // lines between rows are drawn
  TableBorder_Columns = 0x4,       // lines between columns are drawn
  TableBorder_HeaderRow = 0x8,     // the first row is a header, boxed below
  TableBorder_HeaderColumn = 0x10, // the first column is a header, boxed right
  TableBorder_Grid = TableBorder_Outer | TableBorder_Rows | TableBorder_Columns,
};

class CTableWidget : public CUIWidget {
 public:
  // No rows or columns, spacing 0, the full grid style.
  CTableWidget();
  ~CTableWidget() override;

  // Measures the columns (each given the width still left) and the rows
  // once per widget width; the content is the grid's size.
  void Layout() override;
  // The background unless transparent, then per cell: its background, its
  // border bands in the foreground colour, its contents inside the bands.
  void Draw() override;

  // Which border bands of the cell are left out, as DrawRectBorder's skip
  // mask (1 top, 2 bottom, 4 left, 8 right), by the border style.
  virtual u32 GetCellBorders(i32 row, i32 col);
  // The height of a row and the width of a column (given the width not yet
  // taken by the columns before it and the spacing).
  virtual i32 GetRowHeight(i32 row) = 0;
  virtual i32 GetColumnWidth(i32 col, i32 widthLeft) = 0;
  // Draw with the origin at the cell's top-left: the background over the
  // cell with its bands (w, h include them), the contents inside them.
  virtual void DrawCellBackground(i32 row, i32 col, i32 w, i32 h) = 0;
  virtual void DrawCell(i32 row, i32 col, i32 w, i32 h) = 0;

  // Stores spacing and style and makes room for the row heights and column
  // widths. False, with an empty grid, when either count is not 1 to 65535
  // or the room cannot be had. The next layout measures again.
  bool SetSize(i32 rows, i32 columns, i32 spacing, u32 borderStyle);

  i32 GetRowCount() const { return m_rows; }
  i32 GetColumnCount() const { return m_columns; }
  i32 GetSpacing() const { return m_spacing; }
  u32 GetBorderStyle() const { return m_borderStyle; }

 protected:
  explicit CTableWidget(u32 classId);

 private:
  void FreeArrays();

  i32 m_rows;
  i32 m_columns;
  i32 m_spacing;
  u32 m_borderStyle;
  i32 m_gridWidth;   // content size of the last layout
  i32 m_gridHeight;
  i32* m_pRowHeights;    // owned, m_rows entries
  i32* m_pColumnWidths;  // owned, m_columns entries
  i32 m_laidOutWidth;    // the widget width the arrays were filled for; 0 = none
};
