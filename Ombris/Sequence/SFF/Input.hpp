#pragma once
// The reader's input: bytes consumed from the front, from a file read in pieces or
// from memory, with a position counter and at most one pending skip.

#include <cstdint>
#include <memory>
#include <string>

#include "Ombris/Sequence/Bytes.hpp"
#include "Ombris/Sequence/Files.hpp"

namespace ombris::sff {

// The most bytes one read of the file asks for.
inline constexpr std::int64_t inputPieceSize = 32752;

class Input {
public:
    // Reads the file in pieces of at most inputPieceSize bytes, each only when a request
    // needs bytes beyond those read; the file is closed when a read returns no bytes.
    explicit Input(InputFile file);
    // The bytes in memory, as one piece.
    explicit Input(Bytes bytes);

    Input(Input&&) noexcept = default;
    Input& operator=(Input&&) noexcept = default;

    // Every request first carries out the pending skip, then adds its own count to the
    // position counter, whatever its sign. Exact requests for n >= 1 bytes that find
    // fewer throw "too few bytes. Failed reading at byte position P".

    // An unsigned big-endian integer of `width` bytes (1, 2, 4 or 8).
    std::uint64_t getWord(int width);
    std::uint8_t getWord8() { return static_cast<std::uint8_t>(getWord(1)); }
    std::uint16_t getWord16() { return static_cast<std::uint16_t>(getWord(2)); }
    std::uint32_t getWord32() { return static_cast<std::uint32_t>(getWord(4)); }
    std::uint64_t getWord64() { return getWord(8); }
    // n bytes, contiguous (copied only when they span pieces); empty for n <= 0.
    Bytes getBytes(std::int64_t n);
    // n bytes as slices of the pieces; empty for n <= 0.
    Chunks getChunks(std::int64_t n);
    // For n >= 1: n bytes to be passed over at the start of the next request.
    void skip(std::int64_t n);
    // Up to n bytes: all that are left when fewer remain. Never fails.
    Chunks getUpTo(std::int64_t n);

    std::int64_t position() const { return position_; }
    // Whether the file (if any) is still open.
    bool fileOpen() const { return file_ && file_->isOpen(); }

private:
    void beginRequest(std::int64_t count);
    bool readPiece();
    // Consumes up to n bytes into `out` (when given); gives how many were found.
    std::int64_t take(std::int64_t n, Chunks* out);
    [[noreturn]] void tooFewBytes() const;
    std::int64_t unconsumed() const { return piece_.size() - used_; }
    void consume(std::int64_t count);

    std::unique_ptr<InputFile> file_;
    // The newest piece and how much of it is consumed. An offset, not a re-slice per
    // request: a slice copies the buffer's shared owner, a cost paid on every field.
    Bytes piece_;
    std::int64_t used_ = 0;
    std::int64_t position_ = 0;
    std::int64_t pendingSkip_ = 0;
};

// The message of a request that found too few bytes, ending at `position`.
std::string tooFewBytesMessage(std::int64_t position);

} // namespace ombris::sff
