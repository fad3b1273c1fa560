#include "platform/Configuracao.h"

#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Schema.h"
#include "platform/Settings.h"

#include "support/TempHome.h"
#include "support/VariavelAmbiente.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace vorn;
using namespace vorn::platform;

namespace {

// The bytes that the process has read through the system so far (its
// reads of this count included).
qint64 bytesLidos()
{
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("rchar:")) return linha.mid(6).trimmed().toLongLong();
    return -1;
}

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

// Qt's reader takes a value in one of its "@" forms for binary data, trusting
// the lengths written in it: such a value is refused, never handed to it, and
// told once by its key and line (never its text); every other value of the
// file is read, as are values that merely begin with "@".
TEST_F(Configuracao, AValueInAQtFormIsRefusedAloneAndToldOnceByKeyAndLine)
{
    struct Caso {
        const char* linha;
        const char* lido; // null: absent
        int linhaAviso;   // 0: nothing told
    };
    const Caso casos[] = {
        {"servidorVento=@Variant(\\0\\0\\0\\ta Sour\\0\\x18QSqlError)", nullptr, 2}, // a list of 1.6e9 items
        {"servidorVento=\\x40Variant(\\0\\0\\0\\ta Sour)", nullptr, 2},
        {"servidorVento=\\100Variant(\\0\\0\\0\\ta Sour)", nullptr, 2},
        {"servidorVento=a, @Variant(\\0\\0\\0\\ta Sour)", nullptr, 2},
        {"servidorVento=\"@Variant(\\0\\0\\0\\ta Sour)\"", nullptr, 2},
        // Lines that Qt's reader splits or joins.
        {"x=1\rservidorVento=@Variant(\\0\\0\\0\\ta Sour)", nullptr, 3},
        {"servidorVento=@Vari\\\r\nant(\\0\\0\\0\\ta Sour)", nullptr, 2},
        {"servidorVento=@Vari\\\nant(\\0\\0\\0\\ta Sour)", nullptr, 2},
        {"#servidorVento=@Variant(\\0\\0\\0\\ta Sour)", nullptr, 0}, // a comment
        {"servidorVento=@meteo", "@meteo", 0},
        {"servidorVento=@@casa", "@casa", 0},
        {"servidorVento=x@y", "x@y", 0},
        {"servidorVento=\"a,@b\"", "a,@b", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha);
        ScopedRecordingMessages mensagens;
        const QByteArray antes = QByteArray("[web]\n") + c.linha + "\n[ligacoesCDOS]\n05=Data Source=s\n";
        {
            QFile f(settingsFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(antes);
        }
        for (int vez = 0; vez < 3; ++vez) {
            EXPECT_EQ(ligacaoCDOS("05"), "Data Source=s");
            EXPECT_EQ(hasInstallSetting(chave::servidorVento), c.lido != nullptr);
            EXPECT_EQ(installSetting(chave::servidorVento, "omissao"), c.lido ? c.lido : "omissao");
        }
        if (!c.linhaAviso) {
            EXPECT_TRUE(mensagens->texts().isEmpty());
            continue;
        }
        ASSERT_EQ(mensagens->texts().size(), 1);
        const QString aviso = mensagens->texts()[0];
        EXPECT_TRUE(aviso.contains(QString("'web/servidorVento' (linha %1)").arg(c.linhaAviso))) << aviso.toStdString();
        EXPECT_FALSE(aviso.contains("Sour")) << aviso.toStdString();

        // Written again, the refused value gives way; nothing else changes.
        ASSERT_TRUE(setInstallSetting(chave::servidorVento, "https://vento"));
        EXPECT_EQ(installSetting(chave::servidorVento), "https://vento");
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray depois = f.readAll();
        EXPECT_TRUE(depois.startsWith(antes.left(antes.indexOf("servidorVento=") + 14))) << depois.toStdString();
        EXPECT_TRUE(depois.endsWith("\n[ligacoesCDOS]\n05=Data Source=s\n")) << depois.toStdString();
        EXPECT_EQ(mensagens->texts().size(), 1);
    }
}

// Windows installations write the file in Windows-1252: its accents reach the
// program as written. A file in another encoding is told once and not read.
TEST_F(Configuracao, AWindows1252FileIsReadAsWrittenAndAnotherEncodingIsTold)
{
    const auto escreve = [](const QByteArray& texto) {
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    };
    ScopedRecordingMessages mensagens;
    escreve("; instala\xe7\xe3o do CDOS de \xc9vora\nsenhaBaseDados=S\xe9nha\n[ligacoesCDOS]\n"
            "07=\"Provider=SQLOLEDB.1;Password=S\xe9nha\x80;User ID=Jo\xe3o;Data Source=h\"\n");
    EXPECT_EQ(senhaBaseDados(), "Sénha");
    EXPECT_EQ(ligacaoCDOS("07"), "Provider=SQLOLEDB.1;Password=Sénha€;User ID=João;Data Source=h");
    EXPECT_TRUE(mensagens->texts().isEmpty());

    const QString utf16 = "senhaBaseDados=Sénha\r\n";
    escreve("\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2));
    for (int vez = 0; vez < 3; ++vez) EXPECT_EQ(senhaBaseDados(), QString());
    ASSERT_EQ(mensagens->texts().size(), 1);
    EXPECT_TRUE(mensagens->texts()[0].contains("vorn.ini") && mensagens->texts()[0].contains("Windows-1252"))
        << mensagens->texts()[0].toStdString();
    EXPECT_FALSE(setInstallSetting(chave::senhaBaseDados, "x"));
    EXPECT_EQ(QFileInfo(settingsFile()).size(), 2 + utf16.size() * 2);
}

// A file that cannot be read is told once, and its settings are the defaults.
TEST_F(Configuracao, ASettingsFileThatCannotBeReadIsTold)
{
    ScopedRecordingMessages mensagens;
    ASSERT_TRUE(QDir().mkpath(settingsFile()));
    for (int vez = 0; vez < 3; ++vez) EXPECT_EQ(installSetting(chave::servidorVento, "omissao"), "omissao");
    ASSERT_EQ(mensagens->texts().size(), 1);
    EXPECT_TRUE(mensagens->texts()[0].contains("não pode ser lido (não é um ficheiro)"))
        << mensagens->texts()[0].toStdString();
    EXPECT_FALSE(setInstallSetting(chave::servidorVento, "x"));
    QDir().rmdir(settingsFile());
}

// Each lookup reads nothing while the file stays as it is; a change of any
// kind is read at the next lookup.
TEST_F(Configuracao, TheFileIsReadOnceAndAgainWhenItChanges)
{
    const QDateTime antigo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const auto escreve = [&](const QByteArray& texto, bool velho) {
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
        f.flush();
        if (velho) f.setFileTime(antigo, QFileDevice::FileModificationTime);
    };
    // A file of 4 MB is read at the first lookup, and by none of twenty after.
    const QByteArray grande = "senhaBaseDados=s\n[web]\nservidorVento=" + QByteArray(4 << 20, 'v') + "\n";
    escreve(grande, true);
    const qint64 antes = bytesLidos();
    ASSERT_GE(antes, 0) << "the system does not count a process's reads";
    EXPECT_EQ(senhaBaseDados(), "s");
    const qint64 primeira = bytesLidos();
    EXPECT_GE(primeira - antes, grande.size());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(senhaBaseDados(), "s");
    EXPECT_LT(bytesLidos() - primeira, grande.size() / 4);

    // Written again at once with the same size, in place or as a new file
    // that keeps the old time.
    escreve("senhaBaseDados=a\n", false);
    EXPECT_EQ(senhaBaseDados(), "a");
    escreve("senhaBaseDados=b\n", false);
    EXPECT_EQ(senhaBaseDados(), "b");
    escreve("senhaBaseDados=c\n", true);
    EXPECT_EQ(senhaBaseDados(), "c");
    {
        const QString outro = dir.filePath("outro.ini");
        QFile f(outro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("senhaBaseDados=d\n");
        f.setFileTime(antigo, QFileDevice::FileModificationTime);
        f.close();
        ASSERT_EQ(::rename(QFile::encodeName(outro).constData(), QFile::encodeName(settingsFile()).constData()), 0);
    }
    EXPECT_EQ(senhaBaseDados(), "d");
    ASSERT_TRUE(QFile::remove(settingsFile()));
    EXPECT_EQ(senhaBaseDados(), QString());
}

// A change writes the key's line alone: comments, other keys and bytes the
// program does not read stay as they are, and so does the file's mode.
TEST_F(Configuracao, WritingAKeyKeepsEveryOtherByte)
{
    const QByteArray antes = "; Instala\xe7\xe3o do CDOS\r\n# antigo: 07=\"Provider=SQLOLEDB.1;Password=velha\"\r\n"
                             "senhaBaseDados=S\xe9nha\r\n\r\n[ligacoesCDOS]\r\n07=\"Data Source=a\" ; principal\r\n"
                             "estranho = @Rect(1 2 3 4)\r\n";
    {
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(antes);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                         | QFileDevice::ReadOther);
    }
    ASSERT_TRUE(setInstallSetting(QString(chave::ligacoesCDOS) + "/07", "Data Source=b;Password=Sénha"));
    ASSERT_TRUE(setInstallSetting(QString(chave::ligacoesCDOS) + "/08", "Data Source=c"));
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray esperado = antes;
    esperado.replace("07=\"Data Source=a\"", "07=\"Data Source=b;Password=S\\xe9nha\"");
    esperado.append("08=\"Data Source=c\"\r\n");
    EXPECT_EQ(f.readAll().toStdString(), esperado.toStdString());
    EXPECT_EQ(modo(settingsFile()), 0644u);
    EXPECT_EQ(senhaBaseDados(), "Sénha");
    EXPECT_EQ(ligacaoCDOS("07"), "Data Source=b;Password=Sénha");
    QStringList ficheiros = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    ficheiros.sort();
    EXPECT_EQ(ficheiros, (QStringList{"VORN_Files.sqlite", "vorn.ini"}));
}

// The installation tools add what a file lacks: a file that holds every key
// (refused ones too) is not written at all, and a missing one is created
// owner-only.
TEST_F(Configuracao, AddingSettingsLeavesAFileThatHoldsThemAlone)
{
    const QList<std::pair<QString, QString>> valores = {{"senhaBaseDados", ""}, {"web/servidorVento", "https://v"}};
    QString erro;
    ASSERT_TRUE(acrescentaDefinicoes(settingsFile(), valores, erro));
    EXPECT_EQ(modo(settingsFile()), 0600u);
    EXPECT_EQ(installSetting(chave::servidorVento), "https://v");

    const QByteArray antes = "# sem senha\nsenhaBaseDados=\r[web]\nservidorVento=@Rect(1 2 3 4)\n";
    {
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(antes);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(settingsFile()).constData(), &st), 0);
    ASSERT_TRUE(acrescentaDefinicoes(settingsFile(), valores, erro));
    struct stat depois {};
    ASSERT_EQ(::stat(QFile::encodeName(settingsFile()).constData(), &depois), 0);
    EXPECT_EQ(depois.st_ino, st.st_ino);
    EXPECT_EQ(depois.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), antes);
}

namespace {

// Every file and link under `pasta`, hidden ones too, by relative path.
QStringList conteudo(const QString& pasta)
{
    QStringList r;
    QDirIterator it(pasta, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) r << QDir(pasta).relativeFilePath(it.next());
    r.sort();
    return r;
}

void criaFicheiro(const QString& caminho, const QByteArray& texto, mode_t modo)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(caminho).constData(), modo), 0);
}

QString ligacaoDe(const QString& caminho)
{
    char alvo[4096];
    const ssize_t n = ::readlink(QFile::encodeName(caminho).constData(), alvo, sizeof alvo);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(alvo, n));
}

// A settings file as a case finds it: a file, or links that lead to one in
// another folder (or to none).
struct Disposicao {
    const char* nome;
    const char* alvo;           // relative to the program folder; null: vorn.ini itself
    const char* ligacoes[2];    // vorn.ini -> ligacoes[0] -> ligacoes[1] (null ends)
    std::optional<mode_t> modo; // none: the target is missing
};

const Disposicao disposicoes[] = {
    {"file 0644", nullptr, {}, 0644},
    {"read-only file", nullptr, {}, 0444},
    {"missing file", nullptr, {}, std::nullopt},
    {"link to a shared file", "partilhada/vorn.ini", {"partilhada/vorn.ini"}, 0644},
    {"link to a link", "partilhada/alvo.ini", {"ligacao.ini", "@partilhada/alvo.ini"}, 0640},
    {"link to a read-only file", "partilhada/vorn.ini", {"partilhada/vorn.ini"}, 0444},
    {"link to no file", "partilhada/vorn.ini", {"partilhada/vorn.ini"}, std::nullopt},
};

// Lays the case out in the program folder `home`; gives the target's path.
QString dispoe(const Disposicao& d, const QString& home, const QByteArray& texto)
{
    const QString alvo = d.alvo ? QDir(home).filePath(d.alvo) : settingsFile();
    QString de = settingsFile();
    for (const char* l : d.ligacoes) {
        if (!l) break;
        // "@": an absolute link.
        const QString para = l[0] == '@' ? QDir(home).filePath(l + 1) : QString::fromUtf8(l);
        EXPECT_EQ(::symlink(QFile::encodeName(para).constData(), QFile::encodeName(de).constData()), 0);
        de = QDir(home).filePath(QString::fromUtf8(l[0] == '@' ? l + 1 : l));
    }
    if (d.modo)
        criaFicheiro(alvo, texto, *d.modo);
    else
        QDir().mkpath(QFileInfo(alvo).absolutePath());
    return alvo;
}

} // namespace

// Reading the settings changes neither the file nor its mode, through a
// link too: a shared file stays readable by others, a read-only one stays
// read-only, and the link stays a link.
TEST_F(Configuracao, ReadingNeverChangesTheFileOrItsMode)
{
    const QByteArray texto = "senhaBaseDados=s\n[web]\nservidorVento=https://v\n";
    for (const Disposicao& d : disposicoes) {
        if (!d.modo) continue;
        SCOPED_TRACE(d.nome);
        QFile::remove(settingsFile());
        const QString alvo = dispoe(d, dir.path(), texto);
        const QString ligacao = ligacaoDe(settingsFile());
        const QStringList antes = conteudo(dir.path());
        for (int vez = 0; vez < 2; ++vez) {
            EXPECT_EQ(senhaBaseDados(), "s");
            EXPECT_TRUE(hasInstallSetting(chave::servidorVento));
            EXPECT_EQ(installSetting(chave::servidorVento), "https://v");
        }
        EXPECT_EQ(modo(alvo), unsigned(*d.modo));
        EXPECT_EQ(ligacaoDe(settingsFile()), ligacao);
        EXPECT_EQ(conteudo(dir.path()), antes);
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), texto);
        QDir(dir.filePath("partilhada")).removeRecursively();
        QFile::remove(dir.filePath("ligacao.ini"));
    }
}

// A key written through a link changes the file that the link leads to, and
// the link stays; the file keeps its mode, and one that is made (no file, or
// a link to none) is its owner's alone. The installation tools' way of
// adding keys does the same.
TEST_F(Configuracao, AWriteGoesToTheLinksTargetAndKeepsItsMode)
{
    const QByteArray texto = "; partilhado\nsenhaBaseDados=s\n";
    for (const Disposicao& d : disposicoes) {
        SCOPED_TRACE(d.nome);
        QFile::remove(settingsFile());
        const QString alvo = dispoe(d, dir.path(), texto);
        const QString ligacao = ligacaoDe(settingsFile());
        const QStringList antes = conteudo(dir.path());

        ASSERT_TRUE(setInstallSetting(chave::servidorVento, "https://v"));
        QString erro;
        ASSERT_TRUE(acrescentaDefinicoes(settingsFile(), {{"web/servidorIcones", "icones"}}, erro))
            << erro.toStdString();
        EXPECT_EQ(installSetting(chave::servidorVento), "https://v");
        EXPECT_EQ(installSetting(chave::servidorIcones), "icones");
        EXPECT_EQ(ligacaoDe(settingsFile()), ligacao);
        EXPECT_EQ(modo(alvo), d.modo ? unsigned(*d.modo) : 0600u);
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray depois = f.readAll();
        EXPECT_EQ(depois.startsWith(texto), bool(d.modo)) << depois.toStdString();
        // Nothing beside the link or the file.
        QStringList esperado = antes;
        const QString novo = QDir(dir.path()).relativeFilePath(alvo);
        if (!esperado.contains(novo)) esperado << novo;
        esperado.sort();
        EXPECT_EQ(conteudo(dir.path()), esperado);
        QDir(dir.filePath("partilhada")).removeRecursively();
        QFile::remove(dir.filePath("ligacao.ini"));
    }
}

// Twenty tools that set keys at once, each in a process of its own, all keep
// every key they set.
TEST(ConfiguracaoEntreProcessos, ToolsSettingKeysAtOnceAllKeepTheirKeys)
{
    constexpr int kProcessos = 20;
    constexpr int kChaves = 2;
    const auto chaveDe = [](int processo, int i) { return QString("ferramenta%1/chave%2").arg(processo).arg(i); };
    const auto valorDe = [](int processo, int i) { return QString("valor %1.%2").arg(processo).arg(i); };

    if (const QByteArray pasta = qgetenv("VORN_TESTE_FERRAMENTA_PASTA"); !pasta.isEmpty()) {
        // One of the tools: ready, then its keys at the word.
        const teste::VariavelAmbiente home("VORN_HOME", pasta);
        const int n = qgetenv("VORN_TESTE_FERRAMENTA").toInt();
        std::printf("pronta\n");
        std::fflush(stdout);
        char linha[8];
        ASSERT_NE(std::fgets(linha, sizeof linha, stdin), nullptr);
        for (int i = 0; i < kChaves; ++i) EXPECT_TRUE(setInstallSetting(chaveDe(n, i), valorDe(n, i)));
        return;
    }

    TempHome dir;
    ASSERT_TRUE(dir.isValid());
    criaFicheiro(settingsFile(), "senhaBaseDados=s\n", 0640);
    std::vector<std::unique_ptr<QProcess>> ferramentas;
    for (int n = 0; n < kProcessos; ++n) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("VORN_TESTE_FERRAMENTA_PASTA", dir.path());
        ambiente.insert("VORN_TESTE_FERRAMENTA", QString::number(n));
        p->setProcessEnvironment(ambiente);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=ConfiguracaoEntreProcessos.ToolsSettingKeysAtOnceAllKeepTheirKeys"});
        ferramentas.push_back(std::move(p));
    }
    // Bounds on a hang only.
    for (auto& p : ferramentas) {
        QByteArray saida;
        while (!saida.contains("pronta\n") && p->state() != QProcess::NotRunning) {
            p->waitForReadyRead(1000);
            saida += p->readAllStandardOutput();
        }
        ASSERT_TRUE(saida.contains("pronta\n")) << p->readAllStandardError().toStdString();
    }
    for (auto& p : ferramentas) p->write("vai\n");
    for (auto& p : ferramentas) ASSERT_TRUE(p->waitForBytesWritten(60000));
    for (auto& p : ferramentas) {
        ASSERT_TRUE(p->waitForFinished(240000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString()
                                    << p->readAllStandardError().toStdString();
    }
    EXPECT_EQ(senhaBaseDados(), "s");
    for (int n = 0; n < kProcessos; ++n)
        for (int i = 0; i < kChaves; ++i) EXPECT_EQ(installSetting(chaveDe(n, i)), valorDe(n, i)) << n << " " << i;
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(settingsFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(conteudo(dir.path()), QStringList{"vorn.ini"});
}
