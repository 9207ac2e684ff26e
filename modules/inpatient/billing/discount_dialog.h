#pragma once
// The discount editor as QelInpatient lends it by class name ("TfDiscountView"): the
// shared window with the fields its callers set and read through IIhpDialogFields: "iOpt"
// (4 call mode), "m_bIsCall", "m_rrDeptId", "m_isflag" in, "m_DisCountId" out.

#include "modules/inpatient/billing/shared/discount_view.h"
#include "modules/inpatient/form_table.h"

class TfIhpDiscountView : public TfDiscountView, public qel::inpatient::IIhpDialogFields
{
public:
    explicit TfIhpDiscountView(QWidget *parent = nullptr) : TfDiscountView(parent) {}
    QString DialogValue(const QString &field) const override;
    void SetDialogValue(const QString &field, const QString &value) override;
};
