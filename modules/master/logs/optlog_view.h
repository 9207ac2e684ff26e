#pragma once
// TfmOptlogView ("操作日志", menu id 80125000): the operation log T_Sys_Opt_Log, narrowed by
// the menu tree (a top menu by the first 3 digits of the privilege code, a module or window
// by 6), a time range and a search text whose meaning the search kind picks; and the import
// of whole months from the server's business log (message 52, server 1.0.25 on). The list
// query is its own (scene "sgSysOptlog"), not the tree base's.

#include "modules/master/dictionaries/tree_base.h"

#include <QDate>

class QLineEdit;
class QMenu;
class QToolButton;
class TkivComboEdit;
class TkivDateRange;
class TkivDateTimeEdit;

class TfmOptlogView : public TfTreeBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80125000;
    static constexpr int kImportWaitSeconds = 60;

    explicit TfmOptlogView(QWidget *parent = nullptr);
    ~TfmOptlogView() override;

    TkivComboEdit *cbeType = nullptr;
    TkivDateRange *dtDR = nullptr;
    TkivDateTimeEdit *DateBegin = nullptr;
    TkivDateTimeEdit *DateEnd = nullptr;
    QLineEdit *edtTVSearch = nullptr;
    QToolButton *btnImport = nullptr, *btnRefresh = nullptr, *btnExport = nullptr;
    QToolButton *btnShowCol = nullptr, *btnClose = nullptr;
    QMenu *pmImport = nullptr;
    TQelAction *act_ImportLog = nullptr;
    TQelAction *ac_Reload = nullptr;

    // The list query: the page into the grid, then the count. False when nothing ran.
    bool bteSearchQelDelayChange() override;
    // Selects the next node (after the selected one, wrapping, never the first node) whose
    // name holds the text, case-sensitive; false when none.
    bool SearchTVName(const QString &text);
    // Imports the months of the tag (0 this month, 1 last month, 2 the last three, 3 the
    // last six); false when nothing was imported.
    bool ImportLog(int tag);
    // "yyyymm" of the tag's months, oldest first.
    static QStringList ImportMonths(int tag, const QDate &today);
    // The parameter that carries the search text for a search kind (0..5); empty otherwise.
    static QString SearchParamName(const QString &kind);

protected:
    void TVChange() override;
    void SGClick() override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void act_RefreshLogExecute();
    void datesChanged();

    bool m_datesBySystem = false;
};
