#include "platform/Configuracao.h"

#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Schema.h"
#include "platform/Settings.h"

#include "support/TempHome.h"

#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vorn;
using namespace vorn::platform;

namespace {

class Configuracao : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = createDatabase(dir.filePath("VORN_Files.sqlite"));
        criaTabelasLocais(db);
    }
    void TearDown() override
    {
        db = QSqlDatabase();
        closeAllDatabases();
    }
    void linha(const QVariant& nome, const QVariant& caminho)
    {
        exec(db, "INSERT INTO fileloc (nome, caminho) VALUES (?, ?)", {nome, caminho});
    }
    unsigned modo(const QString& file)
    {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        return st.st_mode & 0777;
    }

    TempHome dir;
    QSqlDatabase db;
};

} // namespace

TEST_F(Configuracao, SettingsKeysIgnoreCaseAndTheFirstRowWins)
{
    linha("raio1", "55");
    linha("RAIO1", "66");
    linha("NomeCPD", QVariant());
    EXPECT_EQ(leConfiguracao(db, "Raio1"), std::optional<QString>("55"));
    const auto nulo = leConfiguracao(db, "nomecpd");
    ASSERT_TRUE(nulo.has_value());
    EXPECT_TRUE(nulo->isNull());
    EXPECT_FALSE(leConfiguracao(db, "Raio3").has_value());
    // "Évora"-style folding also holds for keys with accents.
    linha("Distrito Évora", "x");
    EXPECT_TRUE(leConfiguracao(db, "distrito ÉVORA").has_value());
    EXPECT_FALSE(leConfiguracao(db, "distrito evora").has_value());
}

TEST_F(Configuracao, RewritingASettingNeverAddsARow)
{
    linha("NomeCPD", "Faro");
    linha("CodigoCPD", "08");
    EXPECT_TRUE(gravaConfiguracao(db, "nomeCPD", "Évora"));
    EXPECT_TRUE(gravaConfiguracao(db, "codigoCPD", "07"));
    EXPECT_FALSE(gravaConfiguracao(db, "Raio1", "10"));
    EXPECT_EQ(leConfiguracao(db, "NomeCPD"), std::optional<QString>("Évora"));
    EXPECT_EQ(leConfiguracao(db, "CodigoCPD"), std::optional<QString>("07"));
    QSqlQuery q = query(db, "SELECT count(*) FROM fileloc");
    q.next();
    EXPECT_EQ(q.value(0).toInt(), 2);
    // Of two rows with the key, the first in table order is the one read and
    // the one rewritten; the other is left as it was.
    linha("codigocpd", "99");
    EXPECT_TRUE(gravaConfiguracao(db, "CodigoCPD", "11"));
    q = query(db, "SELECT caminho FROM fileloc WHERE nome = 'CodigoCPD' ORDER BY rowid");
    QStringList valores;
    while (q.next()) valores << q.value(0).toString();
    EXPECT_EQ(valores, (QStringList{"11", "99"}));
    // A value with quotes is stored as it stands.
    EXPECT_TRUE(gravaConfiguracao(db, "NomeCPD", "D'Ouro'; --"));
    EXPECT_EQ(leConfiguracao(db, "NomeCPD"), std::optional<QString>("D'Ouro'; --"));
}

TEST_F(Configuracao, MissingSettingsTableIsAnError)
{
    exec(db, "DROP TABLE fileloc");
    try {
        leConfiguracao(db, "Raio1");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.numero, dberro::TabelaNaoEncontrada);
    }
}

TEST_F(Configuracao, InstallationSettingsAreOwnerOnlyAndReadAsWritten)
{
    EXPECT_EQ(senhaBaseDados(), QString());
    setInstallSetting(chave::senhaBaseDados, "s3gr;edo,#x");
    EXPECT_EQ(senhaBaseDados(), "s3gr;edo,#x");
    EXPECT_EQ(modo(settingsFile()), 0600u);

    const QString ligacao = "Provider=SQLOLEDB.1;Password=p;Persist Security Info=True;User ID=u;"
                            "Initial Catalog=PCGO;Data Source=servidor,1433";
    setInstallSetting(QString(chave::ligacoesCDOS) + "/05", ligacao);
    struct Case {
        const char* codigo;
        bool encontra;
    };
    const Case cases[] = {{"05", true}, {"5", false}, {" 05", false}, {"05 ", false}, {"19", false}, {"00", false}};
    for (const Case& c : cases) EXPECT_EQ(ligacaoCDOS(c.codigo), c.encontra ? ligacao : QString()) << c.codigo;

    // A hand-written unquoted value with commas still reads as one text.
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\n[web]\nservidorVento=https://vento.exemplo,pt\n");
    f.close();
    EXPECT_EQ(installSetting(chave::servidorVento), "https://vento.exemplo,pt");
}

// Qt's reader takes a value beginning with "@" for one of its binary forms,
// trusting the lengths written in it: a file holding one is not read, nor
// written, and is told once.
TEST_F(Configuracao, AFileWithAQtBinaryFormIsToldAndNotRead)
{
    struct Caso {
        const char* linha;
        bool lido;
    };
    const Caso casos[] = {
        {"servidorVento=@Variant(\\0\\0\\0\\ta Sour\\0\\x18QSqlError)", false}, // a list of 1.6e9 items
        {"servidorVento=\\x40Variant(\\0\\0\\0\\ta Sour)", false},
        {"servidorVento=\\100Variant(\\0\\0\\0\\ta Sour)", false},
        {"servidorVento=a, @Variant(\\0\\0\\0\\ta Sour)", false},
        {"servidorVento=\"@Variant(\\0\\0\\0\\ta Sour)\"", false},
        {"servidorVento=@@casa", true},
        {"servidorVento=x@y", true},
        {"servidorVento=\"a,@b\"", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha);
        ScopedRecordingMessages mensagens;
        {
            QFile f(settingsFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[web]\n");
            f.write(c.linha);
            f.write("\n[ligacoesCDOS]\n05=Data Source=s\n");
        }
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray antes = f.readAll();
        f.close();
        EXPECT_EQ(ligacaoCDOS("05").isEmpty(), !c.lido);
        EXPECT_EQ(hasInstallSetting(chave::servidorVento), c.lido);
        EXPECT_EQ(installSetting(chave::servidorVento, "omissao") == "omissao", !c.lido);
        if (c.lido) {
            EXPECT_TRUE(mensagens->texts().isEmpty());
            continue;
        }
        setInstallSetting(chave::servidorVento, "https://vento");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), antes);
        ASSERT_EQ(mensagens->texts().size(), 1);
        EXPECT_TRUE(mensagens->texts()[0].contains("na linha 2 um valor começado por \"@\""))
            << mensagens->texts()[0].toStdString();
    }
}
