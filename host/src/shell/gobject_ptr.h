// One owner for every GLib-side reference the host holds: GObjects, and the few boxed and
// plain GLib values (bytes, errors, URIs, strings, WebKit's reference-counted structs). Nothing
// in the host frees such a reference by hand.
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

// A value released by `Free` (g_bytes_unref, g_error_free, g_free, ...).
template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* value) const {
        if (value) Free(value);
    }
};

template <typename T, auto Free>
using GValuePtr = std::unique_ptr<T, FreeWith<Free>>;

using GBytesPtr = GValuePtr<GBytes, g_bytes_unref>;
using GErrorPtr = GValuePtr<GError, g_error_free>;
using GUriPtr = GValuePtr<GUri, g_uri_unref>;
using GCharPtr = GValuePtr<char, g_free>;

// For C functions that hand a new reference back through a `T**` (a GError out-parameter):
// `g_thing(..., out(error))`. The pointer must be empty.
template <typename T, typename D>
class OutParam {
  public:
    explicit OutParam(std::unique_ptr<T, D>& owner) : owner_(owner) {}
    ~OutParam() { owner_.reset(raw_); }
    operator T**() { return &raw_; }

  private:
    std::unique_ptr<T, D>& owner_;
    T* raw_ = nullptr;
};

template <typename T, typename D>
OutParam<T, D> out(std::unique_ptr<T, D>& owner) {
    return OutParam<T, D>(owner);
}

}  // namespace tamwick
