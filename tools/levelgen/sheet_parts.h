#pragma once
// The non-level part of the contact sheet: materials, wallpapers, icons and UI sprites.

#include "tools/levelgen/canvas.h"

namespace levelgen {

int SheetPartsHeight(int width);
void DrawSheetParts(Canvas& sheet, int top, int threads);

}  // namespace levelgen
