#include "engine/physics/static_broadphase.h"

#include <cstdint>

namespace dusk::physics_internal {

namespace {

// The tree's stage lists are doubly linked through the proxies' links[].
void listAppend(btDbvtProxy* item, btDbvtProxy*& list) {
    item->links[0] = nullptr;
    item->links[1] = list;
    if (list) list->links[0] = item;
    list = item;
}

bool isStatic(const void* userPtr) {
    const auto* object = static_cast<const btCollisionObject*>(userPtr);
    return object && object->isStaticObject();
}

// Below this many waiting proxies (or a quarter of the static set) they are inserted one by
// one; above it the static set is rebuilt top-down, which stays balanced however the boxes
// overlap.
constexpr std::size_t kBulkFrom = 64;

// A far-off, well-spread stand-in box for the i-th proxy of a bulk insertion, so that the
// insertions themselves make a balanced tree before the rebuild puts the real boxes in.
btDbvtVolume standIn(std::size_t i) {
    std::uint64_t h = (std::uint64_t(i) + 1) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    const auto coord = [&](int shift) {
        return btScalar(double((h >> shift) & 0xFFFFF) * 4.0 + 1.0e8);
    };
    const btVector3 centre(coord(0), coord(20), coord(40));
    return btDbvtVolume::FromCE(centre, btVector3(1, 1, 1));
}

// Adds a pair for each moving proxy whose box overlaps a static one; the pair cache asks the
// world's filter and keeps pairs it already has.
struct PairAdder : btDbvt::ICollide {
    btOverlappingPairCache* cache = nullptr;
    btDbvtProxy* proxy = nullptr;
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        add(static_cast<btDbvtProxy*>(a->data), static_cast<btDbvtProxy*>(b->data));
    }
    void Process(const btDbvtNode* n) override { add(proxy, static_cast<btDbvtProxy*>(n->data)); }
    void add(btDbvtProxy* a, btDbvtProxy* b) {
        if (a == b) return;
        if (a->m_uniqueId > b->m_uniqueId) std::swap(a, b);
        cache->addOverlappingPair(a, b);
    }
};

}  // namespace

btBroadphaseProxy* StaticBatchBroadphase::createProxy(const btVector3& aabbMin,
                                                      const btVector3& aabbMax, int shapeType,
                                                      void* userPtr, int collisionFilterGroup,
                                                      int collisionFilterMask,
                                                      btDispatcher* dispatcher) {
    if (!isStatic(userPtr))
        return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr,
                                             collisionFilterGroup, collisionFilterMask, dispatcher);
    void* memory = btAlignedAlloc(sizeof(btDbvtProxy), 16);
    auto* proxy = new (memory)
        btDbvtProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    proxy->stage = STAGECOUNT;
    proxy->m_uniqueId = ++m_gid;
    proxy->leaf = nullptr;
    listAppend(proxy, m_stageRoots[STAGECOUNT]);
    pending_.push_back(proxy);
    return proxy;
}

void StaticBatchBroadphase::placePending() {
    if (pending_.empty()) return;
    const bool bulk =
        pending_.size() >= kBulkFrom && pending_.size() * 4 >= std::size_t(m_sets[1].m_leaves);
    btDbvt& fixed = m_sets[FIXED_SET];
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        btDbvtProxy* p = pending_[i];
        const btDbvtVolume box = btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax);
        p->leaf = fixed.insert(bulk ? standIn(i) : box, p);
    }
    if (bulk) {
        for (btDbvtProxy* p : pending_)
            p->leaf->volume = btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax);
        fixed.optimizeTopDown();
    }
    btDbvt& moving = m_sets[DYNAMIC_SET];
    if (moving.m_root) {
        PairAdder adder;
        adder.cache = m_paircache;
        if (bulk) {
            moving.collideTT(moving.m_root, fixed.m_root, adder);
        } else {
            for (btDbvtProxy* p : pending_) {
                adder.proxy = p;
                moving.collideTV(moving.m_root, p->leaf->volume, adder);
            }
        }
    }
    m_fixedleft = fixed.m_leaves;
    pending_.clear();
}

void StaticBatchBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (static_cast<btDbvtProxy*>(proxy)->leaf == nullptr) placePending();
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void StaticBatchBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                                    const btVector3& aabbMax, btDispatcher* dispatcher) {
    if (static_cast<btDbvtProxy*>(proxy)->leaf == nullptr) {
        // Not placed yet: the box it will be placed with.
        proxy->m_aabbMin = aabbMin;
        proxy->m_aabbMax = aabbMax;
        return;
    }
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
}

void StaticBatchBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                                    btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                                    const btVector3& aabbMax) {
    placePending();
    btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
}

void StaticBatchBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                                     btBroadphaseAabbCallback& callback) {
    placePending();
    btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
}

void StaticBatchBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    placePending();
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

}  // namespace dusk::physics_internal
