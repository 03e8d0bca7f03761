/*
 * Runs a table of types through engine::TypeName and expects the bare class name, without the
 * enclosing class either, as Nested::Member shows.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "engine/type_name.h"

struct GlobalThing {};
namespace outer::inner {
struct Nested {
    struct Member {};
};
template <class T>
struct Box {};
}  // namespace outer::inner

namespace {
struct Hidden {};
}  // namespace

TEST(TypeNameTest, DropsNamespacesAndTemplateArguments) {
    struct Case {
        // A reference is enough, and required: std::type_info cannot be copied, and typeid's
        // objects last until the program ends.
        const std::type_info& type;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {typeid(GlobalThing), "GlobalThing"},
        {typeid(outer::inner::Nested), "Nested"},
        {typeid(outer::inner::Nested::Member), "Member"},
        {typeid(Hidden), "Hidden"},
        // The argument's namespace must not be taken for the class's.
        {typeid(outer::inner::Box<outer::inner::Nested>), "Box"},
        {typeid(int), "int"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::TypeName(c.type), c.expected) << c.type.name();
}
