#pragma once
// The drug classes (T_Bas_Drug_Class): a class tree for drugs only (a drug names its class in
// drugclassid). No system classes and no item type; both trees show the root "药品分类"
// (id 0) above the top classes, which stands for "no parent".
//
// TfDrugClassView ("药品分类", menu id 80124000): rights add 80124001, modify 80124002,
// delete and enable 80124003, print 80124004, refresh 80124005. Enable sets the direct
// children in use and then the class, in one transaction.
// TfDrugClass ("药品分类"): adds below a class ("", "0": a top class) or modifies one; the
// duplicate-name question says where the name is used ("已存在于在用表中", "已存在于停用表中").
// The class pattern otherwise (class_tree.h).

#include "modules/master/dictionaries/class_tree.h"

class TfDrugClassView : public TfClassTreeView
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80124000;

    explicit TfDrugClassView(QWidget *parent = nullptr);

    QString TreeSql() const override;
    bool RunDialog(int iOpt, QString &savedId) override;

protected:
    void AfterSave(const QString &savedId) override;
};

class TfDrugClass : public TfClassTreeDialog
{
    Q_OBJECT
public:
    explicit TfDrugClass(QWidget *parent = nullptr, qint64 tag = 0);

    QString TableName() const override { return QStringLiteral("T_Bas_Drug_Class"); }
    QString PathProcedure() const override { return QStringLiteral("P_Bas_setDrugClassSearchpath"); }
    QString ModifyScene() const override { return QStringLiteral("fDrugClassModify"); }

    void ParentChoice() override;

protected:
    void initControl() override;
    bool initAdd() override;
    bool initModify(const QString &sId) override;
    bool ConfirmName(const QString &name) override;
    bool ParentMustBeClass() const override { return false; }
    // The older tree's text ids are no identity column.
    bool KeyFromHost() const override { return true; }
};
