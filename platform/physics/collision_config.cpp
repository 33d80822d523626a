/*
 * Gives pairs of a one-child compound and a non-compound shape their own collision algorithm. When
 * Bullet asks for a create function, the configuration answers by shape type with one of two
 * OneChildCreate objects, one for each order of the pair. That object checks the child count and
 * makes either a OneChildAlgorithm or Bullet's own compound algorithm. The OneChildAlgorithm then
 * hands the pair's contact work to an inner algorithm chosen for the child's shape.
 */
#include "platform/physics/collision_config.hpp"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>

#include <new>

namespace ts::detail {

namespace {

// A one-child compound against another shape: the child, placed where the
// compound puts it, collides through the algorithm Bullet has for its shape.
class OneChildAlgorithm : public btActivatingCollisionAlgorithm {
public:
    OneChildAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                      const btCollisionObjectWrapper* body1, bool swapped)
        : btActivatingCollisionAlgorithm(ci, body0, body1), swapped_(swapped) {}
    ~OneChildAlgorithm() override { release(); }

    // Runs the inner algorithm with a wrapper of the child in place of the compound's, then puts
    // the compound's wrapper back into the result.
    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        const btCollisionObjectWrapper* outer = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* other = swapped_ ? body0 : body1;
        const auto* compound = static_cast<const btCompoundShape*>(outer->getCollisionShape());
        // The compound may have gained or lost children since this algorithm was made; the inner
        // algorithm is then given back and no contacts are added.
        if (compound->getNumChildShapes() != 1) {
            release();
            return;
        }
        const btCollisionShape* shape = compound->getChildShape(0);
        const btTransform pose = outer->getWorldTransform() * compound->getChildTransform(0);
        btCollisionObjectWrapper child(outer, shape, outer->getCollisionObject(), pose, -1, 0);
        // The inner algorithm is kept between calls and replaced when the child is another shape.
        if (!algorithm_ || shape_ != shape) {
            release();
            algorithm_ = m_dispatcher->findAlgorithm(&child, other, nullptr, BT_CONTACT_POINT_ALGORITHMS);
            shape_ = shape;
        }
        if (!algorithm_) return;
        // The result names the child (part -1, index 0), as Bullet's own compound does.
        const bool first = result->getBody0Internal() == outer->getCollisionObject();
        // The result may hold the pair in either order, hence the test by collision object. The
        // old wrapper is saved because child lives on this stack frame and the result outlives it.
        const btCollisionObjectWrapper* saved = first ? result->getBody0Wrap() : result->getBody1Wrap();
        if (first) {
            result->setBody0Wrap(&child);
            result->setShapeIdentifiersA(-1, 0);
        } else {
            result->setBody1Wrap(&child);
            result->setShapeIdentifiersB(-1, 0);
        }
        algorithm_->processCollision(&child, other, info, result);
        if (first) result->setBody0Wrap(saved);
        else result->setBody1Wrap(saved);
    }

    // 1 stands for the end of the motion: no earlier impact is reported.
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (algorithm_) algorithm_->getAllContactManifolds(manifolds);
    }

private:
    // The dispatcher hands out raw memory for algorithms, so the destructor is run by hand before
    // the block goes back. A second call does nothing.
    void release() {
        if (!algorithm_) return;
        algorithm_->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(algorithm_);
        algorithm_ = nullptr;
        shape_ = nullptr;
    }

    // True when the compound is body1.
    bool swapped_;
    btCollisionAlgorithm* algorithm_ = nullptr;
    // The child that algorithm_ was made for; compared by address and not dereferenced.
    const btCollisionShape* shape_ = nullptr;
};

// Bullet's pools are filled in up front, every page touched: its defaults of
// 4096 manifolds and 4096 algorithms hold 4.4 MB for a world whose busiest
// level makes under 200 of either. Past a pool's end Bullet takes the heap.
btDefaultCollisionConstructionInfo pool_sizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

}  // namespace

struct CollisionConfiguration::OneChildCreate : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* compound = nullptr;  // Bullet's own, for compounds of more children
    bool swapped_side = false;

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        const btCollisionObjectWrapper* outer = swapped_side ? body1 : body0;
        const auto* shape = static_cast<const btCompoundShape*>(outer->getCollisionShape());
        // The child count is tested here, as the lookup by type cannot see it. The fallback
        // expects the same order of bodies as this object, so they are passed on as they came.
        if (shape->getNumChildShapes() != 1) return compound->CreateCollisionAlgorithm(ci, body0, body1);
        // The memory has to come from the dispatcher, since a finished algorithm is given back
        // there.
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(OneChildAlgorithm));
        return new (memory) OneChildAlgorithm(ci, body0, body1, swapped_side);
    }
};

// The base constructor has made Bullet's two compound functions by now; they are borrowed here and
// stay the base's to delete.
CollisionConfiguration::CollisionConfiguration()
    : btDefaultCollisionConfiguration(pool_sizes()),
      one_child_(new OneChildCreate), one_child_swapped_(new OneChildCreate) {
    one_child_->compound = m_compoundCreateFunc;
    one_child_swapped_->compound = m_swappedCompoundCreateFunc;
    one_child_swapped_->swapped_side = true;
}

CollisionConfiguration::~CollisionConfiguration() {
    delete one_child_;
    delete one_child_swapped_;
}

btCollisionAlgorithmCreateFunc* CollisionConfiguration::getCollisionAlgorithmCreateFunc(int proxy_type0,
                                                                                         int proxy_type1) {
    const bool first = proxy_type0 == COMPOUND_SHAPE_PROXYTYPE;
    const bool second = proxy_type1 == COMPOUND_SHAPE_PROXYTYPE;
    // A compound against a compound falls through to Bullet's own function, as do pairs without
    // one.
    if (first && !second) return one_child_;
    if (second && !first) return one_child_swapped_;
    return btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(proxy_type0, proxy_type1);
}

}  // namespace ts::detail
