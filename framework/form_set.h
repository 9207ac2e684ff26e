#pragma once
// TfQelFormSet ("窗体设置"): the layout-mode editor of a window's hint text and of the hints
// and shortcuts of its controls. One row per control the window's companion describes
// (frames included, the window's own "设置窗体" action left out); saving replaces the
// window's rows of T_Sys_Control_Hint in one transaction. Windows apply the rows when they
// load their control hints (the session reads the table at login).
//
// Shortcuts are edited on a panel popped up under a ShortCut cell of an action row: a
// modifier ("Ctrl+", "Alt+", "Ctrl+Alt+", "Shift+Ctrl+" or "无") and a key (F1-F12, A-Z,
// 0-9); with "无" only function keys are kept.

#include "controls/grids/inputgrid/input_grid.h"
#include "framework/qel_form.h"

#include <QPointer>
#include <functional>

class QComboBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;

// The editor's grid: tells its owner about every cell selection.
class TQelFormSetGrid : public TkivInputGrid
{
    Q_OBJECT
public:
    using TkivInputGrid::TkivInputGrid;
    std::function<void(int ACol, int ARow, bool &CanSelect)> OnSelectCell;

protected:
    bool SelectCell(int ACol, int ARow) override;
};

class TfQelFormSet : public TQelForm
{
    Q_OBJECT
public:
    static constexpr const char *DictName = "T_Sys_Control_Hint";

    explicit TfQelFormSet(QWidget *parent = nullptr);
    ~TfQelFormSet() override;

    QPointer<TQelForm> m_fm;
    int m_iRow = 1;

    QLineEdit *edtName, *edtCaption;
    QPlainTextEdit *mmoHint;
    TQelFormSetGrid *SG;
    QFrame *pnlShortCut;
    QComboBox *cbbKey;
    QLineEdit *edtKey;

    // After Loaded(): the own "设置窗体" action off, the grid's dictionary opened.
    void FormCreate();
    // Fills the editor from the window; shows it modally when show is set.
    void initFM(TQelForm *fm, const QString &sFmName, const QString &sFmCaption, bool show = true);
    void act_SaveExecute(QObject *Sender);
    void SGSelectCell(int ACol, int ARow);
    // Qt key code of the key released in the key edit.
    void edtKeyKeyUp(int Key);

    // The statements a save runs, in order (tests read them too).
    TStringList SaveStatements() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
};

// The base form's "设置窗体" action: only in layout mode; the editor is made for the
// window, filled, shown modally and freed.
void OpenControlHintEditor(TQelForm *form);
