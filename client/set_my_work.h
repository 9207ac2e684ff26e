#pragma once
// TfSetMyWork: the my-desktop editor. Left: the functions the user may open, grouped by
// module (the module name merged over its rows); right: the desktop in order. Functions
// move across by buttons or double-click, the desktop is reordered by buttons, and "确定"
// saves the desktop into T_Sys_MyWork in one transaction. Shown modally for one editing.

#include "framework/qel_form.h"

class QComboBox;
class QPushButton;
class TkivInputGrid;

class TfSetMyWork : public TQelForm
{
    Q_OBJECT
public:
    explicit TfSetMyWork(QWidget *parent = nullptr, qint64 tag = 0);

    TkivInputGrid *sgFN = nullptr; // the user's functions
    TkivInputGrid *sgMy = nullptr; // the desktop
    QComboBox *cbbModule;
    QPushButton *btnRight, *btnAllRight, *btnLeft, *btnAllLeft, *btnUp, *btnDown, *btnTop,
        *btnBottom, *btnOK, *btnClose;

    // Opens both dictionaries and loads both grids; false when any of it fails.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // Fills the module combo (at showing).
    bool LoadModules();
    // Reloads the left grid with one module's functions (empty: all).
    bool LoadFunctions(const QString &moduleCode);

    void Mergemodule(TkivInputGrid *forSG);
    void unMergemodule(TkivInputGrid *forSG);
    // A function of the left grid to the desktop (ARow < 0: the current row).
    void rightmove(int ARow = -1);
    // A desktop row back to the functions.
    void leftmove(TkivInputGrid *forSG, TkivInputGrid *ToSg, int ARow);
    void allRight();
    void allLeft();
    // Moves the desktop's current row: -1 up, 1 down, -2 to the top, 2 to the bottom.
    void moveDesktopRow(int how);
    // Saves; on success m_isOK and the editor closes.
    bool Save();

public slots:
    void reject() { close(); }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool m_modulesLoaded = false;
};
