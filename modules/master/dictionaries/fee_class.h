#pragma once
// The fee classes (T_Bas_Fee_Class): every fee item and goods row belongs to one; a class
// carries its finance class (code class 46), its category and its service object (code
// class 58): fee items count as users of classes of service object 0, goods of 1, drugs
// (goods of item type 0) and fee items together of 2.
//
// TfFeeClassView ("费用种类", menu id 80103000): the paged list of the dictionary pattern
// (scene "fFeeClassView", print "fFeeClassViewPrint"). Disable refuses a class a fee item
// or goods row uses ("已使用的费用分类不可停用"); the update itself carries that condition
// and is checked by its affected rows, so a use added after the count still refuses.
// Rights: add 80103001, modify 80103002, disable and enable 80103003, export 80103005,
// print 80103006, refresh 80103007, column settings 80103008.
// TfFeeClass ("费用种类"): also the quick add of the fee item and goods dialogs
// (initFm(1, "", 80103001); m_isOK and the new id m_sOnlyid afterwards). A changed service
// object is refused while the class is used under the old one ("服务对象已使用不可更改！";
// "2" is always allowed), and the save's transaction repeats that test on the server;
// chkType pushes the category to the class's fee items in the same transaction. The
// finance class gets a quick add through TfCode (right 80109105).

#include "modules/master/dictionaries/dict_dialog.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/filter_base.h"

class QCheckBox;
class QToolButton;
class TkivBitBtn;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivLabeledEdit;

class TfFeeClassView : public TfFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kFeeClassMenu;

    explicit TfFeeClassView(QWidget *parent = nullptr);

    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnRefresh = nullptr;
    QToolButton *btnExport = nullptr, *btnPrint = nullptr, *btnShowCol = nullptr;
    QToolButton *btnHelp = nullptr, *btnClose = nullptr;
    TQelAction *ac_PinYin = nullptr;

    void act_FeeDisableExecute(QObject *Sender);
};

class TfFeeClass : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr int kCodeMaxLength = 5;

    explicit TfFeeClass(QWidget *parent = nullptr, qint64 tag = qel::master::rights::kFeeClassMenu);

    QString TableName() const override { return QStringLiteral("T_Bas_Fee_Class"); }

    TkivLabeledEdit *edtCode = nullptr, *edtName = nullptr, *edtSCode = nullptr;
    TkivLabeledEdit *edtOrderNo = nullptr, *edtPinYin = nullptr, *edtwb = nullptr;
    TkivComboEdit *bteSoCode = nullptr;
    TkivButtonedEdit *bteFinanceClass = nullptr;
    TkivBitBtn *btnFinanceClassAdd = nullptr;
    TkivComboEdit *cmbdtCateGory = nullptr;
    QCheckBox *chkType = nullptr;
    // The service object as loaded.
    QString m_sSoCode;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    // True when the service object may change (see the class comment).
    bool CheckSObjectErr();
    bool act_SaveExecute();
    void btnFinanceClassAddClick();

    // The uses of class id under service object so ("0", "1", "2"): the count query and
    // the guard's condition; both empty for any other value.
    static QString UseCountSql(const QString &so, const QString &id);
    static QString UnusedCondition(const QString &so, const QString &id);
};
