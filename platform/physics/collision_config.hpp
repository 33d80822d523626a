#pragma once
// Inside the physics library only: Bullet's collision configuration with one
// change. A body whose single collider sits off its centre of mass carries a
// compound shape of one child (the player's car does); Bullet's compound
// algorithm allocates two arrays on the heap for every pair such a body
// forms. Pairs of a one-child compound with anything but another compound
// get an algorithm that holds the child's own algorithm inline instead, and
// allocate nothing beyond Bullet's pools.

#include <btBulletCollisionCommon.h>

namespace ts::detail {

class CollisionConfiguration : public btDefaultCollisionConfiguration {
public:
    CollisionConfiguration();
    ~CollisionConfiguration() override;
    btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int proxy_type0, int proxy_type1) override;

private:
    struct OneChildCreate;
    OneChildCreate* one_child_;
    OneChildCreate* one_child_swapped_;
};

}  // namespace ts::detail
