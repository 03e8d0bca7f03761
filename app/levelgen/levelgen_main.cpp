// levelgen: writes Pinwood's generated content, or a contact sheet to look at it.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/levelgen/levelgen.h"

// Runs up to two separate jobs, content first and contact sheet second, depending on which of
// --out and --contact-sheet is given. A failure in either returns 2 at once, so a failed
// generation also skips the sheet.
int main(int argc, char** argv) {
    CLI::App app{"levelgen: generates Pinwood's levels, pictures, textures, themes, icons and templates"};
    std::string out, sheet, stamp, levels;
    int threads = 0;
    bool levelsOnly = false;
    app.add_option("--out", out, "write all content under this resource folder");
    app.add_option("--contact-sheet", sheet, "write a contact sheet PNG of the content");
    app.add_option("--levels", levels, "levels on the contact sheet, FIRST-LAST (default all)");
    app.add_flag("--levels-only", levelsOnly, "contact sheet without materials, wallpapers and icons");
    app.add_option("--threads", threads, "worker threads (default: one per hardware thread)");
    app.add_option("--stamp", stamp, "touch this file after a successful --out (for the build)");
    CLI11_PARSE(app, argc, argv);
    // With neither target there is nothing to do: print the help and return 1, so a script
    // notices.
    if (out.empty() && sheet.empty()) {
        std::fputs(app.help().c_str(), stdout);
        return 1;
    }
    if (!out.empty()) {
        levelgen::Options o;
        o.outDir = out;
        // 0 is passed through as it is and stands for one worker per hardware thread.
        o.threads = threads;
        const levelgen::Report r = levelgen::Generate(o);
        if (!r.ok) {
            std::fprintf(stderr, "levelgen: %s\n", r.error.c_str());
            return 2;
        }
        std::printf("levelgen: %d files in %s (%.1f s)\n", r.filesWritten, out.c_str(), r.seconds);
        // Tied to --out: a run that makes just the sheet leaves the stamp alone.
        if (!stamp.empty()) std::ofstream(stamp) << "levelgen\n";
    }
    if (!sheet.empty()) {
        levelgen::SheetOptions s;
        s.file = sheet;
        s.threads = threads;
        s.levelsOnly = levelsOnly;
        if (!levels.empty()) {
            // "12-40" gives levels 12 to 40. Without a dash, find returns npos, substr takes the
            // whole text, and "7" gives 7 for both ends.
            const size_t dash = levels.find('-');
            s.firstLevel = std::stoi(levels.substr(0, dash));
            s.lastLevel = dash == std::string::npos ? s.firstLevel : std::stoi(levels.substr(dash + 1));
        }
        std::string error;
        if (!levelgen::WriteContactSheet(s, &error)) {
            std::fprintf(stderr, "levelgen: %s\n", error.c_str());
            return 2;
        }
        std::printf("levelgen: contact sheet %s\n", sheet.c_str());
    }
    return 0;
}
