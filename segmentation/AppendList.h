#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "Parallel.h"

// A list of plain values that grows at its end only. Growing moves the block
// with realloc, which for a large block remaps its pages where std::vector
// would copy them into fresh ones: a slab of a large surface grows its lists
// to tens of MiB, and each fresh page costs the system a fault and a clear.
template <class T>
class AppendList {
    static_assert(std::is_trivially_copyable<T>::value, "values are moved as bytes");

public:
    AppendList() = default;
    AppendList(AppendList&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0))
    {
    }
    AppendList(const AppendList&) = delete;
    AppendList& operator=(const AppendList&) = delete;
    ~AppendList() { std::free(data_); }

    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    // The place of count more values at the end, left for the caller to write.
    T* append(std::size_t count)
    {
        if (count > capacity_ - size_)
            grow(count);
        T* const at = data_ + size_;
        size_ += count;
        return at;
    }
    void push_back(const T& value) { *append(1) = value; }

private:
    // Doubling, as std::vector does; huge pages asked for large blocks.
    [[gnu::noinline]] void grow(std::size_t count)
    {
        if (count > std::size_t(-1) / sizeof(T) - size_)
            throw std::bad_alloc();
        const std::size_t wanted = std::max({std::size_t(1024), 2 * capacity_, size_ + count});
        void* const block = std::realloc(data_, wanted * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        data_ = static_cast<T*>(block);
        capacity_ = wanted;
        prefer_huge_pages(data_, capacity_ * sizeof(T));
    }

    T* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};
