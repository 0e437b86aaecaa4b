// One owner for a GObject reference.
#pragma once

#include <glib-object.h>

#include <memory>

namespace tamwick {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace tamwick
