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
// at LoadPlugin and keeps its own reference.
VXSDK_API extern VxPtr<IVxUnknown> ApplicationServices;

// Base of plug-in objects. Wiring belongs in AfterConstruction and unwiring in BeforeDestruction:
// Create and Free call them outside the constructor and destructor, so they reach the derived class.
// The object Create returns is the caller's until Free takes it back.
class VXSDK_API TVxPluginClass {
public:
    TVxPluginClass();
    TVxPluginClass(const TVxPluginClass&) = delete;
    TVxPluginClass& operator=(const TVxPluginClass&) = delete;
    virtual ~TVxPluginClass();

    virtual void AfterConstruction();
    virtual void BeforeDestruction();

    // Builds a T and runs its AfterConstruction. If that raises, the object is destroyed again and
    // the exception goes on.
    template <class T>
    static T* Create() {
        auto obj = std::make_unique<T>();
        obj->AfterConstruction();
        return obj.release();
    }

    // Empties the holder first, then runs BeforeDestruction and destroys the object. If
    // BeforeDestruction raises, the object is left alive (the host may still hold its callbacks) and
    // the exception goes on.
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
