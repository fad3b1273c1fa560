/*
 * Holds the eighteen district codes and names, turns a configured connection string into one that
 * Qt's ODBC driver can take, keeps connection secrets out of shown and logged messages, and stores
 * the chosen district. ligacaoOdbc reads the string through partesLigacao. A string that already
 * names a driver or DSN is handed over as it is; any other is rebuilt as a FreeTDS string, with
 * each value encoded by valorFreeTDS. guardaSegredos records each connection string and installs,
 * once, a Qt message handler that checks every message with semSegredos against all recorded
 * strings.
 */
#include "navigation/DistritosCDOS.h"

#include "platform/Configuracao.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/Texto.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <mutex>

namespace vorn::navegacao {

const std::vector<DistritoCDOS>& distritosCDOS()
{
    // Built once, on the first call. Entry i holds the two-digit code i + 1, which
    // indiceCDOSConfigurado relies on.
    static const std::vector<DistritoCDOS> d = {
        {QStringLiteral("01"), QStringLiteral("Aveiro")},
        {QStringLiteral("02"), QStringLiteral("Beja")},
        {QStringLiteral("03"), QStringLiteral("Braga")},
        {QStringLiteral("04"), QStringLiteral("Bragança")},
        {QStringLiteral("05"), QStringLiteral("Castelo Branco")},
        {QStringLiteral("06"), QStringLiteral("Coimbra")},
        {QStringLiteral("07"), QStringLiteral("Évora")},
        {QStringLiteral("08"), QStringLiteral("Faro")},
        {QStringLiteral("09"), QStringLiteral("Guarda")},
        {QStringLiteral("10"), QStringLiteral("Leiria")},
        {QStringLiteral("11"), QStringLiteral("Lisboa")},
        {QStringLiteral("12"), QStringLiteral("Portalegre")},
        {QStringLiteral("13"), QStringLiteral("Porto")},
        {QStringLiteral("14"), QStringLiteral("Santarém")},
        {QStringLiteral("15"), QStringLiteral("Setúbal")},
        {QStringLiteral("16"), QStringLiteral("Viana do Castelo")},
        {QStringLiteral("17"), QStringLiteral("Vila Real")},
        {QStringLiteral("18"), QStringLiteral("Viseu")},
    };
    return d;
}

std::optional<QString> nomeDistritoCDOS(const QString& codigo)
{
    // Exact, case-sensitive match: "7" finds nothing, and only "07" is Évora.
    for (const DistritoCDOS& d : distritosCDOS())
        if (d.codigo == codigo) return d.nome;
    return std::nullopt;
}

int indiceCDOSConfigurado(const QString& cpdCodigo)
{
    // Reads the leading digits, skipping spaces and tabs even between them, and stops at the first
    // other character. Example: " 07x" gives 7, which is index 6, while "0", "19" or no digit give
    // -1. Returning as soon as n passes 18 also keeps a long run of digits from overflowing.
    int n = 0;
    bool algum = false;
    for (QChar c : cpdCodigo) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        algum = true;
        n = n * 10 + (c.unicode() - '0');
        if (n > 18) return -1;
    }
    return algum && n >= 1 ? n - 1 : -1;
}

QString descricaoCDOS(const QString& codigo)
{
    const std::optional<QString> nome = nomeDistritoCDOS(codigo);
    // A code outside the list is shown bare: "07" gives "07 - Évora", while "99" gives "99".
    return nome ? codigo + QStringLiteral(" - ") + *nome : codigo;
}

// ---- Connection strings

std::optional<std::vector<ParLigacao>> partesLigacao(const QString& ligacao)
{
    // Splits on ";" into key and value pieces, in order, with duplicates kept. A value may be
    // quoted with a double quote, a single quote or braces, and inside it a doubled closing
    // character stands for one. The whole parse fails when a quote never closes, or when anything
    // but blanks follows it before the next ";".
    std::vector<ParLigacao> partes;
    const qsizetype n = ligacao.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype igual = ligacao.indexOf(QLatin1Char('='), i);
        const qsizetype fim = ligacao.indexOf(QLatin1Char(';'), i);
        // When there is no "=" before the next ";", or none at all, the piece becomes a key with
        // an empty value. For example, "abc;Server=x" starts with {"abc", ""}.
        if (igual < 0 || (fim >= 0 && fim < igual)) {
            // A piece without "=": only blanks are let pass.
            const QString resto = ligacao.mid(i, fim < 0 ? -1 : fim - i).trimmed();
            if (!resto.isEmpty()) partes.push_back({resto, QString()});
            if (fim < 0) break;
            i = fim + 1;
            continue;
        }
        ParLigacao p;
        p.chave = ligacao.mid(i, igual - i).trimmed();
        qsizetype j = igual + 1;
        while (j < n && ligacao[j].isSpace()) ++j;
        if (j < n
            && (ligacao[j] == QLatin1Char('"') || ligacao[j] == QLatin1Char('\'') || ligacao[j] == QLatin1Char('{'))) {
            const QChar fecho = ligacao[j] == QLatin1Char('{') ? QLatin1Char('}') : ligacao[j];
            ++j;
            bool fechado = false;
            while (j < n) {
                if (ligacao[j] == fecho) {
                    // Example: {a}}b} gives the value a}b.
                    if (j + 1 < n && ligacao[j + 1] == fecho) {
                        p.valor += fecho;
                        j += 2;
                        continue;
                    }
                    fechado = true;
                    ++j;
                    break;
                }
                p.valor += ligacao[j++];
            }
            if (!fechado) return std::nullopt;
            while (j < n && ligacao[j].isSpace()) ++j;
            // Example: Pwd='x'y; is refused, since y follows the closing quote.
            if (j < n && ligacao[j] != QLatin1Char(';')) return std::nullopt;
            i = j + 1;
        } else {
            const qsizetype f = ligacao.indexOf(QLatin1Char(';'), j);
            // An unquoted value runs to the next ";", is trimmed, and may hold "=".
            p.valor = ligacao.mid(j, f < 0 ? -1 : f - j).trimmed();
            i = f < 0 ? n : f + 1;
        }
        partes.push_back(std::move(p));
    }
    return partes;
}

// A value with no ";", no braces, no "=" and no outer blanks goes as it is. Any other is braced
// with each "}" doubled, so a}b becomes {a}}b}.
QString valorOdbc(const QString& valor)
{
    const bool simples = !valor.contains(QLatin1Char(';')) && !valor.contains(QLatin1Char('{'))
                         && !valor.contains(QLatin1Char('}')) && !valor.contains(QLatin1Char('='))
                         && valor.trimmed() == valor;
    if (simples) return valor;
    QString v = valor;
    return QLatin1Char('{') + v.replace(QLatin1Char('}'), QStringLiteral("}}")) + QLatin1Char('}');
}

std::optional<QString> valorFreeTDS(const QString& valor)
{
    // Values holding "};" or a NUL are refused, whether or not they would be braced.
    if (valor.contains(QStringLiteral("};")) || valor.contains(QChar(u'\0'))) return std::nullopt;
    if (!valor.contains(QLatin1Char(';')) && !valor.startsWith(QLatin1Char('{'))) return valor;
    // In braces every "}" must be one of a pair.
    for (qsizetype i = 0; i < valor.size();) {
        qsizetype n = 0;
        while (i < valor.size() && valor[i] == QLatin1Char('}')) ++n, ++i;
        if (n % 2) return std::nullopt;
        if (n == 0) ++i;
    }
    return QLatin1Char('{') + valor + QLatin1Char('}');
}

namespace {

bool chaveE(const ParLigacao& p, std::initializer_list<const char*> nomes)
{
    // Keys arrive trimmed from partesLigacao; the match is on the whole key and ignores case.
    for (const char* n : nomes)
        if (p.chave.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The last value of any of the keys (a later key overrides an earlier one).
std::optional<QString> valorDe(const std::vector<ParLigacao>& partes, std::initializer_list<const char*> nomes)
{
    // Order in the string decides, not order in the list. "Server=a;Data Source=b" gives b for
    // {"Data Source", "Server"}.
    std::optional<QString> v;
    for (const ParLigacao& p : partes)
        if (chaveE(p, nomes)) v = p.valor;
    return v;
}

// Any of these keys marks a string that already names its own driver or source.
const std::initializer_list<const char*> CHAVES_PROPRIAS = {"Driver", "DSN", "FileDSN"};

// Why Qt's ODBC driver cannot be given the string as it is.
QString semEntrega(const QString& odbc)
{
    // This is the same test that nomeBaseDadosQODBC refuses on first, so this reason is given
    // whenever it applies.
    if (odbc.contains(QLatin1String(".dsn"), Qt::CaseInsensitive))
        return QStringLiteral("a ligação tem \".dsn\", que o controlador ODBC toma pelo nome de um ficheiro DSN "
                              "(num ficheiro DSN, escreva o nome sem a extensão)");
    return QStringLiteral("a ligação ODBC tem de indicar DRIVER= ou SERVER=, ou começar por DSN=");
}
const std::initializer_list<const char*> CHAVES_SENHA = {"Password", "PWD"};

} // namespace

LigacaoOdbc ligacaoOdbc(const QString& ligacao)
{
    // Exactly one of r.erro and r.odbc ends up set, and every refusal returns at once.
    LigacaoOdbc r;
    if (ligacao.trimmed().isEmpty()) {
        r.erro = QStringLiteral("a ligação está vazia");
        return r;
    }
    const std::optional<std::vector<ParLigacao>> partes = partesLigacao(ligacao);
    if (!partes) {
        r.erro = QStringLiteral("a ligação tem um valor entre aspas ou chavetas que não fecha");
        return r;
    }
    for (const ParLigacao& p : *partes)
        if (chaveE(p, CHAVES_PROPRIAS)) {
            if (!nomeBaseDadosQODBC(ligacao)) {
                r.erro = semEntrega(ligacao);
                return r;
            }
            r.odbc = ligacao;
            return r;
        }
    const QString fonte = valorDe(*partes, {"Data Source", "Server"}).value_or(QString()).trimmed();
    if (fonte.isEmpty()) {
        r.erro = QStringLiteral("a ligação não indica o servidor (Data Source)");
        return r;
    }
    QString servidor = fonte;
    QString porta;
    // The last comma parts the server from the port. "host\inst,01433" gives server "host" and
    // port "1433"; without a comma the instance name stays.
    if (const qsizetype virgula = fonte.lastIndexOf(QLatin1Char(',')); virgula >= 0) {
        servidor = fonte.left(virgula).trimmed();
        porta = fonte.mid(virgula + 1).trimmed();
        // With a port the instance name is not needed.
        if (const qsizetype barra = servidor.indexOf(QLatin1Char('\\')); barra >= 0) servidor.truncate(barra);
        bool ok = false;
        const int n = porta.toInt(&ok);
        // A leading "+" is refused. The accepted number is rewritten below without leading zeros.
        if (!ok || n < 1 || n > 65535 || porta.startsWith(QLatin1Char('+'))) {
            r.erro = QStringLiteral("a porta do servidor (Data Source) não é um número de 1 a 65535");
            return r;
        }
        porta = QString::number(n);
    }
    // A name that is only an instance, such as \inst, names no server.
    if (servidor.isEmpty() || servidor.startsWith(QLatin1Char('\\'))) {
        r.erro = QStringLiteral("a ligação não indica o servidor (Data Source)");
        return r;
    }
    // FreeTDS would read a "," left in the name as the start of a port.
    if (servidor.contains(QLatin1Char(','))) {
        r.erro = QStringLiteral("o nome do servidor (Data Source) tem mais de uma vírgula");
        return r;
    }
    QStringList s;
    s << QStringLiteral("DRIVER={FreeTDS}");
    // Each value as FreeTDS reads it back; one that it cannot be given whole
    // is refused, never cut where it could add a key of its own.
    const auto junta = [&](const char* chave, const QString& valor, const QString& origem) {
        const std::optional<QString> v = valorFreeTDS(valor);
        if (!v) {
            r.erro = QStringLiteral("o valor de %1 não chega inteiro ao servidor: não pode ter \"};\" nem um "
                                    "carácter nulo e, quando tem \";\" ou começa por \"{\", cada \"}\" tem de vir "
                                    "aos pares")
                         .arg(origem);
            return false;
        }
        s << QLatin1String(chave) + QLatin1Char('=') + *v;
        return true;
    };
    // Gives the spelling of the last matching key, which is the same piece valorDe took the value
    // from.
    const auto chaveDe = [&](std::initializer_list<const char*> nomes) {
        QString c;
        for (const ParLigacao& p : *partes)
            if (chaveE(p, nomes)) c = p.chave;
        return c;
    };
    if (!junta("SERVER", servidor, chaveDe({"Data Source", "Server"}))) return r;
    if (!porta.isEmpty()) s << QStringLiteral("PORT=") + porta;
    // FreeTDS puts no more of a login value in the login packet.
    const auto cabe = [&](const QString& valor, const QString& origem) {
        // Length is counted in UTF-16 units before encoding, so added braces and doubled "}" don't
        // count.
        if (valor.size() <= MAX_VALOR_LOGIN) return true;
        r.erro = QStringLiteral("o valor de %1 tem mais de %2 caracteres (contados em UTF-16), e o FreeTDS só "
                                "entrega %2 ao servidor")
                     .arg(origem)
                     .arg(MAX_VALOR_LOGIN);
        return false;
    };
    const std::initializer_list<const char*> catalogo = {"Initial Catalog", "Database"},
                                             utilizador = {"User ID", "UID", "User"};
    // An empty catalog or user is left out, but a password is passed even when empty, as "PWD=".
    if (const auto v = valorDe(*partes, catalogo); v && !v->isEmpty())
        if (!cabe(*v, chaveDe(catalogo)) || !junta("DATABASE", *v, chaveDe(catalogo))) return r;
    if (const auto v = valorDe(*partes, utilizador); v && !v->isEmpty())
        if (!cabe(*v, chaveDe(utilizador)) || !junta("UID", *v, chaveDe(utilizador))) return r;
    if (const auto v = valorDe(*partes, CHAVES_SENHA))
        if (!cabe(*v, chaveDe(CHAVES_SENHA)) || !junta("PWD", *v, chaveDe(CHAVES_SENHA))) return r;
    // The last key is plain, so that every braced value has its ";" after it.
    s << QStringLiteral("TDS_Version=") + QLatin1String(VERSAO_TDS) << QStringLiteral("ClientCharset=UTF-8");
    // The joined string reads, for example,
    // DRIVER={FreeTDS};SERVER=host;PORT=1433;UID=u;PWD={a;b};TDS_Version=...;ClientCharset=UTF-8.
    const QString odbc = s.join(QLatin1Char(';'));
    // The built string always holds DRIVER=, so this refuses only a ".dsn" inside some value, such
    // as a server named db.dsnet.local.
    if (!nomeBaseDadosQODBC(odbc)) {
        r.erro = semEntrega(odbc);
        return r;
    }
    r.odbc = odbc;
    return r;
}

std::optional<QString> nomeBaseDadosQODBC(const QString& odbc)
{
    if (odbc.contains(QLatin1String(".dsn"), Qt::CaseInsensitive)) return std::nullopt;
    const QString fim = odbc.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";");
    // "DRIVER=" or "SERVER=" anywhere keeps the whole string. Otherwise a leading DSN= is cut, so
    // "DSN=Foc" gives "Foc;". Any other string gets no name.
    if (odbc.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive)
        || odbc.contains(QLatin1String("SERVER="), Qt::CaseInsensitive))
        return odbc + fim;
    if (odbc.startsWith(QLatin1String("DSN="), Qt::CaseInsensitive)) return odbc.mid(4) + fim;
    return std::nullopt;
}

namespace {

// Whether `segredo` shows anywhere in `texto`, in any case and in either
// canonical form: a driver may join it to other words, change its case
// ("Straße" to "STRASSE") or its form (an accent apart from its letter).
// Looked for as it stands, and folded both composed and decomposed (a
// letter of the secret may meet a mark of the next word either way).
bool aVista(const QString& texto, const QString& segredo)
{
    // An empty secret never counts as seen.
    if (segredo.isEmpty()) return false;
    if (texto.contains(segredo, Qt::CaseInsensitive)) return true;
    const QString t = platform::dobraTextoCompleto(texto), s = platform::dobraTextoCompleto(segredo);
    return t.contains(s) || platform::decomposicaoCanonica(t).contains(platform::decomposicaoCanonica(s));
}

} // namespace

QString semSegredos(const QString& texto, const QString& ligacao)
{
    // Compiled once. The \b stops "XPWD=" from matching, while "PWD =" does match.
    static const QRegularExpression chaveSenha(QStringLiteral("(\\bPWD|\\bPassword)\\s*="),
                                               QRegularExpression::CaseInsensitiveOption);
    // Any password key in the text hides it, whatever the connection.
    bool mostra = !texto.contains(chaveSenha);
    if (mostra && !ligacao.trimmed().isEmpty()) {
        mostra = !aVista(texto, ligacao.trimmed());
        // A string that ligacaoOdbc refuses gives an empty odbc, which is skipped.
        const QString odbc = ligacaoOdbc(ligacao).odbc;
        if (mostra && !odbc.isEmpty()) mostra = !aVista(texto, odbc);
        // A string that does not parse is checked only whole and in its ODBC form.
        if (const auto partes = partesLigacao(ligacao))
            for (const ParLigacao& p : *partes)
                if (mostra && chaveE(p, CHAVES_SENHA)) {
                    // As read, and as a driver that undoes no "}}" holds it.
                    QString dobrada = p.valor;
                    // Example: the password ab}c is looked for both as ab}c and as ab}}c.
                    dobrada.replace(QLatin1Char('}'), QStringLiteral("}}"));
                    mostra = !aVista(texto, p.valor) && !aVista(texto, dobrada);
                }
    }
    return mostra ? texto
                  : QStringLiteral("(a mensagem do controlador não é mostrada: podia conter a senha da ligação)");
}

namespace {

// Guards ligacoesGuardadas, which the handler reads from whatever thread logs a message.
std::mutex segredosM;
QStringList ligacoesGuardadas;
QtMessageHandler saidaAnterior = nullptr;

const char TAPADA[] = "(uma mensagem não é mostrada: podia conter a senha de uma ligação)";

void filtraSegredos(QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensagem)
{
    bool tapa = false;
    {
        std::lock_guard<std::mutex> l(segredosM);
        for (const QString& ligacao : std::as_const(ligacoesGuardadas))
            if ((tapa = semSegredos(mensagem, ligacao) != mensagem)) break;
    }
    // The previous handler is called after the lock is released.
    saidaAnterior(tipo, contexto, tapa ? QString::fromUtf8(TAPADA) : mensagem);
}

} // namespace

void guardaSegredos(const QString& ligacao)
{
    // Blank strings are not stored, and a repeated one is stored only once.
    if (ligacao.trimmed().isEmpty()) return;
    {
        std::lock_guard<std::mutex> l(segredosM);
        if (!ligacoesGuardadas.contains(ligacao)) ligacoesGuardadas << ligacao;
    }
    static std::once_flag instalado;
    // The handler is installed on the first non-blank call only, after that string is stored, so
    // the first filtered message already sees it.
    std::call_once(instalado, [] { saidaAnterior = qInstallMessageHandler(filtraSegredos); });
}

// ---- The current district

void escolheCDOS(const QSqlDatabase& configuracao, const QString& nome, const QString& codigo, QString& cpdNome,
                 QString& cpdCodigo, QString& ligacaoOcorrencias)
{
    // A failed save is shown, not rethrown, and the in-memory choice below is made anyway.
    try {
        platform::gravaConfiguracao(configuracao, QStringLiteral("CodigoCPD"), codigo);
        platform::gravaConfiguracao(configuracao, QStringLiteral("NomeCPD"), nome);
    } catch (const std::exception& e) {
        platform::mostraFalha(e);
    }
    cpdNome = nome;
    cpdCodigo = codigo;
    // Only a known code changes the incidents connection; an unknown one keeps the previous
    // connection.
    if (nomeDistritoCDOS(codigo)) ligacaoOcorrencias = platform::ligacaoCDOS(codigo);
}

} // namespace vorn::navegacao
