#pragma once
// TfKBAppDetailADD ("生成SQL"): the script that re-creates one row of the template store
// (AppDetailScript in kb_sql.h), read fresh from the server, in an editor the user may
// change; "审核" runs the editor's text as free SQL (see RunFreeSql; disabled without the
// free-SQL right). The caller shows it whatever initFm answered: empty when the row is gone.
// Main thread only.

#include "framework/qel_form.h"

class QPushButton;
class TkivMemo;

class TfKBAppDetailADD : public TQelForm
{
    Q_OBJECT
public:
    explicit TfKBAppDetailADD(QWidget *parent = nullptr);

    TkivMemo *edtrich = nullptr;
    QPushButton *btnVerify = nullptr;
    QPushButton *btnClose = nullptr;

    // sValue: the row's id. False when the row cannot be read or is gone (with the hint
    // "没找到可修改的记录,可能该记录己被删除,请刷新后再试") or no script could be built.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    void ac_VerifyExecute();

    QString m_rrid;
    QString m_sql;
};
