/*
 * Keeps a message's parameters as a list of name/value pairs in arrival order, each lookup a
 * linear scan by exact name. set overwrites and add refuses, so neither creates a second pair with
 * the same name, and signedPairs turns the list into the pieces both services sign.
 */
#include "peers/paypeer/pay_params.h"

#include <algorithm>

namespace qel::paypeer
{

void PayParams::set(const QString &name, const QString &value)
{
    for (auto &item : m_items) {
        if (item.first == name) {
            item.second = value;
            return;
        }
    }
    m_items.append({name, value});
}

bool PayParams::add(const QString &name, const QString &value)
{
    if (contains(name))
        return false;
    m_items.append({name, value});
    return true;
}

QString PayParams::value(const QString &name) const
{
    for (const auto &item : m_items)
        if (item.first == name)
            return item.second;
    return {};
}

bool PayParams::contains(const QString &name) const
{
    for (const auto &item : m_items)
        if (item.first == name)
            return true;
    return false;
}

void PayParams::remove(const QString &name)
{
    m_items.removeIf([&name](const QPair<QString, QString> &item) { return item.first == name; });
}

QList<QByteArray> PayParams::signedPairs() const
{
    QList<QPair<QByteArray, QByteArray>> items;
    // Parameters with an empty value are left out, and so is sign itself, so a message's own
    // signature never enters the text it signs.
    for (const auto &[name, value] : m_items)
        if (!value.isEmpty() && name != QLatin1String("sign"))
            items.append({name.toUtf8(), value.toUtf8()});
    // Names compare as UTF-8 bytes, so appid, mch_id and nonce_str come out in that order; with
    // unique names the unstable sort cannot reorder equal keys.
    std::sort(items.begin(), items.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QByteArray> pairs;
    for (const auto &[name, value] : items)
        pairs.append(name + '=' + value);
    return pairs;
}

} // namespace qel::paypeer
