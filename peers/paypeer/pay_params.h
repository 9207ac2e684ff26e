#pragma once
// The parameters of one payment message (a WeChat Pay XML body, an Alipay form), in the
// order they came or were set; names are unique.

#include <QList>
#include <QPair>
#include <QString>

namespace qel::paypeer
{

class PayParams
{
public:
    // Replaces the value of name, or appends it.
    void set(const QString &name, const QString &value);
    // Appends name; false (nothing added) when it is there already.
    bool add(const QString &name, const QString &value);
    QString value(const QString &name) const;
    bool contains(const QString &name) const;
    void remove(const QString &name);
    const QList<QPair<QString, QString>> &items() const { return m_items; }
    // name=value (UTF-8) of every parameter with a value but "sign", sorted by name: what
    // both services sign.
    QList<QByteArray> signedPairs() const;
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    QList<QPair<QString, QString>> m_items;
};

} // namespace qel::paypeer
