// Vectors that grow without clearing what they gain, for buffers that are
// written in full right after (file contents, mesh arrays).
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace plat {

// An allocator whose elements start as whatever the memory held when a vector
// grows by resize: clearing megabytes only to overwrite them at once was a good
// part of loading a mesh.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <class U>
    UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T>
using UnclearedVector = std::vector<T, UnclearedAllocator<T>>;

} // namespace plat
