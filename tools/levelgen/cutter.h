#pragma once
// Cuts a silhouette into pieces that tile it exactly: compact, of similar size, no slivers, each a
// single ring without holes. Seeds are spread over the silhouette by k-means (so cells have about
// equal area), cells are their Voronoi regions with gently waved borders, and the silhouette is
// carved cell by cell so that the pieces cannot overlap or leave gaps whatever the cells look like.

#include <cstdint>
#include <vector>

#include "tools/levelgen/geometry.h"

namespace levelgen {

struct CutRules {
    /// Smallest allowed piece area as a fraction of the mean piece area.
    double minAreaRatio = 0.4;
    /// Smallest allowed inscribed-circle radius of a piece (world units): room for the pin.
    double minThickness = 0.22;
    /// Amplitude of the waves along cut lines (world units); 0 gives straight cuts.
    double wave = 0.09;
    int attempts = 14;
};

struct Cut {
    std::vector<Ring> pieces;
    /// True when every rule held; false means the best attempt was kept (and small pieces were
    /// merged into neighbours, so there may be fewer pieces than asked).
    bool clean = false;
};

Cut CutSilhouette(const Region& silhouette, int count, uint64_t seed, const CutRules& rules = {});

}  // namespace levelgen
