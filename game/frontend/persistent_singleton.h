// One instance of a behaviour for the whole run: the first one made keeps its object alive
// across scene changes, and any later one (a scene that carries its own copy, loaded again)
// destroys its object as soon as it is created. Reading Instance() finds or makes it.
//
//   class AdvertisingFront : public PersistentSingleton<AdvertisingFront> { ... };
//   AdvertisingFront::Instance()->ShowInterstitial(1);
#pragma once

#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/level/game_manager.h"

namespace duskline {

template <class T>
class PersistentSingleton : public dusk::Behaviour {
  public:
    // The single T: the registered one, else one found among the loaded scenes, else a new
    // object carrying a new T. Null only with no runtime bound.
    static T* Instance() {
        if (T* current = live(slot().get())) return current;
        slot() = nullptr;
        // Instance() is static (asked from anywhere, with no object at hand): the runtime the
        // game plays in.
        dusk::Context* cx = GameManager::PlayContext();
        if (!cx) return nullptr;
        dusk::Runtime* rt = &cx->runtime();
        if (T* found = live(rt->findObjectOfType<T>())) {
            slot() = found;
            return found;
        }
        dusk::GameObject* obj = rt->createObject(T::staticTypeName());
        T* made = obj->addComponent<T>();
        // Set-up registers it when the object is live; an object of a scene still being
        // built registers here and is kept when its scene switches in.
        if (!slot().get()) {
            slot() = made;
            rt->dontDestroyOnLoad(obj);
        }
        return slot().get();
    }

    // Whether this is the instance that is kept (a duplicate is on its way out).
    bool isInstance() const { return slot().get() == static_cast<const T*>(this); }

    void awake() override {
        T* self = static_cast<T*>(this);
        T* current = live(slot().get());
        if (!current) {
            slot() = self;
            this->runtime().dontDestroyOnLoad(gameObject());
        } else if (current != self) {
            this->runtime().destroy(gameObject());
        }
    }

  private:
    static T* live(T* t) { return t && !t->object().destroyPending() ? t : nullptr; }
    static dusk::Ref<T>& slot() {
        static dusk::Ref<T> current;
        return current;
    }
};

}  // namespace duskline
