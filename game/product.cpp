/*
 * Gathers the product constants into the engine's application record; the data directory is handed
 * on unchanged, even when empty.
 */
#include "game/product.h"

#include <utility>

namespace pinwood {

engine::ApplicationInfo GameApplicationInfo(std::string dataDirectory) {
    engine::ApplicationInfo app;
    app.productName = kProductName;
    app.identifier = kBundleIdentifier;
    app.dataFolderName = kDataFolderName;
    app.dataDirectory = std::move(dataDirectory);
    return app;
}

}  // namespace pinwood
