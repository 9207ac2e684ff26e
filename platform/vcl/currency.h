#pragma once
// Currency: money as a 64-bit integer of ten-thousandths (four decimals).
// Doubles never carry money; conversions from double round half away from zero.

#include <QString>
#include <compare>
#include <cstdint>

class Currency
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t raw) { Currency c; c.m_raw = raw; return c; }
    static Currency fromDouble(double v);
    static constexpr Currency fromInt(std::int64_t v) { return fromRaw(v * Scale); }
    // "-12.3456", "12", "1,234.5"; more than four decimals round half away from zero.
    static bool tryParse(const QString &text, Currency &out);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return static_cast<double>(m_raw) / Scale; }
    // Shortest plain text: "12.5", "-0.0001", "3".
    QString toString() const;
    // Rounded to `decimals` (0..4) half away from zero.
    Currency rounded(int decimals) const;
    // Rounded the same way and written with exactly `decimals` places: "12.50", "-0.01", "3".
    QString toFixed(int decimals) const;

    constexpr Currency operator+(Currency o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Currency operator-(Currency o) const { return fromRaw(m_raw - o.m_raw); }
    constexpr Currency operator-() const { return fromRaw(-m_raw); }
    Currency &operator+=(Currency o) { m_raw += o.m_raw; return *this; }
    Currency &operator-=(Currency o) { m_raw -= o.m_raw; return *this; }
    // Products and quotients are rounded half away from zero to four decimals.
    // tryMultiply refuses (false, out unchanged) a product outside the type's range; the
    // operators never wrap either: such a product stops at the range's end, so code that
    // multiplies typed or stored values asks tryMultiply and tells the user.
    bool tryMultiply(Currency factor, Currency &out) const;
    bool tryMultiply(std::int64_t n, Currency &out) const;
    Currency operator*(std::int64_t n) const;
    Currency mulDouble(double factor) const;
    Currency operator*(Currency o) const;
    Currency operator/(Currency o) const;  // division by zero gives 0
    constexpr auto operator<=>(const Currency &) const = default;
    constexpr bool operator==(const Currency &) const = default;

private:
    std::int64_t m_raw = 0;
};

// An exact running total of decimal texts, kept in ten-thousandths in 128 bits: a column of
// money or counts cannot overflow it in practice, and when it would, the total says so
// instead of wrapping.
class CurrencyTotal
{
public:
    // Adds a number text: "12.5", "-3", "1,234.5", "1e3" (more than four decimals round
    // half away from zero). False, with nothing added, for a text that is no number.
    bool add(const QString &text);
    void add(Currency value);

    bool overflowed() const { return m_overflow; }
    bool isWhole() const { return !m_overflow && m_raw % Currency::Scale == 0; }
    // The total in the money type; false when it overflowed or lies outside its range.
    bool toCurrency(Currency &out) const;
    // The total rounded half away from zero to `decimals` places (0..4, trailing zeros
    // kept), or its shortest plain text for decimals < 0; "####" once it overflowed.
    QString text(int decimals = -1) const;

private:
    void addRaw(__int128 raw);
    __int128 m_raw = 0;
    bool m_overflow = false;
};
