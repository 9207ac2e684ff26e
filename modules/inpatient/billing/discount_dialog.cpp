/*
 * Maps the dialog-field names its callers use onto the discount editor's members, as text in both
 * directions. DialogValue returns the four inputs and m_DisCountId, and an empty string for any
 * other name. SetDialogValue trims the value and writes only the four inputs, so callers can read
 * m_DisCountId but never set it.
 */
#include "modules/inpatient/billing/discount_dialog.h"

QString TfIhpDiscountView::DialogValue(const QString &field) const
{
    if (field == QLatin1String("iOpt"))
        return QString::number(iOpt);
    if (field == QLatin1String("m_bIsCall"))
        return m_bIsCall ? QStringLiteral("1") : QStringLiteral("0");
    if (field == QLatin1String("m_rrDeptId"))
        return m_rrDeptId;
    if (field == QLatin1String("m_isflag"))
        return QString::number(m_isflag);
    if (field == QLatin1String("m_DisCountId"))
        return m_DisCountId;
    return QString();
}

void TfIhpDiscountView::SetDialogValue(const QString &field, const QString &value)
{
    const QString v = value.trimmed();
    // Values that are not numbers become 0 through toInt. m_bIsCall is true only for "1" or "true"
    // in any letter case.
    if (field == QLatin1String("iOpt"))
        iOpt = v.toInt();
    else if (field == QLatin1String("m_bIsCall"))
        m_bIsCall = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    else if (field == QLatin1String("m_rrDeptId"))
        m_rrDeptId = v;
    else if (field == QLatin1String("m_isflag"))
        m_isflag = v.toInt();
}
