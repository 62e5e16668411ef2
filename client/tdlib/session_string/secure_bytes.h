#pragma once

#include <openssl/crypto.h>

#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

// An allocator that wipes every block before giving it back, for buffers that hold keys.
template <class T> struct CleansingAllocator {
    using value_type = T;
    CleansingAllocator() = default;
    template <class U> CleansingAllocator(const CleansingAllocator<U> &) noexcept {}
    T *allocate(std::size_t n) { return static_cast<T *>(::operator new(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept
    {
        OPENSSL_cleanse(p, n * sizeof(T));
        ::operator delete(p);
    }
    template <class U> bool operator==(const CleansingAllocator<U> &) const noexcept { return true; }
};

using SecureBytes = std::vector<unsigned char, CleansingAllocator<unsigned char>>;

// A failure of the session-string layer; its text is what the last-error function gives.
class SessionLayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
