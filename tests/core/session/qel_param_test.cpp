// Session lookups that need no server: the singleton, basic parameters from the host's
// map, template titles, grid rows as parameters and form messages through the host.
#include "core/data/qel_data_set.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "tests/support/test_support.h"

#include <QHash>
#include <gtest/gtest.h>

namespace
{

// Fixture with no server: the host parameters are installed globally for each test, and the
// session member is built when the fixture is constructed, before SetUp runs.
class SessionLocal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/local"), false);
        SetAppPara(para.get());
    }
    // para itself is freed afterwards, with the fixture.
    void TearDown() override { SetAppPara(nullptr); }

    std::unique_ptr<TAppPara> para;
    TqelParam session{nullptr, qeltest::tempDir()};
};

// The host window's handler of push texts: type 2 keeps key:value, type 3 answers it.
struct HostMessages {
    // Latest value sent for each key.
    QHash<QString, QString> last;
    QList<TQelfmMess> seen;

    // Returns 1 for the two message types it handles and 0 for any other.
    int operator()(QObject *, TQelfmMess &m)
    {
        seen << m;
        if (m.iMessType == 2) {
            const int colon = m.sValue.indexOf(QLatin1Char(':'));
            // For "bed:12," the key is bed and chopped(1) drops the trailing comma, leaving 12.
            last[m.sValue.left(colon)] = m.sValue.mid(colon + 1).chopped(1);
            return 1;
        }
        if (m.iMessType == 3) {
            // A key never sent gives an empty string.
            m.sOut = last.value(m.sValue);
            if (m.iPrivilegeID == 1)
                last.remove(m.sValue);
            return 1;
        }
        return 0;
    }
};

// Grid with three fields. DictFieldAttr gives the field's name when asked for f_name and its flag
// for any other attribute; each cell's value is name#row.
class FakeGrid : public IQelDictGrid
{
public:
    int DictFieldCount() const override { return 3; }
    QString DictFieldAttr(int field, const QString &attr) const override
    {
        static const char *names[] = {"f_name", "f_sex", "f_memo"};
        static const char *flags[] = {"1", "1", "10"};
        return QString::fromLatin1(attr == QLatin1String("f_name") ? names[field] : flags[field]);
    }
    QString GetValue(const QString &name, const QString &, int row) const override
    {
        return name + QLatin1Char('#') + QString::number(row);
    }
};

} // namespace

// GetQelParam gives the same object on every call until SetQelParam installs another; the original
// is put back so later tests see it.
TEST_F(SessionLocal, OneSessionPerProcessAndModulesAdoptTheHosts)
{
    TqelParam *first = GetQelParam();
    EXPECT_EQ(GetQelParam(), first);
    TqelParam host;
    SetQelParam(&host);
    EXPECT_EQ(GetQelParam(), &host);
    SetQelParam(first);
    EXPECT_EQ(GetQelParam(), first);
}

TEST_F(SessionLocal, BasicParametersFromTheHostMap)
{
    // Rows go to the front, so the last delivered value of a key wins.
    para->m_ParamMap.Insert(QStringLiteral("param_x"), QStringLiteral("I:1"), nullptr, 0);
    // Param_X differs only in case from param_x, yet getSysParam X returns 5, so keys match
    // ignoring case and the later insert wins.
    para->m_ParamMap.Insert(QStringLiteral("Param_X"), QStringLiteral("I:5"), nullptr, 0);
    para->m_ParamMap.Insert(QStringLiteral("param_y"), QStringLiteral("J:5"), nullptr, 0);
    // pri_ keys carry the rf report flag; abc is not a number and reads as 0.
    para->m_ParamMap.Insert(QStringLiteral("pri_123"), QStringLiteral("rf:abc"), nullptr, 0);
    para->m_ParamMap.Insert(QStringLiteral("pri_124"), QStringLiteral("rf:2,I:x\\,y"), nullptr, 0);
    EXPECT_EQ(session.getSysParam(QStringLiteral("X"), QStringLiteral("d")), QStringLiteral("5"));
    EXPECT_EQ(session.getSysParam(QStringLiteral("y"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(session.GetRiFelyFlag(123), 0);
    EXPECT_EQ(session.GetRiFelyFlag(124), 2);
    EXPECT_EQ(session.getBasicParam(QStringLiteral("i")), QStringLiteral("x,y"));
    // No pri_125 entry, so -1.
    EXPECT_EQ(session.GetRiFelyFlag(125), -1);

    // With no host parameters installed, the lookup finds nothing.
    SetAppPara(nullptr);
    EXPECT_FALSE(session.findBasicParamByKey(QStringLiteral("param_x")));
}

TEST_F(SessionLocal, TemplateTitlesByType)
{
    // Rows with an id and content. A_1's title tags differ in case, and pre_A_1_Title holds a
    // second title.
    session.appDetailDs()->LoadRows(
        {QStringLiteral("id"), QStringLiteral("content")},
        {{QStringLiteral("A_1"),
          QStringLiteral("<sql><Title>Patients</TITLE><value>x</value></sql>")},
         {QStringLiteral("pre_A_1_Title"), QStringLiteral("<s><title>病人列表</title></s>")},
         {QStringLiteral("B_1"), QStringLiteral("<sql><value>x</value></sql>")}});
    struct Case {
        QString id, prefix;
        int type;
        QString expected;
    };
    // Type 2 gives the template's own title, type 1 the prefixed row's, type 0 both joined by ';'.
    // The lower-case id still finds A_1; B_1 has no title, C_1 no row, and type 3 gives nothing.
    const Case cases[] = {
        {QStringLiteral("A_1"), QString(), 2, QStringLiteral("Patients")},
        {QStringLiteral("a_1"), QStringLiteral("pre_"), 0, QStringLiteral("Patients;病人列表")},
        {QStringLiteral("A_1"), QStringLiteral("pre_"), 1, QStringLiteral("病人列表")},
        {QStringLiteral("B_1"), QStringLiteral("pre_"), 0, QString()},
        {QStringLiteral("C_1"), QStringLiteral("pre_"), 0, QString()},
        {QStringLiteral("A_1"), QStringLiteral("pre_"), 3, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(session.GetTitleByAppDetail(c.id, c.prefix, c.type), c.expected)
            << c.id.toStdString() << " type " << c.type;
}

TEST_F(SessionLocal, ParseErrorsAreShownAndGiveFalse)
{
    // The content is unfinished XML, so parsing fails.
    session.appDetailDs()->LoadRows({QStringLiteral("id"), QStringLiteral("content")},
                                    {{QStringLiteral("IHP_001"), QStringLiteral("<sql><value>")}});
    QList<QPair<QString, QString>> shown;
    SetSessionErrorPresenter([&](const QList<QPair<QString, QString>> &l) { shown = l; });
    EXPECT_FALSE(session.setSqlAppCode(QStringLiteral("001"), QStringLiteral("IHP"), false));
    SetSessionErrorPresenter({});
    // A parse error is shown as a title and a non-empty detail, and the call returns false.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].first, QStringLiteral("XML解析错误"));
    EXPECT_FALSE(shown[0].second.isEmpty());
}

TEST_F(SessionLocal, GridRowBecomesTemplateParameters)
{
    const FakeGrid grid;
    // Row 4 adds only fields whose flag is exactly 1: f_name and f_sex, giving 2; f_memo with flag
    // 10 is skipped.
    EXPECT_EQ(session.AddSqlParamBySG(grid, 4, QStringLiteral("1")), 2);
    EXPECT_EQ(session.qelResSql()->GetParamValue(QStringLiteral("f_sex")),
              QStringLiteral("f_sex#4"));
    EXPECT_EQ(session.qelResSql()->GetParamValue(QStringLiteral("f_memo")), QString());
    // "10 " with a trailing blank matches no flag.
    EXPECT_EQ(session.AddSqlParamBySG(grid, 0, QStringLiteral("10 ")), 0) << "exact match only";
}

TEST_F(SessionLocal, PushTextsThroughTheHostWindow)
{
    // With no OnSendFormMess handler, sending fails, reading gives an empty string and
    // SendMessToMain gives -1.
    EXPECT_FALSE(session.SendTCPMess(QStringLiteral("bed"), QStringLiteral("12"), false));
    EXPECT_EQ(session.GetTCPMess(QStringLiteral("bed"), false), QString());
    TQelfmMess other;
    EXPECT_EQ(session.SendMessToMain(nullptr, other), -1);

    HostMessages host;
    // std::ref makes the session call this host object, so the test reads the same seen and last
    // lists.
    session.OnSendFormMess = std::ref(host);
    EXPECT_TRUE(session.SendTCPMess(QStringLiteral("bed"), QStringLiteral("12"), false));
    ASSERT_EQ(host.seen.size(), 1);
    EXPECT_EQ(host.seen[0].iMessType, 2);
    EXPECT_EQ(host.seen[0].iPrivilegeID, 0);
    // A send goes out as type 2 with the text "key:value,".
    EXPECT_EQ(host.seen[0].sValue, QStringLiteral("bed:12,"));
    EXPECT_TRUE(session.SendTCPMess(QStringLiteral("ward"), QStringLiteral("3"), true));
    // The true argument is passed on as iPrivilegeID 1.
    EXPECT_EQ(host.seen[1].iPrivilegeID, 1);

    EXPECT_EQ(session.GetTCPMess(QStringLiteral("bed"), false), QStringLiteral("12"));
    EXPECT_EQ(host.seen.last().iMessType, 3);
    // Reading with true sends iPrivilegeID 1, so the host removes the key and the next read is
    // empty.
    EXPECT_EQ(session.GetTCPMess(QStringLiteral("bed"), true), QStringLiteral("12"));
    EXPECT_EQ(host.seen.last().iPrivilegeID, 1);
    EXPECT_EQ(session.GetTCPMess(QStringLiteral("bed"), false), QString()) << "cleared";

    other.iMessType = 9;
    // The host returns 0 for a type it does not handle, and SendMessToMain passes that on.
    EXPECT_EQ(session.SendMessToMain(nullptr, other), 0);
}

TEST_F(SessionLocal, LocalParametersFromTheSettingsFile)
{
    TqelParam *previous = GetQelParam();
    // The static getters read through the session set here, so its settings file is the one
    // written below.
    SetQelParam(&session);
    session.qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("Ward"),
                               QStringLiteral("三病区"));
    // Written under Ward, read as ward: the name matches ignoring case.
    EXPECT_EQ(TqelParam::getLocalInhParam(QStringLiteral("ward"), QStringLiteral("d")),
              QStringLiteral("三病区"));
    // The same name read with getLocalParam gives the default.
    EXPECT_EQ(TqelParam::getLocalParam(QStringLiteral("ward"), QStringLiteral("d")),
              QStringLiteral("d"));
    SetQelParam(previous);
}

TEST(LoginClock, DeviationIsMeasuredToTheMillisecondWhereTheServerAllows)
{
    // at(ms) adds ms milliseconds to the base day value, since times are kept in days.
    const auto at = [](int ms) { return 46000.5 + ms / MSecsPerDay; }; // local times
    // Base time as text without a fraction of a second.
    const QString whole = DateTimeToStr(46000.5);
    struct Case {
        const char *name;
        QString text;
        double previous, expected; // ms
    };
    const Case cases[] = {
        // Local clock 400 ms into the server's second: a deviation in (-400, 600] fits.
        {"in step stays 0", whole, 0, 0},
        {"agreeing fraction stays", whole, -336, -336},
        {"far off is measured", whole, 2000, -400},
        {"fractions given are taken", whole + QStringLiteral(".250"), 0, -150},
        {"unreadable counts as local", QStringLiteral("not a time"), 500, 0},
    };
    for (const Case &c : cases) {
        // The request leaves at local 395 ms and the reply arrives at 400 ms. For the .250 case
        // the server stands 250 ms past the base, so the deviation is 250 - 400 = -150 ms. The
        // previous value goes in as a fraction of a day.
        const double got = MeasuredDeviation(c.text, at(395), at(400), c.previous / MSecsPerDay);
        EXPECT_NEAR(got * MSecsPerDay, c.expected, 0.01) << c.name;
    }
}
