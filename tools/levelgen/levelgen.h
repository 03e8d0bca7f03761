#pragma once
// levelgen: Pinwood's content generator. Owns every generated resource: level data and final
// pictures, piece textures and material themes, wallpapers, colour themes, shop and progress
// icons, UI sprites, and the object templates and configuration the gameplay loads. Everything
// is derived from fixed seeds, so a build always writes byte-identical files. Depends on the
// engine core only (JSON type), Cairo for drawing and Clipper for polygon operations.
//
// Use: Generate(options) writes the content into a resource root; WriteContactSheet draws the
// overview picture that a person looks at to judge the content.

#include <string>
#include <vector>

namespace levelgen {

struct Options {
    std::string outDir;
    /// Worker threads; 0 = one per hardware thread.
    int threads = 0;
};

struct Report {
    int filesWritten = 0;
    double seconds = 0;
    bool ok = true;
    std::string error;
};

/// Writes all content under options.outDir (the paths are listed in output.h).
Report Generate(const Options& options);

struct SheetOptions {
    std::string file;
    int firstLevel = 0;
    int lastLevel = 243;
    /// Levels only (no materials, wallpapers or icons).
    bool levelsOnly = false;
    int threads = 0;
};

/// The overview sheet: each level scattered, solved and as its final picture, then the materials,
/// wallpapers, icons and UI sprites.
bool WriteContactSheet(const SheetOptions& options, std::string* error = nullptr);

}  // namespace levelgen
