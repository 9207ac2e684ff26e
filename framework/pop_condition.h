#pragma once
// TfQelPopCondition: the drop-down picker of the condition panel's pop-up conditions. A
// search box with the reset button on a top panel, and below it either a grid (one choice,
// or check boxes for several) or a tree (the same). The panel owns one picker and shows it
// under the buttoned edit of the condition; the picker writes the choice into that edit.
//
// The grid is the input grid (it has the row API the picker needs); the tree is the
// data-bound tree built from ID, PID and Name rows with every row value kept on its node.
//
// TQelRowsDB: a record cursor over a small list of rows made in code; readers copy it.

#include "core/data/qel_db.h"
#include "framework/condition.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class TADOQuery;
class TkivButtonedEdit;
class TCrmGrid;
class TkivLabeledEdit;
class TkivTreeView;
class TTreeNode;

class TQelRowsDB : public TQelDB
{
public:
    explicit TQelRowsDB(QStringList names = {}, std::vector<QStringList> rows = {});

    QStringList names;
    std::vector<QStringList> rows;

    quint32 GetRecordCount() const override { return quint32(rows.size()); }
    quint16 GetFieldCount() const override { return quint16(names.size()); }
    bool move(quint32 recNo) override { return recNo < rows.size(); }
    QString GetValue(quint16 fieldIndex, qint64 recNo = -1) const override;
    QString getFieldName(int col) const override { return names.value(col); }
    int getFieldIndex(const QString &fieldName) const override;
};

// Fills a picker's tree from ID, PID and Name rows; with a "RootName" the added root entry
// answers its own ID and text like a row does. Expands every node.
void FillConditionTree(TkivTreeView *TV, TQelDB &db, const TqelConditionInfo &condInfo);

class TfQelPopCondition : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SearchWaitMs = 200;

    explicit TfQelPopCondition(TQelCondition *owner);
    ~TfQelPopCondition() override;

    // Takes the condition and the edit to write into; clears the search text.
    void SetCondInfo(const TqelConditionInfo &condInfo, TkivButtonedEdit *edit);
    // Builds the grid or tree, shows the window under the edit and fills it. False (nothing
    // shown) when a grid has no columns.
    bool PopupShow();
    // Where the window goes for an edit at editGlobal, on a screen starting at screenLeft.
    static QPoint PopupPos(const QRect &editGlobal, int screenLeft);

    // Refills the grid (or tree) with the search text as the panel's condition.
    void FillData();
    // Types 5 and 7: the checked rows or nodes (at most 100) into the edit. Grid checks
    // collect once the event loop runs again.
    void CollectChecked();
    // Type 4: the row's shown and result fields into the edit; closes when a value was set.
    void ChooseRow(int row);
    // Type 6: the node's shown and result fields into the edit.
    void ChooseNode(TTreeNode *node);
    // "重置": clears the edit and closes.
    void Reset();

    const TqelConditionInfo &CondInfo() const { return m_condInfo; }
    QString SGTitle() const { return FSGTitle; }
    int SelectCount() const { return m_iSelectCount; }
    TQelEventEx &EventEx() { return *m_EventEx; }

    TkivLabeledEdit *btnsearch = nullptr;
    QPushButton *btnExit = nullptr;
    TkivTreeView *TV = nullptr;
    TCrmGrid *SG = nullptr;
    QWidget *pnlTop = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool prepareGrid();
    void prepareTree();
    // Calls fill with the rows of the template appID (an empty cursor when there are none).
    void withRows(const QString &appID, const std::function<void(TQelDB &)> &fill);
    void fillGrid(TQelDB &db);
    void fillTree(TQelDB &db);
    void setEdit(const QString &text, const QString &value);
    bool isTree() const;
    bool isMulti() const;
    // Grid and tree checks change in bursts: collects once the event loop runs again.
    void scheduleCollect();

    TQelCondition *m_QelCondition;
    TqelConditionInfo m_condInfo;
    QPointer<TkivButtonedEdit> m_ButtonedEdit;
    QString m_ButtonedEditValue;
    QString FAppID;
    QString FSGTitle;
    int m_iSelectCount = 0;
    bool m_filling = false;
    bool m_collectPending = false;
    std::unique_ptr<TQelEventEx> m_EventEx;
};
