// A connector library for the tests, built as libqelfakeconn.so beside the test programs.
// It answers from a script the test sets through FakeConnectorScript (name=value lines):
//   SetQelADO=<n> openDll=<n> closeDll=<n> configuration=<n> Connectors=<n>
//   reply=<text>       the answer written to the output (default "no:<n>,in:<input>")
//   reply.<no>=<text>, Connectors.<no>=<n>   the same for operation <no> only
//   replyBytes=<n>     n bytes of 'A' followed by a zero (may overrun 2048)
//   throw=<function>   that function raises
// Connector number 99 runs its input as SQL through the database carrier (answer 1 or 0).
// FakeConnectorCalls answers the calls so far, one per line; FakeConnectorReset clears
// script and calls.
#include "core/sql/qel_ado.h"

#include <QObject>
#include <QString>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace
{
std::map<std::string, std::string> g_script;
std::string g_calls;
IobDatabase *g_db = nullptr;

int number(const char *name, int def)
{
    auto it = g_script.find(name);
    return it == g_script.end() ? def : std::stoi(it->second);
}

void record(const std::string &line)
{
    g_calls += line + "\n";
}

void maybeThrow(const char *name)
{
    auto it = g_script.find("throw");
    if (it != g_script.end() && it->second == name)
        throw std::runtime_error(std::string(name) + " failed");
}
} // namespace

extern "C" {

__attribute__((visibility("default"))) void FakeConnectorScript(const char *script)
{
    g_script.clear();
    std::string s = script ? script : "";
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t end = s.find('\n', pos);
        if (end == std::string::npos)
            end = s.size();
        const std::string line = s.substr(pos, end - pos);
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            g_script[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 1;
    }
}

__attribute__((visibility("default"))) const char *FakeConnectorCalls()
{
    return g_calls.c_str();
}

__attribute__((visibility("default"))) void FakeConnectorReset()
{
    g_script.clear();
    g_calls.clear();
    g_db = nullptr;
}

__attribute__((visibility("default"))) int SetQelADO(IobDatabase *db)
{
    record("SetQelADO");
    maybeThrow("SetQelADO");
    g_db = db;
    return number("SetQelADO", 1);
}

__attribute__((visibility("default"))) void SetApplication(QObject *, const QString &text)
{
    record("SetApplication:" + text.toStdString());
}

__attribute__((visibility("default"))) int openDll(int iType)
{
    record("openDll:" + std::to_string(iType));
    maybeThrow("openDll");
    return number("openDll", 1);
}

__attribute__((visibility("default"))) int closeDll()
{
    record("closeDll");
    return number("closeDll", 1);
}

__attribute__((visibility("default"))) int configuration(int iType)
{
    record("configuration:" + std::to_string(iType));
    maybeThrow("configuration");
    return number("configuration", 0);
}

__attribute__((visibility("default"))) int Connectors(int no, const char *input, char *output)
{
    record("Connectors:" + std::to_string(no) + ":" + input);
    maybeThrow("Connectors");
    if (no == 99)
        return g_db && g_db->ExecSQL && g_db->ExecSQL(QString::fromLocal8Bit(input)) ? 1 : 0;
    auto bytes = g_script.find("replyBytes");
    if (bytes != g_script.end()) {
        const int n = std::stoi(bytes->second);
        memset(output, 'A', size_t(n));
        output[n] = '\0';
    } else {
        auto reply = g_script.find("reply." + std::to_string(no));
        if (reply == g_script.end())
            reply = g_script.find("reply");
        const std::string text = reply != g_script.end()
                                     ? reply->second
                                     : "no:" + std::to_string(no) + ",in:" + input;
        memcpy(output, text.c_str(), text.size() + 1);
    }
    const std::string own = "Connectors." + std::to_string(no);
    return number(own.c_str(), number("Connectors", 0));
}
}
