#pragma once
// Tffee ("项目字典"): adds, copies and modifies a fee item of T_Bas_Fee_Dict (anything the
// hospital charges that is not a stocked commodity) on four pages: "基本信息" (code, name,
// price and its limits, class, unit, service object, ...), "收费对照" (the composition
// grid SG: the component items the price is split over), "临床信息" (execution
// requirement and department, report templates, specimen) and "物质对照" (the material
// mapping SGCSPD, shown when flow parameter 93 is 1).
//
// A save writes the item, its executing department, the class-wide requirement (chk1) and
// application report (chk2), a new composition version (when it changed, or on add) and a
// new mapping version (when edited, or on add) in one transaction; the hint comes only
// after it committed. chk1 and chk2 rewrite every item of the class, so they need the
// fee-class modify right (80103002) as well. Items 1 to 11 are the system's own and keep
// their code. Opened from TfFeeView. Main thread only.

#include "modules/master/dictionaries/dict_dialog.h"
#include "modules/master/dictionaries/fee_composition.h"
#include "modules/master/privilege_ids.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QMenu;
class QTabWidget;
class QToolButton;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivMemo;

class Tffee : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr int kCodeMaxLength = 20;
    static constexpr qint64 kFeeClassModifyID =
        qel::master::rights::kFeeClassMenu + qel::master::rights::kModify;
    static constexpr qint64 kReportWindowID = 82101009;
    static constexpr const char *kSystemItems = "1,2,3,4,5,6,7,8,9,10,11";

    explicit Tffee(QWidget *parent = nullptr, qint64 tag = 0);

    QString TableName() const override { return QStringLiteral("T_Bas_Fee_Dict"); }

    QTabWidget *PC = nullptr;
    QWidget *ts1 = nullptr, *ts4 = nullptr, *ts3 = nullptr, *ts5 = nullptr;
    // 基本信息
    TkivLabeledEdit *edtCode = nullptr, *edtName = nullptr, *edtSpecCode = nullptr;
    TkivLabeledEdit *edtConnotation = nullptr, *edtUprice = nullptr, *edtScode = nullptr;
    TkivLabeledEdit *edtMaxAmt = nullptr, *edtMinAmt = nullptr, *edtPinYin = nullptr;
    TkivLabeledEdit *edtWb = nullptr, *edtReportingPeriod = nullptr, *edtBaseCode = nullptr;
    TkivMemo *mmoMeMo = nullptr;
    TkivButtonedEdit *bteSoCode = nullptr, *bteFeeClass = nullptr, *bteUnit = nullptr;
    TkivButtonedEdit *btedisposalOfProperty = nullptr, *bteExeClass = nullptr;
    TkivComboEdit *cmbdtCateGory = nullptr;
    QToolButton *btnFeeClassAdd = nullptr, *btnUnitAdd = nullptr, *btnCopy = nullptr;
    // 收费对照 / 物质对照: the item's header, then the grid
    TkivLabeledEdit *edtP2Name = nullptr, *edtP2SpecCode = nullptr, *edtP2Uprice = nullptr;
    TkivLabeledEdit *bteP2FeeClass = nullptr;
    TkivLabeledEdit *edtP3Name = nullptr, *edtP3SpecCode = nullptr, *edtP3Uprice = nullptr;
    TkivLabeledEdit *bteP3FeeClass = nullptr;
    TkivInputGrid *SG = nullptr, *OldSG = nullptr, *SGCSPD = nullptr;
    QMenu *pmSG = nullptr, *pmSGCSPD = nullptr;
    // 临床信息
    QGroupBox *rdgrpExeDemand = nullptr;
    QButtonGroup *exeDemand = nullptr;
    TkivButtonedEdit *bteExeDept = nullptr, *bteMtReport = nullptr, *bteApplyReport = nullptr;
    TkivButtonedEdit *bteSample = nullptr;
    QToolButton *bteMtReportAdd = nullptr, *bteApplyReportAdd = nullptr;
    QCheckBox *chk1 = nullptr, *chk2 = nullptr;

    // The composition and mapping versions as loaded (0 when none).
    int iCompositionNum = 0;
    int iCSPDNum = 0;
    QString m_sFeeClass; // the class name shown when the item was loaded
    QString m_sUprice;   // the price text as loaded, two decimals

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    // The save (the save action's handler, under its lock); true when written.
    bool act_SaveExecute();

    // Execution requirement 0..3 (the radio group's index).
    int ExeDemand() const;
    void setExeDemand(int index);

    // The next item code from the "genOnlyCode" template, empty when it failed.
    QString genOnlyCode();
    // The composition checks: no component twice; the amounts add up to the price; the
    // composition equals the loaded one.
    bool CheckSGRepeat();
    bool CheckSGRtamt();
    bool CheckSGChange();
    // The used rows of a grid (名称 filled).
    QList<qel::master::fee::TFeePart> GridParts(TkivInputGrid *grid) const;
    // Appends an empty row; deletes the current row.
    void AddGridRow(TkivInputGrid *grid);
    void DeleteGridRow(TkivInputGrid *grid);
    // Switches between modify and copy mode (the copy button).
    void btnCopyClick();
    // Asks the host for the report-template window and hands it the chosen template
    // (message 302 for a result report, 301 for an application form).
    void OpenReportTemplates(bool applyReport);
    // Quick adds of a unit and of a fee class (the fee-class dialog when installed).
    void btnUnitAddClick();
    void btnFeeClassAddClick();
    // The grid headers and the class boxes' texts follow the item (page change).
    void PCChange();

    // A price field left: above 999999 it becomes "0"; shown with two decimals.
    static QString PriceLeft(const QString &text);

private:
    TkivLabeledEdit *edit(QWidget *page, const char *name, const QString &caption, int maxLength,
                          const QRect &geometry);
    // A small button on a page; a privilege id other than 0 becomes its right.
    QToolButton *button(QWidget *page, const char *name, const QString &text,
                        const QRect &geometry, qint64 privilegeId);
    TkivButtonedEdit *lookup(QWidget *page, const char *name, const QString &caption,
                             const QRect &geometry);
    TkivInputGrid *grid(QWidget *page, const char *name, const QString &dict);
    void buildGrid(TkivInputGrid *g, bool composition);
    void gridEdited(TkivInputGrid *g, int col, int row);
    void searchSql(TkivInputGrid *g, QWidget *editor);
    void exeDemandChanged();
    void clearGrid(TkivInputGrid *g);
    bool loadGrid(TkivInputGrid *g, const QString &scene, const QString &versionField, int &num,
                  TkivInputGrid *copy = nullptr);
    void setLookup(TkivButtonedEdit *e, const QString &value, const QString &text);
    QString lookupText(TkivButtonedEdit *e) const;
    bool m_bCSPDEdited = false;
    bool m_bCopy = false;
};
