#pragma once
// The equipment module's list base: the shared paged list (state tabs "在用"/"停用", search,
// paging, disable and enable, print, export, column settings) with this module's own ways:
//  - every edit of the search text queries at once, from page 1 (no pause, no Enter);
//  - the first showing starts on page 1 with 50 rows a page, whatever the workstation stores;
//  - no Ctrl paging keys: the status bar's buttons and the page panel page;
//  - the page panel takes any typed size and brings it into 1 to 1000, shows the last page
//    for a typed page beyond it, and stores nothing for the workstation;
//  - disable and enable without a row do nothing and say nothing;
//  - Ctrl+R belongs to the print preview (the reload action has no key);
//  - export offers the caption + ".xls" as file name (no name when m_bExportNamed is
//    cleared) and the caption as sheet name, and reports nothing.
// Paging is kept by each window, so two lists of the module never share a page.
//
// A descendant sets its table (s_AppEnvName, also the column dictionary), its list scene
// (m_sInitAppName) and its print code (m_sPrintAppName), builds its tool buttons into
// ToolBar2, then calls FormCreate() once, last. Main thread only.

#include "modules/shared/baseforms/filter_base.h"
#include "modules/shared/baseforms/input_base.h"

#include <optional>

class QMenu;
class QToolButton;

namespace qel::equipment
{

class TfEqFilterBase : public ::TfFilterBase
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    explicit TfEqFilterBase(QWidget *parent, qint64 tag);

    // A tool button carrying the action, text under its picture, added to ToolBar2 (before
    // the tool bar's action `before` when given).
    QToolButton *AddToolButton(const char *name, QAction *action, QAction *before = nullptr);

    // The tool bar every list of the module has: add (Ctrl+N) and modify (Ctrl+E) before the
    // disable/enable button, then export, print (design and preview on its menu), refresh,
    // column settings, help and close; the actions get the privilege ids given.
    struct TToolTags {
        qint64 add, modify, exportList, refresh, print, showCol;
    };
    void BuildToolBar(const TToolTags &tags);
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnExport = nullptr;
    QToolButton *btnPrint = nullptr, *btnRefresh = nullptr, *btnShowCol = nullptr;
    QToolButton *btnHelp = nullptr, *btnClose = nullptr;
    QMenu *pmPrint = nullptr;

    // Add and modify through the window's dialog D (a TfInputBase), shown modally; each
    // answers whether the dialog saved. Modify opens on the grid's current row and walks the
    // rows; without a data row whose keyField is set it says "请选择设备" and answers nothing.
    template <typename D> bool AddThrough(qint64 privilegeId)
    {
        D dialog;
        return dialog.initFm(1, QString(), int(privilegeId)) && showDialog(dialog);
    }
    template <typename D>
    std::optional<bool> ModifyThrough(const QString &keyField, qint64 privilegeId)
    {
        if (!rowChosen(keyField))
            return std::nullopt;
        D dialog;
        return dialog.initAltBySG(SG, QString(), int(privilegeId)) && showDialog(dialog);
    }

    // Whether export offers the caption as file name.
    bool m_bExportNamed = true;
    void ExportList();
    // The page panel's "确定" (also Enter in the page box).
    void PageOK();

protected:
    void showEvent(QShowEvent *e) override;
    bool FormKeyDown(QKeyEvent *e) override;

private:
    bool rowChosen(const QString &keyField);
    static bool showDialog(TfInputBase &dialog);
    void searchChanged();

    bool m_paged = false;
};

} // namespace qel::equipment
