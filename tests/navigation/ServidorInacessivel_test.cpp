// A district server that cannot be reached, through FreeTDS: a closed
// loopback port, and a port that takes the connection but never answers.
#include "navigation/Ocorrencias.h"

#include "platform/Messages.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::navegacao;

namespace {

const QString SENHA = QStringLiteral("s3gr;edo");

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
    Escuta()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) == 0 && ::listen(fd_, 8) == 0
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
    recursos::Lista lista;
    qint64 ms = 0;
    int tiques = 0;        // interface-thread timer ticks meanwhile
    bool segundo = true;   // whether a second refresh started meanwhile
    bool deFundo = false;  // the call returned at once, the read still running, the hourglass shown
};

Refresco refresca(const QString& codigo, const QString& lig, Prazos prazos = {})
{
    platform::ScopedRecordingMessages mensagens;
    ListaOcorrenciasActivas refresco(nullptr, prazos);
    QSignalSpy terminou(&refresco, &ListaOcorrenciasActivas::terminou);
    Refresco r;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        ++r.tiques;
        if (refresco.emCurso()) r.segundo = refresco.listaOcorrenciasActivas(codigo, lig, true, true);
    });
    relogio.start(50);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(refresco.listaOcorrenciasActivas(codigo, lig, true, false));
    r.deFundo = refresco.emCurso() && terminou.isEmpty() && mensagens->busy;
    if (terminou.isEmpty()) {
        EXPECT_TRUE(terminou.wait(60000));
    }
    r.ms = t.elapsed();
    if (!terminou.isEmpty()) r.lista = terminou[0][0].value<recursos::Lista>();
    EXPECT_EQ(terminou.count(), 1);
    EXPECT_FALSE(mensagens->busy);
    EXPECT_EQ(mensagens->entries.size(), 1u);
    if (!mensagens->entries.empty()) r.mensagem = mensagens->entries[0].text;
    return r;
}

void listaVazia(const recursos::Lista& l)
{
    EXPECT_EQ(l.efeito, recursos::Efeito::Nova);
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
    listaVazia(r.lista);
    EXPECT_LT(r.ms, PRAZO_LIGACAO * 1000);
    // The window is not held meanwhile: the answer comes through its event loop.
    EXPECT_TRUE(r.deFundo);
}

TEST(ServidorInacessivel, ASilentServerEndsAtTheLoginTimeoutAndTheWindowAnswers)
{
    // It takes the connection (the backlog accepts it) and never answers.
    Escuta mudo;
    ASSERT_NE(mudo.porta(), 0);
    const Refresco r = refresca(QStringLiteral("07"), ligacao(mudo.porta()), Prazos{2, PRAZO_CONSULTA});
    EXPECT_TRUE(r.mensagem.startsWith(QStringLiteral("Não foi possível ligar"))) << r.mensagem.toStdString();
    EXPECT_FALSE(r.mensagem.contains(SENHA));
    listaVazia(r.lista);
    EXPECT_GE(r.ms, 1500);
    EXPECT_LT(r.ms, 2000 + 5000);
    // The interface thread went on meanwhile, and no second refresh started.
    EXPECT_TRUE(r.deFundo);
    EXPECT_GE(r.tiques, 3);
    EXPECT_FALSE(r.segundo);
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
