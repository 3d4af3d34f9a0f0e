/*
 * Exercises a map that shares ownership of objects and gives out handles for them: stale handles,
 * destruction during removal, and stock entries that removal leaves in place.
 */
#include "platform/core/HandleMap.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Calls back from its destructor, so a test can act at the moment the last reference goes.
struct Object {
    std::function<void()> on_destroy;
    ~Object()
    {
        if (on_destroy)
            on_destroy();
    }
};

using Handle = struct Handle__*;
using Map = ce::HandleMap<Object, Handle>;

TEST(HandleMap, HandlesAreNeverReusedSoAStaleHandleFindsNothing)
{
    Map map(0x100);
    Handle first = map.Add(std::make_shared<Object>());
    EXPECT_NE(map.Remove(first), nullptr);
    Handle second = map.Add(std::make_shared<Object>());
    EXPECT_NE(first, second);
    EXPECT_EQ(map.Get(first), nullptr);
    EXPECT_EQ(map.Remove(first), nullptr);
    EXPECT_NE(map.Get(second), nullptr);
    EXPECT_EQ(map.Count(), 1u);
}

TEST(HandleMap, ARemovedObjectDiesOutsideTheLockEvenWhenItsDestructorUsesTheMap)
{
    Map map(0x100);
    Handle other = map.Add(std::make_shared<Object>());
    bool destroyed = false;
    auto object = std::make_shared<Object>();
    // Under the lock, this destructor would deadlock on the map's mutex.
    object->on_destroy = [&] {
        EXPECT_NE(map.Get(other), nullptr);
        map.Add(std::make_shared<Object>());
        destroyed = true;
    };
    // Moving gives up the test's own reference, so the object dies with the discarded result of
    // Remove.
    Handle handle = map.Add(std::move(object));
    map.Remove(handle);
    EXPECT_TRUE(destroyed);
    // What remains is `other` and the object its destructor added.
    EXPECT_EQ(map.Count(), 2u);
}

TEST(HandleMap, AStockObjectStaysWhenRemoved)
{
    Map map(0x100);
    Handle stock = map.AddStock(std::make_shared<Object>());
    Handle plain = map.Add(std::make_shared<Object>());
    EXPECT_TRUE(map.IsStock(stock));
    EXPECT_FALSE(map.IsStock(plain));
    // Null means refusal here, not an unknown handle: the next lookup still finds the object.
    EXPECT_EQ(map.Remove(stock), nullptr);
    EXPECT_NE(map.Get(stock), nullptr);
}

}
