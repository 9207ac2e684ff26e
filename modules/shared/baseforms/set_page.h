#pragma once
// TfrSetPage: the paging frame of the list windows. It keeps page size, page number, total
// and page count, drives the navigation buttons of the list's status bar (0 first, 1 prior,
// 2 next, 3 last; 4 shows or hides the page-settings panel) and runs the list's refresh
// after every page change. The page size persists per workstation as "PageSize" of
// [LocalParam] in the session's settings file.
//
// Call order: the list form creates the frame (hidden) and calls SetStatusBar once with its
// status bar and its list query; the list query reads PageNumber() and PageSize(), and
// gives the count it got to SetTotalRecord, whose answer is the page text it shows.
//
// The settings panel pnlSetPage (page size 1 to 1000, page number, "确定") lives on the
// status bar's parent window, just above the bar. Main thread only.

#include "framework/dm.h"

#include <QPointer>
#include <functional>
#include <initializer_list>

class QLineEdit;
class QPushButton;
class QSpinBox;
class TkivStatusBar;

// Lays a paged list's status bar out for the frame: panels of these widths and the
// navigation buttons (from panel 2) with their pictures. Call before the bar's Loaded().
void SetUpPageStatusBar(TkivStatusBar *SB, std::initializer_list<int> widths);

class TfrSetPage : public TFrame
{
    Q_OBJECT
public:
    static constexpr int DefaultPageSize = 100;
    static constexpr int MaxPageSize = 1000;

    explicit TfrSetPage(QWidget *parent = nullptr);

    QWidget *pnlSetPage = nullptr;
    QPushButton *btnOK = nullptr;
    QLineEdit *edtPage = nullptr;
    QSpinBox *sedtPageSize = nullptr;

    int PageNumber() const { return m_iPageNumber; }
    void setPageNumber(int page) { m_iPageNumber = page < 1 ? 1 : page; }
    int PageSize() const { return m_iPageSize; }
    // Sizes below 1 become 1: the page arithmetic divides by it.
    void setPageSize(int size) { m_iPageSize = size < 1 ? 1 : size; }
    int TotalRecord() const { return m_iTotalRecord; }
    int PageCount() const { return m_iPageCount; }

    // Remembers the bar and the refresh; page 1; the page size from the stored "PageSize";
    // binds the bar's navigation clicks unless the bar already has a handler.
    void SetStatusBar(TkivStatusBar *SB, std::function<void()> onRefreshData);
    // Takes the total: page count = total / page size rounded up; first and prior enabled
    // above page 1, next and last below the page count. Answers GetPageInfo().
    QString SetTotalRecord(int iTotalRecord);
    // "<from> - <to>  共<total>条   第<page>页  共<pages>页  每页显示<size>条", from = the
    // page's first row number, to = its last (at most the total).
    QString GetPageInfo() const;

    // A navigation button: 0 page 1, 1 back, 2 on, 3 the last page (then the refresh);
    // 4 toggles the settings panel.
    void SBQelNavigateClick(QObject *Sender, int Index);
    // The settings panel's "确定": new page size, the typed page when it exists at that size
    // (else the current page; page 1 when the typed page is below 1 or the size is not below
    // the total), the refresh, the size stored, the panel hidden.
    void btnOKClick();

    // A stored "PageSize" as a page size: a whole number of at least 1, else the default.
    static int StoredPageSize(const QString &stored);

private:
    int pageCountAt(int size) const;
    void refresh();

    QPointer<TkivStatusBar> m_SB;
    std::function<void()> FonRefreshData;
    int m_iPageNumber = 1;
    int m_iPageSize = DefaultPageSize;
    int m_iTotalRecord = 0;
    int m_iPageCount = 0;
};
