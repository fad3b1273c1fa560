// One refresh of the active occurrences against a local PostgreSQL server
// holding 50 000 occurrences of which 500, 1 250, 5 000 and 25 000 are active
// forest fires (the "Tipos IF" list), each count in a database of its own:
// the read off the interface thread through QODBC and psqlODBC, the rows'
// positions converted and the list control filled.
// The refresh keeps the district's connection between refreshes; the first
// one, which opens it, is shown apart. Beside it a peer that does the same
// work through libpq on a kept connection: by the same method (the server's
// time, then the query with the limit bound) and by its best one (one
// statement, the limit computed by the server). Each round runs ours and the
// same method one after the other, then ours and the best method, each pair
// in the other order at the next round, and the ratio of each pair is taken:
// the figures are the medians of those paired ratios. The requests that each
// refresh sends the server are counted (the data segments of its connection,
// as the kernel counts them). The rows are compared, and the run fails when
// they differ, when nothing was timed, when a goal it prints is missed or
// when the driver left a log behind.
// Usage: bench_ocorrencias [active rows ...] (500, 1250, 5000 and 25000 when
// none are given; the server is started and stopped here, with the driver's
// settings of the tests).
#include "GeraRecursos.h"

#include "geo/Coordenadas.h"
#include "navigation/DistritosCDOS.h"
#include "navigation/Ocorrencias.h"
#include "platform/Messages.h"
#include "support/EnviosTcp.h"
#include "support/ServidorPg.h"
#include "support/TabelasOcorrencias.h"
#include "widgets/ListaVista.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTreeWidget>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace vorn;

namespace {

constexpr int OCORRENCIAS = 50000;
constexpr int VOLTAS = 20;
// The first two refreshes of a connection warm up: the first opens it, and
// psqlODBC learns the statements' columns and sets the query timeout.
constexpr int AQUECIMENTO = 2;
constexpr double OBJECTIVO = 1.2;   // ours over libpq's, either method
constexpr double ENVIOS_MAXIMO = 2; // requests a refresh sends the server

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Thrown so that the server is still stopped.
[[noreturn]] void falha(const char* o, PGconn* c = nullptr)
{
    throw std::runtime_error(std::string(o) + (c ? std::string(": ") + PQerrorMessage(c) : std::string()));
}

void executa(PGconn* c, const QString& sql, ExecStatusType esperado = PGRES_COMMAND_OK)
{
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const ExecStatusType e = PQresultStatus(r);
    PQclear(r);
    if (e != esperado && e != PGRES_TUPLES_OK) falha("statement", c);
}

// The server of the tests, in a folder of its own, stopped at the end, read
// with the tests' driver settings (psqlODBC's logs off).
class Servidor {
public:
    Servidor()
    {
        if (!s_.valido()) {
            std::fprintf(stderr, "%s\n", qPrintable(s_.erro));
            std::exit(1);
        }
    }
    quint16 porta() const { return s_.porta.toUShort(); }
    QString libpq(const QString& base) const
    {
        return QStringLiteral("host=127.0.0.1 port=%1 user=%2 password=%3 dbname=%4")
            .arg(s_.porta, s_.utilizador, s_.senha, base);
    }
    QString odbc(const QString& base) const
    {
        return QStringLiteral("DRIVER=%1;SERVER=127.0.0.1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
            .arg(navegacao::valorOdbc(testes::driverPg()), s_.porta, base, navegacao::valorOdbc(s_.utilizador),
                 navegacao::valorOdbc(s_.senha));
    }

private:
    const testes::ServidorPg& s_ = testes::servidorPg();
};

const char* const CONCELHOS[] = {
    "Vila Nova de Foz Côa",
    "Santa Maria da Feira",
    "Oliveira de Azeméis",
    "Castelo Branco",
    "Proença-a-Nova",
    "Mação",
    "Sertã",
    "Vila de Rei",
    "Pedrógão Grande",
    "Figueiró dos Vinhos",
    "Castanheira de Pêra",
    "Góis",
    "Arganil",
    "Pampilhosa da Serra",
    "Oliveira do Hospital",
    "Tábua",
    "Mortágua",
    "Santa Comba Dão",
    "Tondela",
    "Vouzela",
    "São Pedro do Sul",
    "Oliveira de Frades",
    "Sever do Vouga",
    "Arouca",
    "Vale de Cambra",
    "Ponte de Lima",
    "Arcos de Valdevez",
    "Monção",
    "Melgaço",
    "Vieira do Minho",
    "Terras de Bouro",
    "Montalegre",
    "Boticas",
    "Chaves",
    "Valpaços",
    "Mirandela",
    "Macedo de Cavaleiros",
    "Bragança",
    "Vinhais",
    "Monchique",
    "Loulé",
    "São Brás de Alportel",
    "Odemira",
    "Grândola",
    "Alcácer do Sal",
};
const char* const LOCAIS[] = {
    "Largo 1º de Maio",        "Quinta do Outeiro", "Casal da Ribeira",    "Monte da Azinheira", "Serra da Lousã",
    "Vale de Santarém",        "Cabeço do Pião",    "Póvoa de São Miguel", "Lugar da Várzea",    "Ribeira de Alge",
    "Mata Nacional do Buçaco", "Pinhal do Rei",     "Cimo da Aldeia",      "Fonte Fria",         "Eira Velha",
};

QString gms(char letra, double graus)
{
    const double a = std::abs(graus);
    const int g = int(a), m = int((a - g) * 60);
    const double s = ((a - g) * 60 - m) * 60;
    return QStringLiteral("%1%2º%3'%4''").arg(QChar(letra)).arg(g).arg(m).arg(s, 0, 'f', 4);
}

// Fills the occurrence database: `activas` open fires of the last ten
// days, the rest closed, annulled, false alarms or older, over the land.
void enche(PGconn* c, int activas)
{
    for (const char* sql : testes::TABELAS_OCORRENCIAS) executa(c, QString::fromUtf8(sql));

    PGresult* r = PQexec(c, "SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS')");
    const QDateTime agora = QDateTime::fromString(QString::fromUtf8(PQgetvalue(r, 0, 0)), Qt::ISODate);
    PQclear(r);

    const auto pontos = bench::pontosEmTerra(OCORRENCIAS, 2024);
    std::mt19937 g(7);
    std::uniform_int_distribution<int> uConc(0, std::size(CONCELHOS) - 1), uLocal(0, std::size(LOCAIS) - 1),
        uHoras(0, 239), uDias(11, 1500), uEstado(1, 6), uGrav(1, 5), uTipo(0, 99), uFogo(1100, 1300);
    const int outras[] = {2101, 2401, 3101, 3305, 4105, 9103};
    auto texto = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };

    executa(c,
            QStringLiteral("COPY dbo.OCORRENCIA (IDOCORRENCIA, ANOOCORRENCIA, CODIGONATUREZAOCORRENCIA, "
                           "NOMECODIGONATUREZAOCORRENCIA, NOMEDISTRITOOCORRENCIA, NOMECONCELHOOCORRENCIA, "
                           "NOMEFREGUESIAOCORRENCIA, LOCALOCORRENCIA, PONTOREFOCORRENCIA, LATITUDEWGS84OCORRENCIA, "
                           "LONGITUDEWGS84OCORRENCIA, DATAHORAOCORRENCIA, DATAHORAFECHOOPERACIONAL, "
                           "OCORRENCIAANULADA, FALSOALARME, IDESTADOOCORRENCIA, IDGRAVIDADEACTUALOCORRENCIA, "
                           "DESCRICAOOCORRENCIA, OBSERVACOESFECHOOPERACIONAL) FROM STDIN"),
            PGRES_COPY_IN);
    QByteArray dados;
    for (int i = 0; i < OCORRENCIAS; ++i) {
        const bool activa = i % (OCORRENCIAS / activas) == 0;
        const int tipo = uTipo(g);
        // Others: mostly older and closed; some recent but closed, annulled or false alarms.
        const bool recente = activa || tipo < 20;
        const QDateTime quando = recente ? agora.addSecs(-3600LL * uHoras(g)) : agora.addDays(-uDias(g));
        const bool fechada = !activa && (tipo >= 10 || !recente);
        const bool anulada = !activa && recente && tipo < 5;
        const bool falso = !activa && recente && tipo >= 5 && tipo < 10;
        const int natureza = activa || tipo % 3 ? uFogo(g) : outras[tipo % std::size(outras)];
        double lonW = 0, lat = 0;
        Coordenadas::GaussMilitarParaWGS84(pontos[std::size_t(i)].first, pontos[std::size_t(i)].second, lonW, lat);
        const QString concelho = QString::fromUtf8(CONCELHOS[uConc(g)]);
        const QStringList campos = {
            QString::number(2008000001LL + i),
            QString::number(quando.date().year()),
            QString::number(natureza),
            natureza <= 1300 ? QStringLiteral("Incêndio em povoamento florestal") : QStringLiteral("Outra ocorrência"),
            QStringLiteral("Distrito"),
            concelho,
            QStringLiteral("União das freguesias de ") + concelho,
            QString::fromUtf8(LOCAIS[uLocal(g)]),
            QStringLiteral("Junto à estrada municipal, a norte da povoação"),
            gms('N', lat),
            gms('W', lonW),
            texto(quando),
            fechada ? texto(quando.addSecs(3600 * 5)) : QStringLiteral("\\N"),
            anulada ? QStringLiteral("1") : QStringLiteral("0"),
            falso ? QStringLiteral("1") : QStringLiteral("0"),
            QString::number(uEstado(g) % 5 + 1),
            QString::number(uGrav(g)),
            QStringLiteral(
                "Coluna de fumo avistada pelo posto de vigia; meios terrestres e aéreos a caminho do local."),
            fechada ? QStringLiteral("Extinto sem reacendimentos.") : QStringLiteral("\\N"),
        };
        dados += campos.join(QLatin1Char('\t')).toUtf8() + '\n';
    }
    if (PQputCopyData(c, dados.constData(), int(dados.size())) != 1 || PQputCopyEnd(c, nullptr) != 1) falha("COPY", c);
    r = PQgetResult(c);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) falha("COPY", c);
    PQclear(r);
    executa(c, QStringLiteral("ANALYZE"));
}

// ---- The peer: libpq, the same query, the same conversions and list.

QString emLibpq(QString sql) { return sql.replace(QLatin1Char('?'), QStringLiteral("$1")); }

std::vector<navegacao::Ocorrencia> linhasLibpq(PGresult* r)
{
    std::vector<navegacao::Ocorrencia> v;
    const int n = PQntuples(r);
    v.reserve(std::size_t(n));
    auto campo = [&](int i, int j) {
        return PQgetisnull(r, i, j) ? QVariant() : QVariant(QString::fromUtf8(PQgetvalue(r, i, j)));
    };
    for (int i = 0; i < n; ++i) {
        navegacao::Ocorrencia o;
        o.numero = campo(i, 0).toString();
        o.tipo = campo(i, 1).toString();
        o.concelho = campo(i, 2).toString();
        o.local = campo(i, 3).toString();
        if (const auto p = navegacao::posicaoOcorrencia(campo(i, 4), campo(i, 5))) {
            o.x = p->first;
            o.y = p->second;
        }
        v.push_back(std::move(o));
    }
    return v;
}

// Same method: the server's time, then the query with the limit bound.
platform::Lista parMesmoMetodo(PGconn* c)
{
    PGresult* t = PQexec(c, "SELECT to_char(now(), 'YYYY-MM-DD HH24:MI:SS')");
    const QDateTime agora = QDateTime::fromString(QString::fromUtf8(PQgetvalue(t, 0, 0)), Qt::ISODate);
    PQclear(t);
    const QByteArray limite = agora.addDays(-navegacao::DIAS_ACTIVAS).toString(Qt::ISODate).toUtf8();
    const char* valores[] = {limite.constData()};
    PGresult* r = PQexecParams(c, emLibpq(navegacao::consultaOcorrencias(true, false)).toUtf8().constData(), 1, nullptr,
                               valores, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) falha("query", c);
    platform::Lista l = navegacao::listaOcorrencias(linhasLibpq(r));
    PQclear(r);
    return l;
}

// Best method: one statement.
platform::Lista parMelhor(PGconn* c)
{
    const QString sql = navegacao::consultaOcorrencias(true, false)
                            .replace(QLatin1Char('?'), QStringLiteral("LOCALTIMESTAMP - INTERVAL '10 days'"));
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) falha("query", c);
    platform::Lista l = navegacao::listaOcorrencias(linhasLibpq(r));
    PQclear(r);
    return l;
}

std::set<QStringList> conjunto(const platform::Lista& l)
{
    std::set<QStringList> s;
    for (const platform::Linha& r : l.linhas) s.insert(QStringList{r.texto} + r.subitens);
    return s;
}

// The figures of one count of active rows.
struct Resultado {
    int activas = 0;
    std::size_t linhas = 0, voltas = 0;
    double nosso = 0, primeiro = 0, mesmo = 0, mesmoLista = 0, melhor = 0; // ms
    // The medians of ours over libpq's, each pair of a round.
    double razaoMesmo = 0, razaoMelhor = 0;
    // Requests sent the server by a refresh (data segments): the median of
    // ours and of libpq's after the warm-up, the mean of ours, and ours at
    // the refreshes of the warm-up after the first.
    double envios = 0, enviosMedia = 0, enviosMesmo = 0, enviosMelhor = 0;
    std::vector<double> enviosAquecimento;
    bool contados = false; // the kernel told the segments
    bool iguais = false;
};

Resultado mede(const Servidor& servidor, platform::ScopedRecordingMessages& msgs, int activas);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    platform::ScopedRecordingMessages msgs;

    std::vector<int> contagens;
    for (int i = 1; i < argc; ++i) {
        const int n = std::atoi(argv[i]);
        if (n <= 0 || n > OCORRENCIAS || OCORRENCIAS % n != 0) {
            std::fprintf(stderr, "usage: bench_ocorrencias [active rows ...], each a divisor of %d\n", OCORRENCIAS);
            return 2;
        }
        contagens.push_back(n);
    }
    if (contagens.empty()) contagens = {500, 1250, 5000, 25000};

    std::printf("starting a PostgreSQL server; %d occurrences in each database ...\n", OCORRENCIAS);
    std::fflush(stdout);
    Servidor servidor;
    std::vector<Resultado> resultados;
    try {
        for (const int n : contagens) resultados.push_back(mede(servidor, msgs, n));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    std::printf("\nsummary, medians of %d paired rounds (ms), each with its list control filled; ours/libpq is the "
                "median of the rounds' ratios (goal <= %.1f); requests a refresh sends the server (goal <= %.0f)\n",
                VOLTAS, OBJECTIVO, ENVIOS_MAXIMO);
    std::printf("%8s %9s %9s %9s %7s %7s %9s %7s %7s %7s %5s\n", "active", "ours", "libpq", "libpq", "ours/", "ours/",
                "ours", "sends", "sends", "sends", "same");
    std::printf("%8s %9s %9s %9s %7s %7s %9s %7s %7s %7s %5s\n", "rows", "refresh", "same", "best", "same", "best",
                "first", "ours", "same", "best", "rows");
    bool todos = true;
    for (const Resultado& r : resultados) {
        if (!r.voltas) {
            // No paired round: no figure, ratio or count of sends to show.
            std::printf("%8d %9s %9s %9s %7s %7s %9.2f %7s %7s %7s %5s  NOTHING TIMED\n", r.activas, "-", "-", "-", "-",
                        "-", r.primeiro, "-", "-", "-", r.iguais ? "-" : "NO");
            std::fprintf(stderr, "%d active rows: nothing timed (no paired round)\n", r.activas);
            todos = false;
            continue;
        }
        const bool razoes = r.razaoMesmo <= OBJECTIVO && r.razaoMelhor <= OBJECTIVO;
        const bool envios = r.contados && r.envios >= 1 && r.envios <= ENVIOS_MAXIMO;
        std::printf("%8d %9.2f %9.2f %9.2f %7.2f %7.2f %9.2f %7.1f %7.1f %7.1f %5s%s%s\n", r.activas, r.nosso,
                    r.mesmoLista, r.melhor, r.razaoMesmo, r.razaoMelhor, r.primeiro, r.envios, r.enviosMesmo,
                    r.enviosMelhor, r.iguais ? "yes" : "NO", razoes ? "" : "  RATIO OVER THE GOAL",
                    envios ? "" : "  SENDS OVER THE GOAL");
        todos = todos && r.iguais && razoes && envios;
    }
    // Nothing of the driver's is left behind.
    const QStringList registos = testes::registosDoDriver();
    for (const QString& f : registos) {
        std::printf("the driver left /tmp/%s (removed)\n", qPrintable(f));
        QFile::remove(QStringLiteral("/tmp/") + f);
    }
    todos = todos && registos.isEmpty();
    std::printf("%s\n", todos ? "all goals met" : "FAILED");
    return todos ? 0 : 1;
}

namespace {

// The data segments sent by socket `fd` while `f` runs; none when the
// kernel does not tell.
template <typename F>
std::optional<std::uint64_t> enviados(int fd, F&& f)
{
    const auto antes = fd >= 0 ? testes::segmentosEnviados(fd) : std::nullopt;
    f();
    const auto depois = fd >= 0 ? testes::segmentosEnviados(fd) : std::nullopt;
    if (!antes || !depois) return std::nullopt;
    return *depois - *antes;
}

Resultado mede(const Servidor& servidor, platform::ScopedRecordingMessages& msgs, int activas)
{
    const QString base = QStringLiteral("pcgo_%1").arg(activas);
    {
        PGconn* admin = PQconnectdb(servidor.libpq(QStringLiteral("postgres")).toUtf8().constData());
        if (PQstatus(admin) != CONNECTION_OK) falha("libpq", admin);
        executa(admin, QStringLiteral("CREATE DATABASE %1").arg(base));
        PQfinish(admin);
    }
    const QByteArray conninfo = servidor.libpq(base).toUtf8();
    PGconn* mantida = PQconnectdb(conninfo.constData());
    if (PQstatus(mantida) != CONNECTION_OK) falha("libpq", mantida);
    enche(mantida, activas);
    const QString ligacao = servidor.odbc(base);
    msgs->entries.clear();
    QTreeWidget lvFogos, lvPar;
    lvFogos.resize(600, 300);
    lvPar.resize(600, 300);
    navegacao::ListaOcorrenciasActivas refresco;
    platform::Lista ultima;
    QEventLoop espera;
    QElapsedTimer t;
    double msNosso = 0;
    // Timed up to the list control filled, as the peer is; the copy kept
    // for the comparison is not.
    QObject::connect(&refresco, &navegacao::ListaOcorrenciasActivas::terminou, [&](const platform::Lista& l) {
        widgets::mostraLista(&lvFogos, l);
        msNosso = double(t.nsecsElapsed()) / 1e6;
        ultima = l;
        espera.quit();
    });
    // The connection of ours: the socket to the server that is not libpq's,
    // known once the first refresh has opened it.
    const int fdPar = PQsocket(mantida);
    int fdNosso = -1;
    const auto nosso = [&] {
        const auto n = enviados(fdNosso, [&] {
            t.start();
            refresco.listaOcorrenciasActivas(QStringLiteral("07"), ligacao, true, false);
            espera.exec();
        });
        return std::make_pair(msNosso, n);
    };
    platform::Lista listaMesmo, listaMelhor;
    const auto mesmo = [&] {
        double ms = 0, msLista = 0;
        const auto n = enviados(fdPar, [&] {
            t.start();
            listaMesmo = parMesmoMetodo(mantida);
            ms = double(t.nsecsElapsed()) / 1e6;
            widgets::mostraLista(&lvPar, listaMesmo);
            msLista = double(t.nsecsElapsed()) / 1e6;
        });
        return std::make_tuple(ms, msLista, n);
    };
    const auto melhor = [&] {
        double ms = 0;
        const auto n = enviados(fdPar, [&] {
            t.start();
            listaMelhor = parMelhor(mantida);
            widgets::mostraLista(&lvPar, listaMelhor);
            ms = double(t.nsecsElapsed()) / 1e6;
        });
        return std::make_pair(ms, n);
    };

    Resultado res;
    res.activas = activas;
    res.contados = true;
    std::vector<double> tNosso, tMesmo, tMesmoLista, tMelhor, razoesMesmo, razoesMelhor, eNosso, eMesmo, eMelhor;
    const auto conta = [&](std::vector<double>& v, const std::optional<std::uint64_t>& n) {
        if (n)
            v.push_back(double(*n));
        else
            res.contados = false;
    };
    for (int volta = 0; volta < AQUECIMENTO + VOLTAS; ++volta) {
        if (volta < AQUECIMENTO) {
            const auto [ms, n] = nosso();
            if (volta == 0) {
                res.primeiro = ms;
                std::set<int> seus = testes::socketsPara(servidor.porta());
                seus.erase(fdPar);
                if (seus.size() == 1) fdNosso = *seus.begin();
            } else {
                res.enviosAquecimento.push_back(n ? double(*n) : -1);
            }
            mesmo();
            melhor();
            continue;
        }
        // Ours and each method of libpq's side by side, which first in turn.
        const bool nossoPrimeiro = volta % 2 == 0;
        std::pair<double, std::optional<std::uint64_t>> n1, n2;
        std::tuple<double, double, std::optional<std::uint64_t>> m;
        std::pair<double, std::optional<std::uint64_t>> b;
        if (nossoPrimeiro) {
            n1 = nosso();
            m = mesmo();
            b = melhor();
            n2 = nosso();
        } else {
            m = mesmo();
            n1 = nosso();
            n2 = nosso();
            b = melhor();
        }
        tNosso.push_back(n1.first);
        tNosso.push_back(n2.first);
        tMesmo.push_back(std::get<0>(m));
        tMesmoLista.push_back(std::get<1>(m));
        tMelhor.push_back(b.first);
        razoesMesmo.push_back(n1.first / std::get<1>(m));
        razoesMelhor.push_back(n2.first / b.first);
        conta(eNosso, n1.second);
        conta(eNosso, n2.second);
        conta(eMesmo, std::get<2>(m));
        conta(eMelhor, b.second);
    }
    PQfinish(mantida);

    res.linhas = ultima.linhas.size();
    res.nosso = mediana(tNosso);
    res.mesmo = mediana(tMesmo);
    res.mesmoLista = mediana(tMesmoLista);
    res.melhor = mediana(tMelhor);
    res.razaoMesmo = mediana(razoesMesmo);
    res.razaoMelhor = mediana(razoesMelhor);
    res.voltas = razoesMesmo.size();
    res.envios = mediana(eNosso);
    res.enviosMedia = eNosso.empty() ? 0 : std::accumulate(eNosso.begin(), eNosso.end(), 0.0) / double(eNosso.size());
    res.enviosMesmo = mediana(eMesmo);
    res.enviosMelhor = mediana(eMelhor);
    res.contados = res.contados && fdNosso >= 0 && !eNosso.empty();
    res.iguais = conjunto(ultima) == conjunto(listaMesmo) && conjunto(ultima) == conjunto(listaMelhor)
                 && int(res.linhas) == activas;
    int semPosicao = 0;
    for (const platform::Linha& l : ultima.linhas) semPosicao += l.subitens[3].isEmpty();
    std::printf("\n%d occurrences, %d active fires; medians of %d rounds (ms), requests sent the server a refresh\n",
                OCORRENCIAS, activas, VOLTAS);
    if (!res.voltas) {
        std::printf("NOTHING TIMED: no paired round; the first refresh, which opens the connection: %.2f ms\n",
                    res.primeiro);
        std::fflush(stdout);
        return res;
    }
    std::printf("%-66s %8s %6s %6s\n", "", "ms", "sends", "rows");
    std::printf("%-66s %8.2f %6.1f %6zu\n", "refresh (QODBC on its thread, connection kept), list control filled",
                res.nosso, res.envios, res.linhas);
    std::printf("%-66s %8s %6.2f\n", "  the same, mean of the sends", "", res.enviosMedia);
    std::printf("%-66s %8.2f %6s\n", "  the first refresh, which opens the connection", res.primeiro, "");
    for (std::size_t i = 0; i < res.enviosAquecimento.size(); ++i)
        std::printf("  the refresh %-53zu %8s %6.0f\n", i + 2, "", res.enviosAquecimento[i]);
    std::printf("%-66s %8.2f %6.1f %6zu\n", "peer libpq, same method: server time, then the bound limit", res.mesmo,
                res.enviosMesmo, listaMesmo.linhas.size());
    std::printf("%-66s %8.2f\n", "  the same with the list control filled", res.mesmoLista);
    std::printf("%-66s %8.2f %6.1f %6zu\n", "peer libpq, best: one statement, list control filled", res.melhor,
                res.enviosMelhor, listaMelhor.linhas.size());
    std::printf("ours over libpq, both with the list control filled, medians of the %zu rounds' ratios: same method "
                "%.2f, best method %.2f (goal <= %.1f each)\n",
                res.voltas, res.razaoMesmo, res.razaoMelhor, OBJECTIVO);
    std::printf("requests a refresh sends the server: ours %.1f (goal <= %.0f), libpq %.1f and %.1f%s\n", res.envios,
                ENVIOS_MAXIMO, res.enviosMesmo, res.enviosMelhor,
                res.contados ? "" : " (NOT COUNTED: the kernel did not tell)");
    std::printf("same rows in all: %s; rows without a position: %d; messages: %zu\n", res.iguais ? "yes" : "NO",
                semPosicao, msgs->entries.size());
    std::fflush(stdout);
    return res;
}

} // namespace
