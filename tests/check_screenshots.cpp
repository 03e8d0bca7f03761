// Checks the screenshots of an autoplay run, as the test pinwood_autoplay_screenshots runs it:
//
//   check_screenshots DIR WIDTH HEIGHT LEVEL_ID...
//
// The run promises, for the n-th level it played (from 1) with id ID, levelNN-idID-start.png and
// levelNN-idID-solved.png, and nothing else. Each must be a PNG of WIDTH x HEIGHT showing a
// picture, not a blank (at least kMinColors distinct colours), and a level's two shots must differ.
// Exit code 0 when all holds; otherwise 1, with one line per problem.

#include <stb_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A game frame shows a gradient sky, wood and anti-aliased edges: thousands of colours. A blank,
// a cleared frame or one flat fill has one or a few.
constexpr size_t kMinColors = 64;

struct Shot {
    std::vector<unsigned char> pixels;  // RGBA
    bool ok = false;
};

Shot Check(const fs::path& file, int width, int height, std::vector<std::string>& problems) {
    Shot shot;
    const std::string name = file.filename().string();
    char signature[8] = {};
    std::ifstream(file, std::ios::binary).read(signature, sizeof signature);
    if (std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0) {
        problems.push_back(name + ": not a PNG file");
        return shot;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (!data) {
        problems.push_back(name + ": does not decode (" + stbi_failure_reason() + ")");
        return shot;
    }
    shot.pixels.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    if (w != width || h != height) {
        problems.push_back(name + ": " + std::to_string(w) + "x" + std::to_string(h) + ", not " +
                           std::to_string(width) + "x" + std::to_string(height));
        return shot;
    }
    std::unordered_set<uint32_t> colors;
    for (size_t i = 0; i + 3 < shot.pixels.size() && colors.size() < kMinColors; i += 4)
        colors.insert(uint32_t(shot.pixels[i]) << 24 | uint32_t(shot.pixels[i + 1]) << 16 |
                      uint32_t(shot.pixels[i + 2]) << 8 | shot.pixels[i + 3]);
    if (colors.size() < kMinColors) {
        problems.push_back(name + ": blank (" + std::to_string(colors.size()) + " distinct colours)");
        return shot;
    }
    shot.ok = true;
    return shot;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s DIR WIDTH HEIGHT LEVEL_ID...\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    std::vector<std::string> problems;
    std::set<std::string> expected;
    for (int i = 4; i < argc; ++i) {
        const int index = i - 3;
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "level%02d-id%s-", index, argv[i]);
        Shot shots[2];
        int k = 0;
        for (const char* what : {"start", "solved"}) {
            const std::string name = std::string(prefix) + what + ".png";
            expected.insert(name);
            if (!fs::is_regular_file(dir / name)) {
                problems.push_back(name + ": missing");
                ++k;
                continue;
            }
            shots[k++] = Check(dir / name, width, height, problems);
        }
        if (shots[0].ok && shots[1].ok && shots[0].pixels == shots[1].pixels)
            problems.push_back(std::string(prefix) + "start.png and -solved.png are the same picture");
    }
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec))
        if (!expected.count(entry.path().filename().string()))
            problems.push_back(entry.path().filename().string() + ": not a screenshot the run promises");
    if (ec) problems.push_back(dir.string() + ": " + ec.message());

    for (const std::string& p : problems) std::printf("check_screenshots: %s\n", p.c_str());
    if (problems.empty())
        std::printf("check_screenshots: %zu screenshots of %dx%d, each a picture\n", expected.size(), width,
                    height);
    return problems.empty() ? 0 : 1;
}
