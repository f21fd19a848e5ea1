// No OS code: the value-or-error type every layer returns.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvane {

// Wraps an error so that a Result can be built from it unambiguously.
template <class E>
struct Failure {
    E error;
};

// Decaying E makes the Failure own its error even when given an lvalue or const reference. The
// caller never names T: `return fail(x)` fits whichever Result the function returns, provided its
// error type can be constructed from x's.
template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
    return {std::forward<E>(error)};
}

// Alternatives are picked by index, not type, so T and E may be the same type, as in a Result of
// string with string errors. Check ok() first: reading the wrong side throws
// std::bad_variant_access.
template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class G>
        requires std::is_constructible_v<E, G>
    Result(Failure<G> failure) : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    // Refers into this Result, so move the value out before the Result is destroyed.
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const& { return std::get<1>(state_); }
    E&& error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, E> state_;
};

// Success is an empty optional, which is why `return {};` reports it. Unlike the primary template,
// error() on a success is undefined behaviour, not an exception.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <class G>
        requires std::is_constructible_v<E, G>
    Result(Failure<G> failure) : error_(E(std::move(failure.error))) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const E& error() const& { return *error_; }
    E&& error() && { return std::move(*error_); }

private:
    std::optional<E> error_;
};

}  // namespace korvane
