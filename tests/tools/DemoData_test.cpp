#include "DemoData.h"

#include "app/Globais.h"
#include "app/ReparaTabelas.h"
#include "geo/LimitesAdmin.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cstring>

using namespace vorn;
using namespace vorn::platform;

namespace {

// One demo folder for the whole suite: it is only read.
class DemoDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pasta = new QTemporaryDir;
        qputenv("VORN_HOME", pasta->path().toUtf8());
        resumo = demo::criaPastaDemo(pasta->path());
    }
    static void TearDownTestSuite()
    {
        closeAllDatabases();
        qunsetenv("VORN_HOME");
        delete pasta;
    }
    static QSqlDatabase topo()
    {
        const auto caminho = app::leConfiguracao(local(), "caminhoBDTopo");
        return openDatabase(resolveInBd(caminho.value_or(QString())));
    }
    // The program opens the local database by its Access name.
    static QSqlDatabase local() { return openDatabase(QDir(programFolder()).filePath("VORN_Files.mdb")); }
    static int conta(const QString& sql, const QVariantList& v = {})
    {
        QSqlQuery q = query(topo(), sql, v);
        q.next();
        return q.value(0).toInt();
    }

    static QTemporaryDir* pasta;
    static demo::Resumo resumo;
};
QTemporaryDir* DemoDataTest::pasta = nullptr;
demo::Resumo DemoDataTest::resumo;

std::vector<float> floats(const QByteArray& b)
{
    std::vector<float> v(b.size() / 4);
    for (size_t i = 0; i < v.size(); ++i) {
        const quint32 bits = qFromLittleEndian<quint32>(b.constData() + 4 * i);
        std::memcpy(&v[i], &bits, 4);
    }
    return v;
}

} // namespace

TEST_F(DemoDataTest, SettingsLeadTheProgramToBothDatabases)
{
    EXPECT_EQ(app::leConfiguracao(local(), "raio1"), std::optional<QString>("40"));
    EXPECT_EQ(app::leConfiguracao(local(), "Raio3"), std::optional<QString>("125"));
    EXPECT_EQ(app::leConfiguracao(local(), "codigocpd"), std::optional<QString>("07"));
    EXPECT_TRUE(tableExists(local(), "rotas"));
    EXPECT_TRUE(topo().isOpen());
    EXPECT_EQ(senhaBaseDados(), QString());
    EXPECT_FALSE(installSetting(chave::servidorPontosAgua).isEmpty());
}

TEST_F(DemoDataTest, AdministrativeTablesHoldRealNamesAndCodes)
{
    EXPECT_EQ(resumo.distritos, 18);
    EXPECT_EQ(resumo.concelhos, 14);
    EXPECT_EQ(resumo.freguesias, 91);
    QSqlQuery q = query(topo(), "SELECT DD, desig FROM distritos ORDER BY rowid");
    QStringList dd;
    while (q.next())
        dd << q.value(0).toString() + " " + q.value(1).toString();
    EXPECT_EQ(dd.first(), "01 Aveiro");
    EXPECT_EQ(dd[6], "07 Évora");
    EXPECT_EQ(dd.last(), "18 Viseu");
    EXPECT_EQ(conta("SELECT count(*) FROM concelhos WHERE DDCC = ? AND desig = ?", {QString("0705"), QString("évora")}), 1);
    // Every parish of the administrative tables has its FregCart row and polygon.
    EXPECT_EQ(conta("SELECT count(*) FROM freguesias f JOIN FregCart c ON c.CodINE = f.DDCCFF "
                    "JOIN geodatafreg98 g ON g.INE = f.DDCCFF"), 91);

    // The start-up's repair finds nothing to change.
    const auto antes = [] {
        QStringList l;
        for (const char* t : {"distritos", "concelhos", "freguesias"}) {
            QSqlQuery q = query(topo(), QString("SELECT * FROM %1 ORDER BY rowid").arg(t));
            while (q.next())
                l << q.value(0).toString() + q.value(1).toString();
        }
        return l;
    };
    const QStringList a = antes();
    ScopedRecordingMessages rec;
    app::reparaTabelasAdministrativas(topo());
    EXPECT_TRUE(rec->entries.empty());
    EXPECT_EQ(antes(), a);
}

TEST_F(DemoDataTest, ParishRingsAreClosedFloatRingsThatHoldTheirCentre)
{
    LimitesAdmin camada;
    camada.setBdCaminho(resolveInBd("portugal2002.mdb"));
    camada.setBdGeoTabela("geodatafreg98");
    camada.setBdGeoId("INE");
    ScopedRecordingMessages rec;
    ASSERT_EQ(camada.AbrirBD(), 1) << rec->texts().join("|").toStdString();

    QSqlQuery q = query(topo(), "SELECT INE, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy FROM geodatafreg98");
    int n = 0;
    while (q.next()) {
        const int ine = q.value(0).toInt();
        const auto vx = floats(q.value(6).toByteArray()), vy = floats(q.value(7).toByteArray());
        ASSERT_EQ(q.value(6).toByteArray().size(), q.value(1).toInt() * 4) << ine;
        ASSERT_EQ(vx.size(), vy.size());
        EXPECT_EQ(vx.front(), vx.back());
        EXPECT_EQ(vy.front(), vy.back());
        EXPECT_EQ(*std::min_element(vx.begin(), vx.end()), q.value(2).toDouble());
        EXPECT_EQ(*std::max_element(vy.begin(), vy.end()), q.value(5).toDouble());
        const int cx = (q.value(2).toInt() + q.value(3).toInt()) / 2, cy = (q.value(4).toInt() + q.value(5).toInt()) / 2;
        EXPECT_EQ(camada.retiraID(cx, cy), ine);
        ++n;
    }
    EXPECT_EQ(n, 91);
    EXPECT_EQ(camada.retiraID(100000, 100000), 0);
}

TEST_F(DemoDataTest, ToponymsSheetsAndSquaresAgree)
{
    EXPECT_GT(resumo.toponimos, 91 * 3);
    // Every toponym lies on its sheet and in a parish of FregCart.
    EXPECT_EQ(conta("SELECT count(*) FROM continente c JOIN Cartas25 s ON s.Carta = c.folha "
                    "WHERE c.xx >= s.Xmin AND c.xx <= s.Xmax AND c.yy >= s.Ymin AND c.yy <= s.Ymax"),
              resumo.toponimos);
    EXPECT_EQ(conta("SELECT count(*) FROM continente WHERE Ine NOT IN (SELECT CodINE FROM FregCart)"), 0);
    // The QO squares tile the district: each toponym is in exactly one square
    // (inside its edges) and the square's centre is its middle.
    EXPECT_EQ(conta("SELECT count(*) FROM continente c JOIN QO q ON c.xx > q.XMIN AND c.xx < q.XMAX "
                    "AND c.yy > q.YMIN AND c.yy < q.YMAX"),
              conta("SELECT count(*) FROM continente WHERE xx % 1000 <> 0 AND yy % 1000 <> 0"));
    EXPECT_EQ(conta("SELECT count(*) FROM QO WHERE X_c * 2 <> XMIN + XMAX OR Y_c * 2 <> YMIN + YMAX"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM continente WHERE nome = ?", {QString("ÉVORA")}), 1);
}

TEST_F(DemoDataTest, ResourcesAreThere)
{
    EXPECT_EQ(resumo.postosVigia, 6);
    EXPECT_GE(conta("SELECT count(*) FROM pistas_geral WHERE cma <> 0"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM pistas_geral WHERE \"tipo de pista\" = 'pista'"), 3);
    EXPECT_EQ(conta("SELECT count(*) FROM postos_vigia WHERE indicativo = ?", {QString("pv07-01")}), 1);
    EXPECT_GT(conta("SELECT count(*) FROM geodataaps02 WHERE Classificacao IS NULL"), 0);
    EXPECT_GT(conta("SELECT count(*) FROM geodataafocelpa05"), 0);
    EXPECT_GT(conta("SELECT count(*) FROM aercaracteristicas a JOIN aereos b ON a.modelo = b.modelo"), 0);
}

TEST(DemoDataRefusal, AFolderWithADatabaseIsLeftAlone)
{
    // Either database, as an SQLite file or as the Access file that the
    // program would import: a demo twin beside it would hide the real one.
    for (const char* presente : {"bd/portugal2002.sqlite", "bd/portugal2002.mdb", "VORN_Files.sqlite", "VORN_Files.mdb"}) {
        SCOPED_TRACE(presente);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.filePath("bd")));
        QFile f(dir.filePath(presente));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("dados do utilizador");
        f.close();
        try {
            demo::criaPastaDemo(dir.path());
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.descricao.contains(QFileInfo(presente).fileName())) << e.descricao.toStdString();
        }
        EXPECT_EQ(QFileInfo(dir.filePath(presente)).size(), 19);
        QStringList criados = QDir(dir.path()).entryList(QDir::Files) + QDir(dir.filePath("bd")).entryList(QDir::Files);
        EXPECT_EQ(criados, QStringList{QFileInfo(presente).fileName()});
    }
}

TEST(DemoDataSettings, InstallationSettingsAlreadyThereAreKept)
{
    QTemporaryDir dir;
    QFile ini(dir.filePath("vorn.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("senhaBaseDados=segredo\n[web]\nservidorVento=https://vento.local\n");
    ini.close();
    demo::criaPastaDemo(dir.path());
    closeAllDatabases();
    qputenv("VORN_HOME", dir.path().toUtf8());
    EXPECT_EQ(senhaBaseDados(), "segredo");
    EXPECT_EQ(installSetting(chave::servidorVento), "https://vento.local");
    EXPECT_FALSE(installSetting(chave::servidorIcones).isEmpty()); // a missing one is added
    EXPECT_EQ(QFile::permissions(dir.filePath("vorn.ini")) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qunsetenv("VORN_HOME");
}

TEST(DemoDataSettings, SettingsThatCannotBeWrittenStopTheDemoBeforeAnyDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("vorn.ini"))); // a folder where the file goes
    try {
        demo::criaPastaDemo(dir.path());
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.descricao.contains("vorn.ini")) << e.descricao.toStdString();
    }
    closeAllDatabases();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("VORN_Files.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bd/portugal2002.sqlite")));
}
