#pragma once
// The knowledge base's class dialogs: TKbADDTV adds a class under a node or renames one,
// TfChangKBDSG moves an article into another class. Both are made whole by their
// constructors, initialised by the caller and shown modally (ShowKbDialog); m_isOK tells the
// caller that something was saved. Main thread only.

#include "framework/qel_form.h"

class QPushButton;
class TkivLabeledEdit;
class TkivTreeView;

namespace qel::knowledge
{
// Shows a dialog of the knowledge base modally in the shared style; its modal result.
int ShowKbDialog(TQelForm *dialog);
// The class tree's settings (ids "ID" / "PID", text "Name", the root "0" shown as a node,
// no check boxes, read-only) and its rows.
void BindClassTree(TkivTreeView *tree);
QString ClassTreeSql();
// Opens the class tree and selects the node at index 1 (the first class under the root)
// when there is one; false when the rows could not be loaded.
bool LoadClassTree(TkivTreeView *tree);
} // namespace qel::knowledge

// "增加" / "分类【增加】" / "分类【修改】": the class name.
class TKbADDTV : public TQelForm
{
    Q_OBJECT
public:
    explicit TKbADDTV(QWidget *parent = nullptr);

    TkivLabeledEdit *edtname = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;

    // Mode 1: a new class under the class tvid ("0" for the root). Mode 2: rename the class
    // tvid, now called name. False for an id that is no number.
    bool initClass(int opt, const QString &tvid, const QString &name);
    // "保存": inserts (mode 1, a new key) or renames (mode 2); closes on success, else the
    // hint "保存失败".
    void act_SaveExecute();

    int m_opt = 1;
    QString m_rrid;
};

// "分类修改": the article's present class and the tree of classes to move it into.
class TfChangKBDSG : public TQelForm
{
    Q_OBJECT
public:
    explicit TfChangKBDSG(QWidget *parent = nullptr);

    TkivLabeledEdit *edtold = nullptr;
    TkivTreeView *TVnew = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;

    // The article and what edtold shows; loads the tree with its first class selected.
    void setvalue(const QString &id, const QString &value);
    // "保存(S)": moves the article into the selected class (not the root) and closes, else
    // the hint "目的分类未选中".
    void act_SaveExecute();

    QString m_kb_classid; // the article's id

protected:
    void showEvent(QShowEvent *e) override;
};
