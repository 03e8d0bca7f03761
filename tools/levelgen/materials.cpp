/*
 * Builds one table of piece materials on first use and splits its ids into two lists by finish.
 * The wood helper appends a complete entry, and the painted and pattern helpers call it first,
 * then overwrite the finish fields of the entry they just added. Both list functions filter that
 * same table, so a material lands in exactly one of them.
 */
#include "tools/levelgen/materials.h"

namespace levelgen {

const std::vector<Material>& Materials() {
    // A function-local static is initialised once even when several threads ask first, so parallel
    // jobs can share the table.
    static const std::vector<Material> all = [] {
        std::vector<Material> m;
        auto wood = [&](const char* name, uint32_t light, uint32_t dark, double rings, double warp,
                        double curl, int knots) {
            Material x;
            // The id is the size before the push, so the order of the calls below assigns the ids:
            // Honey Pine gets 0, Candy Stripes 21, Rainbow 25. A line inserted in the middle would
            // shift every id after it.
            x.id = int(m.size());
            x.name = name;
            x.light = Hex(light);
            x.dark = Hex(dark);
            x.rings = rings;
            x.warp = warp;
            x.curl = curl;
            x.knots = knots;
            m.push_back(x);
        };
        auto painted = [&](const char* name, uint32_t paint) {
            // The wood colours and grain are the same for every painted piece; m.back() is valid
            // afterwards because wood() has just pushed an entry.
            wood(name, 0xE8C08A, 0xB9824A, 8, 0.8, 0, 1);
            m.back().finish = Finish::Painted;
            m.back().paint = Hex(paint);
        };
        auto pattern = [&](const char* name, uint32_t paint, uint32_t accent, int kind) {
            wood(name, 0xF0D6A8, 0xC99A62, 8, 0.8, 0, 0);
            m.back().finish = Finish::Pattern;
            m.back().paint = Hex(paint);
            m.back().accent = Hex(accent);
            m.back().pattern = kind;
        };
        wood("Honey Pine", 0xF2C488, 0xC7884A, 9, 0.9, 0, 1);
        wood("Oak", 0xDDAE72, 0xA0703E, 11, 1.1, 0, 1);
        wood("Maple", 0xF3DCAE, 0xCDA36C, 8, 0.7, 0.3, 0);
        wood("Cherry", 0xDE9262, 0xA0552F, 10, 1.0, 0, 1);
        wood("Walnut", 0xAE7A4E, 0x643E24, 12, 1.2, 0, 2);
        wood("Birch", 0xF5E6C8, 0xD6BC92, 7, 0.6, 0, 0);
        painted("Tomato Paint", 0xEE4B3E);
        wood("Mahogany", 0xBE5E3E, 0x74301E, 13, 1.0, 0.2, 0);
        wood("Teak", 0xCF9C56, 0x8E5E2C, 10, 1.3, 0, 1);
        painted("Sky Paint", 0x4FA8F7);
        wood("Ash", 0xE9D7B4, 0xAC926C, 12, 0.8, 0, 1);
        wood("Flame Maple", 0xF4D39A, 0xC68E4E, 9, 0.8, 1.0, 0);
        painted("Mint Paint", 0x66D6AE);
        wood("Zebrawood", 0xEAD4A2, 0x74502E, 16, 0.6, 0, 0);
        wood("Driftwood", 0xCFC8BB, 0x908878, 10, 1.4, 0, 2);
        painted("Sunflower Paint", 0xFFC93C);
        wood("Rosewood", 0xA4523E, 0x4E2019, 14, 1.1, 0.3, 1);
        wood("Olive", 0xDCC690, 0x7E6238, 11, 1.6, 0.4, 2);
        painted("Lavender Paint", 0xA98BF0);
        wood("Ebony", 0x6A4A3A, 0x2E1F18, 12, 1.0, 0, 0);
        painted("Coral Paint", 0xFF7F6E);
        pattern("Candy Stripes", 0xFFF3F6, 0xFF5A7A, 0);
        pattern("Polka Dots", 0xFF9EC4, 0xFFFFFF, 1);
        pattern("Picnic Checks", 0xFFFFFF, 0x4FA8F7, 2);
        pattern("Starry Night", 0x2C3A78, 0xFFD93B, 3);
        pattern("Rainbow", 0xFFFFFF, 0xFFFFFF, 4);
        return m;
    }();
    return all;
}

// Keeps table order, which gives ids 0 to 20 with the present table.
std::vector<int> ProgressSkinIds() {
    std::vector<int> ids;
    for (const Material& m : Materials())
        if (m.finish != Finish::Pattern) ids.push_back(m.id);
    return ids;
}

std::vector<int> ChestSkinIds() {
    std::vector<int> ids;
    for (const Material& m : Materials())
        if (m.finish == Finish::Pattern) ids.push_back(m.id);
    return ids;
}

}  // namespace levelgen
