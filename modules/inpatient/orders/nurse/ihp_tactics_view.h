#pragma once
// TfIhpTacticsView "医嘱计划策略" (80603000): the layout of a plan-strategy browser (list with
// search on the left, the plan's fields on the right); it loads and saves nothing.

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

class TfIhpTacticsView : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kPlanStrategyMenu;
    explicit TfIhpTacticsView(QWidget *parent = nullptr);
};
