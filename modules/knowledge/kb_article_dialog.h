#pragma once
// TfKBDADDSG ("数据添加"): adds an article to a class (mode 1, staying open for the next
// one) or changes one (mode 2, closing after the save). Title, labels, content, and
// "保存成功后执行", which after a successful save runs the content as free SQL (see
// RunFreeSql in kb_sql.h; the box is disabled without the free-SQL right).
//
// Labels are chosen in a picker that opens below the label edit when the edit gets the
// focus: Down moves into it, Space or a click flips a row, Enter goes on to the content;
// it hides when the focus leaves both. At most kMaxLabels. The dialog stays on top. Main
// thread only.

#include "framework/qel_form.h"

class QPushButton;
class TkivCheckBox;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivMemo;

class TfKBDADDSG : public TQelForm
{
    Q_OBJECT
public:
    explicit TfKBDADDSG(QWidget *parent = nullptr);

    TkivLabeledEdit *edttitle = nullptr;
    TkivLabeledEdit *edtLAB = nullptr;
    TkivMemo *edtrich = nullptr;
    TkivInputGrid *SG = nullptr; // the label picker
    TkivCheckBox *chk1 = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;

    // Mode 1: value is the class the new articles go into; mode 2: the article to change,
    // read by initAlt. False for an empty value or one that is no id.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // Fills title, content and labels of the article id, and ticks its labels in the picker.
    bool initAlt(const QString &id);
    // The ticked labels into m_LabId, m_LabNames and the label edit; a row ticked beyond
    // kMaxLabels is unticked again with the hint "最大标签数为 : 5".
    void CollectLabels(int changedRow);
    // Flips a picker row's tick and collects the labels.
    void FlipLabel(int row);
    // "保存(S)": see the class comment. Nothing happens without title, content or m_rrid.
    void act_SaveExecute();

    QString m_rrid;     // the class (mode 1) or the article (mode 2)
    QString m_LabId;    // "3,7,"
    QString m_LabNames; // "常用,住院,"

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void showPicker();
    void hidePickerUnlessFocused();
};
