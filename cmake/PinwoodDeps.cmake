# Third-party libraries, all from Debian packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# Resource files at load: JSON parsed by simdjson, baked pictures unpacked by LZ4.
find_package(simdjson REQUIRED)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
find_package(CLI11 CONFIG REQUIRED)
# Found here rather than in the one folder that uses them most, since several targets link them.
find_package(SDL2 REQUIRED)
find_package(CURL REQUIRED)
