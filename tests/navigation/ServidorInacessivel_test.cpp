// A district server that cannot be reached, through FreeTDS: a closed
// loopback port, and a port that takes the connection but never answers.
#include "navigation/Ocorrencias.h"

#include "platform/Messages.h"
#include "support/ImprimeQt.h"
#include "support/ServidorTds.h"
#include "support/VariavelAmbiente.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::navegacao;

namespace {

const QString SENHA = QStringLiteral("s3gr;edo");

// The bound under test, in seconds: long beside what the driver and the
// stand-in server need before it (a login takes milliseconds), so that a
// loaded machine does not reach it before the step that it bounds.
constexpr int PRAZO = 4;
// A bound that a test does not look at: what it bounds is answered at once.
constexpr int SEM_PRESSA = 60;
// How long a read is waited for before the test takes it for a hang.
constexpr int ESPERA_MS = 150000;

// The query bound of the tests that tell it from the driver's own double
// wait (its timeout, then as long again for the cancel): long enough that a
// loaded machine's delay is small beside the bound itself.
constexpr int PRAZO_CONSULTA_TESTADO = 10;

// What the operator is told of a read that ran out of `segundos`.
QString semResposta(const char* inicio, int segundos = PRAZO)
{
    return QString::fromUtf8(inicio) + QStringLiteral("\no servidor não respondeu em %1 s").arg(segundos);
}
const char* const SEM_LIGACAO = "Não foi possível ligar ao servidor de ocorrências do CDOS 07 - Évora!...";
const char* const SEM_CONSULTA = "A consulta ao servidor de ocorrências do CDOS 07 - Évora falhou!...";

QString ligacao(quint16 porta)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=\"%1\";Persist Security Info=True;User ID=leitor;"
                          "Initial Catalog=PCGO;Data Source=127.0.0.1,%2")
        .arg(SENHA)
        .arg(porta);
}

// A loopback socket listening on a port of the system's choice; the kernel
// takes connections into its backlog, and nothing ever answers them.
class Escuta {
public:
    explicit Escuta(int fila = 8)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) == 0 && ::listen(fd_, fila) == 0
            && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            porta_ = ntohs(a.sin_port);
    }
    ~Escuta() { fecha(); }
    Escuta(const Escuta&) = delete;
    Escuta& operator=(const Escuta&) = delete;
    void fecha()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    quint16 porta() const { return porta_; }

private:
    int fd_ = -1;
    quint16 porta_ = 0;
};

quint16 portaFechada()
{
    Escuta e;
    e.fecha();
    return e.porta();
}

struct Refresco {
    QString mensagem;
    platform::Lista lista;
    qint64 ms = 0;
    std::chrono::steady_clock::time_point fim;
    int tiques = 0;       // interface-thread timer ticks meanwhile
    bool deFundo = false; // the call returned at once, the read still running, the hourglass shown
};

// One refresh of `codigo` on `refresco`, waited for `esperaMs` at most: a
// read that does not end by then fails the test rather than hang it.
Refresco refresca(ListaOcorrenciasActivas& refresco, const QString& codigo, const QString& lig,
                  int esperaMs = ESPERA_MS)
{
    platform::ScopedRecordingMessages mensagens;
    QSignalSpy terminou(&refresco, &ListaOcorrenciasActivas::terminou);
    Refresco r;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] { ++r.tiques; });
    relogio.start(50);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(refresco.listaOcorrenciasActivas(codigo, lig, true, false));
    r.deFundo = refresco.emCurso() && terminou.isEmpty() && mensagens->busy;
    if (terminou.isEmpty()) {
        EXPECT_TRUE(terminou.wait(esperaMs)) << "no answer in " << esperaMs << " ms";
    }
    r.ms = t.elapsed();
    r.fim = std::chrono::steady_clock::now();
    if (!terminou.isEmpty()) r.lista = terminou[0][0].value<platform::Lista>();
    EXPECT_EQ(terminou.count(), 1);
    EXPECT_FALSE(mensagens->busy);
    EXPECT_LE(mensagens->entries.size(), 1u);
    if (!mensagens->entries.empty()) r.mensagem = mensagens->entries[0].text;
    return r;
}

Refresco refresca(const QString& codigo, const QString& lig, Prazos prazos = {})
{
    ListaOcorrenciasActivas refresco(nullptr, prazos);
    return refresca(refresco, codigo, lig);
}

void listaVazia(const platform::Lista& l)
{
    EXPECT_EQ(l.efeito, platform::Efeito::Nova);
    EXPECT_EQ(l.colunas.size(), 6u);
    EXPECT_TRUE(l.linhas.empty());
}

TEST(ServidorInacessivel, AClosedPortIsToldAndTheListEmptied)
{
    const quint16 porta = portaFechada();
    ASSERT_NE(porta, 0);
    const Refresco r = refresca(QStringLiteral("07"), ligacao(porta));
    EXPECT_TRUE(r.mensagem.startsWith(QStringLiteral("Não foi possível ligar ao servidor de ocorrências do CDOS 07 - "
                                                     "Évora!...")))
        << r.mensagem.toStdString();
    EXPECT_FALSE(r.mensagem.contains(SENHA));
    EXPECT_FALSE(r.mensagem.contains(QStringLiteral("Data Source")));
    EXPECT_FALSE(r.mensagem.contains(QStringLiteral("leitor")));
    // Refused at once, not waited for until the bound.
    EXPECT_FALSE(r.mensagem.contains(QStringLiteral("não respondeu"))) << r.mensagem.toStdString();
    listaVazia(r.lista);
    // The window is not held meanwhile: the answer comes through its event loop.
    EXPECT_TRUE(r.deFundo);
}

TEST(ServidorInacessivel, ASilentServerEndsAtTheLoginTimeoutAndTheWindowAnswers)
{
    // It takes the connection (the backlog accepts it) and never answers.
    Escuta mudo;
    ASSERT_NE(mudo.porta(), 0);
    const Refresco r = refresca(QStringLiteral("07"), ligacao(mudo.porta()), Prazos{PRAZO, SEM_PRESSA});
    EXPECT_EQ(r.mensagem, semResposta(SEM_LIGACAO));
    listaVazia(r.lista);
    EXPECT_GE(r.ms, PRAZO * 1000);
    // The interface thread went on meanwhile.
    EXPECT_TRUE(r.deFundo);
    EXPECT_GE(r.tiques, 3);
}

// The stand-in server that the connection of `codigo` reaches.
QString ligacaoTds(const testes::ServidorTds& servidor) { return ligacao(servidor.porta()); }

TEST(ServidorInacessivel, AServerSilentAfterTheLoginEndsAtTheOpeningBoundAndTheNextRefreshRuns)
{
    // It takes the login, then never answers the driver's own set-up, which
    // is part of the opening.
    testes::ServidorTds mudo(testes::GuiaoTds::caladoDepoisDoLogin());
    ASSERT_NE(mudo.porta(), 0);
    ListaOcorrenciasActivas refresco(nullptr, Prazos{PRAZO, SEM_PRESSA});
    for (int vez = 1; vez <= 2; ++vez) {
        const Refresco r = refresca(refresco, QStringLiteral("07"), ligacaoTds(mudo));
        EXPECT_EQ(r.mensagem, semResposta(SEM_LIGACAO)) << vez;
        listaVazia(r.lista);
        EXPECT_GE(r.ms, PRAZO * 1000) << vez;
        EXPECT_TRUE(r.deFundo) << vez;
        EXPECT_FALSE(refresco.emCurso()) << vez;
    }
    EXPECT_EQ(mudo.logins().size(), 2u);
}

// The driver waits anew for each byte: a server that keeps sending, slowly,
// must not hold the opening beyond its bound. Sent whole, either answer
// takes several times the bound.
TEST(ServidorInacessivel, AServerThatAnswersByteByByteIsCutAtTheOpeningBound)
{
    struct Caso {
        const char* nome;
        int preLoginMs, loginMs;
    };
    const Caso casos[] = {
        {"pre-login, a byte every 0.4 s", 400, 0},
        {"pre-login, a byte every 1.2 s", 1200, 0},
        {"login, a byte every 0.4 s", 0, 400},
        {"login, a byte every 1.2 s", 0, 1200},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testes::GuiaoTds guiao;
        guiao.pingaPreLoginMs = c.preLoginMs;
        guiao.pingaLoginMs = c.loginMs;
        testes::ServidorTds lento(guiao);
        ASSERT_NE(lento.porta(), 0);
        ListaOcorrenciasActivas refresco(nullptr, Prazos{PRAZO, SEM_PRESSA});
        const Refresco r = refresca(refresco, QStringLiteral("07"), ligacaoTds(lento));
        EXPECT_EQ(r.mensagem, semResposta(SEM_LIGACAO));
        listaVazia(r.lista);
        EXPECT_GE(r.ms, PRAZO * 1000);
        EXPECT_EQ(lento.logins().size(), c.loginMs > 0 ? 1u : 0u);
    }
}

// A TCP socket of the program's own, connected to `porta` on the loopback.
class Cliente {
public:
    explicit Cliente(quint16 porta)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(porta);
        ligado_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Cliente()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Cliente(const Cliente&) = delete;
    Cliente& operator=(const Cliente&) = delete;
    bool ligado() const { return ligado_; }
    // Whether it still sends and still waits to receive: a socket shut down
    // fails to send and reads its end at once.
    bool inteiro() const
    {
        char c = 'x';
        if (::send(fd_, &c, 1, MSG_NOSIGNAL) != 1) return false;
        return ::recv(fd_, &c, 1, MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }

private:
    int fd_ = -1;
    bool ligado_ = false;
};

TEST(ServidorInacessivel, OnlyTheConnectionsOwnSocketsAreCut)
{
    testes::GuiaoTds guiao;
    guiao.pingaPreLoginMs = 400;
    testes::ServidorTds lento(guiao);
    Escuta outra;
    ASSERT_NE(lento.porta(), 0);
    ASSERT_NE(outra.porta(), 0);
    // A data source of the driver manager's files, for the connection named by it.
    const testes::FonteDeDadosTds fonte(QStringLiteral("vornlento"), lento.porta());
    ASSERT_TRUE(fonte.escrita());
    const std::pair<const char*, QString> ligacoes[] = {
        {"the centres' form", ligacaoTds(lento)},
        {"an ODBC string",
         QStringLiteral("Driver={FreeTDS};Server=127.0.0.1;Port=%1;TDS_Version=7.3;UID=u;PWD=p").arg(lento.porta())},
        {"a data source", QStringLiteral("DSN=vornlento;UID=u;PWD=p")},
    };
    Cliente antes(outra.porta());
    ASSERT_TRUE(antes.ligado());
    for (const auto& [nome, lig] : ligacoes) {
        SCOPED_TRACE(nome);
        const int ligacoesAntes = lento.ligacoes();
        ListaOcorrenciasActivas refresco(nullptr, Prazos{PRAZO, SEM_PRESSA});
        QSignalSpy terminou(&refresco, &ListaOcorrenciasActivas::terminou);
        platform::ScopedRecordingMessages mensagens;
        ASSERT_TRUE(refresco.listaOcorrenciasActivas(QStringLiteral("07"), lig, true, false));
        // While the connection opens, the program connects to another server.
        ASSERT_TRUE(QTest::qWaitFor([&] { return lento.ligacoes() > ligacoesAntes; }, ESPERA_MS));
        Cliente durante(outra.porta());
        ASSERT_TRUE(durante.ligado());
        ASSERT_TRUE(terminou.wait(ESPERA_MS));
        ASSERT_EQ(mensagens->texts().size(), 1);
        EXPECT_EQ(mensagens->texts()[0], semResposta(SEM_LIGACAO));
        EXPECT_TRUE(durante.inteiro());
        EXPECT_TRUE(antes.inteiro());
    }
}

// A loopback server whose queue of connections is full (made with room for
// none, the first connection fills it): it takes no other, and a connection
// to it waits in the kernel, unanswered.
class Cheio {
public:
    Cheio() : primeiro_(escuta_.porta()) {}
    quint16 porta() const { return escuta_.porta(); }
    // A socket that begins to connect and goes on waiting.
    int liga() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(porta());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

private:
    Escuta escuta_{0};
    Cliente primeiro_;
};

// Whether a connecting socket was cut: its connection ends with an error.
bool cortado(int fd, int esperaMs)
{
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, esperaMs) != 1) return false;
    int erro = 0;
    socklen_t n = sizeof erro;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &n) == 0 && erro != 0;
}

TEST(ServidorInacessivel, ASocketStillConnectingToTheServerIsCutAndOnlyIt)
{
    Cheio servidor, outro;
    PrazoLigacao prazo;
    prazo.abrindo(DestinoLigacao::de("127.0.0.1", servidor.porta()));
    const int meu = servidor.liga(), alheio = outro.liga();
    ASSERT_GE(meu, 0);
    ASSERT_GE(alheio, 0);
    EXPECT_FALSE(cortado(meu, 100)) << "still connecting";
    prazo.arma(Relogio::now());
    EXPECT_TRUE(cortado(meu, 5000));
    EXPECT_TRUE(prazo.desarma());
    prazo.abriu();
    EXPECT_FALSE(cortado(alheio, 0));
    prazo.fechou();
    ::close(meu);
    ::close(alheio);
}

// Left alone, the driver would wait its own timeout, then as long again for
// the answer to its cancel: a read still running at twice the bound is
// taken for that double wait.
void antesDaEsperaDoDriver(const testes::ServidorTds& servidor, const Refresco& r)
{
    const auto calado = servidor.caladoDesde();
    ASSERT_TRUE(calado);
    EXPECT_LT(r.fim - *calado, std::chrono::seconds(2 * PRAZO_CONSULTA_TESTADO));
}

TEST(ServidorInacessivel, AQueryWithoutAnswerEndsAtTheQueryTimeoutNotTwice)
{
    // The set-up is answered, the server's clock is not.
    testes::ServidorTds servidor(testes::GuiaoTds::caladoEm(QStringLiteral("NOW")));
    ListaOcorrenciasActivas refresco(nullptr, Prazos{SEM_PRESSA, PRAZO_CONSULTA_TESTADO});
    const Refresco r = refresca(refresco, QStringLiteral("07"), ligacaoTds(servidor));
    EXPECT_EQ(r.mensagem, semResposta(SEM_CONSULTA, PRAZO_CONSULTA_TESTADO));
    listaVazia(r.lista);
    EXPECT_GE(r.ms, PRAZO_CONSULTA_TESTADO * 1000);
    antesDaEsperaDoDriver(servidor, r);
}

TEST(ServidorInacessivel, AKeptConnectionThatFallsSilentEndsAtTheQueryTimeoutWithoutAnotherTry)
{
    testes::ServidorTds servidor;
    LigacaoServidor ligacao;
    // The first read, which keeps its connection, has all the time it needs.
    const LeituraOcorrencias lida = ligacao.le(ligacaoTds(servidor), true, false, Prazos{SEM_PRESSA, SEM_PRESSA});
    EXPECT_EQ(lida.estado, LeituraOcorrencias::Estado::Lida) << lida.erro.toStdString();
    ASSERT_EQ(servidor.ligacoes(), 1);

    // From now on nothing is answered, on that connection or any other.
    servidor.guiao(testes::GuiaoTds::caladoDepoisDoLogin());
    QElapsedTimer t;
    t.start();
    const LeituraOcorrencias l =
        ligacao.le(ligacaoTds(servidor), true, false, Prazos{SEM_PRESSA, PRAZO_CONSULTA_TESTADO});
    Refresco r;
    r.ms = t.elapsed();
    r.fim = std::chrono::steady_clock::now();
    EXPECT_EQ(mensagemLeitura(l, QStringLiteral("07")), semResposta(SEM_CONSULTA, PRAZO_CONSULTA_TESTADO));
    EXPECT_TRUE(l.ocorrencias.empty());
    EXPECT_GE(r.ms, PRAZO_CONSULTA_TESTADO * 1000);
    antesDaEsperaDoDriver(servidor, r);
    EXPECT_EQ(servidor.ligacoes(), 1);
}

TEST(ServidorInacessivel, TheLastRefreshAskedForRunsOnceForTheDistrictOnScreen)
{
    // The read of 07 waits for its query until the bound; that of 05 is
    // answered at once.
    testes::ServidorTds mudo(testes::GuiaoTds::caladoEm(QStringLiteral("NOW"))), servidor05;
    ListaOcorrenciasActivas refresco(nullptr, Prazos{SEM_PRESSA, PRAZO});
    QSignalSpy terminou(&refresco, &ListaOcorrenciasActivas::terminou);
    platform::ScopedRecordingMessages mensagens;
    const QString l05 = ligacaoTds(servidor05);

    // A slow read of 07; then 05 is chosen, "Refrescar", "Tipos Outros".
    ASSERT_TRUE(refresco.listaOcorrenciasActivas(QStringLiteral("07"), ligacaoTds(mudo), true, false));
    refresco.descarta();
    EXPECT_FALSE(refresco.listaOcorrenciasActivas(QStringLiteral("05"), l05, true, false));
    EXPECT_FALSE(refresco.listaOcorrenciasActivas(QStringLiteral("05"), l05, true, true));
    EXPECT_TRUE(mensagens->busy);
    // Nothing runs beside the read of 07.
    EXPECT_EQ(servidor05.ligacoes(), 0);

    // 07 gives no list and no message; 05 is read once, with both boxes.
    ASSERT_TRUE(terminou.wait(ESPERA_MS));
    ASSERT_EQ(terminou.count(), 1);
    listaVazia(terminou[0][0].value<platform::Lista>());
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(mensagens->busy);
    EXPECT_FALSE(refresco.emCurso());
    const QStringList pedidos = servidor05.pedidos();
    EXPECT_EQ(pedidos.filter(QStringLiteral("OCORRENCIA")).size(), 1) << pedidos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(pedidos.filter(QStringLiteral("1100")).isEmpty()) << "both boxes: no nature condition";

    // And nothing more runs later.
    QTest::qWait(300);
    EXPECT_EQ(terminou.count(), 1);
    EXPECT_FALSE(refresco.emCurso());

    // Another district chosen while a request waits: that request goes too.
    mudo.guiao(testes::GuiaoTds::caladoEm(QStringLiteral("NOW")));
    ASSERT_TRUE(refresco.listaOcorrenciasActivas(QStringLiteral("07"), ligacaoTds(mudo), true, false));
    EXPECT_FALSE(refresco.listaOcorrenciasActivas(QStringLiteral("07"), ligacaoTds(mudo), false, true));
    refresco.descarta();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !refresco.emCurso(); }, ESPERA_MS));
    QTest::qWait(300);
    EXPECT_EQ(terminou.count(), 1);
    EXPECT_FALSE(refresco.emCurso());
    EXPECT_FALSE(mensagens->busy);
    EXPECT_TRUE(mensagens->entries.empty());
}

TEST(ServidorInacessivel, NoDistrictOrNoConnectionIsToldAtOnce)
{
    struct Caso {
        const char* codigo;
        QString ligacao;
        QString mensagem;
    };
    const Caso casos[] = {
        {"19", ligacao(1), "Tem de escolher um CDOS de 01 a 18!..."},
        {"", ligacao(1), "Tem de escolher um CDOS de 01 a 18!..."},
        {"05", "",
         "Não está definida a ligação ao servidor de ocorrências do CDOS 05 - Castelo Branco (ligacoesCDOS/05 em "
         "vorn.ini)!..."},
        {"05", "Provider=SQLOLEDB.1;User ID=u;Password=p",
         "A ligação ao servidor de ocorrências do CDOS 05 - Castelo Branco não pode ser usada: a ligação não indica o "
         "servidor (Data Source)!..."},
    };
    for (const Caso& c : casos) {
        const Refresco r = refresca(QString::fromUtf8(c.codigo), c.ligacao);
        EXPECT_EQ(r.mensagem, c.mensagem) << c.codigo;
        listaVazia(r.lista);
    }
}

} // namespace
