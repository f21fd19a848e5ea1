// Linux only (GLib, GTK): ownership of one reference to a GLib object, string or toplevel widget.
#pragma once

#include <glib-object.h>
#include <gtk/gtk.h>

#include <utility>

namespace korvane::shell::gtk {

// Holds one reference and gives it back on destruction; moving hands it on, copying is deleted.
template <class T, void (*Release)(T*)>
class GlibRef {
public:
    GlibRef() = default;
    // Takes over a reference the caller owns (a "transfer full" return value).
    explicit GlibRef(T* owned) noexcept : ptr_(owned) {}
    GlibRef(GlibRef&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    GlibRef& operator=(GlibRef&& other) noexcept {
        if (this != &other) {
            reset();
            ptr_ = std::exchange(other.ptr_, nullptr);
        }
        return *this;
    }
    GlibRef(const GlibRef&) = delete;
    GlibRef& operator=(const GlibRef&) = delete;
    ~GlibRef() { reset(); }

    T* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    // Hands the reference to the caller.
    T* release() { return std::exchange(ptr_, nullptr); }
    void reset() {
        if (ptr_ != nullptr) Release(std::exchange(ptr_, nullptr));
    }

private:
    T* ptr_ = nullptr;
};

template <class T>
void unref_gobject(T* object) {
    g_object_unref(object);
}

// Any GObject: the pointer of a "transfer full" result, or g_object_ref'd by the caller.
template <class T>
using GObjectRef = GlibRef<T, unref_gobject<T>>;

// A new reference to an object borrowed from elsewhere.
template <class T>
GObjectRef<T> ref_gobject(T* borrowed) {
    return GObjectRef<T>(static_cast<T*>(g_object_ref(borrowed)));
}

inline void free_glib_string(char* text) { g_free(text); }

// A string allocated by GLib (g_free).
using GLibString = GlibRef<char, free_glib_string>;

inline void destroy_widget(GtkWidget* widget) { gtk_widget_destroy(widget); }

// A toplevel widget (a window): GTK holds its reference, so it is destroyed, not unreferenced.
using ToplevelWidget = GlibRef<GtkWidget, destroy_widget>;

}  // namespace korvane::shell::gtk
