// QelKnowledge as the client loads it: the built library opened with dlopen from the program
// folder, its entry points by name, the host's objects lent through the host context.

#include "framework/module_api.h"
#include "framework/qel_form.h"
#include "tests/modules/knowledge/kb_fixture.h"
#include "tests/support/window_index.h"

#include <QCoreApplication>
#include <dlfcn.h>

using namespace qelkbtest;

// This binary is no module library; its table is QelKnowledge's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::knowledge::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{
using KbModule = KbWindowTest;
} // namespace

TEST_F(KbModule, TheBuiltLibraryAnswersItsIdWithTheWindowAndNothingElse)
{
    const QByteArray path =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/libQelKnowledge.so"))
            .toLocal8Bit();
    // Left loaded: Qt may still hold objects of its code.
    void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto versions = reinterpret_cast<TGetDLLVersionsFn>(dlsym(handle, kQelModuleSymVersions));
    auto enter = reinterpret_cast<TDLLEnterFn>(dlsym(handle, kQelModuleSymEnter));
    auto form = reinterpret_cast<TDLLFormFn>(dlsym(handle, kQelModuleSymForm));
    ASSERT_TRUE(versions && enter && form && dlsym(handle, kQelModuleSymLeave));
    EXPECT_EQ(versions(0), kQelModuleInterfaceVersion);
    ASSERT_TRUE(enter(nullptr, para.get()));

    struct Case {
        qint64 id;
        bool window;
    };
    for (const Case c : {Case{80199200, true}, Case{80199201, false}, Case{80405000, false},
                         Case{(qint64(1) << 32) + 80199200, false}}) {
        SCOPED_TRACE(c.id);
        bool isFind = true;
        std::unique_ptr<TQelForm> w(form(QStringLiteral("知识库"), 0, isFind, c.id));
        EXPECT_FALSE(isFind);
        ASSERT_EQ(w != nullptr, c.window);
        if (!w)
            continue;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("知识库"));
        EXPECT_EQ(w->parent(), nullptr) << "the host owns it";
        EXPECT_EQ(w->m_iPrivilegeID, 80199200);
    }
}

TEST(KnowledgeWindowIndex, ReadmeIndexListsTheTableRows)
{
    // Every row of the table in the module README's window index and nothing else there.
    const QStringList problems = qeltest::WindowIndexProblems(
        QStringLiteral("modules/knowledge/README.md"), qel::knowledge::WindowRows());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
