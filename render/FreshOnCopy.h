// FreshOnCopy: a device resource (a surface, a quad) held by one of the global
// objects that tests bring back to their start by assigning a fresh object. A
// copy starts empty and an assignment lets go of what was held, so no two
// objects ever share one resource.
#pragma once

template <class T>
class FreshOnCopy : public T {
public:
    FreshOnCopy() = default;
    FreshOnCopy(const FreshOnCopy&) : T() {}
    FreshOnCopy& operator=(const FreshOnCopy&) {
        this->Release();
        return *this;
    }
};
