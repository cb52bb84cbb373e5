#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "Parallel.h"

// A list of plain values that grows at its end only, for the appends made
// inside the marching loops. An append of several values checks the room
// once and writes them in place (std::vector checks at every push_back and
// keeps its end in memory between them), and growing moves the block with
// realloc.
template <class T>
class AppendList {
    static_assert(std::is_trivially_copyable<T>::value, "values are moved as bytes");

public:
    using value_type = T;

    AppendList() = default;
    AppendList(const AppendList& other) { *this = other; }
    AppendList(AppendList&& other) noexcept { swap(other); }
    AppendList& operator=(const AppendList& other)
    {
        if (this != &other) {
            clear();
            if (other.size_)
                std::memcpy(append(other.size_), other.data_, other.size_ * sizeof(T));
        }
        return *this;
    }
    AppendList& operator=(AppendList&& other) noexcept
    {
        swap(other);
        return *this;
    }
    ~AppendList() { std::free(data_); }

    void swap(AppendList& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    // Empties the list, keeping its memory.
    void clear() { size_ = 0; }
    // Empties the list and frees its memory.
    void release()
    {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

    // The place of up to `most` more values at the end, left for the caller
    // to write; added(count) then takes the first count of them in.
    T* room(std::size_t most)
    {
        if (most > capacity_ - size_)
            grow(most);
        return data_ + size_;
    }
    void added(std::size_t count) { size_ += count; }
    // The place of count more values at the end, left for the caller to write.
    T* append(std::size_t count)
    {
        T* const at = room(count);
        size_ += count;
        return at;
    }
    void push_back(const T& value) { *append(1) = value; }
    // Grows the list to n values, the new ones set to value.
    void resize(std::size_t n, const T& value)
    {
        if (n > size_)
            std::fill_n(append(n - size_), n - size_, value);
        size_ = n;
    }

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
