#pragma once
// Connector libraries: outside devices and services (insurance settlement, card and
// identity readers, tax invoices, the imaging workstation) reached through shared
// libraries in the program folder, called with a connector number and a text.
//
// A library exports six unmangled functions (below). Host and library link the same
// qelcore, so the database carrier and the application object pass as C++ objects; the
// texts of Connectors are zero-ended ANSI bytes in buffers of 2048 bytes.
//
// TConnector wraps one loaded library; TConnectorList is the process-wide list of the
// connector rows and the loaded libraries, shared between host and modules through the
// host context's parameter map under "obj_ConnectorList". Main thread only. Nothing is
// raised: failures answer false, -1 or -2 with the reason in QelsError().
//
// Stored file names are Windows names ("x.dll"); only a plain name is accepted and it
// maps to the program folder's "libx.so". Connector inputs and answers (card numbers,
// PINs) are never logged.

#include "core/text/qel_map.h"

#include <QString>
#include <memory>
#include <vector>

class IobDatabase;
class QObject;
class TADOQuery;
class TkivComboEdit;
class TQelDataSet;
class TStringList;

extern "C" {
// 0 or more: initialised.
using TConnSetQelADOFn = int (*)(IobDatabase *db);
// text: "MainColor:" + colour + ",SkinDataFile:" + skin pack file.
using TConnSetApplicationFn = void (*)(QObject *application, const QString &text);
// 1 or more: open.
using TConnOpenDllFn = int (*)(int iType);
// Above 0: closed.
using TConnCloseDllFn = int (*)();
using TConnConfigurationFn = int (*)(int iType);
// output: a buffer of ConnectorBufferSize bytes the library writes its zero-ended answer to.
using TConnConnectorsFn = int (*)(int ConnectNO, const char *input, char *output);
}

inline constexpr const char *kConnSymSetQelADO = "SetQelADO";
inline constexpr const char *kConnSymSetApplication = "SetApplication";
inline constexpr const char *kConnSymOpenDll = "openDll";
inline constexpr const char *kConnSymCloseDll = "closeDll";
inline constexpr const char *kConnSymConfiguration = "configuration";
inline constexpr const char *kConnSymConnectors = "Connectors";

inline constexpr int ConnectorBufferSize = 2048;

// The file of a stored connector name inside folder: "X.dll" -> "<folder>/libx.so" (the
// name matched without regard to case), any other plain name as it is. Empty when the
// name is not one plain file name (separators, "..", drive letters, control characters).
QString ConnectorLibraryPath(const QString &folder, const QString &storedName);

class TConnector
{
public:
    TConnector();
    ~TConnector(); // CloseDll, then unloads the library
    TConnector(const TConnector &) = delete;
    TConnector &operator=(const TConnector &) = delete;

    QString QelsFileName() const { return m_sFileName; }
    void setQelsFileName(const QString &name) { m_sFileName = name.toLower(); }
    QString QelsError() const { return m_sError; }
    int InitResult() const { return m_iInitResult; }
    IobDatabase *QelDB() const { return FQelDB; }
    void setQelDB(IobDatabase *db) { FQelDB = db; }

    // True while a library is loaded; otherwise, with isHint, stores the error text.
    bool ISHndDLL(bool isHint);
    // Loads the library sFile: a full path inside the program folder, or a stored name
    // (mapped as ConnectorLibraryPath does). A missing or refused file stores the error
    // and answers false. The same path again answers true at once; another path unloads
    // the old library first. True once the load was tried (a failed load holds no handle).
    bool LoadDll(const QString &sFile);
    // Initialises once (SetQelADO, then SetApplication), then openDll(iType) >= 1.
    bool OpenDll(int iType);
    bool CloseDll();
    int configuration(int iType);
    // The library's answer; -2 when no library is loaded, it lacks Connectors, the input
    // is longer than 2047 ANSI bytes, or it raised. An empty sIn sends the stored input
    // fields ("name:value, " each, names in lower case).
    int Connectors(int ConnectNO, const QString &sIn);
    // The output buffer up to its first zero byte (at most 2048 bytes).
    QString GetResult() const;

    QString GetValue(const QString &sName) const;
    // Replaces all row values by the columns of the data set's current row.
    void SetValue(const TQelDataSet &ds);
    void SetValue(const QString &sName, const QString &sValue);
    void clearParam();
    void AddParam(const QString &skeyName, const QString &sValue);
    // The text an empty Connectors input is replaced by.
    QString ParamText() const;

private:
    friend class TConnectorList;
    void *symbol(const char *name) const;
    int initialise();
    void failed(const QString &what, bool show);

    QString m_sFileName;
    QString m_sError;
    QString m_sDLLFile;
    void *m_HndDLL = nullptr;
    std::vector<char> m_Cin, m_Cout;
    TqelMap m_sParamList;
    int m_iInitResult = -1;
    IobDatabase *FQelDB = nullptr;
};

class TConnectorList
{
public:
    TConnectorList();
    ~TConnectorList();
    TConnectorList(const TConnectorList &) = delete;
    TConnectorList &operator=(const TConnectorList &) = delete;

    // The module-wide list when set; else the host context's "obj_ConnectorList"; else a
    // new list registered there (and, without a host context, kept module-wide).
    static TConnectorList *GetInstance();
    // Sets the module-wide list when none is set.
    static bool SetInstance(TConnectorList *AInstance);
    // Frees the list (the host does this at shutdown) and forgets it everywhere.
    static void ReleaseInstance();

    IobDatabase *QelDB() const { return FQelDB.get(); }
    TConnector *QelTestConn() const { return m_testConn.get(); }
    TQelDataSet *qelDataSet() const { return m_QelDataSet.get(); }
    TADOQuery *query() const { return qry1; }

    // The loaded connector of that file name (case ignored); nullptr when none.
    TConnector *GetItem(const QString &sFileName) const;
    int GetConnectorCount() const;
    // iResult 1: no row with that id (or its file is not loaded); 2: the row's regFlag is
    // not 1; 0: the connector, with the row's values copied into it.
    TConnector *GetConnector(const QString &sID, int &iResult);
    // The "bcId" of the row whose "bcCode" is sCode, and its "bcName"; both empty when none.
    QString GetPayTypeID(const QString &sCode, QString &sName) const;
    // Loads the library of the data set's current row (see TConnector::LoadDll).
    bool LoadDll(const QString &sFileName);
    // The name=value lines SetCbbValues gives a combo: rows of type above 9, valued by
    // type (or id with bSID); with bregFlag only rows whose regFlag is not "0".
    void CbbValues(TStringList &values, bool bSID, bool bregFlag) const;
    void SetCbbValues(TkivComboEdit *cbb, bool bSID, bool bregFlag) const;

private:
    std::unique_ptr<IobDatabase> FQelDB;
    std::unique_ptr<TConnector> m_testConn;
    std::vector<std::unique_ptr<TConnector>> m_ConnectorList;
    std::unique_ptr<TQelDataSet> m_QelDataSet;
    TADOQuery *qry1;
};
