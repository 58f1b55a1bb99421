#pragma once
// Stream<T>: a move-only, single-pass sequence whose elements are produced on demand.

#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

namespace ombris {

template <class T> class Stream {
public:
    // An empty stream.
    Stream() = default;

    // A stream whose elements come from calling `produce` until it gives no value.
    // `produce` may be move-only; it is called only when an element is pulled.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Stream> &&
             std::is_invocable_r_v<std::optional<T>, F&>) explicit Stream(F produce)
        : source_(std::make_unique<Source<std::decay_t<F>>>(std::move(produce))) {}

    static Stream fromVector(std::vector<T> values) {
        return Stream([values = std::move(values), i = std::size_t{0}]() mutable {
            return i < values.size() ? std::optional<T>(std::move(values[i++])) : std::nullopt;
        });
    }

    Stream(Stream&&) noexcept = default;
    Stream& operator=(Stream&&) noexcept = default;

    // The next element, or nothing once the stream has ended (and on every later pull).
    std::optional<T> next() {
        if (!source_)
            return std::nullopt;
        std::optional<T> value = source_->next();
        if (!value)
            source_.reset(); // release what the producer holds (an input file, say)
        return value;
    }

    class iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        explicit iterator(Stream* stream) : stream_(stream) { ++*this; }
        T& operator*() const { return *current_; }
        T* operator->() const { return &*current_; }
        iterator& operator++() {
            current_ = stream_->next();
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator& it, std::default_sentinel_t) { return !it.current_; }

    private:
        Stream* stream_ = nullptr;
        mutable std::optional<T> current_;
    };

    // Pulls the first element; iterate once only.
    iterator begin() { return iterator(this); }
    std::default_sentinel_t end() const { return {}; }

private:
    struct SourceBase {
        virtual ~SourceBase() = default;
        virtual std::optional<T> next() = 0;
    };
    template <class F> struct Source final : SourceBase {
        explicit Source(F f) : produce(std::move(f)) {}
        std::optional<T> next() override { return produce(); }
        F produce;
    };
    std::unique_ptr<SourceBase> source_;
};

// Pulls every element into a vector.
template <class T> std::vector<T> collect(Stream<T>& stream) {
    std::vector<T> out;
    while (std::optional<T> value = stream.next())
        out.push_back(std::move(*value));
    return out;
}
template <class T> std::vector<T> collect(Stream<T>&& stream) {
    return collect(stream);
}

} // namespace ombris
