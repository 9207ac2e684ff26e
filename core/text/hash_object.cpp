#include "core/text/hash_object.h"

#include <QJsonArray>

namespace
{

QString valueOr(const TStringList &list, const QString &name, const QString &def)
{
    const QString v = list.Values(name);
    return v.isEmpty() ? def : v;
}

QJsonArray lines(const TStringList &list)
{
    QJsonArray out;
    for (int i = 0; i < list.Count(); ++i)
        out.append(list.Strings(i));
    return out;
}

} // namespace

QString THashObject::GetFieldValue(const QString &sField, const QString &def) const
{
    return valueOr(AValues, sField, def);
}

QString THashObject::GetFieldPara(const QString &sField, const QString &def) const
{
    return valueOr(AParas, sField, def);
}

void THashObject::SetFieldValue(const QString &sField, const QString &sValue)
{
    AValues.setValues(sField, sValue);
}

void THashObject::SetFieldPara(const QString &sField, const QString &sValue)
{
    AParas.setValues(sField, sValue);
}

QJsonObject THashObject::ToJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("AState"), AState);
    o.insert(QStringLiteral("AData"), AData);
    o.insert(QStringLiteral("AValues"), lines(AValues));
    o.insert(QStringLiteral("AParas"), lines(AParas));
    o.insert(QStringLiteral("AJS"), AJS);
    return o;
}
