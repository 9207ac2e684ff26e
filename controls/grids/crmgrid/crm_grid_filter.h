#pragma once
// TfrmCRmGridDataFilter: the borderless popup of a data grid's title filter button. It
// lists the distinct values of one column as a check-box tree under "全选"; "确定" stores
// the checked values as the column's filter and re-filters, "取消" or losing the
// activation closes it without a change. The popup frees itself when it closes. A thin
// dialog frame surrounds it.

#include <QPointer>
#include <QWidget>

class QFrame;
class QPushButton;
class TCrmGrid;
class TCRMButtonEdit;
class TkivTreeView;

class TfrmCRmGridDataFilter : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmCRmGridDataFilter(TCrmGrid *owner);
    ~TfrmCRmGridDataFilter() override;

    QFrame *kivPanel1 = nullptr;
    QFrame *kivPanel2 = nullptr;
    QPushButton *bbCancel = nullptr;
    QPushButton *bbOK = nullptr;
    QFrame *kivPanel3 = nullptr;
    TCRMButtonEdit *cbe = nullptr;
    TkivTreeView *stv = nullptr;

    QPointer<TCrmGrid> ACrmGrid;
    int ACol = -1;

    void bbOKClick();
    void bbCancelClick();
    // Checks the values containing the search text (letter case ignored).
    void cbeExit();

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
};
