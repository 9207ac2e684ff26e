#pragma once
// THashObject: a name=value record (values and free parameters) with a state number,
// a free text and an attached JSON object. The grids keep one per row or node, caches
// one per stored row.

#include "platform/vcl/object.h"
#include "platform/vcl/string_list.h"

#include <QJsonObject>
#include <QString>

class THashObject : public TObject
{
public:
    // Empty values read as def; setting an empty value removes the item.
    QString GetFieldValue(const QString &sField, const QString &def = QString()) const;
    QString GetFieldPara(const QString &sField, const QString &def = QString()) const;
    void SetFieldValue(const QString &sField, const QString &sValue);
    void SetFieldPara(const QString &sField, const QString &sValue);

    // {"AState", "AData", "AValues" and "AParas" as arrays of name=value lines, "AJS"}.
    QJsonObject ToJson() const;

    int AState = 0;
    QString AData;
    TStringList AValues;
    TStringList AParas;
    QJsonObject AJS;
};
