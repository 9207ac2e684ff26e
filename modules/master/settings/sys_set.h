#pragma once
// TfSysSet ("系统设置", 80126000, modal): the 97 hospital-wide settings of code class 2 and
// the scan-code payment merchants of flow parameters 103 (WeChat Pay) and 104 (Alipay).
// The controls are built from the settings table (sys_set_table.h); a save replaces all
// class-2 rows, stores the daily tasks of automatic charging and the payment memos in one
// transaction. Changes take effect when the client starts again.
//
// Call order: construct, initFm (reads class 2 and the payment rows, fills the controls),
// show. A window whose first read failed refuses to save, so defaults never overwrite
// settings it could not see. The payment memo (with the WeChat Pay key) is never logged:
// its statement carries a marker the log masking treats as secret. Main thread only.

#include "framework/qel_form.h"
#include "modules/master/settings/sys_set_table.h"

#include <QHash>
#include <utility>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TADOQuery;

namespace qel::master
{

class TfSysSet : public TQelForm
{
    Q_OBJECT
public:
    static constexpr int PrivilegeID = 80126000;

    explicit TfSysSet(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    // The stored value of a code: the last row read, empty when none.
    QString GetParamValue(const QString &code) const;
    QString GetParamValueDef(const QString &code, const QString &def) const;

    // The control of a code and the payment edit of a name ("leAliAppID").
    QWidget *Control(int code) const { return m_controls.value(code); }
    QLineEdit *PayEdit(const QString &name) const { return m_payEdits.value(name); }
    // What a save stores for a code / sets the control as a load does.
    QString ControlValue(int code) const;
    void SetControlValue(int code, const QString &stored);

    bool LoadPayConfig();
    bool CheckPayConfig();
    bool CheckPayGroup(QGroupBox *group, const TPayGroup &g);
    // Adds the group's memo update; false when the update could not be built.
    bool SavePayGroup(QGroupBox *group, const TPayGroup &g, TStringList &sqls);
    // The save's statements in order (after the checks passed); false when one could not
    // be built.
    bool BuildSaveSql(TStringList &sqls);
    bool act_SaveExecute();
    bool SettingsRead() const { return m_bRead; }

    QTabWidget *pc = nullptr;
    QWidget *tsPay = nullptr;
    QGroupBox *grpWeChat = nullptr;
    QGroupBox *grpAli = nullptr;
    QLabel *lblSchemeMemo = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
    TQelAction *act_Save = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildControls();
    QWidget *makeControl(const TSysSetting &s, QWidget *page);
    bool readSettings();
    void loadControls();
    void fillSchemes();
    void cbbSchemeChange();
    void rdgrpIsAutoFeeClick();
    void edtSearchParamChange();
    void markError(QWidget *w, const QString &text);
    QString serverAddress() const;
    QString serverPort() const;

    QHash<int, QWidget *> m_controls;
    QHash<QString, QLineEdit *> m_payEdits;
    std::vector<std::pair<QString, QString>> m_SysSet; // code, value
    TADOQuery *m_qry = nullptr;
    bool m_bRead = false;
    int iCode = 0;
};

} // namespace qel::master
