// Ownership of GLib values: one owning pointer type per kind of GLib handle, so no
// business code calls g_object_unref, g_free or g_error_free by hand.
//
//     GErrorPtr error;
//     GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, outPtr(error)));
//     if (!bus) return Error{error ? error->message : "unknown cause"};
#pragma once

#include <glib-object.h>

#include <memory>

namespace kestro::native {

// Frees with the given function when not null: the handle kinds below, and any other
// GLib handle as GPtr<GSettingsSchema, g_settings_schema_unref>.
template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* p) const {
        if (p) Free(p);
    }
};
template <class T, auto Free>
using GPtr = std::unique_ptr<T, FreeWith<Free>>;

// A GObject (or GObject-derived) reference.
template <class T>
using GObjectPtr = GPtr<T, g_object_unref>;
// Memory from g_malloc: strings (gchar), UTF-16 buffers (gunichar2), ...
template <class T>
using GMallocPtr = GPtr<T, g_free>;
using GCharPtr = GMallocPtr<gchar>;
using GErrorPtr = GPtr<GError, g_error_free>;
using GStrvPtr = GPtr<gchar*, g_strfreev>;
using GVariantPtr = GPtr<GVariant, g_variant_unref>;
using GUriPtr = GPtr<GUri, g_uri_unref>;
using GBytesPtr = GPtr<GBytes, g_bytes_unref>;
using GMainContextPtr = GPtr<GMainContext, g_main_context_unref>;
// A source stays attached to its context until destroyed; this drops the reference only.
using GSourcePtr = GPtr<GSource, g_source_unref>;

// Lends an owning pointer to a C call's out-parameter (a GError** or the like): the
// value the call stores is owned by `owner` once the full expression ends.
template <class T, class D>
class OutPtr {
  public:
    explicit OutPtr(std::unique_ptr<T, D>& owner) : owner_(owner) {}
    ~OutPtr() { owner_.reset(raw_); }
    OutPtr(const OutPtr&) = delete;
    OutPtr& operator=(const OutPtr&) = delete;
    operator T**() { return &raw_; }

  private:
    std::unique_ptr<T, D>& owner_;
    T* raw_ = nullptr;
};

template <class T, class D>
OutPtr<T, D> outPtr(std::unique_ptr<T, D>& owner) {
    return OutPtr<T, D>(owner);
}

}  // namespace kestro::native
