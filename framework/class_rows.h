#pragma once
// TClassRows: which of a fixed list of classes an object is an instance of, worked out once
// per dynamic class. The form-wide style and rights walks test every control of a form
// against a couple of dozen classes; a failing dynamic_cast searches the whole class tree
// each time, while the answer depends on the object's dynamic class alone.
//
// One table per thread (thread_local at the user): the cache is not locked. Classes are
// known by their type name, not by the address of their type information: a connector
// library that is unloaded leaves that address free for another class.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

template <class... Ts> class TClassRows
{
    static_assert(sizeof...(Ts) <= 64, "one bit per class");

public:
    // Bit i is set when the object's class derives from the i-th listed class.
    template <class O> std::uint64_t of(const O *o)
    {
        if (!o)
            return 0;
        const std::string_view type = typeid(*o).name();
        if (const auto it = m_rows.find(type); it != m_rows.end())
            return it->second;
        std::uint64_t rows = 0, bit = 1;
        ((rows |= dynamic_cast<const Ts *>(o) ? bit : 0, bit <<= 1), ...);
        m_rows.emplace(std::string(type), rows);
        return rows;
    }

    template <class T> static constexpr std::uint64_t bit()
    {
        int i = 0, found = -1;
        ((found = found < 0 && std::is_same_v<T, Ts> ? i : found, ++i), ...);
        static_assert(((std::is_same_v<T, Ts>) || ...), "T is not listed");
        return std::uint64_t(1) << found;
    }

    // The object as a T when its rows (from of) say it is one, else null.
    template <class T, class O> static T *cast(O *o, std::uint64_t rows)
    {
        return rows & bit<T>() ? dynamic_cast<T *>(o) : nullptr;
    }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const
        {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::uint64_t, NameHash, std::equal_to<>> m_rows;
};
