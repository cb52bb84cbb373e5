#pragma once

#include <cstdint>
#include <cstdio>

// A stream read by the ".wlz" reader, with a count of the bytes left so
// that no size read from the file is trusted beyond what the file holds.
class WlzStream {
public:
    explicit WlzStream(std::FILE* fp);

    // The next byte 0..255, or -1 at the end.
    int get_byte();
    // Reads n bytes; false (and the stream ended) when fewer are left.
    bool get_bytes(unsigned char* dst, std::size_t n);
    bool skip(std::uint64_t n);
    // Reads and drops everything left: a record whose length runs past the
    // end consumes what the stream still held, as a plain read of it would.
    void skip_rest();
    // True when count items of size bytes each may still follow. Streams of
    // unknown length (pipes) pass up to a fixed budget.
    bool fits(std::uint64_t count, std::uint64_t size) const;
    bool at_end();
    bool ended() const { return ended_; }

private:
    std::FILE* fp_;
    bool known_ = false;
    std::uint64_t left_ = 0;
    bool ended_ = false;
};

// The file's number forms, little-endian. Each returns false at the end.
bool getword(WlzStream& s, int& out);
bool getshort(WlzStream& s, short& out);
bool getfloat(WlzStream& s, float& out);
bool getdouble(WlzStream& s, double& out);
// The kit's float order: the stored bytes c0 c1 c2 c3 are the single
// c2, c3, c0, (c1 - 1) mod 256 in little-endian order.
float wlz_decode_float(const unsigned char c[4]);
