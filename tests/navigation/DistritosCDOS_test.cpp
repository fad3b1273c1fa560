/*
 * Checks the table of eighteen CDOS districts and the turning of a district's OLE DB style
 * connection into an ODBC string for FreeTDS. It covers quoting each value (valorOdbc,
 * valorFreeTDS), refusing with a reason that never repeats a value, and replacing driver messages
 * that could show the password (semSegredos). Several tests go through unixODBC and FreeTDS to a
 * local TDS server (ServidorTds) that records each login, checking that user, password and
 * database arrive exactly and that no value becomes a key. Captura redirects the process's error
 * output to a file while a read runs. The CDOSActual fixture covers choosing the current district,
 * which writes two configuration rows and updates the name, code and connection held in memory.
 */
#include "navigation/DistritosCDOS.h"
#include "navigation/Ocorrencias.h"
#include "platform/Configuracao.h"

#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Schema.h"
#include "platform/Settings.h"
#include "support/ServidorTds.h"
#include "support/TempHome.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <unistd.h>

using namespace vorn;
using namespace vorn::navegacao;

namespace {

// The bounds of a read that a test does not look at: the stand-in server
// answers at once, and these only end a hang.
const Prazos SEM_PRESSA{60, 60};

// A district is found only by its exact two-digit code: a missing leading zero, blanks, "00", "19"
// and the empty string find none.
TEST(DistritosCDOS, EighteenDistrictsMatchedByExactCode)
{
    ASSERT_EQ(distritosCDOS().size(), 18u);
    EXPECT_EQ(distritosCDOS().front().nome, "Aveiro");
    EXPECT_EQ(distritosCDOS().back().codigo, "18");
    const std::pair<const char*, std::optional<QString>> casos[] = {
        {"03", QStringLiteral("Braga")},
        {"07", QStringLiteral("Évora")},
        {"18", QStringLiteral("Viseu")},
        {"5", std::nullopt},
        {" 05", std::nullopt},
        {"05 ", std::nullopt},
        {"19", std::nullopt},
        {"00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [codigo, nome] : casos) EXPECT_EQ(nomeDistritoCDOS(QString::fromUtf8(codigo)), nome) << codigo;
}

// The configured code is read by its digits into an index from 0 to 17, code minus one. For
// example, "7" and "07" give 6, and " 5" and "5x" give 4. Out-of-range codes, non-digits, a sign
// and a number too long for an int give -1.
TEST(DistritosCDOS, ConfiguredCodeReadByItsLeadingDigits)
{
    const std::pair<const char*, int> casos[] = {
        {"07", 6},  {"7", 6},   {" 5", 4},   {"5x", 4}, {"1 8", 17}, {"18", 17},  {"0", -1},
        {"19", -1}, {"25", -1}, {"abc", -1}, {"", -1},  {"-3", -1},  {"0001", 0}, {"99999999999", -1},
    };
    for (const auto& [codigo, indice] : casos)
        EXPECT_EQ(indiceCDOSConfigurado(QString::fromUtf8(codigo)), indice) << codigo;
}

// ---- Connection strings

struct CasoLigacao {
    const char* nome;
    QString ligacao;
    QString odbc; // empty: refused
    QString erro; // a part of the reason
};

// OLE DB keys such as Provider and Persist Security Info are dropped. Data Source splits into
// SERVER and PORT at its comma, and a named instance stays in SERVER unless a port is given. Keys
// match in any case and with blanks around them.
TEST(DistritosCDOS, ConnectionsTranslatedForFreeTDS)
{
    // The suffix every translated string ends with; strings already in ODBC form are kept without
    // it.
    const QString fim = QStringLiteral(";TDS_Version=7.3;ClientCharset=UTF-8");
    // Example: "Data Source=h\INST,1500" gives SERVER=h;PORT=1500, and the instance is dropped
    // because the port wins.
    const CasoLigacao casos[] = {
        {"host and port",
         "Provider=SQLOLEDB.1;Password=segredo;Persist Security Info=True;User ID=leitor;Initial Catalog=PCGO;"
         "Data Source=10.1.2.3,1433",
         "DRIVER={FreeTDS};SERVER=10.1.2.3;PORT=1433;DATABASE=PCGO;UID=leitor;PWD=segredo" + fim,
         {}},
        {"host and instance",
         "Provider=SQLOLEDB.1;Password=s;Persist Security Info=True;User ID=u;Initial Catalog=PCGO;"
         "Data Source=cdos-faro\\SQLEXPRESS",
         "DRIVER={FreeTDS};SERVER=cdos-faro\\SQLEXPRESS;DATABASE=PCGO;UID=u;PWD=s" + fim,
         {}},
        {"instance and port: the port wins",
         "Data Source=h\\INST,1500",
         "DRIVER={FreeTDS};SERVER=h;PORT=1500" + fim,
         {}},
        {"keys in any case, blanks around",
         " data source = h , 1500 ; initial catalog = PCGO ;user id=u",
         "DRIVER={FreeTDS};SERVER=h;PORT=1500;DATABASE=PCGO;UID=u" + fim,
         {}},
        {"Server and Database as other names",
         "Server=h;Database=PCGO;UID=u;PWD=p",
         "DRIVER={FreeTDS};SERVER=h;DATABASE=PCGO;UID=u;PWD=p" + fim,
         {}},
        {"no catalog, user or password", "Provider=SQLOLEDB.1;Data Source=h", "DRIVER={FreeTDS};SERVER=h" + fim, {}},
        {"an empty password is still given",
         "Data Source=h;User ID=u;Password=",
         "DRIVER={FreeTDS};SERVER=h;UID=u;PWD=" + fim,
         {}},
        {"password with ; quoted",
         "Password=\"a;b\";User ID=u;Data Source=h,1433",
         "DRIVER={FreeTDS};SERVER=h;PORT=1433;UID=u;PWD={a;b}" + fim,
         {}},
        {"password with }: as it is", "Password=a}b;Data Source=h", "DRIVER={FreeTDS};SERVER=h;PWD=a}b" + fim, {}},
        {"password with a doubled quote and braces",
         "Password='it''s {x}';Data Source=h",
         "DRIVER={FreeTDS};SERVER=h;PWD=it's {x}" + fim,
         {}},
        {"password with = and end blanks",
         "Password=\" a=b \";Data Source=h",
         "DRIVER={FreeTDS};SERVER=h;PWD= a=b " + fim,
         {}},
        {"password beginning with {",
         "Password='{x}}';Data Source=h",
         "DRIVER={FreeTDS};SERVER=h;PWD={{x}}}" + fim,
         {}},
        {"password with ; and } in pairs keeps them single",
         "Password='a;b}}';Data Source=h",
         "DRIVER={FreeTDS};SERVER=h;PWD={a;b}}}" + fim,
         {}},
        // The driver manager ends a braced value at a lone "}" and reads what
        // follows as keys of its own: here another driver to load.
        {"password with ; and a lone } cannot be given", "Password='a}DRIVER=zzqq;y';Data Source=h", {}, "Password"},
        {"password beginning with { and a lone }", "Password='{x}';Data Source=h", {}, "Password"},
        {"user with ; and a lone } cannot be given", "User ID='a;b}';Data Source=h", {}, "User ID"},
        {"a NUL cannot be given", QStringLiteral("Password=a") + QChar(u'\0') + "b;Data Source=h", {}, "Password"},
        // FreeTDS would split the name again at its comma.
        {"server name with a comma", "Data Source=a,5,1433", {}, "vírgula"},
        // Qt's ODBC driver takes any string with ".dsn" for a file DSN.
        {"a value with .dsn", "Data Source=h;Password=x.DSN", {}, ".dsn"},
        {"an ODBC string with .dsn", "Driver={FreeTDS};Server=h;PWD=a.dsn", {}, ".dsn"},
        {"a data source name after another key", "UID=u;DSN=cdos07", {}, "DSN="},
        {"password with }; cannot be given", "Password=\"abc};PORT=41434;y={\";Data Source=h", {}, "Password"},
        {"user with }; cannot be given", "User ID=\"abc};APP=x\";Data Source=h", {}, "User ID"},
        {"catalog with }; cannot be given", "Initial Catalog=\"abc};\";Data Source=h", {}, "Initial Catalog"},
        // FreeTDS hands over 128 UTF-16 code units of each, and cuts the rest.
        {"128 characters of each",
         "User ID=" + QString(128, u'u') + ";Password=" + QString(128, u'é') + ";Initial Catalog=" + QString(128, u'c')
             + ";Data Source=h",
         "DRIVER={FreeTDS};SERVER=h;DATABASE=" + QString(128, u'c') + ";UID=" + QString(128, u'u')
             + ";PWD=" + QString(128, u'é') + fim,
         {}},
        {"a password of 129 characters", "Password=" + QString(129, u'p') + ";Data Source=h", {}, "Password"},
        {"a user of 129 characters", "UID=" + QString(129, u'u') + ";Data Source=h", {}, "UID"},
        {"a catalog of 129 characters",
         "Initial Catalog=" + QString(129, u'c') + ";Data Source=h",
         {},
         "Initial Catalog"},
        {"characters beyond 16 bits count twice",
         "Password=" + QString::fromUcs4(U"\U0001D11E").repeated(65) + ";Data Source=h",
         {},
         "Password"},
        {"an ODBC string is kept",
         "Driver={FreeTDS};Server=h;Port=1433;UID=u;PWD={a;b}",
         "Driver={FreeTDS};Server=h;Port=1433;UID=u;PWD={a;b}",
         {}},
        {"a data source name is kept", "DSN=cdos07;UID=u;PWD=p", "DSN=cdos07;UID=u;PWD=p", {}},
        {"no data source", "Provider=SQLOLEDB.1;User ID=u;Password=p;Initial Catalog=PCGO", {}, "Data Source"},
        {"empty data source", "Data Source=;User ID=u", {}, "Data Source"},
        {"only an instance", "Data Source=\\INST", {}, "Data Source"},
        {"port not a number", "Data Source=h,abc", {}, "porta"},
        {"port 0", "Data Source=h,0", {}, "porta"},
        {"port too large", "Data Source=h,70000", {}, "porta"},
        {"unclosed quote", "Password=\"abc;Data Source=h", {}, "não fecha"},
        {"unclosed brace", "Driver={FreeTDS;Server=h", {}, "não fecha"},
        {"empty", "", {}, "vazia"},
        {"blanks", "   ", {}, "vazia"},
    };
    for (const CasoLigacao& c : casos) {
        // A refusal is shown by an empty odbc, with the reason in erro.
        const LigacaoOdbc r = ligacaoOdbc(c.ligacao);
        EXPECT_EQ(r.odbc, c.odbc) << c.nome;
        if (c.odbc.isEmpty()) {
            // The reason names the key or the rule at fault, such as "Password", "porta" or
            // "vírgula".
            EXPECT_TRUE(r.erro.contains(c.erro)) << c.nome << ": " << r.erro.toStdString();
            // The reason never repeats a value of the string.
            EXPECT_FALSE(r.erro.contains(QStringLiteral("abc"))) << c.nome;
        }
    }
}

// Braces are added only for a value with ";", "}", "{", "=" or a leading blank, and an inner "}"
// is doubled: "a}b" becomes "{a}}b}". Accented letters need none.
TEST(DistritosCDOS, OdbcValuesQuotedOnlyWhenNeeded)
{
    const std::pair<const char*, const char*> casos[] = {
        {"simples", "simples"}, {"", ""},         {"a;b", "{a;b}"}, {"a}b", "{a}}b}"},
        {"{a", "{{a}"},         {"a=b", "{a=b}"}, {" a", "{ a}"},   {"Évora", "Évora"},
    };
    for (const auto& [valor, escrito] : casos)
        EXPECT_EQ(valorOdbc(QString::fromUtf8(valor)), QString::fromUtf8(escrito)) << valor;
}

// Unlike valorOdbc, a "}" is left as it is when no braces are needed ("a}b" stays). When braces
// are needed, each "}" must already come in pairs, which are written as they are. A lone or odd
// "}", "};" or a NUL gives nullopt.
TEST(DistritosCDOS, FreeTDSValuesAsItReadsThemBack)
{
    const std::pair<const char*, std::optional<QString>> casos[] = {
        {"simples", QStringLiteral("simples")},
        {"", QStringLiteral("")},
        {"a}b", QStringLiteral("a}b")},
        {"a}", QStringLiteral("a}")},
        {"=x ", QStringLiteral("=x ")},
        {"a;b", QStringLiteral("{a;b}")},
        {"{a", QStringLiteral("{{a}")},
        {"a;b}}", QStringLiteral("{a;b}}}")},
        {"a;}}b", QStringLiteral("{a;}}b}")},
        {"{x}}", QStringLiteral("{{x}}}")},
        {"a};b", std::nullopt},
        {"};", std::nullopt},
        // In braces a lone "}" ends the value for the driver manager.
        {"a;}b", std::nullopt},
        {"a;b}", std::nullopt},
        {"a}DRIVER=x;y", std::nullopt},
        {"{x}", std::nullopt},
        {"a;}}}b", std::nullopt},
    };
    for (const auto& [valor, escrito] : casos) EXPECT_EQ(valorFreeTDS(QString::fromUtf8(valor)), escrito) << valor;
    EXPECT_EQ(valorFreeTDS(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")), std::nullopt) << "a NUL";
}

// When the message holds the password, the connection string, or a password key, it is replaced as
// a whole rather than cut around the password; otherwise it comes back unchanged.
TEST(DistritosCDOS, DriverMessagesKeepTheirWordsAndNeverShowThePassword)
{
    const QString ligacao = QStringLiteral("Password=\"s3gr;edo\";User ID=u;Data Source=h");
    const QString tapada = semSegredos(QStringLiteral("Login failed: s3gr;edo"), ligacao);
    EXPECT_FALSE(tapada.contains(QStringLiteral("s3gr"))) << tapada.toStdString();
    EXPECT_FALSE(tapada.contains(QStringLiteral("Login failed"))) << "replaced as a whole";
    // intacta is true where the message must come back unchanged.
    struct Caso {
        const char* senha;
        const char* mensagem;
        bool intacta;
    };
    const Caso casos[] = {
        // A password anywhere, inside a word or in another case, replaces
        // the message whole, however short.
        {"p", "[FreeTDS][SQL Server]Timeout expired", false},
        {"ire", "Timeout expired", false},
        {"Senha2024", "Login failed: passwordSenha2024", false},
        {"Senha2024", "value XSenha2024X rejected", false},
        {"Senha2024", "LOGIN FAILED: SENHA2024", false},
        {"Évora;ção", "login 'ÉVORA;ÇÃO' refused", false},
        // In full case mapping and in either canonical form.
        {"Straße", "LOGIN FAILED: STRASSE", false},
        {"Straße", "login failed: strasse", false},
        {"STRASSE", "login failed: Straße", false},
        {"Sénha", "login failed: Se\u0301nha", false},
        {"Se\u0301nha", "LOGIN FAILED: SÉNHA", false},
        {"Zu", "login failed: Zu\u0301rich", false},
        {"\uFB00x", "bad value FFX", false},
        {"PVİ", "bad value pvi\u0307", false},
        {"Straße", "login failed: Strase", true},
        {"18456", "Login failed for user 'u'. (18456)", false},
        {"segredo", "Login failed for user 'u'.", true},
        {"segredo", "Login failed: 'segredo'", false},
        {"a}b", "bad value {a}}b}", false},
        {"s;x", "value s;x rejected", false},
        // A message that echoes a password key goes whole, whatever the password.
        {"x", "Invalid string: DRIVER={FreeTDS};PWD=... ", false},
        {"x", "bad Password = here", false},
    };
    for (const Caso& c : casos) {
        // Each password is put in double quotes within the connection string, as an operator's
        // vorn.ini could hold it.
        const QString l = QStringLiteral("Password=\"%1\";Data Source=h").arg(QString::fromUtf8(c.senha));
        const QString m = QString::fromUtf8(c.mensagem);
        const QString r = semSegredos(m, l);
        EXPECT_EQ(r == m, c.intacta) << c.senha << " / " << c.mensagem << " -> " << r.toStdString();
        // A one-letter password is not searched for in the result, which may hold that letter
        // anyway.
        if (!c.intacta && std::strlen(c.senha) > 1) {
            EXPECT_FALSE(r.contains(QString::fromUtf8(c.senha), Qt::CaseInsensitive)) << r.toStdString();
        }
    }
    // The connection string echoed: the message goes whole.
    EXPECT_FALSE(semSegredos(QStringLiteral("bad: ") + ligacao, ligacao).contains(QStringLiteral("bad")));
    // The translated ODBC string, echoed by a driver, also makes the whole message go.
    EXPECT_FALSE(
        semSegredos(QStringLiteral("bad: ") + ligacaoOdbc(ligacao).odbc, ligacao).contains(QStringLiteral("bad")));
}

// What a file descriptor of the process receives while it lives, read back
// when it ends (the descriptor is then as it was).
class Captura {
public:
    // Flushing stdio first sends earlier buffered output to the original target. dup keeps a copy
    // of the descriptor, and dup2 points it at the temporary file. If the file cannot be opened,
    // nothing is redirected and termina returns an empty string.
    explicit Captura(int fd) : fd_(fd)
    {
        if (!ficheiro_.open()) return;
        std::fflush(nullptr);
        guardado_ = ::dup(fd_);
        ::dup2(ficheiro_.handle(), fd_);
    }
    // Restores the descriptor if termina was never called.
    ~Captura() { termina(); }
    Captura(const Captura&) = delete;
    Captura& operator=(const Captura&) = delete;
    // The first call flushes, points the descriptor back at its copy, closes the copy and reads
    // the file from its start. Later calls return the same text.
    QString termina()
    {
        if (guardado_ >= 0) {
            std::fflush(nullptr);
            ::dup2(guardado_, fd_);
            ::close(guardado_);
            guardado_ = -1;
            ficheiro_.seek(0);
            lido_ = QString::fromUtf8(ficheiro_.readAll());
        }
        return lido_;
    }

private:
    int fd_;
    // -1 while nothing is redirected or after it has been restored.
    int guardado_ = -1;
    QTemporaryFile ficheiro_;
    QString lido_;
};

// A failed query's driver text reaches the operator's message and Qt's own
// warning on the error output: the password shows in neither, in any case
// or joined to other words.
TEST(DistritosCDOS, NoOutputOfAFailedReadShowsThePassword)
{
    // A password with ";", echoed by the server's query error once as it is and once in upper case
    // inside other letters.
    const QString senha = QStringLiteral("Segredo;2024");
    const QString erros[] = {
        QStringLiteral("Incorrect syntax near 'Segredo;2024'."),
        QStringLiteral("Invalid object name 'xSEGREDO;2024x'."),
    };
    for (const QString& erro : erros) {
        SCOPED_TRACE(erro.toStdString());
        // The server accepts the login and fails the query that names OCORRENCIA, with the error
        // text given.
        testes::GuiaoTds guiao;
        guiao.falhaEm = QStringLiteral("OCORRENCIA");
        guiao.erro = erro;
        testes::ServidorTds servidor(guiao);
        ASSERT_NE(servidor.porta(), 0);
        const QString l = QStringLiteral("Provider=SQLOLEDB.1;Password=\"%1\";User ID=leitor;Initial Catalog=PCGO;"
                                         "Data Source=127.0.0.1,%2")
                              .arg(senha)
                              .arg(servidor.porta());
        // Only the read itself is captured, so Qt's warning about the failed query lands in saida.
        Captura erroPadrao(STDERR_FILENO);
        const LeituraOcorrencias leitura = leOcorrencias(l, true, true, SEM_PRESSA);
        // Error output is restored before any assertion runs.
        const QString saida = erroPadrao.termina();
        ASSERT_EQ(leitura.estado, LeituraOcorrencias::Estado::ConsultaFalhou) << leitura.erro.toStdString();
        // The login got through with the exact password, so the failure comes from the query and
        // not the connection.
        ASSERT_EQ(servidor.logins().size(), 1u);
        EXPECT_EQ(servidor.logins()[0].senha, senha);
        const QString mensagem = mensagemLeitura(leitura, QStringLiteral("07"));
        EXPECT_TRUE(mensagem.startsWith(QStringLiteral("A consulta ao servidor"))) << mensagem.toStdString();
        EXPECT_FALSE(mensagem.contains(senha, Qt::CaseInsensitive)) << mensagem.toStdString();
        // Qt warned, without the driver's text.
        EXPECT_TRUE(saida.contains(QStringLiteral("podia conter a senha"))) << saida.toStdString();
        EXPECT_FALSE(saida.contains(senha, Qt::CaseInsensitive)) << saida.toStdString();
    }
}

// Through unixODBC and FreeTDS to a stand-in server that decodes the login.
TEST(DistritosCDOS, ValuesReachTheServerExactlyAndAddNoKey)
{
    // armadilha's port is written into one password. It must never be contacted, which shows that
    // ";PORT=" inside a password is not read as a key.
    testes::ServidorTds servidor, armadilha;
    ASSERT_NE(servidor.porta(), 0);
    ASSERT_NE(armadilha.porta(), 0);
    const QString outraPorta = QString::number(armadilha.porta());
    // OLE DB quoting: the value goes in double quotes and each inner quote is doubled, so it's "q"
    // becomes "it's ""q""".
    const auto aspas = [](QString v) {
        return QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    };
    struct Caso {
        QString utilizador, senha;
    };
    const Caso casos[] = {
        {"leitor", "a;b"},
        {"leitor", "{abc"},
        {"leitor", "{x}}"},
        {"leitor", "a}b"},
        {"leitor", "a}"},
        {"leitor", "}}"},
        {"leitor", "a;b}}"},
        {"leitor", "a=b==c"},
        {"leitor", "it's \"q\""},
        {"leitor", "  brancos nas pontas  "},
        {"leitor", QStringLiteral("Évora ção ñ")},
        {"leitor", "x;PORT=" + outraPorta + ";y"},
        {"leitor", "x;DRIVER=Nada;y"},
        {"leitor", "x;DRIVER={Nada}}"},
        {"leitor", "x;DATABASE=master;APP=outra"},
        {"le;it}}or{", "s"},
        {QStringLiteral("utilizador é"), "{;}}"},
        // The longest that arrives whole.
        {QString(128, u'é'), QString::fromUcs4(U"\U0001D11E").repeated(64)},
    };
    for (const Caso& c : casos) {
        const QString l = QStringLiteral("Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;User ID=%2;"
                                         "Initial Catalog=PCGO;Data Source=127.0.0.1,%3")
                              .arg(aspas(c.senha), aspas(c.utilizador))
                              .arg(servidor.porta());
        const LigacaoOdbc odbc = ligacaoOdbc(l);
        ASSERT_FALSE(odbc.odbc.isEmpty()) << c.senha.toStdString() << ": " << odbc.erro.toStdString();
        // Logins are counted before each open, so each case must add exactly one.
        const int antes = int(servidor.logins().size());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("tds"));
            db.setDatabaseName(nomeBaseDadosQODBC(odbc.odbc).value_or(QString()));
            // A 60-second login timeout only ends a hang; the local server answers at once.
            db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=60"));
            EXPECT_TRUE(db.open()) << c.senha.toStdString() << ": " << db.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tds"));
        const std::vector<testes::LoginTds> logins = servidor.logins();
        ASSERT_EQ(int(logins.size()), antes + 1) << c.senha.toStdString();
        const testes::LoginTds& login = logins.back();
        EXPECT_EQ(login.senha, c.senha);
        EXPECT_EQ(login.utilizador, c.utilizador);
        // The database stays PCGO even where a password holds "DATABASE=master".
        EXPECT_EQ(login.base, "PCGO") << c.senha.toStdString();
        EXPECT_EQ(login.servidor, "127.0.0.1") << c.senha.toStdString();
        // The application name matches the first login, so "APP=outra" inside a password became no
        // key.
        EXPECT_EQ(login.aplicacao, logins.front().aplicacao) << c.senha.toStdString();
    }
    EXPECT_EQ(armadilha.ligacoes(), 0);
}

// An ODBC string of the operator's own reaches its server as written: Qt's
// driver put "DSN=" before a string without "DRIVER=" or "SERVER=", and the
// string's closing NUL into its last value (here the password).
TEST(DistritosCDOS, AnOwnOdbcStringReachesItsServerAsWritten)
{
    // The server refuses the login, so the read ends Inacessivel, but the login it received is
    // still recorded for checking.
    testes::GuiaoTds recusa;
    recusa.aceitaLogin = false;
    testes::ServidorTds servidor(recusa);
    ASSERT_NE(servidor.porta(), 0);
    // A data source named vornteste that points at this server, for the first string's DSN= form.
    const testes::FonteDeDadosTds fonte(QStringLiteral("vornteste"), servidor.porta());
    ASSERT_TRUE(fonte.escrita());
    const QString ligacoes[] = {
        QStringLiteral("DSN=vornteste;UID=leitor;PWD=segredo"),
        QStringLiteral("Driver={FreeTDS};Server=127.0.0.1;Port=%1;TDS_Version=7.3;UID=leitor;PWD=segredo")
            .arg(servidor.porta()),
    };
    for (const QString& ligacao : ligacoes) {
        // An operator's own ODBC string is used as written, not translated.
        EXPECT_EQ(ligacaoOdbc(ligacao).odbc, ligacao);
        const LeituraOcorrencias l = leOcorrencias(ligacao, true, true, SEM_PRESSA);
        EXPECT_EQ(l.estado, LeituraOcorrencias::Estado::Inacessivel) << l.erro.toStdString();
        const std::vector<testes::LoginTds> logins = servidor.logins();
        ASSERT_FALSE(logins.empty()) << ligacao.toStdString() << ": " << l.erro.toStdString();
        EXPECT_EQ(logins.back().utilizador, QStringLiteral("leitor"));
        EXPECT_EQ(logins.back().senha, QStringLiteral("segredo")) << ligacao.toStdString();
    }
    // One login for each of the two strings.
    EXPECT_EQ(servidor.logins().size(), 2u);
}

// The name Qt receives ends in ";", and a leading "dsn=" is removed, since Qt adds "DSN=" itself:
// "dsn=x;uid=u" gives "x;uid=u;". ".dsn" anywhere, FileDSN, or DSN after another key without
// SERVER or DRIVER gives nullopt.
TEST(DistritosCDOS, QtIsGivenANameThatItHandsOverAsItIs)
{
    const std::pair<const char*, std::optional<QString>> casos[] = {
        // The string's closing NUL, which Qt hands over too, would end the
        // last value: a ";" comes before it.
        {"DRIVER={FreeTDS};SERVER=h;PWD=p", QStringLiteral("DRIVER={FreeTDS};SERVER=h;PWD=p;")},
        {"DRIVER={FreeTDS};SERVER=h;PWD={a;b};", QStringLiteral("DRIVER={FreeTDS};SERVER=h;PWD={a;b};")},
        {"dsn=x;uid=u", QStringLiteral("x;uid=u;")},
        {"Server=h;DSN=x", QStringLiteral("Server=h;DSN=x;")},
        {"DRIVER={FreeTDS};SERVER=h;PWD=x.dsn", std::nullopt},
        {"FileDSN=/etc/cdos.dsn", std::nullopt},
        {"UID=u;DSN=x", std::nullopt},
    };
    for (const auto& [odbc, nome] : casos) EXPECT_EQ(nomeBaseDadosQODBC(QString::fromUtf8(odbc)), nome) << odbc;
}

// Connections written by hand in vorn.ini, as the file holds them (its "\0"
// escape a NUL), that cannot reach their server as written: each is refused
// with its reason, told with its district.
TEST(DistritosCDOS, AHandWrittenConnectionThatCannotBeUsedIsRefusedWithItsReason)
{
    // A home folder of its own, so the vorn.ini written below is the one the program reads.
    TempHome home;
    ASSERT_TRUE(home.isValid());
    {
        QFile f(platform::settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written raw, so each value is exactly as an operator would type it, including the file's
        // "\0" escape.
        f.write("[ligacoesCDOS]\n"
                "01=\"Password='a;b}DRIVER=zzqq';Data Source=h\"\n"
                "02=\"User ID=u;Password=a\\0b;Data Source=h\"\n"
                "03=Data Source=a,5,1433\n"
                "04=\"Data Source=h;Password=x.DSN\"\n"
                "05=\"UID=u;DSN=cdos05\"\n");
    }
    struct Caso {
        const char* codigo;
        QString lida; // as the program reads it from the file
        const char* razao;
    };
    const Caso casos[] = {
        {"01", QStringLiteral("Password='a;b}DRIVER=zzqq';Data Source=h"), "Password"},
        {"02", QStringLiteral("User ID=u;Password=a") + QChar(u'\0') + QStringLiteral("b;Data Source=h"), "Password"},
        {"03", QStringLiteral("Data Source=a,5,1433"), "vírgula"},
        {"04", QStringLiteral("Data Source=h;Password=x.DSN"), ".dsn"},
        {"05", QStringLiteral("UID=u;DSN=cdos05"), "DSN="},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        const QString codigo = QString::fromLatin1(c.codigo);
        // The value the program reads, NUL included for 02, must equal the string the case
        // expects.
        ASSERT_EQ(platform::ligacaoCDOS(codigo), c.lida);
        const LeituraOcorrencias l = leOcorrencias(c.lida, true, true, SEM_PRESSA);
        // Refused as LigacaoInvalida before any connection is tried.
        EXPECT_EQ(l.estado, LeituraOcorrencias::Estado::LigacaoInvalida) << l.erro.toStdString();
        EXPECT_TRUE(l.erro.contains(QString::fromUtf8(c.razao))) << l.erro.toStdString();
        // The operator's message names the district through descricaoCDOS and ends with the
        // reason.
        EXPECT_EQ(mensagemLeitura(l, codigo),
                  QStringLiteral("A ligação ao servidor de ocorrências do CDOS %1 não pode ser usada: %2!...")
                      .arg(descricaoCDOS(codigo), l.erro));
    }
}

// ---- The current district

class CDOSActual : public ::testing::Test {
protected:
    // A local database with the configuration rows for Évora, code 07, and a connection for each
    // of the eighteen districts in the installation settings.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        local = platform::createDatabase(home.filePath(QStringLiteral("local.sqlite")));
        platform::criaTabelasLocais(local);
        platform::acrescentaConfiguracao(local, QStringLiteral("NomeCPD"), QStringLiteral("Évora"));
        platform::acrescentaConfiguracao(local, QStringLiteral("CodigoCPD"), QStringLiteral("07"));
        for (const DistritoCDOS& d : distritosCDOS())
            platform::setInstallSetting(QStringLiteral("ligacoesCDOS/") + d.codigo, ligacao(d.codigo));
    }
    // The handle is dropped before closeAllDatabases, so the connection is no longer in use when
    // it closes.
    void TearDown() override
    {
        local = QSqlDatabase();
        platform::closeAllDatabases();
    }

    // Each code gets its own string, so a test can tell which district's connection became
    // current.
    static QString ligacao(const QString& codigo)
    {
        return QStringLiteral("Provider=SQLOLEDB.1;Password=p%1;User ID=u;Initial Catalog=PCGO;Data Source=cdos%1,1433")
            .arg(codigo);
    }
    // "(sem linha)" stands for a missing configuration row.
    QString config(const QString& nome) const { return platform::leConfiguracao(local, nome).value_or("(sem linha)"); }

    // The name, code and connection members are handed over by reference, and escolheCDOS updates
    // them.
    void escolhe(const QString& nome, const QString& codigo)
    {
        escolheCDOS(local, nome, codigo, cpdNome, cpdCodigo, ligacaoOcorrencias);
    }

    TempHome home;
    QSqlDatabase local;
    QString cpdNome = QStringLiteral("Évora"), cpdCodigo = QStringLiteral("07"), ligacaoOcorrencias;
    platform::ScopedRecordingMessages mensagens;
};

// Both rows, the values in memory and the current connection follow the choice, with no message.
TEST_F(CDOSActual, ChoosingStoresTheRowsAndMakesTheConnectionCurrent)
{
    escolhe(QStringLiteral("Braga"), QStringLiteral("03"));
    EXPECT_EQ(config("CodigoCPD"), "03");
    EXPECT_EQ(config("NomeCPD"), "Braga");
    EXPECT_EQ(cpdNome, "Braga");
    EXPECT_EQ(cpdCodigo, "03");
    EXPECT_EQ(ligacaoOcorrencias, ligacao("03"));
    EXPECT_TRUE(mensagens->entries.empty());
}

// With the NomeCPD row deleted, only the code row is updated and no row is added, yet the name in
// memory still changes.
TEST_F(CDOSActual, ChoosingWithARowMissingAddsNoRow)
{
    platform::exec(local, "DELETE FROM fileloc WHERE nome = 'NomeCPD'");
    escolhe(QStringLiteral("Faro"), QStringLiteral("08"));
    EXPECT_EQ(config("CodigoCPD"), "08");
    EXPECT_EQ(config("NomeCPD"), "(sem linha)");
    EXPECT_EQ(cpdNome, "Faro");
    EXPECT_EQ(ligacaoOcorrencias, ligacao("08"));
}

// With the configuration table gone, the failure is told in one message and the choice still holds
// in memory.
TEST_F(CDOSActual, AConfigurationThatCannotBeWrittenIsToldAndTheChoiceHolds)
{
    platform::exec(local, "DROP TABLE fileloc");
    escolhe(QStringLiteral("Faro"), QStringLiteral("08"));
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_TRUE(mensagens->entries[0].text.contains(QStringLiteral(" - "))) << mensagens->entries[0].text.toStdString();
    EXPECT_EQ(cpdCodigo, "08");
    EXPECT_EQ(ligacaoOcorrencias, ligacao("08"));
}

} // namespace
