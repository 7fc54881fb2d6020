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

// Frees with the given function when not null; for the handle kinds below and for
// the occasional other C handle: GPtr<GSettingsSchema, g_settings_schema_unref>.
template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* p) const {
        if (p) Free(p);
    }
};
template <class T, auto Free>
using GPtr = std::unique_ptr<T, FreeWith<Free>>;

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
// A GObject (or GObject-derived) reference.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
// Memory from g_malloc: strings (gchar), UTF-16 buffers (gunichar2), ...
template <class T>
using GMallocPtr = std::unique_ptr<T, GFree>;
using GCharPtr = GMallocPtr<gchar>;

struct GErrorFree {
    void operator()(GError* e) const {
        if (e) g_error_free(e);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GStrvFree {
    void operator()(gchar** v) const { g_strfreev(v); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;

struct GVariantUnref {
    void operator()(GVariant* v) const {
        if (v) g_variant_unref(v);
    }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GUriUnref {
    void operator()(GUri* u) const {
        if (u) g_uri_unref(u);
    }
};
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;

struct GBytesUnref {
    void operator()(GBytes* b) const {
        if (b) g_bytes_unref(b);
    }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GMainContextUnref {
    void operator()(GMainContext* c) const {
        if (c) g_main_context_unref(c);
    }
};
using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextUnref>;

// A source stays attached to its context until destroyed; this drops the reference only.
struct GSourceUnref {
    void operator()(GSource* s) const {
        if (s) g_source_unref(s);
    }
};
using GSourcePtr = std::unique_ptr<GSource, GSourceUnref>;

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
