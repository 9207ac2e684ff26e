#pragma once
// Filter expressions and sort orders of the recordset, in the ADO form.

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TRecordset;

namespace qel::ado
{

class FilterExpression
{
public:
    // Parses against the recordset's fields; null with the reason in error when invalid.
    static std::shared_ptr<FilterExpression> parse(const QString &text, const TRecordset &rs,
                                                   QString &error);
    virtual ~FilterExpression() = default;
    virtual bool matches(const TRecordset &rs, int physicalRow) const = 0;
};

// "a ASC, b DESC" -> (column, descending) pairs; false with error for unknown fields.
bool ParseSortSpec(const QString &spec, const TRecordset &rs,
                   std::vector<std::pair<int, bool>> &keys, QString &error);

// Orders two storage-form values of an ADO type: NULL first, numbers by value, text by
// code points. Answers <0, 0, >0.
int CompareValues(int adoType, const QVariant &a, const QVariant &b, bool caseInsensitive);

} // namespace qel::ado
