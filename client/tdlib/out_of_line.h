/*
 * Wraps a unique_ptr so that a null pointer stands for "no value" and adds most of the interface
 * of std::optional. Copying allocates a new T, while moving hands over the pointer and leaves the
 * source empty. Comparisons look at the held values, not at the addresses.
 */
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// An optional value kept on the heap: one pointer while empty, allocated only when set.
// Reads like std::optional and copies deeply, for record fields that are rarely present.
template <typename T> class OutOfLine {
public:
    using value_type = T;

    OutOfLine() noexcept = default;
    OutOfLine(std::nullopt_t) noexcept {}
    OutOfLine(const std::optional<T> &value) : m_value(value ? std::make_unique<T>(*value) : nullptr) {}
    OutOfLine(std::optional<T> &&value) : m_value(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}
    // The exclusions send wrappers, optionals and nullopt to their own constructors. Without them
    // this template would be the better match for a non-const OutOfLine lvalue and would try to
    // build a T from the wrapper.
    template <typename U = T>
    requires(
        std::is_constructible_v<
            T,
            U &&> && !std::is_same_v<std::remove_cvref_t<U>, OutOfLine> && !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
        OutOfLine(U &&value)
        : m_value(std::make_unique<T>(std::forward<U>(value)))
    {}
    OutOfLine(const OutOfLine &other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    OutOfLine(OutOfLine &&other) noexcept = default;
    OutOfLine &operator=(const OutOfLine &other)
    {
        // Self-assignment keeps the allocation, so references to the held value stay valid.
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    OutOfLine &operator=(OutOfLine &&other) noexcept = default;
    ~OutOfLine() = default;

    bool has_value() const noexcept { return m_value != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    // Unchecked, like operator-> below: a value must be present. value() is the variant that
    // throws when empty.
    T &operator*() & { return *m_value; }
    const T &operator*() const & { return *m_value; }
    T *operator->() { return m_value.get(); }
    const T *operator->() const { return m_value.get(); }
    T &value() &
    {
        if (!m_value)
            throw std::bad_optional_access();
        return *m_value;
    }
    const T &value() const &
    {
        if (!m_value)
            throw std::bad_optional_access();
        return *m_value;
    }
    template <typename U> T value_or(U &&fallback) const
    {
        return m_value ? *m_value : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() noexcept { m_value.reset(); }
    // The new T is built before the old one is freed, so the arguments may refer to the old value,
    // and a throwing constructor leaves it in place.
    template <typename... Args> T &emplace(Args &&...args)
    {
        m_value = std::make_unique<T>(std::forward<Args>(args)...);
        return *m_value;
    }

    // Gives a copy; the wrapper keeps its own value.
    operator std::optional<T>() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }

    friend bool operator==(const OutOfLine &a, const OutOfLine &b)
    {
        // Two empty wrappers are equal; an empty one never equals a set one.
        if (!a.m_value || !b.m_value)
            return !a.m_value && !b.m_value;
        return *a.m_value == *b.m_value;
    }
    friend bool operator==(const OutOfLine &a, std::nullopt_t) noexcept { return !a.m_value; }
    friend bool operator==(const OutOfLine &a, const std::optional<T> &b)
    {
        if (!a.m_value || !b)
            return !a.m_value && !b;
        return *a.m_value == *b;
    }
    // An empty wrapper equals no T, not even a default-constructed one.
    friend bool operator==(const OutOfLine &a, const T &b) { return a.m_value && *a.m_value == b; }
    // Literal comparisons for text fields, which would otherwise be ambiguous.
    friend bool operator==(const OutOfLine &a, const char *b) requires requires { T::fromUtf8(""); }
    {
        return a.m_value && *a.m_value == T::fromUtf8(b);
    }

private:
    std::unique_ptr<T> m_value;
};
