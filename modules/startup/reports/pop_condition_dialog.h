#pragma once
// TfPopCondition: the general report's modal picker of a pop-up condition ("通用查询").
// Types 4 and 5 show a grid (one row, or check boxes for several), types 6 and 7 a tree
// (one node, or check boxes). Rows come from the condition's template ("appID") with the
// panel's current values and the search text as typed parameters; grid searches reload
// after a 500 ms quiet period (a newer change cancels the older one) and check again the
// visible rows already chosen. A grid choice of several is two comma lists (values, texts);
// a tree choice of several is the values each quoted for SQL and joined by ",".
// Call order: construct, getValue (or Prepare, then the user or Confirm). Main thread only.

#include "core/system/event_ex.h"
#include "framework/condition.h"
#include "framework/pop_condition.h" // completes the panel's picker pointer
#include "framework/qel_form.h"

#include <memory>

class QPushButton;
class TCrmGrid;
class TkivLabeledEdit;
class TkivTreeView;
class TTreeNode;

namespace qel::startup
{

class TfPopCondition : public TQelForm
{
    Q_OBJECT
public:
    static constexpr int SearchWaitMs = 500;
    static constexpr int MaxValues = 100;

    explicit TfPopCondition(QWidget *parent = nullptr);
    ~TfPopCondition() override;

    // The value of the choice, empty when cancelled or refused; QelText() has its text.
    QString getValue(const TqelConditionInfo &info, TQelCondition *panel);
    // Steps 1 and 2 of getValue without the modal run: false (with a hint) when the
    // template or the grid's columns are missing or the rows cannot be loaded.
    bool Prepare(const TqelConditionInfo &info, TQelCondition *panel);
    // "确定": takes the choice of the type; false with a hint when it is empty or too long.
    bool Confirm();
    // Reloads the rows with the search text as "Condition".
    bool Reload();

    QString QelText() const { return m_sText; }
    QString Value() const { return m_sValue; }
    bool IsOK() const { return m_isOK; }
    TQelEventEx &EventEx() { return *m_EventEx; }

    // The comma lists of a choice of several: adds an item not yet in the list; removes
    // every occurrence of an item (ignoring case).
    static QString ListAdd(const QString &list, const QString &item);
    static QString ListRemove(const QString &list, const QString &item);

    TkivLabeledEdit *edSearch = nullptr; // "检索："
    QPushButton *btnOK = nullptr;        // "确定"
    QPushButton *btnCancel = nullptr;    // "取消"
    TCrmGrid *SG = nullptr;
    TkivTreeView *TV = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool isTree() const;
    bool prepareGrid();
    void rowChecked(int row, bool checked);
    void recheckRows();
    void refuse(const QString &text);

    TQelCondition *m_panel = nullptr;
    TqelConditionInfo m_condInfo;
    QString m_sText, m_sValue;
    int m_iSelectCount = 0;
    bool m_filling = false;
    std::unique_ptr<TQelEventEx> m_EventEx;
};

} // namespace qel::startup
