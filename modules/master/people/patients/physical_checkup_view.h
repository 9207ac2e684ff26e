#pragma once
// TfPhysicalCheckUpView ("体检录入", menu id 80132000): the physical check-ups of
// T_Cli_PhysicalCheckUp in the paged list of the dictionary-window pattern, by time range
// (opens on the last seven days; a preset sets both times and queries, the times alone do
// not), edited through TfPhysicalCheckUp. Rights: add 80132001, modify 80132002, disable
// and enable 80132003, export and print 80132004, refresh 80132005, columns 80132006.

#include "modules/master/dictionaries/dict_pattern.h"

class TkivDateRange;
class TkivDateTimeEdit;

class TfPhysicalCheckUpView : public TfFilterBase, public qel::master::TListBar
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80132000;

    explicit TfPhysicalCheckUpView(QWidget *parent = nullptr);

    TkivDateRange *dtDR = nullptr;
    TkivDateTimeEdit *dtSDate = nullptr, *dtEDate = nullptr;

    void SetCondition() override;
    QList<QPair<QString, QString>> ListValueParams() const override;
    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);

private:
    QList<QPair<QString, QString>> m_params;
};
