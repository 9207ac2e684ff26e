#pragma once
// TkivInputBox: a scroll box that builds a data-entry form from a data dictionary (rows of
// t_sys_DataDict): one captioned input control per field in use, laid out on a grid of
// cells, bound to one record whose values it keeps in a row object. It runs no SQL itself:
// the owner runs the dictionary, data and lookup queries through OnQelOpenData.
//
// Call order: OpenDict (builds the controls), then OpenData (shows a record) or InsertData
// (defaults for a new record). Every change of a control is stored with SetValue and
// reported through OnQelEditChange and OnQelSetValue. The controls, their captions, both
// queries and the row object belong to the panel.

#include "controls/grids/edits/input_para.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "platform/vcl/string_list.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>

class QLabel;
class TADOQuery;
class TkivSkinData;

// Layout of the panel's cells.
class TMakePara
{
public:
    bool CaptionTop = true;                  // captions above the controls (else left of them)
    TAlignment CaptionAlign = taLeftJustify; // alignment of left captions
    int CaptionWidth = 100;                  // width of left captions
    int DefaultColWidth = 200;               // width of a control
    int DefaultRowHeight = 45;               // height of a layout row
    int MaxStringSize = 200;                 // longer text fields become multi-line
    int StringMemoHeight = 2;                // layout rows of a multi-line text field
    int TextMemoHeight = 3;                  // layout rows of a long-text field
    int LeftBorder = 20;
    int TopBorder = 20;
    int InputDx = 3;     // gap between cells, between caption and control, below memos
    int InputDy = 8;     // not used by the layout
    bool UseMemo = true; // false: multi-line fields become single-line edits
};

using TOnSetValue =
    std::function<void(QObject *sender, const QString &f_Field, const QString &f_Value)>;

class TkivInputBox : public QScrollArea
{
    Q_OBJECT
public:
    explicit TkivInputBox(QWidget *parent = nullptr);
    ~TkivInputBox() override;

    // The owner runs sql on DataDict; when it is then open the fields in use (f_UseState
    // above 0) from its current record on are selected and the controls built. The owner's
    // answer; false without OnQelOpenData.
    bool OpenDict(const QString &sql);
    // Frees the controls and builds them again from the open dictionary query, then shows
    // the data query's current record. False (reason in LastError) when the dictionary
    // lacks an attribute a binding reads; the controls made before it stay.
    bool CreateInput();
    // The owner runs sql on DataSet; then its current record is shown. The owner's answer;
    // false without OnQelOpenData.
    bool OpenData(const QString &sql);
    // Every control back to its binding's default value; the bindings unmodified.
    void InsertData();

    QString GetValue(const QString &f_Name, const QString &DefaultValue = QString()) const;
    // Stores the value, reports it (OnQelSetValue with the name in lower case) and shows it
    // in the field's control. True when the field has a control.
    bool SetValue(const QString &f_Name, const QString &value);
    // The control bound to the field (any case), the last created first; null when none.
    QWidget *GetFieldControl(const QString &f_Name) const;
    // Every bound control, the last created first; answers the count.
    int GetControlList(QList<QWidget *> &ControlList) const;
    // "f_Name" of every dictionary record from the first; answers the count.
    int GetFieldList(TStringList &FieldList) const;
    int GetValueList(TStringList &ValueList) const;

    // The column count and cell width CreateInput lays the cells out with now.
    int LayoutColumns() const;
    int CellWidth() const;
    // The caption label of a control (null when it has none).
    QLabel *CaptionOf(QWidget *control) const;
    QString LastError() const { return FLastError; }

    TMakePara MakePara;

    TADOQuery *DataSet() const { return FDataSet.get(); }
    TADOQuery *DataDict() const { return FDataDict.get(); }
    TQelRowObject *QelRowObject() const { return FRowObject.get(); }
    TStringList &QelFieldSelected() { return FFieldSelected; }
    const TStringList &QelFieldSelected() const { return FFieldSelected; }
    QString QelAppEnvName() const { return FAppEnvName; }
    void setQelAppEnvName(const QString &v) { FAppEnvName = v; }
    QString QelTableName() const { return FTableName; }
    void setQelTableName(const QString &v) { FTableName = v; }
    QString QelMasterKeyName() const { return FMasterKeyName; }
    void setQelMasterKeyName(const QString &v) { FMasterKeyName = v; }
    int QelMasterKeyID() const { return FMasterKeyID; }
    void setQelMasterKeyID(int v) { FMasterKeyID = v; }
    TkivSkinData *QelSkinData() const { return FSkinData; }
    void setQelSkinData(TkivSkinData *v) { FSkinData = v; }

    TOnSetValue OnQelSetValue;
    TQelGetData OnQelOpenData;
    TQelEditEnter OnQelEditChange, OnQelEditEnter, OnQelEditExit;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void makeInput(TInputPara para, int &cell, int cols, int cellWidth);
    void wire(QWidget *control);
    void readCurrentRecord();
    void valueChanged(QWidget *control);
    void freeControls();
    void fitContent();

    struct TInputCell {
        QPointer<QWidget> control;
        QPointer<QLabel> caption;
    };

    bool FUpdating = false;
    bool FOpening = false;
    QString FAppEnvName;
    std::unique_ptr<TADOQuery> FDataSet;
    std::unique_ptr<TADOQuery> FDataDict;
    TStringList FFieldSelect; // kept empty
    QString FTableName;
    QString FMasterKeyName;
    int FMasterKeyID = 0;
    TStringList FFieldSelected; // 1-based dictionary record numbers of the fields in use
    std::unique_ptr<TQelRowObject> FRowObject;
    TkivSkinData *FSkinData = nullptr;
    QWidget *FContent = nullptr;
    QList<TInputCell> FCells; // in creation order
    QString FLastError;
};
