// Bullet's tree broadphase with static colliders added in bulk. The plain tree puts each new
// proxy into the moving set and tests it against everything already there; colliders stacked
// in one place (a copy-and-paste in a level) then make every insertion walk a chain of all
// the others, and loading grows with the square of the count. Static colliders never pair
// with each other, so here they wait, unplaced, until the broadphase is next used (a step or
// a query); then they go straight into the static set, many at once as one balanced rebuild,
// and are paired only with what moves.
#pragma once

#include <btBulletCollisionCommon.h>

#include <vector>

namespace dusk::physics_internal {

class StaticBatchBroadphase : public btDbvtBroadphase {
  public:
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int collisionFilterGroup,
                                   int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                 btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                 const btVector3& aabbMax) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;

    // Places the waiting static proxies; every entry point above calls it first.
    void placePending();
    std::size_t pendingCount() const { return pending_.size(); }

  private:
    std::vector<btDbvtProxy*> pending_;
};

}  // namespace dusk::physics_internal
