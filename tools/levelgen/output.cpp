/*
 * Writes JSON and PNG files under one root, counting successes in an atomic and keeping the first
 * failure under a mutex, so jobs on several threads can share one object.
 */
#include "tools/levelgen/output.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace levelgen {

void Output::Fail(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_.empty()) error_ = what;
}

std::string Output::Error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void Output::Json(const std::string& path, const engine::Json& j) {
    const std::filesystem::path file = std::filesystem::path(root_) / (path + ".json");
    std::error_code ec;
    // The error code is not read: without the directory, the open below fails and is reported with
    // the file's path.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << j.dump(1, '\t') << '\n';
    if (!f) return Fail("can't write " + file.string());
    ++files_;
}

void Output::Png(const std::string& path, const Canvas& c) {
    const std::string file = (std::filesystem::path(root_) / (path + ".png")).string();
    if (!c.WritePng(file)) return Fail("can't write " + file);
    ++files_;
}

}  // namespace levelgen
