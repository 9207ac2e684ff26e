#pragma once
// The copy of checked order lines into execution sheets ("护士抄送管理", TfmNurAdviceCopy)
// and the copy-count prompt (TfmCopyHint).
//
// TfmNurAdviceCopy: initFm(batch, ids) loads the staged lines through the template
// "fmNurAdviceCopy_SG" (its Title lays out the grid) and computes the amounts; the
// quantity is editable on lines of a type other than entrust ("2"). Saving writes one
// transaction per stay: per line one charge line in state 0 (an execution sheet per order
// sheet, id and number drawn together; entrust lines at 0), all in one insert, and the
// lines' copy marks, one update per kind guarded by each line's state (1 or 6) and the row
// version it was loaded with, so a line changed meanwhile refuses that stay
// ("医嘱有变化,请重新查询后再执行"). Stays
// copied before a refusal stay copied and leave the grid; the rest stays for another try.
// m_isOK: at least one stay was copied.

#include "modules/inpatient/registration/ihp_form.h"

#include <QHash>
#include <QStringList>
#include <functional>

class QCheckBox;
class QGroupBox;
class QTextEdit;
class TkivInputGrid;
class TStringList;

class TfmNurAdviceCopy : public TQelIhpFrom
{
    Q_OBJECT
public:
    explicit TfmNurAdviceCopy(QWidget *parent = nullptr);

    // sValue: the staged batch; the id list goes through setLines first (or initCopy).
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool initCopy(const QString &optseqId, const QString &ids);
    // The save; true when every stay was copied.
    bool act_SaveExecute();
    // The amount of a row: quantity × unit price, two decimals; empty for entrust lines.
    void CalcAmt(int row);

    TkivInputGrid *SG = nullptr;
    QString FsOptseqID;
    QStringList FInidList;          // the stays of the grid, in order of first appearance
    QHash<QString, QString> m_sTsMap; // order line -> row version, of the stay being written
    bool m_isOK = false;
    // Runs after a stay's row versions were compared, just before its transaction: where
    // another workstation's change lands in a test.
    std::function<void()> OnBeforeCopyTransaction;

private:
    // The statements of one stay's rows; -1 when a sheet number could not be drawn.
    int BuildCopySql(const QList<int> &rows, const QString &saveTime, TStringList &sqls);
    bool CheckAdviceTs();
    // Every quantity that will be written is a number above zero; the first that is not is
    // marked and shown, and the save stops before any statement is built.
    bool CheckQuantities();
    QString m_ids;
};

class TfmCopyHint : public TQelIhpFrom
{
    Q_OBJECT
public:
    explicit TfmCopyHint(QWidget *parent = nullptr);
    // Fills the dialog; false for an empty text.
    bool addLog(const QString &rangeCaption, const QString &text);

    QGroupBox *grp = nullptr;
    QTextEdit *memo = nullptr;
    QCheckBox *chkNoHint = nullptr;
    bool m_isOK = false;
};
