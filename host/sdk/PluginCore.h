// The host SDK runtime that plug-ins link: the global application services and the base class of
// plug-in objects.
#pragma once

#include <memory>

#include "VxEvents.h"
#include "VxExport.h"
#include "VxInterfaces.h"
#include "VxMethod.h"
#include "VxRecords.h"
#include "VxUnknown.h"

namespace Vx {

// The host installs its application services here before it loads a plug-in and empties it after
// unloading (vxhost); nil while none are installed. A plug-in queries it for IVxApplicationServices
// at LoadPlugin and keeps the reference it gets, owned.
VXSDK_API extern VxPtr<IVxUnknown> ApplicationServices;

// Base of plug-in objects. Wiring belongs in AfterConstruction and unwiring in BeforeDestruction:
// Create and Free call them outside the constructor and destructor, so they reach the derived class.
// The plug-in calls all four from LoadPlugin and UnloadPlugin (threads: VxEvents.h).
class VXSDK_API TVxPluginClass {
public:
    TVxPluginClass();
    TVxPluginClass(const TVxPluginClass&) = delete;
    TVxPluginClass& operator=(const TVxPluginClass&) = delete;
    virtual ~TVxPluginClass();

    virtual void AfterConstruction();  // [any thread]
    virtual void BeforeDestruction();  // [any thread]

    // [any thread] Builds a T and runs its AfterConstruction; the result owned: the caller's until
    // Free takes it back. If AfterConstruction raises, the object is destroyed again and the
    // exception goes on.
    template <class T>
    static T* Create() {
        auto obj = std::make_unique<T>();
        obj->AfterConstruction();
        return obj.release();
    }

    // [any thread] holder lent, its object owned by Free from then on: empties the holder first, then
    // runs BeforeDestruction and destroys the object. If BeforeDestruction raises, the object is left
    // alive (the host may still hold its callbacks) and the exception goes on.
    template <class T>
    static void Free(T*& holder) {
        T* obj = holder;
        holder = nullptr;
        if (!obj) return;
        obj->BeforeDestruction();
        delete obj;
    }
};

}  // namespace Vx
