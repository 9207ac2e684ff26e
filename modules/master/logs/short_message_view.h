#pragma once
// TfShortMessageView ("短信发送", menu id 80190000): the queued text messages of
// t_bas_ShortMessage by time range and message type, read only. Opens on the last seven
// days ("近一周"); a preset moves the two times without querying.

#include "modules/shared/baseforms/filter_base.h"

class QToolButton;
class QMenu;
class TkivDateRange;
class TkivDateTimeEdit;
class TkivTreeComboEdit;

class TfShortMessageView : public TfFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80190000;

    explicit TfShortMessageView(QWidget *parent = nullptr);

    TkivDateRange *dtDR = nullptr;
    TkivDateTimeEdit *dtSDate = nullptr;
    TkivDateTimeEdit *dtEDate = nullptr;
    TkivTreeComboEdit *trcmbType = nullptr;
    QToolButton *btnRefresh = nullptr, *btnExport = nullptr, *btnPrint = nullptr;
    QToolButton *btnShowCol = nullptr, *btnClose = nullptr;
    QMenu *pmPrint = nullptr;

    void SetCondition() override;
};
