#pragma once
// Readable class names for log lines and object names, from the compiler's type information.

#include <string>
#include <typeinfo>

namespace engine {

/// The demangled class name without its namespaces and template arguments: "RoutineRunner" for
/// vesk::RoutineRunner, "Pool" for engine::Pool<int>. The raw mangled name when demangling fails.
std::string TypeName(const std::type_info& type);

}  // namespace engine
