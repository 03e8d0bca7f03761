/*
 * Measures and draws the part of the sheet below the levels, as three titled sections in
 * fixed-size cells. The height is computed first from the width alone, and drawing then repeats
 * the same layout arithmetic, so the two must change together. Textures, icons and wallpapers are
 * painted in parallel into their own canvases, and then one thread copies them onto the sheet.
 */
#include "tools/levelgen/sheet_parts.h"

#include <memory>

#include "tools/levelgen/icons.h"
#include "tools/levelgen/materials.h"
#include "tools/levelgen/parallel.h"
#include "tools/levelgen/ui_sprites.h"
#include "tools/levelgen/wallpaper.h"
#include "tools/levelgen/wood.h"

namespace levelgen {

namespace {

constexpr int kSwatch = 128;
constexpr int kGap = 10;
constexpr int kTitle = 34;

void Title(cairo_t* cr, double x, double y, const std::string& text) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 18);
    SetColour(cr, Hex(0x3A2A1E));
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

// The scale comes before the source is set, so the whole canvas is fitted into w x h; save and
// restore keep the transform from leaking into later drawing.
void Blit(cairo_t* cr, const Canvas& c, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / c.width(), h / c.height());
    cairo_set_source_surface(cr, c.surface(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Each item brings one gap and the left margin is taken off first: width 1000 with 128-pixel items
// gives 990 / 138 = 7. The minimum of 1 keeps Rows from dividing by zero on a narrow sheet.
int PerRow(int width, int item) {
    return std::max(1, (width - kGap) / (item + kGap));
}

// Rounds up: 18 items at 7 per row need 3 rows.
int Rows(int count, int perRow) {
    return (count + perRow - 1) / perRow;
}

// Materials: texture swatch then its three icons, as one item 4 swatches wide.
constexpr int kMaterialItem = 4 * kSwatch + 3 * 4;

// A dry run of the wrapping loop at the end of DrawSheetParts; a row is as tall as its tallest
// sprite.
int UiHeight(int width) {
    int x = kGap, y = 0, rowH = 0;
    for (const UiSprite& s : UiSprites()) {
        const int w = s.width / 2, h = s.height / 2;
        if (x + w > width - kGap) x = kGap, y += rowH + kGap, rowH = 0;
        x += w + kGap;
        rowH = std::max(rowH, h);
    }
    return y + rowH;
}

}  // namespace

int SheetPartsHeight(int width) {
    const int materials = Rows(int(Materials().size()), PerRow(width, kMaterialItem)) * (kSwatch + kGap);
    const int walls = Rows(kWallpaperCount, PerRow(width, kSwatch)) * (kSwatch + kGap);
    // Three section titles, plus one more title height as space at the bottom.
    return 3 * kTitle + materials + walls + UiHeight(width) + kTitle;
}

void DrawSheetParts(Canvas& sheet, int top, int threads) {
    cairo_t* cr = sheet.cr();
    // The layout below is in plain pixels, so any transform left on the sheet is dropped.
    cairo_identity_matrix(cr);
    const int width = sheet.width();
    const size_t nm = Materials().size();
    // Sized before the jobs start, so each job fills its own slots and no vector reallocates under
    // another thread.
    std::vector<std::unique_ptr<Canvas>> tex(nm), icons(nm * 3), walls(kWallpaperCount);
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < nm; ++i)
        jobs.push_back([&, i] {
            tex[i] = std::make_unique<Canvas>(kTextureSize, kTextureSize);
            // The icons read this texture, so they are painted in the same job, after it.
            PaintMaterial(*tex[i], Materials()[i]);
            const IconKind kinds[] = {IconKind::Full, IconKind::Fill, IconKind::Base};
            for (int k = 0; k < 3; ++k) {
                icons[i * 3 + size_t(k)] = std::make_unique<Canvas>(kIconSize, kIconSize);
                PaintMaterialIcon(*icons[i * 3 + size_t(k)], *tex[i], kinds[k]);
            }
        });
    for (int w = 0; w < kWallpaperCount; ++w)
        jobs.push_back([&, w] {
            walls[size_t(w)] = std::make_unique<Canvas>(kTextureSize, kTextureSize);
            PaintWallpaper(*walls[size_t(w)], w);
        });
    // Returns only when all jobs are done; the copies below rely on every canvas existing.
    RunParallel(jobs, threads);

    int y = top + kTitle;
    Title(cr, kGap, y - 10,
          "Piece materials (texture | icon | fill | base); ids 0-" + std::to_string(nm - 1));
    const int perRow = PerRow(width, kMaterialItem);
    for (size_t i = 0; i < nm; ++i) {
        const double x = kGap + double(i % size_t(perRow)) * (kMaterialItem + kGap);
        const double yy = y + double(i / size_t(perRow)) * (kSwatch + kGap);
        Blit(cr, *tex[i], x, yy, kSwatch, kSwatch);
        for (int k = 0; k < 3; ++k)
            Blit(cr, *icons[i * 3 + size_t(k)], x + (k + 1) * (kSwatch + 4), yy, kSwatch, kSwatch);
    }
    y += Rows(int(nm), perRow) * (kSwatch + kGap) + kTitle;
    // The range is written by hand and must follow kWallpaperCount.
    Title(cr, kGap, y - 10, "Wallpapers 0-17");
    const int wallRow = PerRow(width, kSwatch);
    for (int w = 0; w < kWallpaperCount; ++w)
        Blit(cr, *walls[size_t(w)], kGap + (w % wallRow) * (kSwatch + kGap),
             y + (w / wallRow) * (kSwatch + kGap), kSwatch, kSwatch);
    y += Rows(kWallpaperCount, wallRow) * (kSwatch + kGap) + kTitle;
    Title(cr, kGap, y - 10, "UI sprites (half size)");
    int x = kGap, rowH = 0;
    for (const UiSprite& s : UiSprites()) {
        Canvas c(s.width, s.height);
        s.paint(c);
        const int w = s.width / 2, h = s.height / 2;
        if (x + w > width - kGap) x = kGap, y += rowH + kGap, rowH = 0;
        SetColour(cr, Hex(0xE9DFD0));
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
        Blit(cr, c, x, y, w, h);
        x += w + kGap;
        rowH = std::max(rowH, h);
    }
}

}  // namespace levelgen
