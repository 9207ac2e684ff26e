#pragma once
// TfRelation: the related-report settings of a general report. Lists the candidate reports
// of the template "fRelation_sg" (type 1 = related already, code = privilege id, name),
// lets the user check them and saves the checked ones in grid order into T_Sys_Relation in
// one transaction (the report's rows are rewritten; at most 15 are kept, after a question).
// Privilege ids enter the SQL as parsed numbers only. Call order: construct, initFm, show
// modally; IsOK() tells afterwards whether it saved. Main thread only.

#include "framework/qel_form.h"

class QLineEdit;
class QTableWidget;

namespace qel::startup
{

class TfRelation : public TQelForm
{
    Q_OBJECT
public:
    static constexpr int MaxRelations = 15;

    explicit TfRelation(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // Saves the checked rows; false when refused, answered No or the transaction failed.
    bool Save();
    // Selects the first row from the top (or, with fromCurrent, the next row after the
    // current one) whose name contains the text.
    bool FindName(const QString &text, bool fromCurrent);
    bool IsOK() const { return m_isOK; }

    QLineEdit *edName = nullptr; // "报表名称："
    QTableWidget *SG = nullptr;  // check box and name in column 0, code in column 1

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Column captions from the data dictionary "fRelation_sg"; false when it has no rows.
    bool openDict();
    qint64 m_id = 0;
};

// Makes TfRelation the general report's "配置" dialog.
void RegisterRelationDialog();

} // namespace qel::startup
