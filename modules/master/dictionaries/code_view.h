#pragma once
// TfCodeView ("参数管理", menu id 80109000): the code classes of T_Bas_code_class (type 1)
// in a tree under "所有参数", the selected class's codes of t_bas_code_detail in the paged
// list (scene "fCodeView", classid = the class), items added and modified through TfCode.
// The root and the top classes only show codes: add, modify, disable and enable work on
// classes two levels down or deeper. Every change of a code (save, disable, enable, the
// initials rebuild) has the host reload its code cache (form message 12). Rights: add
// 80109001, modify 80109002, disable and enable 80109003, refresh 80109004, column
// settings 80109005. The search box above the tree (Enter, or F3 in the tree) selects the
// next class whose name holds the text, wrapping once round.

#include "modules/master/dictionaries/tree_base.h"

class QLineEdit;
class QMenu;
class QToolButton;

class TfCodeView : public TfTreeBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80109000;
    static constexpr const char *kTable = "t_Bas_code_detail";
    static constexpr const char *kRootName = "所有参数";

    explicit TfCodeView(QWidget *parent = nullptr);
    ~TfCodeView() override;

    // The selected class's name (empty on the root).
    QString m_sClass;

    QLineEdit *edtSearch = nullptr;
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnRefresh = nullptr;
    QToolButton *btnShowCol = nullptr, *btnHelp = nullptr, *btnClose = nullptr;
    QMenu *pmModify = nullptr;
    TQelAction *ac_PinYin = nullptr;

    // True when the selected node is a class whose codes may be changed (level 2 or deeper).
    bool ClassEditable() const;
    // Selects the next class whose name contains text (see the class comment); false when
    // none matched or the text is empty.
    bool FindClass(const QString &text);

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_CodeDisableExecute(QObject *Sender);
    void act_CodeEnableExecute(QObject *Sender);
    void act_CodeRefreshExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);

protected:
    void TVChange() override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void applyLevel();
};
