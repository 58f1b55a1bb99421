#pragma once
// Immutable byte strings that share the buffers they were cut from.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombris {

// A contiguous run of bytes: an owner, a pointer into what it owns and a size.
// Slicing never copies; a slice keeps its whole buffer alive.
class Bytes {
public:
    Bytes() = default;
    Bytes(std::shared_ptr<const void> owner, const std::uint8_t* data, std::int64_t size)
        : owner_(std::move(owner)), data_(data), size_(size) {}

    // Copies the bytes into a buffer of their own.
    static Bytes copyOf(std::span<const std::uint8_t> bytes);
    static Bytes fromString(std::string_view text);
    // Takes over the vector as the buffer, without copying.
    static Bytes adopt(std::vector<std::uint8_t> bytes);

    const std::uint8_t* data() const { return data_; }
    std::int64_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t operator[](std::int64_t i) const { return data_[i]; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }
    std::span<const std::uint8_t> span() const { return {data_, static_cast<std::size_t>(size_)}; }
    std::string_view view() const {
        return {reinterpret_cast<const char*>(data_), static_cast<std::size_t>(size_)};
    }
    std::string str() const { return std::string(view()); }

    // The bytes [offset, offset + count), clamped to this string; shares the buffer.
    Bytes slice(std::int64_t offset, std::int64_t count) const;
    Bytes drop(std::int64_t count) const { return slice(count, size_); }
    Bytes take(std::int64_t count) const { return slice(0, count); }

    // The buffer this string keeps alive (for tests of sharing).
    const void* owner() const { return owner_.get(); }

    friend bool operator==(const Bytes& a, const Bytes& b) { return a.view() == b.view(); }

private:
    std::shared_ptr<const void> owner_;
    const std::uint8_t* data_ = nullptr;
    std::int64_t size_ = 0;
};

// A sequence of non-empty contiguous pieces. Its length is the sum of theirs;
// equality compares bytes, never how they are cut.
class Chunks {
public:
    Chunks() = default;
    explicit Chunks(Bytes piece);
    explicit Chunks(std::vector<Bytes> pieces);
    static Chunks fromString(std::string_view text) { return Chunks(Bytes::fromString(text)); }

    std::int64_t length() const { return length_; }
    bool empty() const { return length_ == 0; }
    std::int64_t pieceCount() const {
        return first_.empty() ? 0 : 1 + static_cast<std::int64_t>(rest_.size());
    }
    const Bytes& piece(std::int64_t i) const {
        return i == 0 ? first_ : rest_[static_cast<std::size_t>(i - 1)];
    }
    template <class F> void forEachPiece(F&& f) const {
        if (first_.empty())
            return;
        f(first_);
        for (const Bytes& p : rest_)
            f(p);
    }

    // The byte at position i (0 <= i < length()).
    std::uint8_t at(std::int64_t i) const;
    // Appends a piece (empty pieces are dropped).
    void append(Bytes piece);
    void append(const Chunks& more);
    // The bytes [offset, offset + count), clamped; the result's pieces are slices of these.
    Chunks slice(std::int64_t offset, std::int64_t count) const;
    Chunks drop(std::int64_t count) const { return slice(count, length_); }
    Chunks take(std::int64_t count) const { return slice(0, count); }
    // All bytes as one contiguous string: the piece itself when there is one, else a copy.
    Bytes flatten() const;
    std::string str() const;

    friend bool operator==(const Chunks& a, const Chunks& b);

private:
    Bytes first_;
    std::vector<Bytes> rest_;
    std::int64_t length_ = 0;
};

} // namespace ombris
