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

    constexpr Currency operator+(Currency o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Currency operator-(Currency o) const { return fromRaw(m_raw - o.m_raw); }
    constexpr Currency operator-() const { return fromRaw(-m_raw); }
    Currency &operator+=(Currency o) { m_raw += o.m_raw; return *this; }
    Currency &operator-=(Currency o) { m_raw -= o.m_raw; return *this; }
    // Products and quotients are rounded half away from zero to four decimals.
    Currency operator*(std::int64_t n) const { return fromRaw(m_raw * n); }
    Currency mulDouble(double factor) const;
    Currency operator*(Currency o) const;
    Currency operator/(Currency o) const;  // division by zero gives 0
    constexpr auto operator<=>(const Currency &) const = default;
    constexpr bool operator==(const Currency &) const = default;

private:
    std::int64_t m_raw = 0;
};
