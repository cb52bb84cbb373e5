#pragma once

#include <utility>

// Base of every kit structure: a link count that decides when it is freed.
// A structure is made with count 0; each owner raises it and lowers it when
// it lets go, and the last one to let go deletes it.
struct WlzLinked {
    int linkcount = 0;
    virtual ~WlzLinked() = default;
};

inline void wlz_link(WlzLinked* p)
{
    if (p)
        ++p->linkcount;
}

// Lowers the count and deletes at zero (a count-0 structure is deleted at once).
inline void wlz_unlink(WlzLinked* p)
{
    if (p && --p->linkcount <= 0)
        delete p;
}

// An owning link: holds one count of the structure it points at.
template <class T>
class WlzLink {
public:
    WlzLink() = default;
    explicit WlzLink(T* p) : p_(p) { wlz_link(p_); }
    WlzLink(const WlzLink& o) : p_(o.p_) { wlz_link(p_); }
    WlzLink(WlzLink&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    WlzLink& operator=(WlzLink o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~WlzLink() { wlz_unlink(p_); }

    void reset(T* p = nullptr) { *this = WlzLink(p); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // The structure as a derived kit type, or null when it is another kind.
    template <class U>
    U* as() const { return dynamic_cast<U*>(p_); }

private:
    T* p_ = nullptr;
};
