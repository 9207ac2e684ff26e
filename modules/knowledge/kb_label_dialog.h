#pragma once
// TfKbLabAdd ("标签"): the list of labels, at least 10 rows, names typed into the grid. A
// click into the "状态" column flips a row between "在用" and "停用" (drawn red); "保存"
// writes every row from the first down to the first without a name in one transaction
// (an update of name and state for a row with an id, an insert of the name otherwise) and
// closes. Main thread only.

#include "framework/qel_form.h"

class QToolButton;
class TkivInputGrid;

class TfKbLabAdd : public TQelForm
{
    Q_OBJECT
public:
    explicit TfKbLabAdd(QWidget *parent = nullptr);

    TkivInputGrid *SG1 = nullptr;
    QToolButton *btnSave = nullptr;
    QToolButton *btnClose = nullptr;

    // The labels, padded to 10 data rows; false when they could not be loaded.
    bool LoadLabels();
    // Flips the state of a data row.
    void FlipState(int row);
    void act_SaveExecute();
};
