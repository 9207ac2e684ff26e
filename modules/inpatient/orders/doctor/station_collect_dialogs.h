#pragma once
// The two small dialogs of the doctor's favourites (T_Bas_Sf_Recipe): both only collect the
// user's choice; the workstation writes the table after a confirmed dialog.
//
// TfDocStationCollect ("存入常用收藏"): the caller sets m_sOpterid, then initFm(any mode,
// branch root "101"/"102"/"103", 0) loads the root and the user's own classes under it;
// after the modal dialog it reads m_isOK, the class id (edtpid's value) and GroupChoice()
// (0 "是": the whole group, 1 "否").
//
// TfDocStationCollectClass ("常用收藏分类"): initFm(1, parent class) adds a class under it;
// initFm(2, class) renames it, with its parent put into m_sPid first. Afterwards the caller
// reads m_isOK and ClassName(), Pinyin(), Wb() (mode 1) or NewName() (mode 2).
//
// Ids read back from the table enter SQL as integers. Main thread only.

#include "modules/inpatient/registration/ihp_base.h"

class QLineEdit;
class QLabel;
class QPushButton;
class TkivButtonedEdit;
class TkivRadioGroup;
class TkivTreeView;

class TfDocStationCollect : public TfIhpBase
{
    Q_OBJECT
public:
    explicit TfDocStationCollect(QWidget *parent = nullptr);
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    QString m_sOpterid;
    TkivButtonedEdit *edtpid = nullptr; // text the class name, value its id
    TkivTreeView *TV = nullptr;
    TkivRadioGroup *rgGroupno = nullptr;

    QString ClassId() const;
    int GroupChoice() const;
    // Takes a node of the tree as the parent class (its name and id).
    void TakeNode(class TTreeNode *node);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void save();
};

class TfDocStationCollectClass : public TfIhpBase
{
    Q_OBJECT
public:
    explicit TfDocStationCollectClass(QWidget *parent = nullptr);
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    QString m_sPid;
    TkivButtonedEdit *edtpid = nullptr;
    QLineEdit *leCollectClassName = nullptr, *leCollectClassNewName = nullptr;
    QLineEdit *lePinyin = nullptr, *leWb = nullptr;
    QLabel *lblName = nullptr, *lblNewName = nullptr, *lblPinyin = nullptr, *lblWb = nullptr;

    QString ClassName() const;
    QString NewName() const;
    QString Pinyin() const;
    QString Wb() const;
    // Fills 拼音 and 五笔 with the initials of name.
    void FillCodes(const QString &name);
    // The checks of the save; true when the dialog may close confirmed.
    bool checkError();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void initControl();
    void loadParents();
    QString m_sValue;
    bool m_loaded = false;
};
