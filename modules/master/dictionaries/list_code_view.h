#pragma once
// TfListCodeView ("单号管理", menu id 80117000): the document-number rules of t_sys_ListCode
// (grid dictionary "t_ListCode", scene "fListCodeView") in the paged list without state
// tabs; rules are neither added nor disabled here. Modify opens TfListCode for the selected
// rule; the drop-down "拼音/五笔维护" rebuilds the rules' initials. Modify, the initials and
// the column settings share the right 80117001.

#include "modules/shared/baseforms/filter_base.h"

class QMenu;
class QToolButton;

class TfListCodeView : public TfFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80117000;
    static constexpr qint64 kModifyID = 80117001;

    explicit TfListCodeView(QWidget *parent = nullptr);

    QToolButton *btnModify = nullptr, *btnRefresh = nullptr, *btnHelp = nullptr;
    QToolButton *btnClose = nullptr;
    QMenu *pmModify = nullptr;
    TQelAction *ac_PinYin = nullptr;

    void act_ModifyExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);

protected:
    void SGClick() override;
};
