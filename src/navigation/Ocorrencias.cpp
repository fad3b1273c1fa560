#include "navigation/Ocorrencias.h"

#include "geo/Coordenadas.h"
#include "maps/DocumentoKml.h"
#include "maps/MapaPrincipal.h"
#include "navigation/DistritosCDOS.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>

#include <langinfo.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace vorn::navegacao {

namespace {

const QString FICHEIRO = QStringLiteral("temp.kml");
// The occurrence map opens over them all, from 15 km up at least.
constexpr double KM_VISTA = 15;

void mostra(const QString& texto) { platform::messages().show(texto, platform::MsgKind::Plain); }

// Closing a connection may still wait on the server (the cancel of rows
// not read): it gets this long.
constexpr std::chrono::seconds PRAZO_FECHO{2};

// An ODBC handle as Qt gives it (a void*, or under its ODBC name).
SQLHANDLE handleOdbc(const QVariant& h)
{
    if (!h.isValid() || (h.metaType() != QMetaType::fromType<void*>() && std::strcmp(h.typeName(), "SQLHANDLE") != 0))
        return nullptr;
    return *static_cast<const SQLHANDLE*>(h.constData());
}

// The ODBC handle of a prepared statement; none before it is prepared.
SQLHANDLE instrucao(const QSqlQuery& q) { return handleOdbc(q.result() ? q.result()->handle() : QVariant()); }

// Whether the driver of `db` gives a text asked for as SQL_C_CHAR in UTF-8
// as the server sent it, which spares it the conversion to UTF-16 of every
// value: psqlODBC's Unicode driver gives it in the locale's encoding, and
// so as it stands when that is UTF-8. FreeTDS gives its own client
// character set, and other drivers are not known: they are asked for
// SQL_C_WCHAR.
bool textoEmUtf8(const QSqlDatabase& db)
{
    SQLHANDLE dbc = handleOdbc(db.driver() ? db.driver()->handle() : QVariant());
    SQLCHAR nome[256] = {};
    SQLSMALLINT n = 0;
    if (!dbc || !SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DRIVER_NAME, nome, SQLSMALLINT(sizeof nome), &n))) return false;
    const QByteArray driver = QByteArray(reinterpret_cast<const char*>(nome)).toLower();
    return driver.startsWith("psqlodbcw") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// Sets the query timeout of a prepared statement on its ODBC handle (Qt SQL
// has no setting of its own for it), so that the server cancels it; the
// watcher of the read ends it at its bound whatever the server does. The
// same value at every run: a driver that sets it on the server (psqlODBC)
// does so once, not at every change.
void prazoInstrucao(const QSqlQuery& q, int segundos)
{
    if (SQLHANDLE stmt = instrucao(q))
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(std::max(segundos, 1))),
                       SQL_IS_UINTEGER);
}

// The SQLSTATE of a failed statement, as its driver reports it (empty when
// the statement has no handle or no diagnostic). A failure is told by this
// code, never by the driver's text, which is only shown.
QByteArray estadoSql(const QSqlQuery& q)
{
    SQLHANDLE stmt = instrucao(q);
    if (!stmt) return {};
    SQLCHAR estado[6] = {};
    SQLINTEGER nativo = 0;
    SQLSMALLINT n = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, estado, &nativo, nullptr, 0, &n))) return {};
    return QByteArray(reinterpret_cast<const char*>(estado));
}

// Whether a failed statement ran out of its time (the driver's own timeout).
bool semTempo(const QSqlQuery& q)
{
    const QByteArray e = estadoSql(q);
    return e == "HYT00" || e == "HYT01";
}

QString semResposta(Relogio::duration espera)
{
    const auto s = std::chrono::round<std::chrono::seconds>(espera).count();
    return QStringLiteral("o servidor não respondeu em %1 s").arg(std::max<std::chrono::seconds::rep>(s, 1));
}

// The message of a failed call, without the connection's secrets.
QString textoErro(const QSqlError& e, const QString& ligacao)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.driverText().trimmed();
    return semSegredos(t, ligacao);
}

std::vector<platform::Coluna> colunasOcorrencias()
{
    std::vector<platform::Coluna> c;
    const std::pair<const char*, double> colunas[] = {{"Nº", 0.14},    {"Tipo", 0.14}, {"Concelho", 0.32},
                                                      {"Local", 0.31}, {"x", 0.31},    {"y", 0.31}};
    for (const auto& [cabecalho, parte] : colunas)
        c.push_back({QString::fromUtf8(cabecalho), platform::Largura::parte(parte)});
    return c;
}

platform::Lista listaVazia()
{
    platform::Lista l;
    l.efeito = platform::Efeito::Nova;
    l.colunas = colunasOcorrencias();
    return l;
}

// Whether a word (letters in upper case) names a hemisphere: by its letter
// or its name, in Portuguese or English, or as a direction of two or three
// of their letters ("NE", "SO", "NNW").
bool nomeiaHemisferio(const QString& palavra)
{
    static const QStringList nomes = {QStringLiteral("NORTE"), QStringLiteral("NORTH"), QStringLiteral("SUL"),
                                      QStringLiteral("SOUTH"), QStringLiteral("ESTE"),  QStringLiteral("LESTE"),
                                      QStringLiteral("EAST"),  QStringLiteral("OESTE"), QStringLiteral("WEST")};
    if (nomes.contains(palavra)) return true;
    return palavra.size() <= 3
           && std::all_of(palavra.begin(), palavra.end(), [](QChar c) { return QStringView(u"NSEWOL").contains(c); });
}

// The words of a text's own hemisphere: west for a longitude, north for a
// latitude.
const QStringList& proprios(bool latitude)
{
    static const QStringList palavras[2] = {
        {QStringLiteral("W"), QStringLiteral("O"), QStringLiteral("OESTE"), QStringLiteral("WEST")},
        {QStringLiteral("N"), QStringLiteral("NORTE"), QStringLiteral("NORTH")}};
    return palavras[latitude];
}

// Whether a WGS84 text of the server, in upper case, names a hemisphere
// other than its own (north for a latitude, west for a longitude), which
// the reading would not take: it holds, anywhere, a word that names another
// one ("S38º...", "38º34'12''S.", "(S)", "Sul", "E.", "Leste", "NE"). An "E"
// between a number's digits and its exponent's is no word.
bool doOutroLado(const QString& texto, bool latitude)
{
    const QString t = texto.trimmed();
    const auto letraDePalavra = [](QChar c) { return c.isLetter() && c != GRAU; };
    const auto algarismo = [&](qsizetype i) { return i >= 0 && i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
    for (qsizetype i = 0; i < t.size();) {
        if (!letraDePalavra(t[i])) {
            ++i;
            continue;
        }
        qsizetype fim = i;
        while (fim < t.size() && letraDePalavra(t[fim])) ++fim;
        const QString palavra = t.mid(i, fim - i);
        const bool sinal = fim < t.size() && (t[fim] == u'+' || t[fim] == u'-');
        const bool expoente = palavra == QLatin1String("E") && (algarismo(i - 1) || (i > 0 && t[i - 1] == u'.'))
                              && algarismo(sinal ? fim + 1 : fim);
        if (!expoente && !proprios(latitude).contains(palavra) && nomeiaHemisferio(palavra)) return true;
        i = fim;
    }
    return false;
}

// Whether a text holds only what the number reader skips.
bool soBrancos(QStringView t)
{
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; });
}

// The text (in upper case) as the reading must take it, or none when it is
// refused. Its own hemisphere in any form before the degrees ("(N)", "N:",
// "N.", "Norte", "Oeste") becomes its letter, which the reading looks for;
// minutes marked "′", "’" or "´" before seconds marked "''" get "'" (the
// reading would take the seconds' first "'" for theirs and lose them); a
// decimal comma in any piece becomes the point it stands for. Then each
// piece must begin with its number, after blanks: any other word before the
// degrees, anything else before a number, a piece without one, or a piece
// with a comma that is then not one number refuses the text. A text without
// its marks, or with them out of order, is left to the reading, which
// refuses it.
std::optional<QString> comoSeLe(QString t, bool latitude)
{
    const QChar letra = latitude ? u'N' : u'W';
    const qsizetype grau = t.indexOf(GRAU);
    if (grau < 0) return t;
    static const QRegularExpression forma(
        QStringLiteral("^[ \\t\\n]*(?:\\([ \\t\\n]*([A-Z]+)[ \\t\\n]*\\)|\\[[ \\t\\n]*([A-Z]+)[ \\t\\n]*\\]|([A-Z]+))"
                       "[ \\t\\n]*[.:]?"));
    if (const QRegularExpressionMatch f = forma.match(t.left(grau)); f.hasMatch()) {
        if (!proprios(latitude).contains(f.captured(1) + f.captured(2) + f.captured(3))) return std::nullopt;
        t.replace(0, f.capturedLength(), letra);
    }
    const qsizetype g = t.indexOf(GRAU);
    qsizetype m = t.indexOf(u'\''), s = t.indexOf(u"''");
    if (s < 0 || m < g) return t;
    if (m == s)
        for (qsizetype i = g + 1; i < s; ++i)
            if (QStringView(u"\u2032\u2019\u00B4").contains(t[i])) {
                t[i] = u'\'';
                m = i;
                s = t.indexOf(u"''");
                break;
            }
    const qsizetype l = t.indexOf(letra);
    if (g < l) return t;
    if (!soBrancos(QStringView(t).left(std::max<qsizetype>(l, 0)))) return std::nullopt;
    // Each piece without its closing mark: the seconds' is empty when their
    // "''" holds the first "'".
    for (const std::pair<qsizetype, qsizetype>& p : {std::pair{l + 1, g}, std::pair{g + 1, m}, std::pair{m + 1, s}}) {
        const qsizetype inicio = p.first, fim = p.second;
        const auto peca = [&] { return QStringView(t).mid(inicio, std::max<qsizetype>(fim - inicio, 0)); };
        if (peca().contains(u',')) {
            for (qsizetype i = inicio; i < fim; ++i)
                if (t[i] == u',') t[i] = u'.';
            if (!wholeNumber(peca())) return std::nullopt;
        }
        if (!startsWithNumber(peca())) return std::nullopt;
    }
    return t;
}

// The text with every space written as a blank and every digit as 0 to 9:
// the number reader skips only blanks, tabs and line feeds and reads only
// those digits.
QString simples(const QString& texto)
{
    QList<uint> t = texto.toUcs4();
    for (uint& c : t)
        if (QChar::isSpace(c))
            c = ' ';
        else if (QChar::isDigit(c))
            c = uint('0' + QChar::digitValue(c));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(t.constData()), t.size());
}

// A whole number as a text of digits with its sign, leading zeros dropped.
QString digitos(const QString& sinal, QStringView numero)
{
    qsizetype i = 0;
    while (i + 1 < numero.size() && numero[i] == QLatin1Char('0')) ++i;
    const QString d = numero.mid(i).toString();
    return sinal == QLatin1String("-") && d != QLatin1String("0") ? QLatin1Char('-') + d : d;
}

// A decimal column's value read as text: a whole number with every digit,
// any other number in number text, anything else as it stands.
QString textoDecimal(const QString& t)
{
    static const QRegularExpression decimal(QStringLiteral("^\\s*([+-]?)(\\d+)(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch m = decimal.match(t);
    if (!m.hasMatch()) return t;
    const QStringView fracao = m.capturedView(3);
    if (std::all_of(fracao.begin(), fracao.end(), [](QChar c) { return c == QLatin1Char('0'); }))
        return digitos(m.captured(1), m.capturedView(2));
    return numText(t.toDouble());
}

} // namespace

QString textoDoServidor(const QVariant& valor, QMetaType tipoColuna)
{
    if (valor.isNull()) return QString();
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar: return valor.toString();
    case QMetaType::Double:
    case QMetaType::Float: return numText(valor.toDouble());
    default: break;
    }
    const QString t = valor.toString();
    return tipoColuna.id() == QMetaType::Double ? textoDecimal(t) : t;
}

QString nomeOcorrencia(const QString& numero, const QString& concelho, const QString& local)
{
    if (!numero.isEmpty()) return numero;
    if (!local.isEmpty()) return concelho.isEmpty() ? local : QStringLiteral("%1 (%2)").arg(local, concelho);
    if (!concelho.isEmpty()) return concelho;
    return QStringLiteral("(sem número nem local)");
}

QString condicaoNatureza(bool fogos, bool outros)
{
    const QString c = QStringLiteral("o.CODIGONATUREZAOCORRENCIA");
    if (fogos && outros) return QString();
    if (fogos) return c + QStringLiteral(" BETWEEN 1100 AND 1300");
    if (outros) return QStringLiteral("(%1 < 1100 OR %1 > 1300)").arg(c);
    return c + QStringLiteral(" = 0");
}

QString consultaOcorrencias(bool fogos, bool outros)
{
    QString sql = QStringLiteral(
        "SELECT o.IDOCORRENCIA, o.CODIGONATUREZAOCORRENCIA, o.NOMECONCELHOOCORRENCIA, o.LOCALOCORRENCIA, "
        "o.LATITUDEWGS84OCORRENCIA, o.LONGITUDEWGS84OCORRENCIA "
        "FROM dbo.OCORRENCIA o "
        "INNER JOIN dbo.ESTADO_OCORRENCIA e ON o.IDESTADOOCORRENCIA = e.IDESTADOOCORRENCIA "
        "INNER JOIN dbo.GRAVIDADE_OCORRENCIA g ON o.IDGRAVIDADEACTUALOCORRENCIA = g.IDGRAVIDADEOCORRENCIA "
        "WHERE o.DATAHORAFECHOOPERACIONAL IS NULL AND o.DATAHORAOCORRENCIA >= ? "
        "AND o.OCORRENCIAANULADA = 0 AND o.FALSOALARME = 0");
    const QString natureza = condicaoNatureza(fogos, outros);
    if (!natureza.isEmpty()) sql += QStringLiteral(" AND ") + natureza;
    return sql;
}

std::optional<std::pair<double, double>> posicaoOcorrencia(const QVariant& latitude, const QVariant& longitude)
{
    if (latitude.isNull() || longitude.isNull()) return std::nullopt;
    const QString latTexto = latitude.toString().toUpper();
    const QString lonTexto = longitude.toString().toUpper();
    const auto comSinal = [](const QString& t) { return t.contains(QLatin1Char('-')) || t.contains(QLatin1Char('+')); };
    // Without its marks the reading takes nothing from a text: an empty one,
    // or a number alone, would read as 0.
    const auto semMarcas = [](const QString& t) { return !t.contains(GRAU) || !t.contains(QLatin1String("''")); };
    if (doOutroLado(latTexto, true) || doOutroLado(lonTexto, false) || comSinal(latTexto) || comSinal(lonTexto)
        || semMarcas(latTexto) || semMarcas(lonTexto))
        return std::nullopt;
    const std::optional<QString> latLe = comoSeLe(latTexto, true), lonLe = comoSeLe(lonTexto, false);
    if (!latLe || !lonLe) return std::nullopt;
    const QString &lat = *latLe, &lon = *lonLe;
    double g[6] = {};
    double x = 0, y = 0;
    if (Coordenadas::textoWGS84ParaGaussMilitar(lat, lon, g[0], g[1], g[2], g[3], g[4], g[5], x, y)
        != Coordenadas::ResultadoTexto::Ok)
        return std::nullopt;
    // A number written after another space, or in other digits, would be
    // read as 0: the text does not hold what it shows.
    double s[6] = {};
    double xs = 0, ys = 0;
    if (Coordenadas::textoWGS84ParaGaussMilitar(simples(lat), simples(lon), s[0], s[1], s[2], s[3], s[4], s[5], xs, ys)
            != Coordenadas::ResultadoTexto::Ok
        || !std::equal(std::begin(g), std::end(g), std::begin(s)))
        return std::nullopt;
    // Minutes or seconds of 60 (a formatter's rounding) are the next degree
    // or minute, as the coordinate entry reads them.
    if (!(g[0] < 90) || !(g[3] < 180) || !(g[1] <= 60) || !(g[2] <= 60) || !(g[4] <= 60) || !(g[5] <= 60))
        return std::nullopt;
    // The point must lead back to where the server put it (within the
    // metres cut), or the list would show a place that is not the one sent.
    double lonW = 0, latVolta = 0;
    if (!Coordenadas::GaussMilitarParaWGS84(x, y, lonW, latVolta)) return std::nullopt;
    const double latLida = g[0] + g[1] / 60 + g[2] / 3600, lonLida = g[3] + g[4] / 60 + g[5] / 3600;
    constexpr double METROS_GRAU = 111320, TOLERANCIA = 3;
    const double norte = (latVolta - latLida) * METROS_GRAU,
                 este = (lonW - lonLida) * METROS_GRAU * std::cos(latLida * PI / 180);
    if (!(std::hypot(norte, este) <= TOLERANCIA)) return std::nullopt;
    return std::make_pair(x, y);
}

// ---- Reading a server

namespace {

// The value of `chave` in the data source `dsn` of the driver manager's
// files, as the driver reads it.
QString doPerfil(const QString& dsn, const char* chave)
{
    char valor[1024] = {};
    const QByteArray seccao = dsn.toUtf8();
    if (SQLGetPrivateProfileString(seccao.constData(), chave, "", valor, int(sizeof valor), "odbc.ini") <= 0)
        return QString();
    return QString::fromUtf8(valor).trimmed();
}

// Where the driver goes for the ODBC string `odbc`: the machine of its
// SERVER (before an instance name, or before a port after ",") or its
// ADDRESS, and the port of either or of its PORT; those of its data source
// (DSN) where the string does not give them. The machine of a server named
// in the driver's own files (Servername) is not known.
DestinoLigacao destinoDe(const QString& odbc)
{
    const std::optional<std::vector<ParLigacao>> partes = partesLigacao(odbc);
    if (!partes) return {};
    QString maquina, dsn;
    int porta = 0;
    bool portaDada = false;
    const auto servidor = [&](const QString& v) {
        maquina = v;
        if (const qsizetype barra = v.indexOf(QLatin1Char('\\')); barra >= 0) {
            maquina = v.left(barra);
        } else if (const qsizetype virgula = v.indexOf(QLatin1Char(',')); virgula >= 0) {
            maquina = v.left(virgula);
            porta = v.mid(virgula + 1).toInt();
        }
    };
    for (const ParLigacao& p : *partes) {
        const QString chave = p.chave.toUpper(), v = p.valor.trimmed();
        if (chave == QLatin1String("SERVER"))
            servidor(v);
        else if (chave == QLatin1String("ADDRESS"))
            maquina = v;
        else if (chave == QLatin1String("PORT"))
            porta = v.toInt(), portaDada = true;
        else if (chave == QLatin1String("DSN"))
            dsn = v;
    }
    if (maquina.isEmpty() && !dsn.isEmpty() && doPerfil(dsn, "Servername").isEmpty()) {
        const int dada = porta;
        servidor(doPerfil(dsn, "Server"));
        if (const QString endereco = doPerfil(dsn, "Address"); !endereco.isEmpty()) maquina = endereco;
        if (const QString p = doPerfil(dsn, "Port"); !p.isEmpty()) porta = p.toInt();
        if (portaDada) porta = dada;
    }
    return DestinoLigacao::de(maquina.trimmed().toStdString(),
                              porta > 0 && porta <= 65535 ? std::uint16_t(porta) : std::uint16_t(0));
}

} // namespace

LigacaoServidor::LigacaoServidor() = default;
LigacaoServidor::~LigacaoServidor() { fecha(); }

void LigacaoServidor::fecha()
{
    if (nome_.isEmpty()) return;
    prazo_.arma(Relogio::now() + PRAZO_FECHO);
    // A driver may tell the server to drop what it prepared.
    instrucoes_.reset();
    QSqlDatabase::database(nome_, false).close();
    QSqlDatabase::removeDatabase(nome_);
    prazo_.desarma();
    prazo_.fechou();
    nome_.clear();
    ligacao_.clear();
}

bool LigacaoServidor::abre(const QString& ligacao, const QString& odbc, const Prazos& prazos, Relogio::time_point fim,
                           LeituraOcorrencias& r)
{
    static std::atomic<int> contador{0};
    nome_ = QStringLiteral("vorn-ocorrencias-%1").arg(++contador);
    ligacao_ = ligacao;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nome_);
    // Checked by ligacaoOdbc: Qt's driver hands it over as it is.
    db.setDatabaseName(nomeBaseDadosQODBC(odbc).value_or(odbc));
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(prazos.ligacao));
    // The driver's login timeout starts again at every byte the server
    // sends: the watcher ends the whole opening (connection, login and what
    // the layers run after it) at its bound.
    DestinoLigacao destino = destinoDe(odbc);
    const Relogio::time_point inicio = Relogio::now();
    const Relogio::time_point limite = std::min(inicio + std::chrono::seconds(prazos.ligacao), fim);
    prazo_.abrindo(std::move(destino));
    prazo_.arma(limite);
    const bool aberta = db.open();
    const bool expirou = prazo_.desarma();
    prazo_.abriu();
    if (aberta && !expirou) return true;
    // A failure at the bound is the driver's own timeout, or what the cut left.
    const bool semTempo = expirou || Relogio::now() >= limite;
    r.estado = LeituraOcorrencias::Estado::Inacessivel;
    r.semResposta = semTempo;
    r.erro = semTempo ? semResposta(limite - inicio) : textoErro(db.lastError(), ligacao);
    db = QSqlDatabase();
    fecha();
    return false;
}

namespace {

// The rows of the executed query read straight from its ODBC statement, in
// blocks of rows into columns bound once: Qt reads every value with calls
// of its own to the driver, which cost more than the query itself. Each
// column is read as Qt reads it (whole numbers as numbers, decimals and
// texts as text), so the texts come out the same. Whatever the blocks do
// not take (a column of another kind, a value longer than its column's
// width, a driver that fails or warns) is read through Qt.
struct LeituraBlocos {
    bool lidas = false;
    bool buscou = false; // rows were asked for: the query must run again for Qt
};

struct ColunaBloco {
    SQLSMALLINT tipoC = SQL_C_WCHAR;
    bool decimal = false;
    SQLLEN largura = 0; // bytes of one value, a multiple of 8
    std::vector<std::uint64_t> dados;
    std::vector<SQLLEN> tamanhos;
};

// Columns wider than this (in characters) are left to Qt.
constexpr int MAX_CARACTERES = 8000;
// Rows of one block, fewer when they would pass this many bytes.
constexpr SQLULEN LINHAS_BLOCO = 64;
constexpr SQLLEN BYTES_BLOCO = 1 << 20;

std::optional<ColunaBloco> colunaBloco(const QSqlField& f, bool textoUtf8)
{
    ColunaBloco c;
    const int n = f.length();
    switch (f.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
        c.tipoC = SQL_C_SBIGINT;
        c.largura = 8;
        return c;
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        c.tipoC = SQL_C_UBIGINT;
        c.largura = 8;
        return c;
    case QMetaType::Double: // decimal and floating columns
    case QMetaType::Float:
        if (n <= 0 || n > MAX_CARACTERES) return std::nullopt;
        c.tipoC = SQL_C_CHAR;
        c.decimal = f.metaType().id() == QMetaType::Double;
        c.largura = std::max(n + 16, 64); // sign, point, exponent
        break;
    case QMetaType::QString:
        if (n <= 0 || n > MAX_CARACTERES) return std::nullopt;
        if (textoUtf8) {
            c.tipoC = SQL_C_CHAR;
            c.largura = 4 * SQLLEN(n) + 1;
            break;
        }
        c.tipoC = SQL_C_WCHAR;
        c.largura = (2 * SQLLEN(n) + 1) * SQLLEN(sizeof(SQLWCHAR)); // characters beyond 16 bits take two
        break;
    default: return std::nullopt;
    }
    c.largura = (c.largura + 7) / 8 * 8;
    return c;
}

// A whole number in decimal digits, as QString::number writes it, without
// its trip through the locale's number formatting.
QString algarismos(std::uint64_t v, bool negativo)
{
    char16_t t[21];
    char16_t* const fim = std::end(t);
    char16_t* p = fim;
    do {
        *--p = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    if (negativo) *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), fim - p);
}

LeituraBlocos leBlocos(const QSqlQuery& q, const QSqlRecord& colunas, bool textoUtf8, std::vector<Ocorrencia>& saida)
{
    LeituraBlocos r;
    SQLHANDLE stmt = instrucao(q);
    if (!stmt || colunas.count() != 6) return r;
    std::vector<ColunaBloco> cs;
    SQLLEN porLinha = 0;
    for (int i = 0; i < colunas.count(); ++i) {
        std::optional<ColunaBloco> c = colunaBloco(colunas.field(i), textoUtf8);
        if (!c) return r;
        porLinha += c->largura;
        cs.push_back(std::move(*c));
    }
    const SQLULEN linhas = std::clamp<SQLULEN>(SQLULEN(BYTES_BLOCO / porLinha), 1, LINHAS_BLOCO);
    // Room for the rows the driver says the result holds, when it says.
    if (SQLLEN total = 0; SQL_SUCCEEDED(SQLRowCount(stmt, &total)) && total > 0)
        saida.reserve(saida.size() + std::size_t(std::min<SQLLEN>(total, 1 << 20)));
    SQLULEN lidas = 0;
    const auto numero = [](SQLULEN n) { return reinterpret_cast<SQLPOINTER>(std::uintptr_t(n)); };
    bool ligadas = SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, numero(SQL_BIND_BY_COLUMN), 0))
                   && SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, numero(linhas), 0))
                   && SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &lidas, 0));
    for (std::size_t i = 0; ligadas && i < cs.size(); ++i) {
        ColunaBloco& c = cs[i];
        c.dados.resize(std::size_t(c.largura / 8) * linhas);
        c.tamanhos.resize(linhas);
        ligadas =
            SQL_SUCCEEDED(SQLBindCol(stmt, SQLUSMALLINT(i + 1), c.tipoC, c.dados.data(), c.largura, c.tamanhos.data()));
    }

    // The text of a value (nulo for a Null); false when it is cut short.
    const auto celula = [&](const ColunaBloco& c, SQLULEN linha, QString& texto, bool& nulo) {
        const SQLLEN n = c.tamanhos[linha];
        nulo = n == SQL_NULL_DATA;
        if (nulo) {
            texto.clear();
            return true;
        }
        const char* p = reinterpret_cast<const char*>(c.dados.data()) + linha * SQLULEN(c.largura);
        switch (c.tipoC) {
        case SQL_C_SBIGINT: {
            std::int64_t v;
            std::memcpy(&v, p, sizeof v);
            texto = algarismos(v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v), v < 0);
            return true;
        }
        case SQL_C_UBIGINT: {
            std::uint64_t v;
            std::memcpy(&v, p, sizeof v);
            texto = algarismos(v, false);
            return true;
        }
        case SQL_C_CHAR:
            if (n < 0 || n >= c.largura) return false;
            texto = QString::fromUtf8(p, n);
            return true;
        default:
            if (n < 0 || n > c.largura - SQLLEN(sizeof(SQLWCHAR))) return false;
            texto = QString::fromUtf16(reinterpret_cast<const char16_t*>(p), n / SQLLEN(sizeof(SQLWCHAR)));
            return true;
        }
    };

    if (ligadas) {
        r.lidas = true;
        QString t[6];
        bool nulo[6] = {};
        while (r.lidas) {
            r.buscou = true;
            lidas = linhas + 1; // a driver that does not say how many rows it gave
            const SQLRETURN rc = SQLFetch(stmt);
            if (rc == SQL_NO_DATA) break;
            // A value cut short, a row in error, rows not counted, a failure.
            r.lidas = rc == SQL_SUCCESS && lidas > 0 && lidas <= linhas;
            for (SQLULEN i = 0; r.lidas && i < lidas; ++i) {
                for (std::size_t c = 0; r.lidas && c < cs.size(); ++c) r.lidas = celula(cs[c], i, t[c], nulo[c]);
                if (!r.lidas) break;
                const auto texto = [&](int c) {
                    return cs[std::size_t(c)].decimal && !nulo[c] ? textoDecimal(t[c]) : t[c];
                };
                const auto valor = [&](int c) { return nulo[c] ? QVariant() : QVariant(t[c]); };
                Ocorrencia o;
                o.numero = texto(0);
                o.tipo = texto(1);
                o.concelho = texto(2);
                o.local = texto(3);
                if (const auto p = posicaoOcorrencia(valor(4), valor(5))) {
                    o.x = p->first;
                    o.y = p->second;
                }
                saida.push_back(std::move(o));
            }
        }
    }
    // The statement as Qt left it.
    SQLFreeStmt(stmt, SQL_UNBIND);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, numero(1), 0);
    if (!r.lidas) saida.clear();
    return r;
}

// The rows through Qt, value by value.
void leComQt(QSqlQuery& q, const QSqlRecord& colunas, std::vector<Ocorrencia>& saida)
{
    const auto texto = [&](int i) { return textoDoServidor(q.value(i), colunas.field(i).metaType()); };
    while (q.next()) {
        Ocorrencia o;
        o.numero = texto(0);
        o.tipo = texto(1);
        o.concelho = texto(2);
        o.local = texto(3);
        if (const auto p = posicaoOcorrencia(q.value(4), q.value(5))) {
            o.x = p->first;
            o.y = p->second;
        }
        saida.push_back(std::move(o));
    }
}

} // namespace

// Prepared once on the connection and run again at every read, the time
// limit bound once to a value of its own: a driver that prepares on the
// server (psqlODBC) then sends each run as one request, neither preparing
// it anew nor dropping the last read's, and FreeTDS runs it by its handle
// (a parameter bound again makes it prepare anew).
struct LigacaoServidor::Instrucoes {
    std::optional<QSqlQuery> relogio;
    std::optional<QSqlQuery> consultas[4]; // by the nature boxes
    SQL_TIMESTAMP_STRUCT desde{};
    bool textoUtf8 = false; // texts read as SQL_C_CHAR
};

namespace {

// The statement `q` of `sql` on `db`, prepared when it is not yet, with
// `parametro`, when given, bound as its one parameter; false when the
// preparation fails (its error is in `q`).
bool preparada(std::optional<QSqlQuery>& q, const QSqlDatabase& db, const QString& sql,
               SQL_TIMESTAMP_STRUCT* parametro = nullptr)
{
    if (q) return true;
    q.emplace(db);
    q->setForwardOnly(true);
    // Decimal columns as text, every digit kept.
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q->prepare(sql)) return false;
    SQLHANDLE stmt = instrucao(*q);
    return !parametro
           || (stmt
               && SQL_SUCCEEDED(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19,
                                                 0, parametro, 0, nullptr)));
}

// A time in whole seconds as ODBC binds it.
SQL_TIMESTAMP_STRUCT carimbo(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    return {SQLSMALLINT(d.year()),
            SQLUSMALLINT(d.month()),
            SQLUSMALLINT(d.day()),
            SQLUSMALLINT(h.hour()),
            SQLUSMALLINT(h.minute()),
            SQLUSMALLINT(h.second()),
            0};
}

} // namespace

LeituraOcorrencias LigacaoServidor::consultas(bool fogos, bool outros, const Prazos& prazos, Relogio::time_point fim)
{
    using Estado = LeituraOcorrencias::Estado;
    LeituraOcorrencias r;
    const Relogio::time_point inicio = Relogio::now();
    const Relogio::time_point limite = std::min(inicio + std::chrono::seconds(prazos.consulta), fim);
    bool semTempoDoDriver = false;
    const auto falhou = [&](const QSqlQuery& q, const QString& semErro = QString()) {
        r.estado = Estado::ConsultaFalhou;
        r.erro = q.lastError().isValid() ? textoErro(q.lastError(), ligacao_) : semErro;
        r.ocorrencias.clear();
        semTempoDoDriver = semTempo(q);
    };
    prazo_.arma(limite);
    {
        const QSqlDatabase db = QSqlDatabase::database(nome_, false);
        if (!instrucoes_) {
            instrucoes_ = std::make_unique<Instrucoes>();
            instrucoes_->textoUtf8 = textoEmUtf8(db);
        }
        Instrucoes& in = *instrucoes_;
        // FreeTDS holds one result at a time on a connection.
        for (std::optional<QSqlQuery>& c : in.consultas)
            if (c) c->finish();
        std::optional<QSqlQuery>& agora = in.relogio;
        std::optional<QSqlQuery>& q = in.consultas[(fogos ? 2 : 0) + (outros ? 1 : 0)];
        // The server's time less the ten days.
        QDateTime desde;
        if (!preparada(agora, db, QStringLiteral("SELECT {fn NOW()}"))) {
            falhou(*agora);
            agora.reset();
        } else {
            prazoInstrucao(*agora, prazos.consulta);
            if (agora->exec() && agora->next()) {
                const QDateTime t = agora->value(0).toDateTime();
                // Field by field, whole seconds: no time zone enters.
                desde = QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()), Qt::UTC)
                            .addDays(-DIAS_ACTIVAS);
                // Its result ends before the query runs: FreeTDS holds one
                // result at a time on a connection.
                agora->finish();
            }
            if (!desde.isValid()) falhou(*agora, QStringLiteral("o servidor não deu a sua hora"));
        }
        if (desde.isValid() && !preparada(q, db, consultaOcorrencias(fogos, outros), &in.desde)) {
            falhou(*q);
            q.reset();
        } else if (desde.isValid()) {
            in.desde = carimbo(desde);
            prazoInstrucao(*q, prazos.consulta);
            if (!q->exec()) {
                falhou(*q);
            } else {
                const QSqlRecord colunas = q->record();
                const LeituraBlocos b = leBlocos(*q, colunas, in.textoUtf8, r.ocorrencias);
                if (!b.lidas) {
                    // Through Qt, from the first row: the query runs again
                    // when the blocks had begun.
                    if (b.buscou && !q->exec()) {
                        falhou(*q);
                    } else {
                        leComQt(*q, colunas, r.ocorrencias);
                        // A read that broke off (a timeout while fetching) is no list.
                        if (q->lastError().isValid()) falhou(*q);
                    }
                }
                // Read to its end, the result is let go after the rows are
                // handed over (largaResultado).
                if (r.estado != Estado::Lida) q->finish();
            }
        }
    }
    if (prazo_.desarma() || semTempoDoDriver) {
        r.estado = Estado::ConsultaFalhou;
        r.ocorrencias.clear();
        r.semResposta = true;
        r.erro = semResposta(limite - inicio);
    }
    return r;
}

void LigacaoServidor::largaResultado()
{
    if (!instrucoes_) return;
    prazo_.arma(Relogio::now() + PRAZO_FECHO);
    for (std::optional<QSqlQuery>& c : instrucoes_->consultas)
        if (c) c->finish();
    if (prazo_.desarma()) fecha();
}

LeituraOcorrencias LigacaoServidor::le(const QString& ligacao, bool fogos, bool outros, const Prazos& prazos)
{
    using Estado = LeituraOcorrencias::Estado;
    const Relogio::time_point fim = Relogio::now() + std::chrono::seconds(prazos.ligacao + prazos.consulta);
    LeituraOcorrencias r;
    // Qt writes a failed statement's driver text to the error output.
    guardaSegredos(ligacao);
    const LigacaoOdbc odbc = ligacaoOdbc(ligacao);
    if (odbc.odbc.isEmpty()) {
        fecha();
        r.estado = Estado::LigacaoInvalida;
        r.erro = odbc.erro;
        return r;
    }
    if (prazo_.interrompido()) {
        r.estado = Estado::Inacessivel;
        r.semResposta = true;
        return r;
    }
    const bool mantida = !nome_.isEmpty() && ligacao_ == ligacao;
    if (!mantida) {
        fecha();
        if (!abre(ligacao, odbc.odbc, prazos, fim, r)) return r;
    }
    r = consultas(fogos, outros, prazos, fim);
    if (r.estado != Estado::Lida && mantida && !r.semResposta) {
        // A kept connection that the server has dropped: once more on a new
        // one, within the same bound.
        fecha();
        r = LeituraOcorrencias();
        if (!abre(ligacao, odbc.odbc, prazos, fim, r)) return r;
        r = consultas(fogos, outros, prazos, fim);
    }
    // A failed read keeps no connection.
    if (r.estado != Estado::Lida) fecha();
    return r;
}

LeituraOcorrencias leOcorrencias(const QString& ligacao, bool fogos, bool outros, const Prazos& prazos)
{
    return LigacaoServidor().le(ligacao, fogos, outros, prazos);
}

platform::Lista listaOcorrencias(const std::vector<Ocorrencia>& ocorrencias)
{
    platform::Lista l = listaVazia();
    l.linhas.reserve(ocorrencias.size());
    for (const Ocorrencia& o : ocorrencias) {
        const bool temPosicao = o.x && o.y;
        l.linhas.push_back({QVariant(),
                            o.numero,
                            {o.tipo, o.concelho, o.local, temPosicao ? numText(*o.x) : QString(),
                             temPosicao ? numText(*o.y) : QString()},
                            QString()});
    }
    return l;
}

namespace {

const QString AVISO_SEM_POSICAO = QStringLiteral(
    "Ocorrências com a posição WGS84 ilegível, listadas sem x e y (não podem ir para a rota nem para o mapa): %1.");

QStringList ocorrenciasSemPosicao(const LeituraOcorrencias& leitura)
{
    QStringList r;
    for (const Ocorrencia& o : leitura.ocorrencias)
        if (!o.x || !o.y) r << nomeOcorrencia(o.numero, o.concelho, o.local);
    return r;
}

} // namespace

QString mensagemLeitura(const LeituraOcorrencias& leitura, const QString& codigo)
{
    using Estado = LeituraOcorrencias::Estado;
    const QString servidor = QStringLiteral("servidor de ocorrências do CDOS ") + descricaoCDOS(codigo);
    switch (leitura.estado) {
    case Estado::Lida: break;
    case Estado::LigacaoInvalida:
        return QStringLiteral("A ligação ao %1 não pode ser usada: %2!...").arg(servidor, leitura.erro);
    case Estado::Inacessivel:
        return QStringLiteral("Não foi possível ligar ao %1!...\n%2").arg(servidor, leitura.erro).trimmed();
    case Estado::ConsultaFalhou:
        return QStringLiteral("A consulta ao %1 falhou!...\n%2").arg(servidor, leitura.erro).trimmed();
    }
    const QStringList semPosicao = ocorrenciasSemPosicao(leitura);
    if (semPosicao.isEmpty()) return QString();
    return AVISO_SEM_POSICAO.arg(platform::listaDeNomes(semPosicao));
}

// ---- The refresh off the interface thread

ListaOcorrenciasActivas::ListaOcorrenciasActivas(QObject* pai, Prazos prazos)
    : QObject(pai), prazos_(prazos), fio_(new QThread), contexto_(new QObject), servidor_(new LigacaoServidor)
{
    fio_->setObjectName(QStringLiteral("ocorrencias"));
    contexto_->moveToThread(fio_);
    fio_->start();
}

ListaOcorrenciasActivas::~ListaOcorrenciasActivas()
{
    // A read still running ends at once; the connection is closed on its
    // own thread, which then ends.
    LigacaoServidor* servidor = servidor_;
    QObject* contexto = contexto_;
    QThread* fio = fio_;
    if (emCurso_) {
        servidor->interrompe();
        platform::messages().hourglass(false);
    }
    QMetaObject::invokeMethod(
        contexto,
        [servidor, contexto, fio] {
            delete servidor;
            contexto->deleteLater();
            fio->quit();
        },
        Qt::QueuedConnection);
    if (fio->wait(std::chrono::duration_cast<std::chrono::milliseconds>(2 * PRAZO_FECHO).count())) {
        delete fio;
        return;
    }
    // A driver that does not let go (a name the resolver is still looking
    // up): its thread goes after it.
    connect(fio, &QThread::finished, fio, &QObject::deleteLater);
}

bool ListaOcorrenciasActivas::listaOcorrenciasActivas(const QString& codigo, const QString& ligacao, bool fogos,
                                                      bool outros)
{
    if (!nomeDistritoCDOS(codigo) || ligacao.isEmpty()) {
        pendente_.reset();
        emit terminou(listaVazia());
        mostra(!nomeDistritoCDOS(codigo)
                   ? QStringLiteral("Tem de escolher um CDOS de 01 a 18!...")
                   : QStringLiteral("Não está definida a ligação ao servidor de ocorrências do CDOS %1 "
                                    "(ligacoesCDOS/%2 em vorn.ini)!...")
                         .arg(descricaoCDOS(codigo), codigo));
        return true;
    }
    const PedidoOcorrencias pedido{codigo, ligacao, fogos, outros};
    if (emCurso_) {
        pendente_ = pedido;
        return false;
    }
    inicia(pedido);
    return true;
}

void ListaOcorrenciasActivas::descarta()
{
    descartada_ = emCurso_;
    pendente_.reset();
}

void ListaOcorrenciasActivas::inicia(const PedidoOcorrencias& pedido)
{
    emCurso_ = true;
    platform::messages().hourglass(true);
    const Prazos prazos = prazos_;
    LigacaoServidor* servidor = servidor_;
    QPointer<ListaOcorrenciasActivas> eu(this);
    QMetaObject::invokeMethod(
        contexto_,
        [=] {
            LeituraOcorrencias leitura = servidor->le(pedido.ligacao, pedido.fogos, pedido.outros, prazos);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [eu, leitura = std::move(leitura), pedido] {
                    if (eu) eu->acaba(leitura, pedido);
                },
                Qt::QueuedConnection);
            // While the list is shown.
            servidor->largaResultado();
        },
        Qt::QueuedConnection);
}

void ListaOcorrenciasActivas::acaba(const LeituraOcorrencias& leitura, const PedidoOcorrencias& pedido)
{
    emCurso_ = false;
    const bool descartada = std::exchange(descartada_, false);
    std::optional<PedidoOcorrencias> seguinte = std::exchange(pendente_, std::nullopt);
    // Asked again while it ran, the same read is what was asked for.
    if (seguinte && !descartada && *seguinte == pedido) seguinte.reset();
    if (seguinte) {
        inicia(*seguinte);
        return;
    }
    platform::messages().hourglass(false);
    if (descartada) return;
    // Done before the list is handed over, so that its receiver may refresh again.
    emit terminou(leitura.estado == LeituraOcorrencias::Estado::Lida ? listaOcorrencias(leitura.ocorrencias)
                                                                     : listaVazia());
    // Rows without a position are told when they change, not at every refresh.
    if (leitura.estado == LeituraOcorrencias::Estado::Lida
        && !platform::messages().rowsChanged(AVISO_SEM_POSICAO,
                                             QStringList{pedido.codigo} + ocorrenciasSemPosicao(leitura)))
        return;
    const QString mensagem = mensagemLeitura(leitura, pedido.codigo);
    if (!mensagem.isEmpty()) mostra(mensagem);
}

// ---- The map

namespace {

std::optional<std::pair<double, double>> xyDaLinha(const platform::Linha& l)
{
    if (l.subitens.size() < 5) return std::nullopt;
    const std::optional<double> x = wholeNumber(l.subitens[3]);
    const std::optional<double> y = wholeNumber(l.subitens[4]);
    if (!x || !y) return std::nullopt;
    return std::make_pair(*x, *y);
}

QString subitem(const platform::Linha& l, int i) { return i < l.subitens.size() ? l.subitens[i] : QString(); }

} // namespace

bool mostraOcorrenciasKml(const std::vector<platform::Linha>& linhas)
{
    using maps::escapaXml;
    // The rows with a position that the map can show; the others are told.
    std::vector<std::pair<const platform::Linha*, std::pair<double, double>>> noMapa;
    QStringList deFora;
    for (const platform::Linha& l : linhas) {
        const auto xy = xyDaLinha(l);
        if (xy && maps::coordenadaKml(xy->first, xy->second))
            noMapa.emplace_back(&l, *xy);
        else
            deFora << nomeOcorrencia(l.texto, subitem(l, 1), subitem(l, 2));
    }
    const QString aviso = QStringLiteral("Ocorrências sem posição que se possa pôr no mapa, deixadas de fora: %1.");
    if (platform::messages().rowsChanged(aviso, deFora) && !deFora.isEmpty())
        mostra(aviso.arg(platform::listaDeNomes(deFora)));
    std::vector<std::pair<double, double>> pontos;
    for (const auto& p : noMapa) pontos.push_back(p.second);
    const maps::MapaEscrito r = maps::accaoMapa(FICHEIRO, [&](const QString& caminho, int) {
        maps::MapaEscrito r = maps::escreveDocumento(caminho, [&](maps::DocumentoKml& kml) {
            kml.cabecalhoKml(true);
            for (const auto& [l, xy] : noMapa)
                kml.marcadorPonto(maps::Layout::Indentado, subitem(*l, 1),
                                  {QStringLiteral("    <description>Nº:") + escapaXml(l->texto)
                                   + QStringLiteral(" Tipo:") + escapaXml(subitem(*l, 0)) + QStringLiteral(" Concelho:")
                                   + escapaXml(subitem(*l, 1)) + QStringLiteral(" Local:") + escapaXml(subitem(*l, 2))
                                   + QStringLiteral("   </description>")},
                                  xy.first, xy.second);
            kml.rodapeKml(true);
        });
        r.vista = maps::vistaSobrePontos(pontos, KM_VISTA);
        return r;
    });
    return r.resultado == maps::ResultadoMapa::Escrito;
}

} // namespace vorn::navegacao
