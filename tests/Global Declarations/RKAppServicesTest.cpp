#include "Global Declarations/RKAppServices.h"

#include <gtest/gtest.h>

namespace {

class UpdateHandler : public QObject {};
class PairHandler : public QObject {};

TEST(RKAppServices, RegistryByKey)
{
    RKAppServices *services = RKAppServices::appServices();
    EXPECT_EQ(services, RKAppServices::appServices());
    EXPECT_EQ(services->serviceObjectForKey(kAppUpdateServiceKey), nullptr);

    auto first = std::make_shared<UpdateHandler>();
    auto second = std::make_shared<UpdateHandler>();
    auto pair = std::make_shared<PairHandler>();
    std::weak_ptr<UpdateHandler> firstAlive = first;
    services->registerServiceObject(first, kAppUpdateServiceKey);
    services->registerServiceObject(pair, kCompanionService);
    first.reset();
    // The registry keeps its objects alive.
    EXPECT_FALSE(firstAlive.expired());

    services->registerServiceObject(second, kAppUpdateServiceKey);
    EXPECT_TRUE(firstAlive.expired());
    EXPECT_EQ(services->serviceObjectForKey(kAppUpdateServiceKey), second);
    EXPECT_EQ(services->serviceForKey<UpdateHandler>(kAppUpdateServiceKey), second);
    EXPECT_EQ(services->serviceForKey<PairHandler>(kAppUpdateServiceKey), nullptr);
    EXPECT_EQ(services->serviceForKey<PairHandler>(kCompanionService), pair);

    services->unregisterService(kAppUpdateServiceKey);
    EXPECT_EQ(services->serviceObjectForKey(kAppUpdateServiceKey), nullptr);
    EXPECT_EQ(services->serviceObjectForKey(kCompanionService), pair);
    services->unregisterService(kCompanionService);
    services->unregisterService(QStringLiteral("never registered"));
}

} // namespace
