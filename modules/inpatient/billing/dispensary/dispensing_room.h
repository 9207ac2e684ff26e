#pragma once
// TfMedicineDispensingRoom ("配药管理[配药]"): shows the drug lines of the chosen charge
// documents and, on save, books them out of the dispensing warehouse through the server's
// out-stock procedures, which refuse lines dispensed already and stock that would go
// negative. Three modes: pre-collection (one call per document, a timer-driven pause of
// 300 ms before each, so the main thread never blocks), the consolidated list (flow
// parameter 26 = 1: P_Ihp_OutStock_tlcode) and the plain call of P_Ihp_OutStock.
//
// Prescription type "9" (all) goes to the procedures as the text "'0,1'". After a success
// m_isOK is set and m_sKeyID holds the dispensing key (a comma list in pre-collection).

#include "modules/inpatient/registration/ihp_base.h"

#include <QStringList>

class TkivInputGrid;
class TTimer;

class TfMedicineDispensingRoom : public TfIhpBase
{
    Q_OBJECT
public:
    explicit TfMedicineDispensingRoom(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &ids, const QString &dwh, int iPrivilegeID,
                const QString &adviceType, bool preDispensed);
    bool setMemoInfo(const QString &dwh);
    void act_SaveExecute();
    // The procedures' type argument.
    QString TypeArgument() const;
    // True while a pre-collection run is under way.
    bool Running() const { return m_running; }

    TkivInputGrid *SG = nullptr;
    TTimer *StepTimer = nullptr;
    QString m_sAdviceList;
    QString m_sDwh;
    QString m_sKeyID;
    QString m_sAdviceType;
    bool m_isPreDispensed = false;

private:
    void outStockByTLCode();
    void outStockPlain();
    void nextStep();
    void runStep();
    void finish(const QString &keys);

    bool m_running = false;
    QStringList m_steps;
    int m_step = 0;
    QStringList m_keys;
    QString m_runKey;
};
